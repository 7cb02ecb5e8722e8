// GNU as (AT&T) output for the 8086 target, and its MC registration.
#include "I8086.h"

#define DEBUG_TYPE "i8086"

#include "llvm/BinaryFormat/ELF.h"
#include "llvm/CodeGen/AsmPrinter.h"
#include "llvm/CodeGen/MachineInstr.h"
#include "llvm/CodeGen/MachineJumpTableInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"
#include "llvm/MC/MCAsmInfoELF.h"
#include "llvm/MC/MCContext.h"
#include "llvm/MC/MCExpr.h"
#include "llvm/MC/MCInst.h"
#include "llvm/MC/MCInstPrinter.h"
#include "llvm/MC/MCInstrInfo.h"
#include "llvm/MC/MCRegisterInfo.h"
#include "llvm/MC/MCSectionELF.h"
#include "llvm/MC/MCStreamer.h"
#include "llvm/MC/MCSubtargetInfo.h"
#include "llvm/MC/MCSymbol.h"
#include "llvm/MC/TargetRegistry.h"

using namespace llvm;

#define GET_REGINFO_MC_DESC
#include "I8086GenRegisterInfo.inc"
#define GET_INSTRINFO_MC_DESC
#include "I8086GenInstrInfo.inc"
#define GET_SUBTARGETINFO_MC_DESC
#include "I8086GenSubtargetInfo.inc"

namespace {

class I8086MCAsmInfo : public MCAsmInfoELF {
 public:
  I8086MCAsmInfo() {
    CodePointerSize = 2;
    CalleeSaveStackSlotSize = 2;
    CommentString = "#";
    Data16bitsDirective = "\t.short\t";
    Data32bitsDirective = "\t.long\t";
    Data64bitsDirective = "\t.quad\t";
    ZeroDirective = "\t.zero\t";
    AlignmentIsInBytes = false;
    UsesELFSectionDirectiveForBSS = true;
    SupportsDebugInformation = false;
  }
};

class I8086InstPrinter : public MCInstPrinter {
 public:
  using MCInstPrinter::MCInstPrinter;
  void printInst(const MCInst *MI, uint64_t Address, StringRef Annot, const MCSubtargetInfo &,
                 raw_ostream &O) override {
    printInstruction(MI, Address, O);
    printAnnotation(O, Annot);
  }
  void printRegName(raw_ostream &O, unsigned RegNo) const override { O << '%' << getRegisterName(RegNo); }
  std::pair<const char *, uint64_t> getMnemonic(const MCInst *MI) override;
  void printInstruction(const MCInst *MI, uint64_t Address, raw_ostream &O);
  static const char *getRegisterName(unsigned RegNo);

  void printOperand(const MCInst *MI, unsigned OpNo, raw_ostream &O) {
    const MCOperand &Op = MI->getOperand(OpNo);
    if (Op.isReg()) printRegName(O, Op.getReg());
    else if (Op.isImm()) O << '$' << Op.getImm();
    else {
      O << '$';
      Op.getExpr()->print(O, &MAI);
    }
  }
  void printPCRelOperand(const MCInst *MI, unsigned OpNo, raw_ostream &O) {
    const MCOperand &Op = MI->getOperand(OpNo);
    if (Op.isImm()) O << Op.getImm();
    else Op.getExpr()->print(O, &MAI);
  }
  void printMemOperand(const MCInst *MI, unsigned OpNo, raw_ostream &O) {
    const MCOperand &Base = MI->getOperand(OpNo);
    const MCOperand &Disp = MI->getOperand(OpNo + 1);
    if (Disp.isImm()) {
      if (Disp.getImm() || !Base.getReg()) O << Disp.getImm();
    } else {
      Disp.getExpr()->print(O, &MAI);
    }
    if (Base.getReg()) O << "(%" << getRegisterName(Base.getReg()) << ')';
  }
  void printCCOperand(const MCInst *MI, unsigned OpNo, raw_ostream &O) {
    static const char *const Names[] = {"e", "ne", "b", "ae", "a", "be", "l", "ge", "g", "le"};
    O << Names[MI->getOperand(OpNo).getImm()];
  }
};

}  // namespace

