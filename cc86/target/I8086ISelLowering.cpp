// Lowering of LLVM's selection DAG to the 8086, and instruction selection.
#include "I8086.h"

#define DEBUG_TYPE "i8086"

#include "llvm/CodeGen/MachineFrameInfo.h"
#include "llvm/CodeGen/MachineInstrBuilder.h"
#include "llvm/CodeGen/MachineRegisterInfo.h"
#include "llvm/CodeGen/SelectionDAGISel.h"
#include "llvm/IR/Function.h"
#include "llvm/Support/KnownBits.h"

using namespace llvm;

static const MCPhysReg ArgRegs[] = {I8086::AX, I8086::DX, I8086::CX};
static const MCPhysReg RetRegs[] = {I8086::AX, I8086::DX, I8086::CX, I8086::BX};

I8086TargetLowering::I8086TargetLowering(const TargetMachine &TM, const I8086Subtarget &STI)
    : TargetLowering(TM), STI(STI) {
  addRegisterClass(MVT::i8, &I8086::GR8RegClass);
  addRegisterClass(MVT::i16, &I8086::GR16RegClass);
  computeRegisterProperties(STI.getRegisterInfo());

  setStackPointerRegisterToSaveRestore(I8086::SP);
  setBooleanContents(ZeroOrOneBooleanContent);
  setBooleanVectorContents(ZeroOrOneBooleanContent);
  setSchedulingPreference(Sched::RegPressure);
  setMinFunctionAlignment(Align(1));
  setPrefFunctionAlignment(Align(1));

  for (MVT VT : MVT::integer_valuetypes()) {
    setLoadExtAction(ISD::EXTLOAD, VT, MVT::i1, Promote);
    setLoadExtAction(ISD::ZEXTLOAD, VT, MVT::i1, Promote);
    setLoadExtAction(ISD::SEXTLOAD, VT, MVT::i1, Promote);
    setLoadExtAction(ISD::SEXTLOAD, VT, MVT::i8, Expand);
  }

  for (MVT VT : {MVT::i8, MVT::i16}) {
    setOperationAction(ISD::BR_CC, VT, Custom);
    setOperationAction(ISD::SELECT_CC, VT, Custom);
    setOperationAction(ISD::SELECT, VT, Expand);
    setOperationAction(ISD::SETCC, VT, Expand);
    setOperationAction(ISD::CTPOP, VT, Expand);
    setOperationAction(ISD::CTLZ, VT, Expand);
    setOperationAction(ISD::CTTZ, VT, Expand);
    setOperationAction(ISD::BSWAP, VT, Expand);
    setOperationAction(ISD::SHL_PARTS, VT, Expand);
    setOperationAction(ISD::SRL_PARTS, VT, Expand);
    setOperationAction(ISD::SRA_PARTS, VT, Expand);
    setOperationAction(ISD::MULHS, VT, Expand);
    setOperationAction(ISD::MULHU, VT, Expand);
    setOperationAction(ISD::SDIV, VT, Expand);
    setOperationAction(ISD::UDIV, VT, Expand);
    setOperationAction(ISD::SREM, VT, Expand);
    setOperationAction(ISD::UREM, VT, Expand);
    setOperationAction(ISD::SIGN_EXTEND_INREG, MVT::i1, Expand);
  }
  // Byte multiply and divide are done on words.
  for (unsigned Op : {ISD::MUL, ISD::SDIV, ISD::UDIV, ISD::SREM, ISD::UREM})
    setOperationPromotedToType(Op, MVT::i8, MVT::i16);
  for (unsigned Op :
       {ISD::SMUL_LOHI, ISD::UMUL_LOHI, ISD::SDIVREM, ISD::UDIVREM, ISD::ADDC, ISD::ADDE, ISD::SUBC, ISD::SUBE})
    setOperationAction(Op, MVT::i8, Expand);
  for (unsigned Op : {ISD::ADDC, ISD::ADDE, ISD::SUBC, ISD::SUBE, ISD::SMUL_LOHI, ISD::UMUL_LOHI, ISD::SDIVREM,
                      ISD::UDIVREM, ISD::MUL})
    setOperationAction(Op, MVT::i16, Legal);

  // Long division by a word: two DIVs instead of a call.
  setOperationAction(ISD::UDIV, MVT::i32, Custom);
  setOperationAction(ISD::UREM, MVT::i32, Custom);

  setOperationAction(ISD::BRCOND, MVT::Other, Expand);
  setOperationAction(ISD::BR_JT, MVT::Other, Expand);
  setOperationAction(ISD::GlobalAddress, MVT::i16, Custom);
  setOperationAction(ISD::ExternalSymbol, MVT::i16, Custom);
  setOperationAction(ISD::JumpTable, MVT::i16, Custom);
  setOperationAction(ISD::BlockAddress, MVT::i16, Custom);
  setOperationAction(ISD::VASTART, MVT::Other, Custom);
  setOperationAction(ISD::VAARG, MVT::Other, Expand);
  setOperationAction(ISD::VACOPY, MVT::Other, Expand);
  setOperationAction(ISD::VAEND, MVT::Other, Expand);
  setOperationAction(ISD::DYNAMIC_STACKALLOC, MVT::i16, Expand);
  setOperationAction(ISD::STACKSAVE, MVT::Other, Expand);
  setOperationAction(ISD::STACKRESTORE, MVT::Other, Expand);

  MaxStoresPerMemcpy = MaxStoresPerMemmove = MaxStoresPerMemset = 8;
  MaxStoresPerMemcpyOptSize = MaxStoresPerMemmoveOptSize = MaxStoresPerMemsetOptSize = 4;
}

