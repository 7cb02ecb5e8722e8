// Instructions of the 8086 in AT&T syntax, for GNU as with .arch i8086.

class I86I<dag outs, dag ins, string asmstr, list<dag> pattern> : Instruction {
  let Namespace = "I8086";
  let OutOperandList = outs;
  let InOperandList = ins;
  let AsmString = asmstr;
  let Pattern = pattern;
}
class Pseudo<dag outs, dag ins, list<dag> pattern> : I86I<outs, ins, "", pattern> {
  let isPseudo = 1;
  let isCodeGenOnly = 1;
}

//===- Nodes ---------------------------------------------------------------===//
def SDT_I86CallSeqStart : SDCallSeqStart<[SDTCisVT<0, i16>, SDTCisVT<1, i16>]>;
def SDT_I86CallSeqEnd : SDCallSeqEnd<[SDTCisVT<0, i16>, SDTCisVT<1, i16>]>;
def SDT_I86Call : SDTypeProfile<0, -1, [SDTCisVT<0, iPTR>]>;
def SDT_I86Cmp : SDTypeProfile<0, 2, [SDTCisSameAs<0, 1>]>;
def SDT_I86BrCC : SDTypeProfile<0, 2, [SDTCisVT<0, OtherVT>, SDTCisVT<1, i8>]>;
def SDT_I86SelectCC : SDTypeProfile<1, 3, [SDTCisSameAs<0, 1>, SDTCisSameAs<1, 2>, SDTCisVT<3, i8>]>;
def SDT_I86Wrapper : SDTypeProfile<1, 1, [SDTCisSameAs<0, 1>, SDTCisPtrTy<0>]>;
def SDT_I86Push : SDTypeProfile<0, 1, [SDTCisVT<0, i16>]>;
def SDT_I86Div32 : SDTypeProfile<2, 3, [SDTCisVT<0, i16>, SDTCisVT<1, i16>, SDTCisVT<2, i16>,
                                        SDTCisVT<3, i16>, SDTCisVT<4, i16>]>;

def i86callseq_start : SDNode<"ISD::CALLSEQ_START", SDT_I86CallSeqStart, [SDNPHasChain, SDNPOutGlue]>;
def i86callseq_end : SDNode<"ISD::CALLSEQ_END", SDT_I86CallSeqEnd, [SDNPHasChain, SDNPOptInGlue, SDNPOutGlue]>;
def i86call : SDNode<"I8086ISD::CALL", SDT_I86Call, [SDNPHasChain, SDNPOutGlue, SDNPOptInGlue, SDNPVariadic]>;
def i86farcall : SDNode<"I8086ISD::FARCALL", SDT_I86Call, [SDNPHasChain, SDNPOutGlue, SDNPOptInGlue, SDNPVariadic]>;
def i86retflag : SDNode<"I8086ISD::RET_FLAG", SDTNone, [SDNPHasChain, SDNPOptInGlue, SDNPVariadic]>;
def i86lretflag : SDNode<"I8086ISD::LRET_FLAG", SDTNone, [SDNPHasChain, SDNPOptInGlue, SDNPVariadic]>;
def i86wrapper : SDNode<"I8086ISD::Wrapper", SDT_I86Wrapper>;
def i86cmp : SDNode<"I8086ISD::CMP", SDT_I86Cmp, [SDNPOutGlue]>;
def i86brcc : SDNode<"I8086ISD::BR_CC", SDT_I86BrCC, [SDNPHasChain, SDNPInGlue]>;
def i86selectcc : SDNode<"I8086ISD::SELECT_CC", SDT_I86SelectCC, [SDNPInGlue]>;
def i86udiv32 : SDNode<"I8086ISD::UDIV32", SDT_I86Div32>;
def i86push : SDNode<"I8086ISD::PUSH", SDT_I86Push, [SDNPHasChain, SDNPMayStore]>;

