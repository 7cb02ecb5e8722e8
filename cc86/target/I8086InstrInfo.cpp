// Registers, instructions and the stack frame of the 8086 target.
#include "I8086.h"

// Describes registers, instruction rewrites and the stack frame of the 8086 to LLVM's code
// generator. Register allocation uses the register sets, copies, spills, reloads and folds, and
// slots stay abstract frame indexes until eliminateFrameIndex turns them into BP offsets.
// Callee-saved pushes and pops go in first, and the prologue and epilogue are then built around
// them, finding them by their FrameSetup and FrameDestroy flags. The branch methods share one form
// of condition, a single immediate in Cond. Offsets, prologue and epilogue must agree on the frame
// layout, so a change to one needs the others changed too.
#define DEBUG_TYPE "i8086"

#include "llvm/ADT/SmallSet.h"
#include "llvm/CodeGen/MachineFrameInfo.h"
#include "llvm/CodeGen/MachineInstrBuilder.h"
#include "llvm/CodeGen/MachineRegisterInfo.h"

using namespace llvm;

#define GET_REGINFO_TARGET_DESC
#include "I8086GenRegisterInfo.inc"
#define GET_INSTRINFO_CTOR_DTOR
#include "I8086GenInstrInfo.inc"

//===- Registers -----------------------------------------------------------===//

I8086RegisterInfo::I8086RegisterInfo() : I8086GenRegisterInfo(I8086::AX) {}

// LLVM walks this list up to the 0 at its end, so the 0 must stay last. The order of SI and DI
// also sets the order of the pushes and pops below.
const MCPhysReg *I8086RegisterInfo::getCalleeSavedRegs(const MachineFunction *) const {
  // BP is saved by the prologue itself when there is a frame.
  static const MCPhysReg Saved[] = {I8086::SI, I8086::DI, 0};
  return Saved;
}

const uint32_t *I8086RegisterInfo::getCallPreservedMask(const MachineFunction &, CallingConv::ID) const {
  return CSR_I8086_RegMask;
}

// BP is withheld even from functions that end up without a frame. Whether hasFP wants one depends
// on spill slots, which exist only after registers have been assigned, so BP cannot be handed out
// before that.
BitVector I8086RegisterInfo::getReservedRegs(const MachineFunction &) const {
  BitVector R(getNumRegs());
  R.set(I8086::SP);
  R.set(I8086::BP);
  return R;
}

const TargetRegisterClass *I8086RegisterInfo::getPointerRegClass(const MachineFunction &, unsigned) const {
  return &I8086::PTR16RegClass;
}

Register I8086RegisterInfo::getFrameRegister(const MachineFunction &) const { return I8086::BP; }

// A word used both as an address and for its low byte can only be BX. Two
// such values joined with their copies may then have to live in BX at
// once, and the allocator runs out of registers: such a join is left to
// the allocator, which copies between BX and the others where it must.
bool I8086RegisterInfo::shouldCoalesce(MachineInstr *, const TargetRegisterClass *, unsigned,
                                       const TargetRegisterClass *, unsigned, const TargetRegisterClass *NewRC,
                                       LiveIntervals &) const {
  // NewRC is the class the joined value would have. One register in it means the join pins the
  // value to that register, so it is refused.
  return NewRC->getNumRegs() > 1;
}

// Rewrites the pair (frame index, displacement) in place to (BP, offset). With a 2-byte return
// address the first stack argument, at object offset 0, becomes 0 + 2 + 2 = 4(%bp); with a 4-byte
// one it becomes 6(%bp). The displacement already in the instruction is added, so an access inside
// an object keeps its place. BP is valid here because hasFP asks for a frame whenever a live
// object other than a callee-saved slot exists.
void I8086RegisterInfo::eliminateFrameIndex(MachineBasicBlock::iterator II, int, unsigned FIOperandNum,
                                            RegScavenger *) const {
  // Every frame reference is the base of an address (base, displacement).
  MachineInstr &MI = *II;
  MachineFunction &MF = *MI.getParent()->getParent();
  const auto &TFL = *MF.getSubtarget<I8086Subtarget>().getFrameLowering();
  int FI = MI.getOperand(FIOperandNum).getIndex();
  // Offsets count from the first stack argument; BP points at the saved BP
  // just below the return address.
  int64_t Off =
      MF.getFrameInfo().getObjectOffset(FI) + TFL.retAddrSize() + 2 + MI.getOperand(FIOperandNum + 1).getImm();
  MI.getOperand(FIOperandNum).ChangeToRegister(I8086::BP, false);
  MI.getOperand(FIOperandNum + 1).ChangeToImmediate(Off);
}

