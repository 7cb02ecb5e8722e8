// The 8086 code generator: its classes, shared by the target's sources.
#pragma once

#include "llvm/CodeGen/MachineFunction.h"
#include "llvm/CodeGen/SelectionDAG.h"
#include "llvm/CodeGen/SelectionDAGTargetInfo.h"
#include "llvm/CodeGen/TargetFrameLowering.h"
#include "llvm/CodeGen/TargetInstrInfo.h"
#include "llvm/CodeGen/TargetLowering.h"
#include "llvm/CodeGen/TargetRegisterInfo.h"
#include "llvm/CodeGen/TargetSubtargetInfo.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/Target/TargetLoweringObjectFile.h"
#include "llvm/Target/TargetMachine.h"

#define GET_REGINFO_ENUM
#include "I8086GenRegisterInfo.inc"
#define GET_INSTRINFO_ENUM
#include "I8086GenInstrInfo.inc"

#define GET_REGINFO_HEADER
#include "I8086GenRegisterInfo.inc"
#define GET_INSTRINFO_HEADER
#include "I8086GenInstrInfo.inc"
#define GET_SUBTARGETINFO_HEADER
#include "I8086GenSubtargetInfo.inc"

namespace llvm {

// Declares the LLVM back end for the 8086 as a chain of owned objects. The target machine holds
// one subtarget and returns it for every function; the subtarget holds instruction info, frame
// lowering and target lowering by value, and the register info lives inside the instruction info.
// During selection the target lowering turns generic DAG nodes into I8086ISD nodes. After register
// allocation, frame lowering and register info resolve the prologue, epilogue, call frames and
// frame indexes. The choice of memory model is kept in the subtarget.
class I8086Subtarget;
class I8086TargetMachine;

Target &getTheI8086Target();
// Registers the target and its MC parts with the TargetRegistry.
void initializeI8086Target();

namespace I86CC {
// The order pairs each condition with its opposite (c ^ 1).
enum CondCode { E, NE, B, AE, A, BE, L, GE, G, LE };
}  // namespace I86CC

namespace I86II {
// On a function's address in the medium model: the address of its
// far-pointer cell, not of its code.
enum { MO_NO_FLAG = 0, MO_FPCELL = 1 };
}  // namespace I86II

namespace I8086ISD {
// Numbering starts where the generic ISD opcodes end, so the two sets cannot collide. For UDIV32
// the quotient fits exactly when the high word is below the divisor: 10000h by 2 gives 8000h, but
// by 1 it gives 10000h, too big for a word.
enum NodeType : unsigned {
  FIRST_NUMBER = ISD::BUILTIN_OP_END,
  CALL,
  FARCALL,
  RET_FLAG,
  LRET_FLAG,
  Wrapper,
  CMP,
  BR_CC,
  SELECT_CC,
  PUSH,
  // (quotient, remainder) of DX:AX by a word; the quotient must fit.
  UDIV32,
};
}  // namespace I8086ISD

// LLVM keeps one of these per MachineFunction, so what lowering stores here is still there for
// later steps on the same function and does not mix with another's.
class I8086FunctionInfo : public MachineFunctionInfo {
 public:
  explicit I8086FunctionInfo(MachineFunction &) {}
  // A frame index, not an offset: the place on the stack is settled only once the frame is laid
  // out. 0 can be a real index, so it does not tell that the field is unset.
  int VarArgsFrameIndex = 0;
};

class I8086RegisterInfo : public I8086GenRegisterInfo {
 public:
  I8086RegisterInfo();
  // This zero-terminated list and the mask below must describe the same registers. If the mask
  // promises one that the callee does not save, callers keep live values in it across a call and
  // lose them.
  const MCPhysReg *getCalleeSavedRegs(const MachineFunction *MF) const override;
  const uint32_t *getCallPreservedMask(const MachineFunction &MF, CallingConv::ID) const override;
  // Registers marked here are kept from the allocator, so those with a fixed role, such as the
  // stack pointer, belong in the set.
  BitVector getReservedRegs(const MachineFunction &MF) const override;
  const TargetRegisterClass *getPointerRegClass(const MachineFunction &MF, unsigned Kind = 0) const override;
  // Runs after frame layout and puts a real base and displacement in place of the abstract operand
  // FIOperandNum. SPAdj tells how far the stack pointer has moved inside a call sequence.
  void eliminateFrameIndex(MachineBasicBlock::iterator MI, int SPAdj, unsigned FIOperandNum,
                           RegScavenger *RS = nullptr) const override;
  Register getFrameRegister(const MachineFunction &MF) const override;
  // Returning false keeps a copy that the coalescer would remove, which avoids merging values into
  // a register class too small to allocate.
  bool shouldCoalesce(MachineInstr *MI, const TargetRegisterClass *SrcRC, unsigned SubReg,
                      const TargetRegisterClass *DstRC, unsigned DstSubReg, const TargetRegisterClass *NewRC,
                      LiveIntervals &LIS) const override;
};

class I8086InstrInfo : public I8086GenInstrInfo {
  // Held by value, and the subtarget returns this same object, so there is one register
  // description for both.
  const I8086RegisterInfo RI;