//===- Operands ------------------------------------------------------------===//
// An address: base register (BX, SI, DI, BP or none) plus a displacement
// that may be a symbol.
def memsrc : Operand<i16> {
  let PrintMethod = "printMemOperand";
  let MIOperandInfo = (ops PTR16, i16imm);
}
def addr : ComplexPattern<iPTR, 2, "SelectAddr", [], []>;
def brtarget : Operand<OtherVT> { let PrintMethod = "printPCRelOperand"; }
def calltarget : Operand<i16> { let PrintMethod = "printPCRelOperand"; }
def condcode : Operand<i8> { let PrintMethod = "printCCOperand"; }

//===- Moves ---------------------------------------------------------------===//
let isMoveReg = 1 in {
  def MOV16rr : I86I<(outs GR16:$dst), (ins GR16:$src), "movw\t$src, $dst", []>;
  def MOV8rr : I86I<(outs GR8:$dst), (ins GR8:$src), "movb\t$src, $dst", []>;
}
let isReMaterializable = 1, isAsCheapAsAMove = 1 in {
  def MOV16ri : I86I<(outs GR16:$dst), (ins i16imm:$src), "movw\t$src, $dst", [(set GR16:$dst, imm:$src)]>;
  def MOV8ri : I86I<(outs GR8:$dst), (ins i8imm:$src), "movb\t$src, $dst", [(set GR8:$dst, imm:$src)]>;
}
let mayLoad = 1 in {
  def MOV16rm : I86I<(outs GR16:$dst), (ins memsrc:$src), "movw\t$src, $dst",
                     [(set GR16:$dst, (load addr:$src))]>;
  def MOV8rm : I86I<(outs GR8:$dst), (ins memsrc:$src), "movb\t$src, $dst",
                    [(set GR8:$dst, (load addr:$src))]>;
}
let mayStore = 1 in {
  def MOV16mr : I86I<(outs), (ins memsrc:$dst, GR16:$src), "movw\t$src, $dst",
                     [(store GR16:$src, addr:$dst)]>;
  def MOV8mr : I86I<(outs), (ins memsrc:$dst, GR8:$src), "movb\t$src, $dst",
                    [(store GR8:$src, addr:$dst)]>;
  def MOV16mi : I86I<(outs), (ins memsrc:$dst, i16imm:$src), "movw\t$src, $dst",
                     [(store (i16 imm:$src), addr:$dst)]>;
  def MOV8mi : I86I<(outs), (ins memsrc:$dst, i8imm:$src), "movb\t$src, $dst",
                    [(store (i8 imm:$src), addr:$dst)]>;
}
def LEA16r : I86I<(outs GR16:$dst), (ins memsrc:$src), "leaw\t$src, $dst", []>;

def : Pat<(i86wrapper tglobaladdr:$g), (MOV16ri tglobaladdr:$g)>;
def : Pat<(i86wrapper texternalsym:$g), (MOV16ri texternalsym:$g)>;
def : Pat<(i86wrapper tjumptable:$g), (MOV16ri tjumptable:$g)>;
def : Pat<(i86wrapper tblockaddress:$g), (MOV16ri tblockaddress:$g)>;
def : Pat<(store (i86wrapper tglobaladdr:$g), addr:$d), (MOV16mi addr:$d, tglobaladdr:$g)>;

// Bytes and words.
def : Pat<(i8 (trunc GR16:$s)), (EXTRACT_SUBREG GR16:$s, sub_lo)>;
def : Pat<(i16 (anyext GR8:$s)), (INSERT_SUBREG (i16 (IMPLICIT_DEF)), GR8:$s, sub_lo)>;
def : Pat<(i16 (extloadi8 addr:$a)), (INSERT_SUBREG (i16 (IMPLICIT_DEF)), (MOV8rm addr:$a), sub_lo)>;
def : Pat<(truncstorei8 GR16:$v, addr:$a), (MOV8mr addr:$a, (EXTRACT_SUBREG GR16:$v, sub_lo))>;