const char *I8086TargetLowering::getTargetNodeName(unsigned Opcode) const {
  switch (Opcode) {
    case I8086ISD::CALL: return "I8086ISD::CALL";
    case I8086ISD::FARCALL: return "I8086ISD::FARCALL";
    case I8086ISD::RET_FLAG: return "I8086ISD::RET_FLAG";
    case I8086ISD::LRET_FLAG: return "I8086ISD::LRET_FLAG";
    case I8086ISD::Wrapper: return "I8086ISD::Wrapper";
    case I8086ISD::CMP: return "I8086ISD::CMP";
    case I8086ISD::BR_CC: return "I8086ISD::BR_CC";
    case I8086ISD::SELECT_CC: return "I8086ISD::SELECT_CC";
    case I8086ISD::PUSH: return "I8086ISD::PUSH";
    case I8086ISD::UDIV32: return "I8086ISD::UDIV32";
    default: return nullptr;
  }
}

static I86CC::CondCode targetCC(ISD::CondCode CC) {
  switch (CC) {
    case ISD::SETEQ: return I86CC::E;
    case ISD::SETNE: return I86CC::NE;
    case ISD::SETULT: return I86CC::B;
    case ISD::SETUGE: return I86CC::AE;
    case ISD::SETUGT: return I86CC::A;
    case ISD::SETULE: return I86CC::BE;
    case ISD::SETLT: return I86CC::L;
    case ISD::SETGE: return I86CC::GE;
    case ISD::SETGT: return I86CC::G;
    case ISD::SETLE: return I86CC::LE;
    default: report_fatal_error("i8086: unsupported integer comparison");
  }
}

SDValue I8086TargetLowering::emitCmp(SDValue LHS, SDValue RHS, ISD::CondCode CC, const SDLoc &DL, SelectionDAG &DAG,
                                     SDValue &TargetCC) const {
  if (isa<ConstantSDNode>(LHS) && !isa<ConstantSDNode>(RHS)) {
    std::swap(LHS, RHS);
    CC = ISD::getSetCCSwappedOperands(CC);
  }
  TargetCC = DAG.getConstant(targetCC(CC), DL, MVT::i8);
  return DAG.getNode(I8086ISD::CMP, DL, MVT::Glue, LHS, RHS);
}