//===- Instructions --------------------------------------------------------===//

I8086InstrInfo::I8086InstrInfo() : I8086GenInstrInfo(I8086::ADJCALLSTACKDOWN, I8086::ADJCALLSTACKUP) {}

// Both registers must have the same width: contains() is true only if both are in the class, and a
// mixed pair stops compilation. MOV leaves the flags alone, so a copy may fall between a compare
// and the jump that reads it.
void I8086InstrInfo::copyPhysReg(MachineBasicBlock &MBB, MachineBasicBlock::iterator I, const DebugLoc &DL,
                                 MCRegister DestReg, MCRegister SrcReg, bool KillSrc) const {
  unsigned Opc;
  if (I8086::GR16RegClass.contains(DestReg, SrcReg)) Opc = I8086::MOV16rr;
  else if (I8086::GR8RegClass.contains(DestReg, SrcReg)) Opc = I8086::MOV8rr;
  else report_fatal_error("i8086: cannot copy between these registers");
  BuildMI(MBB, I, DL, get(Opc), DestReg).addReg(SrcReg, getKillRegState(KillSrc));
}

// Describes the slot an access touches, with its size and alignment. Without it later passes would
// have to assume that the access may overlap other memory.
static MachineMemOperand *frameMemOperand(MachineBasicBlock &MBB, int FI, MachineMemOperand::Flags F) {
  MachineFunction &MF = *MBB.getParent();
  const MachineFrameInfo &MFI = MF.getFrameInfo();
  return MF.getMachineMemOperand(MachinePointerInfo::getFixedStack(MF, FI), F, MFI.getObjectSize(FI),
                                 MFI.getObjectAlign(FI));
}

void I8086InstrInfo::storeRegToStackSlot(MachineBasicBlock &MBB, MachineBasicBlock::iterator MI, Register SrcReg,
                                         bool isKill, int FI, const TargetRegisterClass *RC,
                                         const TargetRegisterInfo *) const {
  // GR8 and its subclasses move a byte; other classes move a word. A store has its operands in the
  // order base, displacement, value, and the zero displacement is what isFrameAccess looks for.
  unsigned Opc = RC->hasSuperClassEq(&I8086::GR8RegClass) ? I8086::MOV8mr : I8086::MOV16mr;
  BuildMI(MBB, MI, DebugLoc(), get(Opc))
      .addFrameIndex(FI)
      .addImm(0)
      .addReg(SrcReg, getKillRegState(isKill))
      .addMemOperand(frameMemOperand(MBB, FI, MachineMemOperand::MOStore));
}

void I8086InstrInfo::loadRegFromStackSlot(MachineBasicBlock &MBB, MachineBasicBlock::iterator MI, Register DestReg,
                                          int FI, const TargetRegisterClass *RC, const TargetRegisterInfo *) const {
  // A load puts its destination first, so here the address starts at operand 1, not 0 as in a
  // store.
  unsigned Opc = RC->hasSuperClassEq(&I8086::GR8RegClass) ? I8086::MOV8rm : I8086::MOV16rm;
  BuildMI(MBB, MI, DebugLoc(), get(Opc), DestReg)
      .addFrameIndex(FI)
      .addImm(0)
      .addMemOperand(frameMemOperand(MBB, FI, MachineMemOperand::MOLoad));
}

