include "llvm/Target/Target.td"
include "I8086RegisterInfo.td"
include "I8086InstrInfo.td"

def CSR_I8086 : CalleeSavedRegs<(add SI, DI, BP)>;

def I8086InstrInfo : InstrInfo;
def : ProcessorModel<"generic", NoSchedModel, []>;

def I8086AsmWriter : AsmWriter {
  string AsmWriterClassName = "InstPrinter";
}

def I8086 : Target {
  let InstructionSet = I8086InstrInfo;
  let AssemblyWriters = [I8086AsmWriter];
}