SDValue I8086TargetLowering::LowerOperation(SDValue Op, SelectionDAG &DAG) const {
  SDLoc DL(Op);
  const MVT PtrVT = MVT::i16;
  switch (Op.getOpcode()) {
    case ISD::GlobalAddress: {
      auto *G = cast<GlobalAddressSDNode>(Op);
      const GlobalValue *GV = G->getGlobal();
      unsigned Flags = STI.isMedium() && isa<Function>(GV) ? I86II::MO_FPCELL : I86II::MO_NO_FLAG;
      SDValue T = DAG.getTargetGlobalAddress(GV, DL, PtrVT, G->getOffset(), Flags);
      return DAG.getNode(I8086ISD::Wrapper, DL, PtrVT, T);
    }
    case ISD::ExternalSymbol: {
      auto *E = cast<ExternalSymbolSDNode>(Op);
      return DAG.getNode(I8086ISD::Wrapper, DL, PtrVT, DAG.getTargetExternalSymbol(E->getSymbol(), PtrVT));
    }
    case ISD::JumpTable: {
      auto *J = cast<JumpTableSDNode>(Op);
      return DAG.getNode(I8086ISD::Wrapper, DL, PtrVT, DAG.getTargetJumpTable(J->getIndex(), PtrVT));
    }
    case ISD::BlockAddress: {
      auto *B = cast<BlockAddressSDNode>(Op);
      SDValue T = DAG.getTargetBlockAddress(B->getBlockAddress(), PtrVT, B->getOffset());
      return DAG.getNode(I8086ISD::Wrapper, DL, PtrVT, T);
    }
    case ISD::BR_CC: {
      SDValue CC;
      SDValue Flag =
          emitCmp(Op.getOperand(2), Op.getOperand(3), cast<CondCodeSDNode>(Op.getOperand(1))->get(), DL, DAG, CC);
      return DAG.getNode(I8086ISD::BR_CC, DL, MVT::Other, Op.getOperand(0), Op.getOperand(4), CC, Flag);
    }
    case ISD::SELECT_CC: {
      SDValue CC;
      SDValue Flag =
          emitCmp(Op.getOperand(0), Op.getOperand(1), cast<CondCodeSDNode>(Op.getOperand(4))->get(), DL, DAG, CC);
      return DAG.getNode(I8086ISD::SELECT_CC, DL, Op.getValueType(), Op.getOperand(2), Op.getOperand(3), CC, Flag);
    }
    case ISD::VASTART: {
      MachineFunction &MF = DAG.getMachineFunction();
      SDValue FI = DAG.getFrameIndex(MF.getInfo<I8086FunctionInfo>()->VarArgsFrameIndex, PtrVT);
      const Value *SV = cast<SrcValueSDNode>(Op.getOperand(2))->getValue();
      return DAG.getStore(Op.getOperand(0), DL, FI, Op.getOperand(1), MachinePointerInfo(SV));
    }
    default: report_fatal_error("i8086: unexpected operation to lower");
  }
}

void I8086TargetLowering::ReplaceNodeResults(SDNode *N, SmallVectorImpl<SDValue> &Results, SelectionDAG &DAG) const {
  // A 32-bit unsigned division whose divisor fits a word: the high word
  // divided first, its remainder (below the divisor) then heads the
  // dividend of the low word, so neither quotient overflows. Otherwise the
  // runtime's routine.
  if (N->getOpcode() != ISD::UDIV && N->getOpcode() != ISD::UREM) return;
  SDValue X = N->getOperand(0), D = N->getOperand(1);
  if (DAG.computeKnownBits(D).countMinLeadingZeros() < 16) return;
  SDLoc DL(N);
  SDValue XLo = DAG.getNode(ISD::EXTRACT_ELEMENT, DL, MVT::i16, X, DAG.getIntPtrConstant(0, DL));
  SDValue XHi = DAG.getNode(ISD::EXTRACT_ELEMENT, DL, MVT::i16, X, DAG.getIntPtrConstant(1, DL));
  SDValue D16 = DAG.getNode(ISD::TRUNCATE, DL, MVT::i16, D);
  SDVTList VTs = DAG.getVTList(MVT::i16, MVT::i16);
  SDValue Hi = DAG.getNode(ISD::UDIVREM, DL, VTs, XHi, D16);
  SDValue Lo = DAG.getNode(I8086ISD::UDIV32, DL, VTs, XLo, Hi.getValue(1), D16);
  if (N->getOpcode() == ISD::UDIV) Results.push_back(DAG.getNode(ISD::BUILD_PAIR, DL, MVT::i32, Lo, Hi));
  else Results.push_back(DAG.getNode(ISD::ZERO_EXTEND, DL, MVT::i32, Lo.getValue(1)));
}

//===- Inline assembly ----------------------------------------------------===//
// Register constraints: r/q any register, a b c d S D the named one.

TargetLowering::ConstraintType I8086TargetLowering::getConstraintType(StringRef C) const {
  if (C.size() == 1 && StringRef("rqabcdSD").contains(C[0])) return C_RegisterClass;
  return TargetLowering::getConstraintType(C);
}

std::pair<unsigned, const TargetRegisterClass *> I8086TargetLowering::getRegForInlineAsmConstraint(
    const TargetRegisterInfo *TRI, StringRef C, MVT VT) const {
  if (C.size() == 1) {
    const TargetRegisterClass *RC = VT == MVT::i8 ? &I8086::GR8RegClass : &I8086::GR16RegClass;
    bool Byte = VT == MVT::i8;
    switch (C[0]) {
      case 'r':
      case 'q': return {0u, RC};
      case 'a': return {Byte ? I8086::AL : I8086::AX, RC};
      case 'b': return {Byte ? I8086::BL : I8086::BX, RC};
      case 'c': return {Byte ? I8086::CL : I8086::CX, RC};
      case 'd': return {Byte ? I8086::DL : I8086::DX, RC};
      case 'S': return {I8086::SI, &I8086::GR16RegClass};
      case 'D': return {I8086::DI, &I8086::GR16RegClass};
      default: break;
    }
  }
  return TargetLowering::getRegForInlineAsmConstraint(TRI, C, VT);
}