 public:
  I8086InstrInfo();
  const I8086RegisterInfo &getRegisterInfo() const { return RI; }
  // Also called after register allocation, so it cannot count on new virtual registers for an
  // awkward copy.
  void copyPhysReg(MachineBasicBlock &MBB, MachineBasicBlock::iterator I, const DebugLoc &DL, MCRegister DestReg,
                   MCRegister SrcReg, bool KillSrc) const override;
  // Spill and reload must agree on the width and layout of the slot for each register class.
  void storeRegToStackSlot(MachineBasicBlock &MBB, MachineBasicBlock::iterator MI, Register SrcReg, bool isKill,
                           int FrameIndex, const TargetRegisterClass *RC, const TargetRegisterInfo *TRI) const override;
  void loadRegFromStackSlot(MachineBasicBlock &MBB, MachineBasicBlock::iterator MI, Register DestReg, int FrameIndex,
                            const TargetRegisterClass *RC, const TargetRegisterInfo *TRI) const override;
  // A null result means that the operand cannot be folded and the caller keeps the separate load
  // or store.
  MachineInstr *foldMemoryOperandImpl(MachineFunction &MF, MachineInstr &MI, ArrayRef<unsigned> Ops,
                                      MachineBasicBlock::iterator InsertPt, int FrameIndex,
                                      LiveIntervals *LIS = nullptr, VirtRegMap *VRM = nullptr) const override;
  // Returns the register loaded and sets FrameIndex, or returns 0 when the instruction is not a
  // plain load from a slot.
  unsigned isLoadFromStackSlot(const MachineInstr &MI, int &FrameIndex) const override;
  unsigned isStoreToStackSlot(const MachineInstr &MI, int &FrameIndex) const override;
  // By LLVM's convention true means failure: the block's ending was not understood and must be
  // left alone. On false, an empty Cond stands for an unconditional branch or a fall-through, and
  // a null FBB for falling through when the condition fails.
  bool analyzeBranch(MachineBasicBlock &MBB, MachineBasicBlock *&TBB, MachineBasicBlock *&FBB,
                     SmallVectorImpl<MachineOperand> &Cond, bool AllowModify) const override;
  unsigned removeBranch(MachineBasicBlock &MBB, int *BytesRemoved = nullptr) const override;
  // Cond has the form that analyzeBranch produced, so the two must change together. The result is
  // the number of instructions inserted.
  unsigned insertBranch(MachineBasicBlock &MBB, MachineBasicBlock *TBB, MachineBasicBlock *FBB,
                        ArrayRef<MachineOperand> Cond, const DebugLoc &DL, int *BytesAdded = nullptr) const override;
  // False means success here too. The CondCode order supplies the opposite: L is 6 and GE is 7, so
  // c ^ 1 swaps them.
  bool reverseBranchCondition(SmallVectorImpl<MachineOperand> &Cond) const override;
};

class I8086FrameLowering : public TargetFrameLowering {
  // A near call pushes 2 bytes (IP), a far call 4 (CS and IP), so with BP pushed next the first
  // stack argument lies at BP+4 or BP+6.
  unsigned RetAddrSize;

 public:
  explicit I8086FrameLowering(unsigned RetAddrSize);
  // Bytes between the first stack argument and the saved BP's slot.
  unsigned retAddrSize() const { return RetAddrSize; }
  void emitPrologue(MachineFunction &MF, MachineBasicBlock &MBB) const override;
  void emitEpilogue(MachineFunction &MF, MachineBasicBlock &MBB) const override;
  bool hasFP(const MachineFunction &MF) const override;
  // The prologue sets no room aside for outgoing arguments, so the stack pointer moves around each
  // call and eliminateCallFramePseudoInstr has to account for it.
  bool hasReservedCallFrame(const MachineFunction &) const override { return false; }
  // Call frame pseudos must go even in functions without stack objects.
  bool needsFrameIndexResolution(const MachineFunction &) const override { return true; }
  MachineBasicBlock::iterator eliminateCallFramePseudoInstr(MachineFunction &MF, MachineBasicBlock &MBB,
                                                            MachineBasicBlock::iterator I) const override;
  // Returning true tells LLVM that the saves were emitted here and that it must add no stores of
  // its own. The restore has to mirror the same registers and order.
  bool spillCalleeSavedRegisters(MachineBasicBlock &MBB, MachineBasicBlock::iterator MI, ArrayRef<CalleeSavedInfo> CSI,
                                 const TargetRegisterInfo *TRI) const override;
  bool restoreCalleeSavedRegisters(MachineBasicBlock &MBB, MachineBasicBlock::iterator MI,
                                   MutableArrayRef<CalleeSavedInfo> CSI, const TargetRegisterInfo *TRI) const override;
};

class I8086TargetLowering : public TargetLowering {
  // Refers to the subtarget that contains this object, so it must not outlive it.
  const I8086Subtarget &STI;

