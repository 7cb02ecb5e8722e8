// The 8086 target machine, its subtarget, and its registration.
#include "I8086.h"

// Ties the 8086 description together for LLVM: the target object, the subtarget with its frame and
// lowering parts, and the pass pipeline. The target machine settles the code model first, and its
// subtarget then reads it to choose the size of a return address.
#define DEBUG_TYPE "i8086"

#include "llvm/CodeGen/TargetLoweringObjectFileImpl.h"
#include "llvm/CodeGen/TargetPassConfig.h"
#include "llvm/MC/TargetRegistry.h"

using namespace llvm;

#define GET_SUBTARGETINFO_TARGET_DESC
#define GET_SUBTARGETINFO_CTOR
#include "I8086GenSubtargetInfo.inc"

// Built on the first call. Every caller gets the same object, which matters because LLVM
// identifies a target by its address.
Target &llvm::getTheI8086Target() {
  static Target T;
  return T;
}

// The medium model uses 4-byte return addresses, the others 2-byte ones. FrameLowering reads
// Medium, so the class must declare Medium first.
I8086Subtarget::I8086Subtarget(const Triple &TT, StringRef CPU, StringRef FS, const TargetMachine &TM)
    : I8086GenSubtargetInfo(TT, CPU, CPU, FS),
      Medium(TM.getCodeModel() == CodeModel::Medium),
      FrameLowering(Medium ? 4 : 2),
      TLInfo(TM, *this) {}

// The 8086 has the same data sizes and alignments as clang's msp430 ABI.
static const char *const DataLayoutString = "e-m:e-p:16:16-i32:16-i64:16-f32:16-f64:16-a:8-n8:16-S16";

// The requested relocation model is ignored in favour of static code, and no code model means
// small.
I8086TargetMachine::I8086TargetMachine(const Target &T, const Triple &TT, StringRef CPU, StringRef FS,
                                       const TargetOptions &Options, Optional<Reloc::Model>,
                                       Optional<CodeModel::Model> CM, CodeGenOpt::Level OL, bool)
    : LLVMTargetMachine(T, DataLayoutString, TT, CPU, FS, Options, Reloc::Static, CM ? *CM : CodeModel::Small, OL),
      TLOF(std::make_unique<TargetLoweringObjectFileELF>()),
      Subtarget(TT, CPU, FS, *this) {
  // GNU as assembles the output, inline assembly included, as text.
  this->Options.DisableIntegratedAS = true;
  // Must follow the change to Options, which it reads.
  initAsmInfo();
}

namespace {
class I8086PassConfig : public TargetPassConfig {
 public:
  I8086PassConfig(I8086TargetMachine &TM, PassManagerBase &PM) : TargetPassConfig(TM, PM) {}
  // False means success.
  bool addInstSelector() override {
    addPass(createI8086ISelDag(getTM<I8086TargetMachine>(), getOptLevel()));
    return false;
  }
};
}  // namespace

TargetPassConfig *I8086TargetMachine::createPassConfig(PassManagerBase &PM) { return new I8086PassConfig(*this, PM); }