//===- Calling convention --------------------------------------------------===//
// The first three words in AX, DX, CX, an argument never split between
// registers and stack; once one argument is on the stack all later ones
// are; variadic calls pass everything on the stack.

namespace {
struct ArgLoc {
  bool InReg = false;
  unsigned Reg = 0;
  unsigned Offset = 0;
};
}  // namespace

template <class ArgT>
static unsigned assignArgs(const SmallVectorImpl<ArgT> &Args, bool VarArg, SmallVectorImpl<ArgLoc> &Locs) {
  unsigned NextReg = VarArg ? 3 : 0, Stack = 0;
  Locs.resize(Args.size());
  for (unsigned I = 0; I < Args.size();) {
    unsigned J = I;
    if (Args[I].Flags.isSplit())
      while (J + 1 < Args.size() && !Args[J].Flags.isSplitEnd()) ++J;
    unsigned Parts = J - I + 1;
    if (Args[I].Flags.isByVal()) {
      NextReg = 3;
      Locs[I].Offset = Stack;
      Stack += alignTo(Args[I].Flags.getByValSize(), 2);
    } else if (NextReg + Parts <= 3) {
      for (unsigned K = I; K <= J; ++K) {
        Locs[K].InReg = true;
        Locs[K].Reg = ArgRegs[NextReg++];
      }
    } else {
      NextReg = 3;
      for (unsigned K = I; K <= J; ++K) {
        Locs[K].Offset = Stack;
        Stack += 2;
      }
    }
    I = J + 1;
  }
  return Stack;
}

SDValue I8086TargetLowering::LowerFormalArguments(SDValue Chain, CallingConv::ID, bool isVarArg,
                                                  const SmallVectorImpl<ISD::InputArg> &Ins, const SDLoc &DL,
                                                  SelectionDAG &DAG, SmallVectorImpl<SDValue> &InVals) const {
  MachineFunction &MF = DAG.getMachineFunction();
  MachineFrameInfo &MFI = MF.getFrameInfo();
  MachineRegisterInfo &MRI = MF.getRegInfo();
  SmallVector<ArgLoc, 8> Locs;
  unsigned StackBytes = assignArgs(Ins, isVarArg, Locs);
  for (unsigned I = 0; I < Ins.size(); ++I) {
    EVT VT = Ins[I].VT;
    if (VT != MVT::i8 && VT != MVT::i16) report_fatal_error("i8086: unsupported argument type");
    if (Locs[I].InReg) {
      Register VReg = MRI.createVirtualRegister(&I8086::GR16RegClass);
      MRI.addLiveIn(Locs[I].Reg, VReg);
      SDValue V = DAG.getCopyFromReg(Chain, DL, VReg, MVT::i16);
      if (VT == MVT::i8) V = DAG.getNode(ISD::TRUNCATE, DL, MVT::i8, V);
      InVals.push_back(V);
    } else if (Ins[I].Flags.isByVal()) {
      int FI = MFI.CreateFixedObject(Ins[I].Flags.getByValSize(), Locs[I].Offset, false);
      InVals.push_back(DAG.getFrameIndex(FI, MVT::i16));
    } else {
      int FI = MFI.CreateFixedObject(VT.getStoreSize(), Locs[I].Offset, true);
      SDValue FIN = DAG.getFrameIndex(FI, MVT::i16);
      InVals.push_back(DAG.getLoad(VT, DL, Chain, FIN, MachinePointerInfo::getFixedStack(MF, FI)));
    }
  }
  if (isVarArg) MF.getInfo<I8086FunctionInfo>()->VarArgsFrameIndex = MFI.CreateFixedObject(2, StackBytes, true);
  return Chain;
}

static SDValue extendArg(SDValue V, ISD::ArgFlagsTy Flags, const SDLoc &DL, SelectionDAG &DAG) {
  if (V.getValueType() != MVT::i8) return V;
  unsigned Ext = Flags.isSExt() ? ISD::SIGN_EXTEND : Flags.isZExt() ? ISD::ZERO_EXTEND : ISD::ANY_EXTEND;
  return DAG.getNode(Ext, DL, MVT::i16, V);
}