#include "I8086GenAsmWriter.inc"

namespace {

class I8086AsmPrinter : public AsmPrinter {
  // Functions whose medium-model pointer cell this module must provide.
  SetVector<const Function *> Cells;
  // A plain label at the start of the current function's body, for the
  // function's .farseg entries to be linked to (its own name may need
  // quotes, which GNU as takes nowhere in a .section line).
  MCSymbol *BodyStart = nullptr;

 public:
  I8086AsmPrinter(TargetMachine &TM, std::unique_ptr<MCStreamer> Streamer) : AsmPrinter(TM, std::move(Streamer)) {}
  StringRef getPassName() const override { return "I8086 Assembly Printer"; }

  void emitStartOfAsmFile(Module &) override { OutStreamer->emitRawText("\t.code16\n\t.arch i8086"); }
  void emitEndOfAsmFile(Module &) override;
  void emitFunctionBodyStart() override {
    BodyStart = OutContext.createTempSymbol("body", true);
    OutStreamer->emitLabel(BodyStart);
  }
  void emitInstruction(const MachineInstr *MI) override;
  const MCExpr *lowerConstant(const Constant *CV) override;
  bool PrintAsmOperand(const MachineInstr *MI, unsigned OpNo, const char *ExtraCode, raw_ostream &O) override;
  bool PrintAsmMemoryOperand(const MachineInstr *MI, unsigned OpNo, const char *ExtraCode, raw_ostream &O) override;