// Spill slot accesses made known, so that the spiller and the stack slot
// pass can drop a reload's store straight back into the same slot.
static bool isFrameAccess(const MachineInstr &MI, unsigned AddrOp, int &FrameIndex) {
  const MachineOperand &Base = MI.getOperand(AddrOp), &Disp = MI.getOperand(AddrOp + 1);
  // A displacement other than 0 does not address the start of the slot, so it is not a plain spill
  // or reload. FrameIndex is written only on success.
  if (!Base.isFI() || !Disp.isImm() || Disp.getImm() != 0) return false;
  FrameIndex = Base.getIndex();
  return true;
}

// Returns the register loaded, or 0 when MI is not a plain reload of a slot.
unsigned I8086InstrInfo::isLoadFromStackSlot(const MachineInstr &MI, int &FrameIndex) const {
  unsigned Opc = MI.getOpcode();
  if ((Opc == I8086::MOV16rm || Opc == I8086::MOV8rm) && isFrameAccess(MI, 1, FrameIndex))
    return MI.getOperand(0).getReg();
  return 0;
}

// The stored register is operand 2, after the two address operands. 0 again means no match.
unsigned I8086InstrInfo::isStoreToStackSlot(const MachineInstr &MI, int &FrameIndex) const {
  unsigned Opc = MI.getOpcode();
  if ((Opc == I8086::MOV16mr || Opc == I8086::MOV8mr) && isFrameAccess(MI, 0, FrameIndex))
    return MI.getOperand(2).getReg();
  return 0;
}

// A spilled source operand read straight from its slot: "cmp -6(%bp), %ax"
// or "add -6(%bp), %ax" instead of a reload into a register first.
MachineInstr *I8086InstrInfo::foldMemoryOperandImpl(MachineFunction &MF, MachineInstr &MI, ArrayRef<unsigned> Ops,
                                                    MachineBasicBlock::iterator InsertPt, int FrameIndex,
                                                    LiveIntervals *, VirtRegMap *) const {
  // An 8086 instruction of this kind takes one memory operand at most. When the spilled register
  // is used twice, as in adding a value to itself, Ops has two entries and the reload stays.
  if (Ops.size() != 1) return nullptr;
  // Operand differs because CMP has no result: its sources are operands 0 and 1. The others have
  // the result at 0, the left source at 1 and the right source at 2. Only the right source is
  // folded, so the result stays in a register.
  static const struct {
    unsigned RR, RM, Operand;  // register form, memory form, the operand read from memory
  } Folds[] = {
      {I8086::CMP16rr, I8086::CMP16rm, 1}, {I8086::CMP8rr, I8086::CMP8rm, 1},   {I8086::ADD16rr, I8086::ADD16rm, 2},
      {I8086::SUB16rr, I8086::SUB16rm, 2}, {I8086::AND16rr, I8086::AND16rm, 2}, {I8086::OR16rr, I8086::OR16rm, 2},
      {I8086::XOR16rr, I8086::XOR16rm, 2}, {I8086::ADC16rr, I8086::ADC16rm, 2}, {I8086::SBB16rr, I8086::SBB16rm, 2},
      {I8086::ADD8rr, I8086::ADD8rm, 2},   {I8086::SUB8rr, I8086::SUB8rm, 2},   {I8086::AND8rr, I8086::AND8rm, 2},
      {I8086::OR8rr, I8086::OR8rm, 2},     {I8086::XOR8rr, I8086::XOR8rm, 2},
  };
  for (const auto &F : Folds) {
    if (MI.getOpcode() != F.RR || Ops[0] != F.Operand) continue;
    // Plain registers only: no sub-register parts, nothing tied to the
    // operand that goes to memory.
    for (unsigned I = 0; I <= F.Operand; ++I)
      if (MI.getOperand(I).getSubReg()) return nullptr;
    // The new instruction starts outside any block. Its implicit operands, such as the flags, come
    // from the description of the memory form, so only the explicit ones are copied below.
    MachineInstrBuilder B = BuildMI(MF, MI.getDebugLoc(), get(F.RM));
    // For ADD16rr this copies the result and left source, then the slot's address takes the place
    // of operand 2.
    for (unsigned I = 0; I < F.Operand; ++I) B.add(MI.getOperand(I));
    B.addFrameIndex(FrameIndex).addImm(0);
    MachineInstr *New = B;
    MI.getParent()->insert(InsertPt, New);
    // MI is left in the block; the caller replaces it with the returned instruction.
    return New;
  }
  return nullptr;
}