// The nearest nodes with a chain result that V's value depends on.
static void valueChains(SDValue V, SmallVectorImpl<SDValue> &Chains, SmallPtrSetImpl<SDNode *> &Seen) {
  SDNode *N = V.getNode();
  // Leaves (the entry, condition codes, blocks) have no chain to order by.
  if (!Seen.insert(N).second || N->getNumOperands() == 0) return;
  for (unsigned I = 0; I < N->getNumValues(); ++I)
    if (N->getValueType(I) == MVT::Other) {
      Chains.push_back(SDValue(N, I));
      return;
    }
  for (const SDValue &Op : N->op_values()) valueChains(Op, Chains, Seen);
}

SDValue I8086TargetLowering::LowerCall(CallLoweringInfo &CLI, SmallVectorImpl<SDValue> &InVals) const {
  SelectionDAG &DAG = CLI.DAG;
  SDLoc &DL = CLI.DL;
  SDValue Chain = CLI.Chain, Callee = CLI.Callee;
  CLI.IsTailCall = false;
  // A struct passed through "..." goes as a pointer to a copy: that is
  // what clang's va_arg for this ABI reads.
  MachineFunction &MF = DAG.getMachineFunction();
  SmallVector<SDValue, 4> Copies;
  for (unsigned I = 0; I < CLI.Outs.size(); ++I) {
    ISD::ArgFlagsTy &Flags = CLI.Outs[I].Flags;
    if (!Flags.isByVal() || CLI.Outs[I].IsFixed) continue;
    int FI = MF.getFrameInfo().CreateStackObject(Flags.getByValSize(), Flags.getNonZeroByValAlign(), false);
    SDValue Copy = DAG.getFrameIndex(FI, MVT::i16);
    Copies.push_back(DAG.getMemcpy(Chain, DL, Copy, CLI.OutVals[I], DAG.getConstant(Flags.getByValSize(), DL, MVT::i16),
                                   Flags.getNonZeroByValAlign(), false, true, false,
                                   MachinePointerInfo::getFixedStack(MF, FI), MachinePointerInfo()));
    CLI.OutVals[I] = Copy;
    Flags = ISD::ArgFlagsTy();
  }
  if (!Copies.empty()) {
    Copies.push_back(Chain);
    Chain = DAG.getNode(ISD::TokenFactor, DL, MVT::Other, Copies);
  }
  SmallVector<ArgLoc, 8> Locs;
  unsigned Bytes = assignArgs(CLI.Outs, CLI.IsVarArg, Locs);

  // A runtime call the legalizer made hangs off the entry node: order what
  // its arguments read or compute (another such call, a load after a store)
  // before its call sequence, which may not nest inside another.
  if (Chain.getOpcode() == ISD::EntryToken) {
    SmallVector<SDValue, 8> Chains;
    SmallPtrSet<SDNode *, 32> Seen;
    for (const SDValue &V : CLI.OutVals) valueChains(V, Chains, Seen);
    if (!Chains.empty()) {
      Chains.push_back(Chain);
      Chain = DAG.getNode(ISD::TokenFactor, DL, MVT::Other, Chains);
    }
  }
  Chain = DAG.getCALLSEQ_START(Chain, Bytes, 0, DL);
  // The pushes write below SP only, so a by-value struct is read on the
  // chain from the call's start: loads chained through the pushes would
  // make a ladder that later DAG walks take exponential time over.
  SDValue StartChain = Chain;
  // Pushed last first, so that the first lands at the lowest address.
  for (int I = int(CLI.Outs.size()) - 1; I >= 0; --I) {
    if (Locs[I].InReg) continue;
    ISD::ArgFlagsTy Flags = CLI.Outs[I].Flags;
    SDValue Arg = CLI.OutVals[I];
    if (!Flags.isByVal()) {
      Chain = DAG.getNode(I8086ISD::PUSH, DL, MVT::Other, Chain, extendArg(Arg, Flags, DL, DAG));
      continue;
    }
    unsigned Size = Flags.getByValSize();
    for (int W = int((Size + 1) / 2) - 1; W >= 0; --W) {
      SDValue Addr = DAG.getNode(ISD::ADD, DL, MVT::i16, Arg, DAG.getConstant(2 * W, DL, MVT::i16));
      SDValue V = unsigned(2 * W + 1) == Size
                      ? DAG.getExtLoad(ISD::EXTLOAD, DL, MVT::i16, StartChain, Addr, MachinePointerInfo(), MVT::i8)
                      : DAG.getLoad(MVT::i16, DL, StartChain, Addr, MachinePointerInfo(), Align(1));
      Chain = DAG.getNode(I8086ISD::PUSH, DL, MVT::Other, Chain, V);
    }
  }
  SDValue Glue;
  SmallVector<SDValue, 8> Ops = {Chain, SDValue()};
  for (unsigned I = 0; I < CLI.Outs.size(); ++I) {
    if (!Locs[I].InReg) continue;
    Chain = DAG.getCopyToReg(Chain, DL, Locs[I].Reg, extendArg(CLI.OutVals[I], CLI.Outs[I].Flags, DL, DAG), Glue);
    Glue = Chain.getValue(1);
    Ops.push_back(DAG.getRegister(Locs[I].Reg, MVT::i16));
  }
  if (auto *G = dyn_cast<GlobalAddressSDNode>(Callee))
    Callee = DAG.getTargetGlobalAddress(G->getGlobal(), DL, MVT::i16, G->getOffset());
  else if (auto *E = dyn_cast<ExternalSymbolSDNode>(Callee))
    Callee = DAG.getTargetExternalSymbol(E->getSymbol(), MVT::i16);
  Ops[0] = Chain;
  Ops[1] = Callee;
  const TargetRegisterInfo *TRI = STI.getRegisterInfo();
  Ops.push_back(DAG.getRegisterMask(TRI->getCallPreservedMask(MF, CLI.CallConv)));
  if (Glue) Ops.push_back(Glue);
  Chain =
      DAG.getNode(STI.isMedium() ? I8086ISD::FARCALL : I8086ISD::CALL, DL, DAG.getVTList(MVT::Other, MVT::Glue), Ops);
  Glue = Chain.getValue(1);
  Chain =
      DAG.getCALLSEQ_END(Chain, DAG.getIntPtrConstant(Bytes, DL, true), DAG.getIntPtrConstant(0, DL, true), Glue, DL);
  Glue = Chain.getValue(1);

  if (CLI.Ins.size() > 4) report_fatal_error("i8086: return value too large");
  for (unsigned I = 0; I < CLI.Ins.size(); ++I) {
    SDValue V = DAG.getCopyFromReg(Chain, DL, RetRegs[I], MVT::i16, Glue);
    Chain = V.getValue(1);
    Glue = V.getValue(2);
    if (CLI.Ins[I].VT == MVT::i8) V = DAG.getNode(ISD::TRUNCATE, DL, MVT::i8, V);
    InVals.push_back(V);
  }
  return Chain;
}