 private:
  bool medium() const { return TM.getCodeModel() == CodeModel::Medium; }
  MCSymbol *cellSymbol(const Function *F);
  MCOperand lowerSymbol(const MachineOperand &MO, MCSymbol *Sym);
  bool lowerOperand(const MachineOperand &MO, MCOperand &Out);
  void emitFarseg(MCSymbol *Place, int64_t Delta, MCSymbol *Target, const MCSymbol *Owner, StringRef Group = "");
};

MCSymbol *I8086AsmPrinter::cellSymbol(const Function *F) {
  Cells.insert(F);
  StringRef Name = getSymbol(F)->getName();
  if (F->hasLocalLinkage()) return OutContext.getOrCreateSymbol(".Lfpcell." + Name);
  return OutContext.getOrCreateSymbol(Name + ".fpcell");
}

const MCExpr *I8086AsmPrinter::lowerConstant(const Constant *CV) {
  if (medium())
    if (auto *F = dyn_cast<Function>(CV)) return MCSymbolRefExpr::create(cellSymbol(F), OutContext);
  return AsmPrinter::lowerConstant(CV);
}

MCOperand I8086AsmPrinter::lowerSymbol(const MachineOperand &MO, MCSymbol *Sym) {
  const MCExpr *E = MCSymbolRefExpr::create(Sym, OutContext);
  if (!MO.isJTI() && !MO.isMBB() && MO.getOffset())
    E = MCBinaryExpr::createAdd(E, MCConstantExpr::create(MO.getOffset(), OutContext), OutContext);
  return MCOperand::createExpr(E);
}

bool I8086AsmPrinter::lowerOperand(const MachineOperand &MO, MCOperand &Out) {
  switch (MO.getType()) {
    case MachineOperand::MO_Register:
      if (MO.isImplicit()) return false;
      Out = MCOperand::createReg(MO.getReg());
      return true;
    case MachineOperand::MO_Immediate: Out = MCOperand::createImm(MO.getImm()); return true;
    case MachineOperand::MO_MachineBasicBlock: Out = lowerSymbol(MO, MO.getMBB()->getSymbol()); return true;
    case MachineOperand::MO_GlobalAddress: {
      const GlobalValue *GV = MO.getGlobal();
      MCSymbol *Sym = MO.getTargetFlags() == I86II::MO_FPCELL ? cellSymbol(cast<Function>(GV)) : getSymbol(GV);
      Out = lowerSymbol(MO, Sym);
      return true;
    }
    case MachineOperand::MO_ExternalSymbol:
      Out = lowerSymbol(MO, GetExternalSymbolSymbol(MO.getSymbolName()));
      return true;
    case MachineOperand::MO_JumpTableIndex: Out = lowerSymbol(MO, GetJTISymbol(MO.getIndex())); return true;
    case MachineOperand::MO_BlockAddress:
      Out = lowerSymbol(MO, GetBlockAddressSymbol(MO.getBlockAddress()));
      return true;
    case MachineOperand::MO_RegisterMask: return false;
    default: report_fatal_error("i8086: unknown operand kind");
  }
}

bool I8086AsmPrinter::PrintAsmOperand(const MachineInstr *MI, unsigned OpNo, const char *ExtraCode, raw_ostream &O) {
  if (ExtraCode && ExtraCode[0]) return AsmPrinter::PrintAsmOperand(MI, OpNo, ExtraCode, O);
  const MachineOperand &MO = MI->getOperand(OpNo);
  switch (MO.getType()) {
    case MachineOperand::MO_Register: O << '%' << I8086InstPrinter::getRegisterName(MO.getReg()); return false;
    case MachineOperand::MO_Immediate: O << '$' << MO.getImm(); return false;
    case MachineOperand::MO_GlobalAddress:
      O << '$';
      PrintSymbolOperand(MO, O);
      return false;
    default: return true;
  }
}

bool I8086AsmPrinter::PrintAsmMemoryOperand(const MachineInstr *MI, unsigned OpNo, const char *ExtraCode,
                                            raw_ostream &O) {
  if (ExtraCode && ExtraCode[0]) return true;
  const MachineOperand &Base = MI->getOperand(OpNo);
  const MachineOperand &Disp = MI->getOperand(OpNo + 1);
  if (Disp.isImm()) {
    if (Disp.getImm() || !Base.getReg()) O << Disp.getImm();
  } else if (Disp.isGlobal() || Disp.isSymbol()) {
    PrintSymbolOperand(Disp, O);
  } else {
    return true;
  }
  if (Base.getReg()) O << "(%" << I8086InstPrinter::getRegisterName(Base.getReg()) << ')';
  return false;
}

// A .farseg entry: the word at Place+Delta receives Target's segment. An
// entry for a place in a comdat group belongs to the group, so that the
// linker drops it with a dropped duplicate (and the link keeps all such
// entries). Any other entry sits in a section of its own linked to Owner
// (a label in the function or the cell holding the place), so that the
// linker drops it with them when it collects unused sections. (GNU as
// takes no section that is both.)
void I8086AsmPrinter::emitFarseg(MCSymbol *Place, int64_t Delta, MCSymbol *Target, const MCSymbol *Owner,
                                 StringRef Group) {
  MCSection *FS = Group.empty() ? OutContext.getELFSection(".farseg." + Owner->getName(), ELF::SHT_PROGBITS,
                                                           ELF::SHF_ALLOC | ELF::SHF_LINK_ORDER, 0, "", false,
                                                           MCSection::NonUniqueID, cast<MCSymbolELF>(Owner))
                                : OutContext.getELFSection(".farseg", ELF::SHT_PROGBITS,
                                                           ELF::SHF_ALLOC | ELF::SHF_GROUP, 0, Group, true);
  OutStreamer->PushSection();
  OutStreamer->SwitchSection(FS);
  const MCExpr *P = MCSymbolRefExpr::create(Place, OutContext);
  if (Delta) P = MCBinaryExpr::createAdd(P, MCConstantExpr::create(Delta, OutContext), OutContext);
  OutStreamer->emitValue(P, 4);
  OutStreamer->emitValue(MCSymbolRefExpr::create(Target, OutContext), 4);
  OutStreamer->PopSection();
}

void I8086AsmPrinter::emitInstruction(const MachineInstr *MI) {
  MCInst Inst;
  Inst.setOpcode(MI->getOpcode());
  for (const MachineOperand &MO : MI->operands()) {
    MCOperand Op;
    if (lowerOperand(MO, Op)) Inst.addOperand(Op);
  }
  if (MI->getOpcode() != I8086::FCALLi) {
    EmitToStreamer(*OutStreamer, Inst);
    return;
  }
  // lcall $0, $f: the segment word, 3 bytes in, is the linker's to fill.
  const MachineOperand &T = MI->getOperand(0);
  MCSymbol *Target = T.isGlobal() ? getSymbol(T.getGlobal()) : GetExternalSymbolSymbol(T.getSymbolName());
  MCSymbol *Place = OutContext.createTempSymbol("fcall", true);
  OutStreamer->emitLabel(Place);
  EmitToStreamer(*OutStreamer, Inst);
  // A call inside an inline function or template (a comdat group) may be
  // dropped with its group.
  StringRef Group;
  if (const auto *S = dyn_cast_or_null<MCSectionELF>(OutStreamer->getCurrentSectionOnly()))
    if (const MCSymbolELF *G = S->getGroup()) Group = G->getName();
  emitFarseg(Place, 3, Target, BodyStart, Group);
}

void I8086AsmPrinter::emitEndOfAsmFile(Module &) {
  for (unsigned I = 0; I < Cells.size(); ++I) {
    const Function *F = Cells[I];
    MCSymbol *Cell = cellSymbol(F);
    MCSection *Sec;
    if (F->hasLocalLinkage()) Sec = getObjFileLowering().getDataSection();
    else
      Sec = OutContext.getELFSection(".data.fpcell." + getSymbol(F)->getName(), ELF::SHT_PROGBITS,
                                     ELF::SHF_ALLOC | ELF::SHF_WRITE | ELF::SHF_GROUP, 0, Cell->getName(), true);
    OutStreamer->SwitchSection(Sec);
    OutStreamer->emitValueToAlignment(2);
    if (!F->hasLocalLinkage()) OutStreamer->emitSymbolAttribute(Cell, MCSA_Global);
    OutStreamer->emitLabel(Cell);
    MCSymbol *Code = getSymbol(F);
    OutStreamer->emitValue(MCSymbolRefExpr::create(Code, OutContext), 2);
    MCSymbol *Seg = OutContext.createTempSymbol("fcseg", true);
    OutStreamer->emitLabel(Seg);
    OutStreamer->emitIntValue(0, 2);
    emitFarseg(Seg, 0, Code, Seg, F->hasLocalLinkage() ? "" : Cell->getName());
  }
}

MCAsmInfo *createMCAsmInfo(const MCRegisterInfo &, const Triple &, const MCTargetOptions &) {
  return new I8086MCAsmInfo();
}
MCInstrInfo *createMCInstrInfo() {
  auto *X = new MCInstrInfo();
  InitI8086MCInstrInfo(X);
  return X;
}
MCRegisterInfo *createMCRegisterInfo(const Triple &) {
  auto *X = new MCRegisterInfo();
  InitI8086MCRegisterInfo(X, I8086::AX);
  return X;
}
MCSubtargetInfo *createMCSubtargetInfo(const Triple &TT, StringRef CPU, StringRef FS) {
  return createI8086MCSubtargetInfoImpl(TT, CPU.empty() ? "generic" : CPU, CPU, FS);
}
MCInstPrinter *createMCInstPrinter(const Triple &, unsigned, const MCAsmInfo &MAI, const MCInstrInfo &MII,
                                   const MCRegisterInfo &MRI) {
  return new I8086InstPrinter(MAI, MII, MRI);
}

}  // namespace

void llvm::initializeI8086Target() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  Target &T = getTheI8086Target();
  TargetRegistry::RegisterTarget(
      T, "i8086", "Intel 8086 (real mode, 16-bit)", "I8086", [](Triple::ArchType) { return false; }, false);
  RegisterTargetMachine<I8086TargetMachine> TM(T);
  TargetRegistry::RegisterMCAsmInfo(T, createMCAsmInfo);
  TargetRegistry::RegisterMCInstrInfo(T, createMCInstrInfo);
  TargetRegistry::RegisterMCRegInfo(T, createMCRegisterInfo);
  TargetRegistry::RegisterMCSubtargetInfo(T, createMCSubtargetInfo);
  TargetRegistry::RegisterMCInstPrinter(T, createMCInstPrinter);
  RegisterAsmPrinter<I8086AsmPrinter> AP(T);
}