//===- Arithmetic ----------------------------------------------------------===//
multiclass ALU16<string mn, SDNode node, bit comm> {
  let isCommutable = comm in
  def 16rr : I86I<(outs GR16:$dst), (ins GR16:$src, GR16:$b), mn#"w\t$b, $dst",
                  [(set GR16:$dst, (node GR16:$src, GR16:$b))]>;
  def 16ri : I86I<(outs GR16:$dst), (ins GR16:$src, i16imm:$b), mn#"w\t$b, $dst",
                  [(set GR16:$dst, (node GR16:$src, imm:$b))]>;
  let mayLoad = 1 in
  def 16rm : I86I<(outs GR16:$dst), (ins GR16:$src, memsrc:$b), mn#"w\t$b, $dst",
                  [(set GR16:$dst, (node GR16:$src, (i16 (load addr:$b))))]>;
}
multiclass ALU8<string mn, SDNode node, bit comm> {
  let isCommutable = comm in
  def 8rr : I86I<(outs GR8:$dst), (ins GR8:$src, GR8:$b), mn#"b\t$b, $dst",
                 [(set GR8:$dst, (node GR8:$src, GR8:$b))]>;
  def 8ri : I86I<(outs GR8:$dst), (ins GR8:$src, i8imm:$b), mn#"b\t$b, $dst",
                 [(set GR8:$dst, (node GR8:$src, imm:$b))]>;
  let mayLoad = 1 in
  def 8rm : I86I<(outs GR8:$dst), (ins GR8:$src, memsrc:$b), mn#"b\t$b, $dst",
                 [(set GR8:$dst, (node GR8:$src, (i8 (load addr:$b))))]>;
}

let Constraints = "$src = $dst", Defs = [FLAGS] in {
  defm ADD : ALU16<"add", add, 1>, ALU8<"add", add, 1>;
  defm SUB : ALU16<"sub", sub, 0>, ALU8<"sub", sub, 0>;
  defm AND : ALU16<"and", and, 1>, ALU8<"and", and, 1>;
  defm OR  : ALU16<"or", or, 1>, ALU8<"or", or, 1>;
  defm XOR : ALU16<"xor", xor, 1>, ALU8<"xor", xor, 1>;
  let Uses = [FLAGS] in {
    defm ADC : ALU16<"adc", adde, 1>;
    defm SBB : ALU16<"sbb", sube, 0>;
  }

  def INC16r : I86I<(outs GR16:$dst), (ins GR16:$src), "incw\t$dst", [(set GR16:$dst, (add GR16:$src, 1))]>;
  def DEC16r : I86I<(outs GR16:$dst), (ins GR16:$src), "decw\t$dst", [(set GR16:$dst, (add GR16:$src, -1))]>;
  def NEG16r : I86I<(outs GR16:$dst), (ins GR16:$src), "negw\t$dst", [(set GR16:$dst, (ineg GR16:$src))]>;
  def NOT16r : I86I<(outs GR16:$dst), (ins GR16:$src), "notw\t$dst", [(set GR16:$dst, (not GR16:$src))]>;
  def INC8r : I86I<(outs GR8:$dst), (ins GR8:$src), "incb\t$dst", [(set GR8:$dst, (add GR8:$src, 1))]>;
  def DEC8r : I86I<(outs GR8:$dst), (ins GR8:$src), "decb\t$dst", [(set GR8:$dst, (add GR8:$src, -1))]>;
  def NEG8r : I86I<(outs GR8:$dst), (ins GR8:$src), "negb\t$dst", [(set GR8:$dst, (ineg GR8:$src))]>;
  def NOT8r : I86I<(outs GR8:$dst), (ins GR8:$src), "notb\t$dst", [(set GR8:$dst, (not GR8:$src))]>;
}

// ADD and SUB always set the carry that ADC and SBB read.
def : Pat<(addc GR16:$a, GR16:$b), (ADD16rr GR16:$a, GR16:$b)>;
def : Pat<(addc GR16:$a, imm:$b), (ADD16ri GR16:$a, imm:$b)>;
def : Pat<(addc GR16:$a, (load addr:$b)), (ADD16rm GR16:$a, addr:$b)>;
def : Pat<(subc GR16:$a, GR16:$b), (SUB16rr GR16:$a, GR16:$b)>;
def : Pat<(subc GR16:$a, imm:$b), (SUB16ri GR16:$a, imm:$b)>;
def : Pat<(subc GR16:$a, (load addr:$b)), (SUB16rm GR16:$a, addr:$b)>;
def : Pat<(add GR16:$a, (i86wrapper tglobaladdr:$g)), (ADD16ri GR16:$a, tglobaladdr:$g)>;