bool I8086TargetLowering::CanLowerReturn(CallingConv::ID, MachineFunction &, bool,
                                         const SmallVectorImpl<ISD::OutputArg> &Outs, LLVMContext &) const {
  return Outs.size() <= 4;
}

SDValue I8086TargetLowering::LowerReturn(SDValue Chain, CallingConv::ID, bool,
                                         const SmallVectorImpl<ISD::OutputArg> &Outs,
                                         const SmallVectorImpl<SDValue> &OutVals, const SDLoc &DL,
                                         SelectionDAG &DAG) const {
  SDValue Glue;
  SmallVector<SDValue, 6> Ops = {Chain};
  for (unsigned I = 0; I < Outs.size(); ++I) {
    Chain = DAG.getCopyToReg(Chain, DL, RetRegs[I], extendArg(OutVals[I], Outs[I].Flags, DL, DAG), Glue);
    Glue = Chain.getValue(1);
    Ops.push_back(DAG.getRegister(RetRegs[I], MVT::i16));
  }
  Ops[0] = Chain;
  if (Glue) Ops.push_back(Glue);
  return DAG.getNode(STI.isMedium() ? I8086ISD::LRET_FLAG : I8086ISD::RET_FLAG, DL, MVT::Other, Ops);
}

//===- Pseudo instructions -------------------------------------------------===//

