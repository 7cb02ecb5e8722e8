// Registers of the 8086: eight words, the first four with byte halves.
class I86Reg<string n, bits<16> enc, list<Register> subs = []> : Register<n> {
  let Namespace = "I8086";
  let HWEncoding = enc;
  let SubRegs = subs;
}

let Namespace = "I8086" in {
  def sub_lo : SubRegIndex<8>;
  def sub_hi : SubRegIndex<8, 8>;
}

def AL : I86Reg<"al", 0>;  def AH : I86Reg<"ah", 4>;
def CL : I86Reg<"cl", 1>;  def CH : I86Reg<"ch", 5>;
def DL : I86Reg<"dl", 2>;  def DH : I86Reg<"dh", 6>;
def BL : I86Reg<"bl", 3>;  def BH : I86Reg<"bh", 7>;

let SubRegIndices = [sub_lo, sub_hi], CoveredBySubRegs = 1 in {
  def AX : I86Reg<"ax", 0, [AL, AH]>;
  def CX : I86Reg<"cx", 1, [CL, CH]>;
  def DX : I86Reg<"dx", 2, [DL, DH]>;
  def BX : I86Reg<"bx", 3, [BL, BH]>;
}
def SP : I86Reg<"sp", 4>;
def BP : I86Reg<"bp", 5>;
def SI : I86Reg<"si", 6>;
def DI : I86Reg<"di", 7>;
def FLAGS : I86Reg<"flags", 0>;

// Argument registers first, then BX, then the callee-saved ones.
def GR8  : RegisterClass<"I8086", [i8], 8, (add AL, DL, CL, BL, AH, DH, CH, BH)>;
def GR16 : RegisterClass<"I8086", [i16], 16, (add AX, DX, CX, BX, SI, DI, BP, SP)>;
// The registers an address can be based on.
def PTR16 : RegisterClass<"I8086", [i16], 16, (add BX, SI, DI, BP)>;
def CCR : RegisterClass<"I8086", [i16], 16, (add FLAGS)> {
  let CopyCost = -1;
  let isAllocatable = 0;
}