// Returns false when the block's end is understood and true when it is not. The scan runs upwards
// from the end: nothing found leaves TBB null for a fall through, a lone JMP or JCC sets TBB, and
// a JCC followed by a JMP gives TBB the conditional target and FBB the other one. The outputs must
// arrive empty, since they also hold the state of the scan.
bool I8086InstrInfo::analyzeBranch(MachineBasicBlock &MBB, MachineBasicBlock *&TBB, MachineBasicBlock *&FBB,
                                   SmallVectorImpl<MachineOperand> &Cond, bool AllowModify) const {
  MachineBasicBlock::iterator I = MBB.end();
  while (I != MBB.begin()) {
    --I;
    if (I->isDebugInstr()) continue;
    if (!isUnpredicatedTerminator(*I)) break;
    // Returns and indirect jumps have no fixed target block to report.
    if (!I->isBranch() || I->isIndirectBranch()) return true;
    if (I->getOpcode() == I8086::JMP) {
      if (!AllowModify) {
        TBB = I->getOperand(0).getMBB();
        continue;
      }
      while (std::next(I) != MBB.end()) std::next(I)->eraseFromParent();
      // Whatever followed the JMP could not be reached and has been erased, so what was learned
      // from it is dropped too.
      Cond.clear();
      FBB = nullptr;
      // A jump to the next block in layout does the same as falling through, so it is deleted. The
      // scan then restarts from the end because the iterator's instruction is gone.
      if (MBB.isLayoutSuccessor(I->getOperand(0).getMBB())) {
        TBB = nullptr;
        I->eraseFromParent();
        I = MBB.end();
        continue;
      }
      TBB = I->getOperand(0).getMBB();
      continue;
    }
    if (I->getOpcode() != I8086::JCC) return true;
    // Cond has room for one condition only, so a second conditional jump ends the analysis.
    if (!Cond.empty()) return true;
    // A target found so far came from a JMP lower down, which is where control goes when this
    // condition fails.
    FBB = TBB;
    TBB = I->getOperand(0).getMBB();
    Cond.push_back(MachineOperand::CreateImm(I->getOperand(1).getImm()));
  }
  return false;
}

unsigned I8086InstrInfo::removeBranch(MachineBasicBlock &MBB, int *BytesRemoved) const {
  unsigned Count = 0;
  MachineBasicBlock::iterator I = MBB.end();
  while (I != MBB.begin()) {
    --I;
    if (I->isDebugInstr()) continue;
    if (I->getOpcode() != I8086::JMP && I->getOpcode() != I8086::JCC) break;
    I->eraseFromParent();
    // The erased instruction invalidates the iterator, so the search starts again from the new
    // end. It stops at the first real instruction that is neither JMP nor JCC.
    I = MBB.end();
    ++Count;
  }
  if (BytesRemoved) *BytesRemoved = 0;
  return Count;
}

// Takes the form analyzeBranch produces and returns the number of instructions added. An empty
// Cond needs a TBB and gives one JMP. A null FBB with a condition leaves the false path to fall
// through. The JCC must come before the JMP, or it would never be reached.
unsigned I8086InstrInfo::insertBranch(MachineBasicBlock &MBB, MachineBasicBlock *TBB, MachineBasicBlock *FBB,
                                      ArrayRef<MachineOperand> Cond, const DebugLoc &DL, int *BytesAdded) const {
  if (BytesAdded) *BytesAdded = 0;
  if (Cond.empty()) {
    BuildMI(&MBB, DL, get(I8086::JMP)).addMBB(TBB);
    return 1;
  }
  BuildMI(&MBB, DL, get(I8086::JCC)).addMBB(TBB).addImm(Cond[0].getImm());
  if (!FBB) return 1;
  BuildMI(&MBB, DL, get(I8086::JMP)).addMBB(FBB);
  return 2;
}