MachineBasicBlock *I8086TargetLowering::EmitInstrWithCustomInserter(MachineInstr &MI, MachineBasicBlock *BB) const {
  const TargetInstrInfo &TII = *STI.getInstrInfo();
  DebugLoc DL = MI.getDebugLoc();
  auto copy = [&](Register To, Register From) { BuildMI(*BB, MI, DL, TII.get(TargetOpcode::COPY), To).addReg(From); };
  auto op = [&](unsigned Opc) { return BuildMI(*BB, MI, DL, TII.get(Opc)); };
  switch (MI.getOpcode()) {
    case I8086::MUL16P:
      copy(I8086::AX, MI.getOperand(1).getReg());
      op(I8086::MUL16r).addReg(MI.getOperand(2).getReg());
      copy(MI.getOperand(0).getReg(), I8086::AX);
      break;
    case I8086::UMUL16P:
    case I8086::SMUL16P:
      copy(I8086::AX, MI.getOperand(2).getReg());
      op(MI.getOpcode() == I8086::UMUL16P ? I8086::MUL16r : I8086::IMUL16r).addReg(MI.getOperand(3).getReg());
      copy(MI.getOperand(0).getReg(), I8086::AX);
      copy(MI.getOperand(1).getReg(), I8086::DX);
      break;
    case I8086::UDIV16P:
    case I8086::SDIV16P:
      copy(I8086::AX, MI.getOperand(2).getReg());
      if (MI.getOpcode() == I8086::UDIV16P) {
        BuildMI(*BB, MI, DL, TII.get(I8086::MOV16ri), I8086::DX).addImm(0);
        op(I8086::DIV16r).addReg(MI.getOperand(3).getReg());
      } else {
        op(I8086::CWD);
        op(I8086::IDIV16r).addReg(MI.getOperand(3).getReg());
      }
      copy(MI.getOperand(0).getReg(), I8086::AX);
      copy(MI.getOperand(1).getReg(), I8086::DX);
      break;
    case I8086::UDIV32P:
      copy(I8086::AX, MI.getOperand(2).getReg());
      copy(I8086::DX, MI.getOperand(3).getReg());
      op(I8086::DIV16r).addReg(MI.getOperand(4).getReg());
      copy(MI.getOperand(0).getReg(), I8086::AX);
      copy(MI.getOperand(1).getReg(), I8086::DX);
      break;
    case I8086::SEXT8P:
      copy(I8086::AX, MI.getOperand(1).getReg());
      op(I8086::CBW);
      copy(MI.getOperand(0).getReg(), I8086::AX);
      break;
    case I8086::SAR15P:
      copy(I8086::AX, MI.getOperand(1).getReg());
      op(I8086::CWD);
      copy(MI.getOperand(0).getReg(), I8086::DX);
      break;
    case I8086::SEL16P:
    case I8086::SEL8P: {
      // BB: jcc Join; Other: ; Join: d = phi(t from BB, f from Other)
      MachineFunction *MF = BB->getParent();
      const BasicBlock *LLVMBB = BB->getBasicBlock();
      MachineFunction::iterator It = ++BB->getIterator();
      MachineBasicBlock *Other = MF->CreateMachineBasicBlock(LLVMBB);
      MachineBasicBlock *Join = MF->CreateMachineBasicBlock(LLVMBB);
      MF->insert(It, Other);
      MF->insert(It, Join);
      Join->splice(Join->begin(), BB, std::next(MachineBasicBlock::iterator(MI)), BB->end());
      Join->transferSuccessorsAndUpdatePHIs(BB);
      BB->addSuccessor(Other);
      BB->addSuccessor(Join);
      BuildMI(BB, DL, TII.get(I8086::JCC)).addMBB(Join).addImm(MI.getOperand(3).getImm());
      Other->addSuccessor(Join);
      BuildMI(*Join, Join->begin(), DL, TII.get(TargetOpcode::PHI), MI.getOperand(0).getReg())
          .addReg(MI.getOperand(2).getReg())
          .addMBB(Other)
          .addReg(MI.getOperand(1).getReg())
          .addMBB(BB);
      MI.eraseFromParent();
      return Join;
    }
    default: llvm_unreachable("unexpected pseudo");
  }
  MI.eraseFromParent();
  return BB;
}

//===- Instruction selection -----------------------------------------------===//

namespace {
class I8086DAGToDAGISel : public SelectionDAGISel {
 public:
  I8086DAGToDAGISel(I8086TargetMachine &TM, CodeGenOpt::Level OL) : SelectionDAGISel(TM, OL) {}
  StringRef getPassName() const override { return "I8086 DAG->DAG Pattern Instruction Selection"; }
  bool SelectAddr(SDValue N, SDValue &Base, SDValue &Disp);
  void Select(SDNode *N) override;
  bool SelectInlineAsmMemoryOperand(const SDValue &Op, unsigned, std::vector<SDValue> &OutOps) override {
    SDValue Base, Disp;
    SelectAddr(Op, Base, Disp);
    OutOps.push_back(Base);
    OutOps.push_back(Disp);
    return false;
  }

 private:
  bool symbolDisp(SDValue Wrapper, int64_t Off, SDValue &Disp);
#include "I8086GenDAGISel.inc"
};
}  // namespace

