// llc86: compiles the LLVM IR that clang writes for msp430 (16-bit int and
// pointers) to GNU as source for the 8086.
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/ToolOutputFile.h"
#include "llvm/Target/TargetMachine.h"

#include "I8086.h"

using namespace llvm;

// Reads one LLVM IR module with 16-bit pointers, retargets it to the 8086 and runs the code
// generator to write assembly. The options select the files, near or far calls and the
// optimization level. main checks the module's own data layout before replacing it, cleans out
// what belongs to the front end's target, verifies the result and only then opens the output.
// Failures are reported on stderr and return 1.
static cl::opt<std::string> InputFile(cl::Positional, cl::desc("<input .ll or .bc>"), cl::init("-"));
static cl::opt<std::string> OutputFile("o", cl::desc("output assembly file"), cl::value_desc("file"), cl::init("-"));
static cl::opt<std::string> MemModel("mmodel", cl::desc("memory model: tiny (near calls) or medium (far calls)"),
                                     cl::init("tiny"));
// cl::Prefix lets the value follow the letter directly, as in -O2, and the char type takes a
// single character.
static cl::opt<char> OptLevel("O", cl::desc("optimization level: -O0, -O1, -O2 (default), -Os"), cl::Prefix,
                              cl::init('2'));

static int fail(const Twine &Msg) {
  errs() << "llc86: " << Msg << "\n";
  return 1;
}

int main(int argc, char **argv) {
  InitLLVM X(argc, argv);
  cl::ParseCommandLineOptions(argc, argv, "8086 code generator\n");
  // Registers the target, without which the lookup by name further down finds nothing.
  initializeI8086Target();

  CodeModel::Model CM;
  // The tiny and medium models travel to the backend as LLVM's Small and Medium code models.
  if (MemModel == "tiny") CM = CodeModel::Small;
  else if (MemModel == "medium") CM = CodeModel::Medium;
  else return fail("unknown memory model '" + MemModel + "' (tiny or medium)");
  CodeGenOpt::Level OL;
  switch (OptLevel) {
    case '0': OL = CodeGenOpt::None; break;
    case '1': OL = CodeGenOpt::Less; break;
    case '2':
    case 's':
    case 'z': OL = CodeGenOpt::Default; break;
    case '3': OL = CodeGenOpt::Aggressive; break;
    default: return fail(Twine("unknown optimization level -O") + Twine(OptLevel.getValue()));
  }

  LLVMContext Ctx;
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseIRFile(InputFile, Err, Ctx);
  if (!M) {
    Err.print("llc86", errs());
    return 1;
  }
  // This has to come before setDataLayout, which overwrites the layout the module was compiled
  // with.
  if (M->getDataLayout().getPointerSize() != 2)
    return fail(InputFile + ": not IR for 16-bit pointers (data layout '" +
                M->getDataLayout().getStringRepresentation() + "'); compile with clang --target=msp430");

  Triple TT("i8086-unknown-unknown");
  std::string Error;
  const Target *T = TargetRegistry::lookupTarget("i8086", TT, Error);
  if (!T) return fail(Error);
  TargetOptions Opts;
  // Each function in its own section, so the linker can pack code segments.
  Opts.FunctionSections = true;
  Opts.DataSections = true;
  std::unique_ptr<TargetMachine> TM(T->createTargetMachine(TT.str(), "generic", "", Opts, Reloc::Static, CM, OL));
  M->setTargetTriple(TT.str());
  // Sizes and alignments used by the passes now come from the 8086 target machine.
  M->setDataLayout(TM->createDataLayout());
  for (Function &F : *M) {
    // These attributes were set for the front end's target, while the target machine here was
    // created for "generic" with no features.
    F.removeFnAttr("target-cpu");
    F.removeFnAttr("target-features");
  }
  // Linker options mean nothing to GNU ld here (and GNU as warns on them).
  if (NamedMDNode *Opts = M->getNamedMetadata("llvm.linker.options")) M->eraseNamedMetadata(Opts);
  // Checked after the edits above, so the passes start from a valid module.
  if (verifyModule(*M, &errs())) return fail(InputFile + ": invalid IR");

  std::error_code EC;
  // ToolOutputFile deletes its file on destruction unless keep() is called, so an early return
  // leaves no partial output.
  ToolOutputFile Out(OutputFile, EC, sys::fs::OF_Text);
  if (EC) return fail(OutputFile + ": " + EC.message());
  legacy::PassManager PM;
  TargetLibraryInfoImpl TLII(TT);
  // int is 16 bits: libcall shift counts are ints.
  TLII.setIntSize(16);
  PM.add(new TargetLibraryInfoWrapperPass(TLII));
  // addPassesToEmitFile returns true when the target cannot produce this kind of file.
  if (TM->addPassesToEmitFile(PM, Out.os(), nullptr, CGFT_AssemblyFile)) return fail("the target cannot emit assembly");
  PM.run(*M);
  // Reached only after the passes have run; from here the output file stays.
  Out.keep();
  return 0;
}