// Shifts and rotates: by one, or by CL (the 8086 has no other count).
multiclass SHIFT<string mn, SDNode node> {
  def 16r1 : I86I<(outs GR16:$dst), (ins GR16:$src), mn#"w\t$dst", [(set GR16:$dst, (node GR16:$src, (i16 1)))]>;
  def 8r1 : I86I<(outs GR8:$dst), (ins GR8:$src), mn#"b\t$dst", [(set GR8:$dst, (node GR8:$src, (i16 1)))]>;
  let Uses = [CX] in {
    def 16rCL : I86I<(outs GR16:$dst), (ins GR16:$src), mn#"w\t%cl, $dst", [(set GR16:$dst, (node GR16:$src, CX))]>;
    def 8rCL : I86I<(outs GR8:$dst), (ins GR8:$src), mn#"b\t%cl, $dst", [(set GR8:$dst, (node GR8:$src, CX))]>;
  }
}
let Constraints = "$src = $dst", Defs = [FLAGS] in {
  defm SHL : SHIFT<"shl", shl>;
  defm SHR : SHIFT<"shr", srl>;
  defm SAR : SHIFT<"sar", sra>;
  defm ROL : SHIFT<"rol", rotl>;
  defm ROR : SHIFT<"ror", rotr>;
}

// MUL, IMUL, DIV, IDIV work on DX:AX; CWD and CBW sign-extend AX and AL.
let Defs = [AX, DX, FLAGS], Uses = [AX] in {
  def MUL16r : I86I<(outs), (ins GR16:$s), "mulw\t$s", []>;
  def IMUL16r : I86I<(outs), (ins GR16:$s), "imulw\t$s", []>;
}
let Defs = [AX, DX, FLAGS], Uses = [AX, DX] in {
  def DIV16r : I86I<(outs), (ins GR16:$s), "divw\t$s", []>;
  def IDIV16r : I86I<(outs), (ins GR16:$s), "idivw\t$s", []>;
}
let Defs = [DX], Uses = [AX] in def CWD : I86I<(outs), (ins), "cwtd", []>;
let Defs = [AX], Uses = [AL] in def CBW : I86I<(outs), (ins), "cbtw", []>;

// Expanded after selection into moves to and from the fixed registers.
let usesCustomInserter = 1, Defs = [FLAGS] in {
  def MUL16P : Pseudo<(outs GR16:$d), (ins GR16:$a, GR16:$b), [(set GR16:$d, (mul GR16:$a, GR16:$b))]>;
  def UMUL16P : Pseudo<(outs GR16:$lo, GR16:$hi), (ins GR16:$a, GR16:$b),
                       [(set GR16:$lo, GR16:$hi, (umullohi GR16:$a, GR16:$b))]>;
  def SMUL16P : Pseudo<(outs GR16:$lo, GR16:$hi), (ins GR16:$a, GR16:$b),
                       [(set GR16:$lo, GR16:$hi, (smullohi GR16:$a, GR16:$b))]>;
  def UDIV16P : Pseudo<(outs GR16:$q, GR16:$r), (ins GR16:$a, GR16:$b),
                       [(set GR16:$q, GR16:$r, (udivrem GR16:$a, GR16:$b))]>;
  def SDIV16P : Pseudo<(outs GR16:$q, GR16:$r), (ins GR16:$a, GR16:$b),
                       [(set GR16:$q, GR16:$r, (sdivrem GR16:$a, GR16:$b))]>;
  def UDIV32P : Pseudo<(outs GR16:$q, GR16:$r), (ins GR16:$lo, GR16:$hi, GR16:$d),
                       [(set GR16:$q, GR16:$r, (i86udiv32 GR16:$lo, GR16:$hi, GR16:$d))]>;
  def SEXT8P : Pseudo<(outs GR16:$d), (ins GR16:$a), [(set GR16:$d, (sext_inreg GR16:$a, i8))]>;
  def SAR15P : Pseudo<(outs GR16:$d), (ins GR16:$a), [(set GR16:$d, (sra GR16:$a, (i16 15)))]>;
}
let usesCustomInserter = 1, Uses = [FLAGS] in {
  def SEL16P : Pseudo<(outs GR16:$d), (ins GR16:$t, GR16:$f, i8imm:$cc),
                      [(set GR16:$d, (i86selectcc GR16:$t, GR16:$f, imm:$cc))]>;
  def SEL8P : Pseudo<(outs GR8:$d), (ins GR8:$t, GR8:$f, i8imm:$cc),
                     [(set GR8:$d, (i86selectcc GR8:$t, GR8:$f, imm:$cc))]>;
}