bool I8086DAGToDAGISel::symbolDisp(SDValue W, int64_t Off, SDValue &Disp) {
  if (W.getOpcode() != I8086ISD::Wrapper) return false;
  SDValue T = W.getOperand(0);
  SDLoc DL(W);
  if (auto *G = dyn_cast<GlobalAddressSDNode>(T)) {
    Disp = CurDAG->getTargetGlobalAddress(G->getGlobal(), DL, MVT::i16, G->getOffset() + Off, G->getTargetFlags());
    return true;
  }
  if (Off) return false;
  if (isa<ExternalSymbolSDNode>(T) || isa<JumpTableSDNode>(T)) {
    Disp = T;
    return true;
  }
  return false;
}

bool I8086DAGToDAGISel::SelectAddr(SDValue N, SDValue &Base, SDValue &Disp) {
  SDLoc DL(N);
  int64_t Off = 0;
  if (CurDAG->isBaseWithConstantOffset(N)) {
    Off = cast<ConstantSDNode>(N.getOperand(1))->getSExtValue();
    N = N.getOperand(0);
  }
  SDValue NoReg = CurDAG->getRegister(0, MVT::i16);
  if (auto *FI = dyn_cast<FrameIndexSDNode>(N)) {
    Base = CurDAG->getTargetFrameIndex(FI->getIndex(), MVT::i16);
    Disp = CurDAG->getTargetConstant(Off, DL, MVT::i16);
    return true;
  }
  if (symbolDisp(N, Off, Disp)) {
    Base = NoReg;
    return true;
  }
  if (auto *C = dyn_cast<ConstantSDNode>(N)) {
    Base = NoReg;
    Disp = CurDAG->getTargetConstant(int16_t(C->getZExtValue() + Off), DL, MVT::i16);
    return true;
  }
  if (N.getOpcode() == ISD::ADD) {
    for (unsigned K = 0; K < 2; ++K)
      if (symbolDisp(N.getOperand(K), Off, Disp)) {
        Base = N.getOperand(1 - K);
        return true;
      }
  }
  Base = N;
  Disp = CurDAG->getTargetConstant(int16_t(Off), DL, MVT::i16);
  return true;
}

void I8086DAGToDAGISel::Select(SDNode *N) {
  SDLoc DL(N);
  if (N->isMachineOpcode()) {
    N->setNodeId(-1);
    return;
  }
  switch (N->getOpcode()) {
    case ISD::FrameIndex: {
      int FI = cast<FrameIndexSDNode>(N)->getIndex();
      SDValue Ops[] = {CurDAG->getTargetFrameIndex(FI, MVT::i16), CurDAG->getTargetConstant(0, DL, MVT::i16)};
      ReplaceNode(N, CurDAG->getMachineNode(I8086::LEA16r, DL, MVT::i16, Ops));
      return;
    }
    case ISD::SHL:
    case ISD::SRL:
    case ISD::SRA:
    case ISD::ROTL:
    case ISD::ROTR: {
      // Small constant counts: repeated shifts by one beat loading CL.
      auto *C = dyn_cast<ConstantSDNode>(N->getOperand(1));
      if (!C || C->getZExtValue() < 2 || C->getZExtValue() > 3) break;
      bool Word = N->getValueType(0) == MVT::i16;
      if (Word && N->getOpcode() == ISD::SRA && C->getZExtValue() == 15) break;
      unsigned Opc;
      switch (N->getOpcode()) {
        case ISD::SHL: Opc = Word ? I8086::SHL16r1 : I8086::SHL8r1; break;
        case ISD::SRL: Opc = Word ? I8086::SHR16r1 : I8086::SHR8r1; break;
        case ISD::SRA: Opc = Word ? I8086::SAR16r1 : I8086::SAR8r1; break;
        case ISD::ROTL: Opc = Word ? I8086::ROL16r1 : I8086::ROL8r1; break;
        default: Opc = Word ? I8086::ROR16r1 : I8086::ROR8r1; break;
      }
      SDValue V = N->getOperand(0);
      for (uint64_t I = 0; I < C->getZExtValue(); ++I)
        V = SDValue(CurDAG->getMachineNode(Opc, DL, N->getValueType(0), V), 0);
      ReplaceNode(N, V.getNode());
      return;
    }
    default: break;
  }
  SelectCode(N);
}

FunctionPass *llvm::createI8086ISelDag(I8086TargetMachine &TM, CodeGenOpt::Level OptLevel) {
  return new I8086DAGToDAGISel(TM, OptLevel);
}