// Condition codes come in opposite pairs that differ only in bit 0, so 4 becomes 5 and 5 becomes
// 4. Returning false reports success.
bool I8086InstrInfo::reverseBranchCondition(SmallVectorImpl<MachineOperand> &Cond) const {
  Cond[0].setImm(Cond[0].getImm() ^ 1);
  return false;
}

//===- Frame ---------------------------------------------------------------===//
// The frame: arguments, return address, saved BP (where BP points), SI/DI
// pushed, then locals and spills down to SP. Outgoing arguments are pushed.

I8086FrameLowering::I8086FrameLowering(unsigned RetAddrSize)
    : TargetFrameLowering(StackGrowsDown, Align(2), -int(RetAddrSize + 2)), RetAddrSize(RetAddrSize) {}

bool I8086FrameLowering::hasFP(const MachineFunction &MF) const {
  // A leaf with nothing on the stack but SI/DI needs no BP.
  const MachineFrameInfo &MFI = MF.getFrameInfo();
  if (MFI.hasVarSizedObjects() || MFI.isFrameAddressTaken()) return true;
  // Callee-saved slots are reached by push and pop alone, never through BP, so they do not count
  // as a reason for a frame.
  SmallSet<int, 4> Saved;
  if (MFI.isCalleeSavedInfoValid())
    for (const CalleeSavedInfo &I : MFI.getCalleeSavedInfo()) Saved.insert(I.getFrameIdx());
  // The range starts at the fixed objects, which have negative indexes, so an incoming stack
  // argument also calls for BP.
  for (int I = MFI.getObjectIndexBegin(); I != MFI.getObjectIndexEnd(); ++I)
    if (!MFI.isDeadObjectIndex(I) && !Saved.count(I)) return true;
  return false;
}

// The stack size counts the pushed registers but not the return address or saved BP, which the
// constructor's local area offset covers. A stack size of 14 with SI and DI saved leaves 14 - 4 =
// 10 bytes to reserve. The result means something only once the frame has been laid out.
static uint64_t localBytes(const MachineFunction &MF) {
  const MachineFrameInfo &MFI = MF.getFrameInfo();
  return MFI.getStackSize() - 2 * MFI.getCalleeSavedInfo().size();
}

void I8086FrameLowering::emitPrologue(MachineFunction &MF, MachineBasicBlock &MBB) const {
  const TargetInstrInfo &TII = *MF.getSubtarget().getInstrInfo();
  MachineBasicBlock::iterator I = MBB.begin();
  DebugLoc DL;
  if (hasFP(MF)) {
    BuildMI(MBB, I, DL, TII.get(I8086::PUSH16r)).addReg(I8086::BP).setMIFlag(MachineInstr::FrameSetup);
    BuildMI(MBB, I, DL, TII.get(I8086::MOV16rr), I8086::BP).addReg(I8086::SP).setMIFlag(MachineInstr::FrameSetup);
  }
  while (I != MBB.end() && I->getOpcode() == I8086::PUSH16r && I->getFlag(MachineInstr::FrameSetup)) ++I;
  if (uint64_t N = localBytes(MF)) {
    MachineInstr *Sub = BuildMI(MBB, I, DL, TII.get(I8086::SUB16ri), I8086::SP)
                            .addReg(I8086::SP)
                            .addImm(N)
                            .setMIFlag(MachineInstr::FrameSetup);
    // Operand 3 is the implicit flags result, after SP, SP and the count. Nothing reads it.
    Sub->getOperand(3).setIsDead();
  }
}