def : Pat<(i16 (zext GR8:$s)), (AND16ri (INSERT_SUBREG (i16 (IMPLICIT_DEF)), GR8:$s, sub_lo), 255)>;
def : Pat<(i16 (zextloadi8 addr:$a)), (AND16ri (INSERT_SUBREG (i16 (IMPLICIT_DEF)), (MOV8rm addr:$a), sub_lo), 255)>;
def : Pat<(i16 (sext GR8:$s)), (SEXT8P (INSERT_SUBREG (i16 (IMPLICIT_DEF)), GR8:$s, sub_lo))>;

//===- Comparisons and branches --------------------------------------------===//
let Defs = [FLAGS] in {
  def CMP16rr : I86I<(outs), (ins GR16:$a, GR16:$b), "cmpw\t$b, $a", [(i86cmp GR16:$a, GR16:$b), (implicit FLAGS)]>;
  def CMP16ri : I86I<(outs), (ins GR16:$a, i16imm:$b), "cmpw\t$b, $a", [(i86cmp GR16:$a, imm:$b), (implicit FLAGS)]>;
  let mayLoad = 1 in {
    def CMP16rm : I86I<(outs), (ins GR16:$a, memsrc:$b), "cmpw\t$b, $a",
                       [(i86cmp GR16:$a, (i16 (load addr:$b))), (implicit FLAGS)]>;
    def CMP16mr : I86I<(outs), (ins memsrc:$a, GR16:$b), "cmpw\t$b, $a",
                       [(i86cmp (i16 (load addr:$a)), GR16:$b), (implicit FLAGS)]>;
    def CMP16mi : I86I<(outs), (ins memsrc:$a, i16imm:$b), "cmpw\t$b, $a",
                       [(i86cmp (i16 (load addr:$a)), (i16 imm:$b)), (implicit FLAGS)]>;
    def CMP8rm : I86I<(outs), (ins GR8:$a, memsrc:$b), "cmpb\t$b, $a",
                      [(i86cmp GR8:$a, (i8 (load addr:$b))), (implicit FLAGS)]>;
    def CMP8mi : I86I<(outs), (ins memsrc:$a, i8imm:$b), "cmpb\t$b, $a",
                      [(i86cmp (i8 (load addr:$a)), (i8 imm:$b)), (implicit FLAGS)]>;
  }
  def CMP8rr : I86I<(outs), (ins GR8:$a, GR8:$b), "cmpb\t$b, $a", [(i86cmp GR8:$a, GR8:$b), (implicit FLAGS)]>;
  def CMP8ri : I86I<(outs), (ins GR8:$a, i8imm:$b), "cmpb\t$b, $a", [(i86cmp GR8:$a, imm:$b), (implicit FLAGS)]>;
  def TEST16rr : I86I<(outs), (ins GR16:$a), "testw\t$a, $a", [(i86cmp GR16:$a, 0), (implicit FLAGS)]>;
  // a & b compared with 0: the flags of TEST, without the AND's result.
  def TEST16ri : I86I<(outs), (ins GR16:$a, i16imm:$b), "testw\t$b, $a",
                      [(i86cmp (and GR16:$a, imm:$b), 0), (implicit FLAGS)]>;
  def TEST8ri : I86I<(outs), (ins GR8:$a, i8imm:$b), "testb\t$b, $a",
                     [(i86cmp (and GR8:$a, imm:$b), 0), (implicit FLAGS)]>;
  def TEST8rr : I86I<(outs), (ins GR8:$a), "testb\t$a, $a", [(i86cmp GR8:$a, 0), (implicit FLAGS)]>;
}
def : Pat<(i86cmp GR16:$a, (i86wrapper tglobaladdr:$g)), (CMP16ri GR16:$a, tglobaladdr:$g)>;

