// The emulated PCs the DOS tests run on: DOSBox 0.74 (Debian's), as it
// starts and in virtual-8086 mode under its VCPI server, and the DOSBox-X
// build of the npm package `emulators`, run headless under node by
// dosboxx/run.mjs. A test takes the machines that fit its program and
// runs its table on each, with no copy of the table.
#pragma once
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/rig/dosbox_rig.h"

namespace dostest {

using rig::Emulator;
using rig::Machine;

// The one list of them.
const std::vector<Machine>& machines();
const Machine& default_machine();  // DOSBox 0.74 as Debian sets it up

// The machines where the tests of a program run: those whose processor it
// can use, with or without a VCPI server.
enum class Vcpi { Without, With, Either };
std::vector<Machine> machines_for(bool eightySixClean, Vcpi vcpi);

// Faults of our own programs that show on a machine today and are being
// mended elsewhere: the only list of them. A test on such a machine runs
// as usual; when one of its failures shows one of its faults, its failures
// are expected and reported; other failures fail it as ever. A fault that
// always shows makes the test fail once none does (the mark must go); one
// that comes and goes is reported either way.
struct KnownFault {
  const char* machine;
  const char* test;  // part of a test's full name (Suite.Name/parameter)
  const char* why;
  const char* shows;  // in the message of a failure that is this fault
  bool always = true;
};
const std::vector<KnownFault>& known_faults();

// Runs BODY as the current test on machine M, under the known faults.
void run_on(const Machine& m, const std::function<void()>& body);

// One run of DOSBox-X through run.mjs.
struct DosboxxRun {
  int status = -1;       // run.mjs's: 0 DOS ran to the autoexec's end, 1 time limit, 2 DOSBox-X failed, 3 runner
  bool retried = false;  // DOSBox-X failed at a program's end the first time
  std::string console;   // what DOS wrote through the console
  // The text screen at the end: BIOS video mode, cursor column and row,
  // then 4000 bytes of glyphs and attributes; empty when not asked for.
  std::string screen;
  std::string log;  // run.mjs's messages
};

// The rig's way to a DOSBox-X machine: run_dosboxx with the rig's limit.
bool rig_dosboxx(const std::filesystem::path& conf, const std::vector<std::filesystem::path>& trees,
                 const std::filesystem::path& work, std::string* log, bool* retried);

// Runs the conf's autoexec on DOSBox-X with the host directories TREES in
// its file system at their own paths, and writes them back as DOS left
// them. A run in which DOSBox-X itself fails (a fault of its own code,
// such as the "null function" at a program's end, which comes oftener the
// slower the machine) is retried kDosboxxRetries times, from the same
// trees; the test prints each retry. WORK is a scratch directory. At most
// kDosboxxAtOnce runs of the build tree's tests go at once, whatever
// ctest's -j.
constexpr int kDosboxxRetries = 5;
constexpr int kDosboxxAtOnce = 4;
DosboxxRun run_dosboxx(const std::filesystem::path& conf, const std::vector<std::filesystem::path>& trees,
                       const std::filesystem::path& work, int timeoutSeconds, bool wantScreen = false);

// What is missing for DOSBox-X ("" when node and the package are there).
std::string dosboxx_missing();

}  // namespace dostest