void I8086FrameLowering::emitEpilogue(MachineFunction &MF, MachineBasicBlock &MBB) const {
  const TargetInstrInfo &TII = *MF.getSubtarget().getInstrInfo();
  const MachineFrameInfo &MFI = MF.getFrameInfo();
  MachineBasicBlock::iterator Ret = MBB.getLastNonDebugInstr();
  DebugLoc DL = Ret->getDebugLoc();
  MachineBasicBlock::iterator I = Ret;
  // Steps back over the pops of SI and DI, since SP must be put right before they run.
  while (I != MBB.begin()) {
    MachineBasicBlock::iterator P = std::prev(I);
    if (P->getOpcode() != I8086::POP16r || !P->getFlag(MachineInstr::FrameDestroy)) break;
    I = P;
  }
  uint64_t N = localBytes(MF);
  unsigned Saved = 2 * MFI.getCalleeSavedInfo().size();
  if (hasFP(MF)) {
    // Without locals or variable-sized objects SP already points at the last push. Otherwise it is
    // recomputed from BP, which works however far SP has moved: with SI and DI saved it becomes BP
    // - 4, and with neither it becomes BP.
    if (N || MFI.hasVarSizedObjects()) {
      if (Saved) BuildMI(MBB, I, DL, TII.get(I8086::LEA16r), I8086::SP).addReg(I8086::BP).addImm(-int64_t(Saved));
      else BuildMI(MBB, I, DL, TII.get(I8086::MOV16rr), I8086::SP).addReg(I8086::BP);
    }
    // Inserted before the return, not before I, so BP is popped last, the reverse of the prologue.
    BuildMI(MBB, Ret, DL, TII.get(I8086::POP16r), I8086::BP).setMIFlag(MachineInstr::FrameDestroy);
  } else if (N) {
    MachineInstr *Add = BuildMI(MBB, I, DL, TII.get(I8086::ADD16ri), I8086::SP).addReg(I8086::SP).addImm(N);
    Add->getOperand(3).setIsDead();
  }
}

MachineBasicBlock::iterator I8086FrameLowering::eliminateCallFramePseudoInstr(MachineFunction &MF,
                                                                              MachineBasicBlock &MBB,
                                                                              MachineBasicBlock::iterator I) const {
  // The arguments were pushed; the caller drops them after the call.
  if (I->getOpcode() == I8086::ADJCALLSTACKUP) {
    // Operand 0 is the byte count of the pushed arguments: two words give "add $4, %sp". A call
    // without stack arguments needs no code, and ADJCALLSTACKDOWN is simply erased.
    if (uint64_t N = I->getOperand(0).getImm()) {
      const TargetInstrInfo &TII = *MF.getSubtarget().getInstrInfo();
      MachineInstr *Add =
          BuildMI(MBB, I, I->getDebugLoc(), TII.get(I8086::ADD16ri), I8086::SP).addReg(I8086::SP).addImm(N);
      Add->getOperand(3).setIsDead();
    }
  }
  return MBB.erase(I);
}

bool I8086FrameLowering::spillCalleeSavedRegisters(MachineBasicBlock &MBB, MachineBasicBlock::iterator MI,
                                                   ArrayRef<CalleeSavedInfo> CSI, const TargetRegisterInfo *) const {
  const TargetInstrInfo &TII = *MBB.getParent()->getSubtarget().getInstrInfo();
  // Reverse order here and forward order in the restore make the pops mirror the pushes: with both
  // registers, DI then SI are pushed, and SI then DI popped.
  for (const CalleeSavedInfo &I : llvm::reverse(CSI)) {
    // The push reads the caller's value, so the register must count as live on entry to the block.
    MBB.addLiveIn(I.getReg());
    BuildMI(MBB, MI, DebugLoc(), TII.get(I8086::PUSH16r))
        .addReg(I.getReg(), RegState::Kill)
        .setMIFlag(MachineInstr::FrameSetup);
  }
  // True tells LLVM that the saving is done, so it adds no stores to the slots itself.
  return true;
}

bool I8086FrameLowering::restoreCalleeSavedRegisters(MachineBasicBlock &MBB, MachineBasicBlock::iterator MI,
                                                     MutableArrayRef<CalleeSavedInfo> CSI,
                                                     const TargetRegisterInfo *) const {
  const TargetInstrInfo &TII = *MBB.getParent()->getSubtarget().getInstrInfo();
  for (const CalleeSavedInfo &I : CSI)
    BuildMI(MBB, MI, DebugLoc(), TII.get(I8086::POP16r), I.getReg()).setMIFlag(MachineInstr::FrameDestroy);
  return true;
}