 public:
  I8086TargetLowering(const TargetMachine &TM, const I8086Subtarget &STI);
  const char *getTargetNodeName(unsigned Opcode) const override;
  MVT getScalarShiftAmountTy(const DataLayout &, EVT) const override { return MVT::i16; }
  EVT getSetCCResultType(const DataLayout &, LLVMContext &, EVT) const override { return MVT::i16; }
  // Soft-float comparisons return an int.
  MVT::SimpleValueType getCmpLibcallReturnType() const override { return MVT::i16; }
  // The 8086 reads and writes words at any address.
  bool allowsMisalignedMemoryAccesses(EVT, unsigned, Align, MachineMemOperand::Flags, bool *Fast) const override {
    if (Fast) *Fast = true;
    return true;
  }
  ConstraintType getConstraintType(StringRef Constraint) const override;
  std::pair<unsigned, const TargetRegisterClass *> getRegForInlineAsmConstraint(const TargetRegisterInfo *TRI,
                                                                                StringRef Constraint,
                                                                                MVT VT) const override;
  SDValue LowerOperation(SDValue Op, SelectionDAG &DAG) const override;
  // Called for nodes whose result type is not legal. Leaving Results empty hands the node back to
  // LLVM's default treatment.
  void ReplaceNodeResults(SDNode *N, SmallVectorImpl<SDValue> &Results, SelectionDAG &DAG) const override;
  // Has to find each argument where LowerCall put it, so a change to the calling convention
  // touches both.
  SDValue LowerFormalArguments(SDValue Chain, CallingConv::ID CallConv, bool isVarArg,
                               const SmallVectorImpl<ISD::InputArg> &Ins, const SDLoc &DL, SelectionDAG &DAG,
                               SmallVectorImpl<SDValue> &InVals) const override;
  SDValue LowerCall(CallLoweringInfo &CLI, SmallVectorImpl<SDValue> &InVals) const override;
  // On false, LLVM returns the value through a hidden pointer argument instead, so LowerReturn
  // sees only what fits the return registers.
  bool CanLowerReturn(CallingConv::ID CallConv, MachineFunction &MF, bool isVarArg,
                      const SmallVectorImpl<ISD::OutputArg> &Outs, LLVMContext &Context) const override;
  SDValue LowerReturn(SDValue Chain, CallingConv::ID CallConv, bool isVarArg,
                      const SmallVectorImpl<ISD::OutputArg> &Outs, const SmallVectorImpl<SDValue> &OutVals,
                      const SDLoc &DL, SelectionDAG &DAG) const override;
  // Expands pseudo instructions that may need new blocks, and returns the block in which the rest
  // of the original one continues.
  MachineBasicBlock *EmitInstrWithCustomInserter(MachineInstr &MI, MachineBasicBlock *MBB) const override;

 private:
  // Gives two results, the returned node and TargetCC, and the user of the comparison needs both.
  SDValue emitCmp(SDValue LHS, SDValue RHS, ISD::CondCode CC, const SDLoc &DL, SelectionDAG &DAG,
                  SDValue &TargetCC) const;
};

class I8086Subtarget : public I8086GenSubtargetInfo {
  // Members are built in the order declared here, so Medium must stay ahead of members whose
  // construction depends on the memory model.
  bool Medium;
  I8086InstrInfo InstrInfo;
  I8086FrameLowering FrameLowering;
  I8086TargetLowering TLInfo;
  SelectionDAGTargetInfo TSInfo;

 public:
  I8086Subtarget(const Triple &TT, StringRef CPU, StringRef FS, const TargetMachine &TM);
  void ParseSubtargetFeatures(StringRef CPU, StringRef TuneCPU, StringRef FS);
  // Far code: calls are lcall/lret, function pointers point at cells.
  bool isMedium() const { return Medium; }
  const I8086InstrInfo *getInstrInfo() const override { return &InstrInfo; }
  const I8086FrameLowering *getFrameLowering() const override { return &FrameLowering; }
  const I8086TargetLowering *getTargetLowering() const override { return &TLInfo; }
  const I8086RegisterInfo *getRegisterInfo() const override { return &InstrInfo.getRegisterInfo(); }
  const SelectionDAGTargetInfo *getSelectionDAGInfo() const override { return &TSInfo; }
};

class I8086TargetMachine : public LLVMTargetMachine {
  std::unique_ptr<TargetLoweringObjectFile> TLOF;
  I8086Subtarget Subtarget;

 public:
  I8086TargetMachine(const Target &T, const Triple &TT, StringRef CPU, StringRef FS, const TargetOptions &Options,
                     Optional<Reloc::Model> RM, Optional<CodeModel::Model> CM, CodeGenOpt::Level OL, bool JIT);
  // The function is ignored, so attributes on a single function cannot select another CPU or
  // memory model.
  const I8086Subtarget *getSubtargetImpl(const Function &) const override { return &Subtarget; }
  const I8086Subtarget *getSubtargetImpl() const { return &Subtarget; }
  TargetPassConfig *createPassConfig(PassManagerBase &PM) override;
  TargetLoweringObjectFile *getObjFileLowering() const override { return TLOF.get(); }
};

// Returns a raw pointer; the pass manager it is added to takes ownership.
FunctionPass *createI8086ISelDag(I8086TargetMachine &TM, CodeGenOpt::Level OptLevel);

}  // namespace llvm