let isBranch = 1, isTerminator = 1 in {
  let isBarrier = 1 in
  def JMP : I86I<(outs), (ins brtarget:$dst), "jmp\t$dst", [(br bb:$dst)]>;
  let Uses = [FLAGS] in
  def JCC : I86I<(outs), (ins brtarget:$dst, condcode:$cc), "j${cc}\t$dst", [(i86brcc bb:$dst, imm:$cc)]>;
  let isBarrier = 1, isIndirectBranch = 1 in {
    def JMP16r : I86I<(outs), (ins GR16:$r), "jmp\t*$r", [(brind GR16:$r)]>;
    let mayLoad = 1 in
    def JMP16m : I86I<(outs), (ins memsrc:$m), "jmp\t*$m", [(brind (i16 (load addr:$m)))]>;
  }
}

//===- Calls, returns, the stack -------------------------------------------===//
let isCall = 1, Uses = [SP] in {
  def CALLi : I86I<(outs), (ins calltarget:$dst, variable_ops), "call\t$dst", []>;
  def CALLr : I86I<(outs), (ins GR16:$r, variable_ops), "call\t*$r", [(i86call GR16:$r)]>;
  // Printed with its segment fixup by the asm printer.
  def FCALLi : I86I<(outs), (ins calltarget:$dst, variable_ops), "lcall\t$$0, $$$dst", []>;
  // Through a function-pointer cell.
  def FCALLp : I86I<(outs), (ins PTR16:$p, variable_ops), "lcall\t*($p)", [(i86farcall PTR16:$p)]>;
}
def : Pat<(i86call tglobaladdr:$d), (CALLi tglobaladdr:$d)>;
def : Pat<(i86call texternalsym:$d), (CALLi texternalsym:$d)>;
def : Pat<(i86farcall tglobaladdr:$d), (FCALLi tglobaladdr:$d)>;
def : Pat<(i86farcall texternalsym:$d), (FCALLi texternalsym:$d)>;

let isReturn = 1, isTerminator = 1, isBarrier = 1 in {
  def RET : I86I<(outs), (ins), "ret", [(i86retflag)]>;
  def LRET : I86I<(outs), (ins), "lret", [(i86lretflag)]>;
}

let Defs = [SP], Uses = [SP] in {
  let mayStore = 1 in {
    def PUSH16r : I86I<(outs), (ins GR16:$r), "pushw\t$r", [(i86push GR16:$r)]>;
    let mayLoad = 1 in
    def PUSH16m : I86I<(outs), (ins memsrc:$m), "pushw\t$m", [(i86push (i16 (load addr:$m)))]>;
  }
  let mayLoad = 1 in
  def POP16r : I86I<(outs GR16:$r), (ins), "popw\t$r", []>;
}

// ADJCALLSTACKUP becomes an ADD to SP, but FLAGS are never live across a
// call (the call clobbers them), so the pseudos need not say so.
let Defs = [SP], Uses = [SP] in {
  def ADJCALLSTACKDOWN : Pseudo<(outs), (ins i16imm:$a, i16imm:$b), [(i86callseq_start timm:$a, timm:$b)]>;
  def ADJCALLSTACKUP : Pseudo<(outs), (ins i16imm:$a, i16imm:$b), [(i86callseq_end timm:$a, timm:$b)]>;
}
