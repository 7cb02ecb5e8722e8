/*
 * Supplies the emulated machines the DOS tests run on, the handling of known emulator faults, and
 * the launch of DOSBox-X through node. A test picks machines with machines_for and passes its body
 * to run_on, which reports failures as usual unless one matches a fault listed for that machine
 * and test. run_dosboxx first checks that its tools are installed, then takes a slot shared
 * between processes for each attempt and repeats an attempt that ended with status 2. rig_dosboxx
 * wraps it in the form the DOSBox rig takes as its runner.
 */
#include "tests/dos/machines.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace dostest {

namespace {

// A fixed speed rather than the host's: DOSBox-X's timer then comes at the
// same point of a program whatever the host's load (the abort under VCPI
// became rare).
constexpr char kCycles[] = "cycles=fixed 20000";

// DOS in virtual-8086 mode under DOSBox-X's own VCPI server, EMS and XMS.
Machine dosboxx_vcpi(int mb) {
  // The order of the settings matters: the entries before "[dosbox]" belong to the section already
  // open where they are inserted, and each header claims the lines after it.
  return {.name = "dosboxx_vcpi_" + std::to_string(mb) + "mb",
          .settings = {"xms=true", "ems=emm386", "vcpi=true", "emm386 startup active=true", "[dosbox]",
                       "memsize=" + std::to_string(mb), "[cpu]", kCycles},
          .vcpi = true,
          .emulator = Emulator::DosboxX};
}

Machine dosboxx(const std::string& cpu, int mb, int lowest) {
  // The cputype setting takes the text in cpu, while lowest is the number machines_for compares
  // with 386.
  return {.name = "dosboxx_" + cpu,
          .settings = {"[dosbox]", "memsize=" + std::to_string(mb), "[cpu]", "cputype=" + cpu, kCycles},
          .emulator = Emulator::DosboxX,
          .cpu = lowest};
}

// One of kDosboxxAtOnce slots of the build tree, held while this process
// runs DOSBox-X: more at once make its faults far more frequent.
class DosboxxSlot {
 public:
  // Tries every slot file without blocking, then sleeps 50 ms and starts over, with no limit on
  // the wait. The lock belongs to the open file, so the kernel frees the slot even if the process
  // dies; the files themselves stay.
  DosboxxSlot() {
    fs::create_directories(DOSBOXX_SLOTS);
    for (;;) {
      for (int i = 0; i < kDosboxxAtOnce; ++i) {
        // O_CLOEXEC keeps the programs started by std::system from inheriting the descriptor,
        // which could hold the lock after this process closed it.
        fd_ = open((fs::path(DOSBOXX_SLOTS) / std::to_string(i)).c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        if (fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
        if (fd_ >= 0) close(fd_);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~DosboxxSlot() { close(fd_); }
  // A copy would close the same descriptor a second time.
  DosboxxSlot(const DosboxxSlot&) = delete;
  DosboxxSlot& operator=(const DosboxxSlot&) = delete;

 private:
  int fd_ = -1;
};

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// The list is built at the first call and then kept, so references into it stay valid. Its first
// entry is what default_machine returns.
const std::vector<Machine>& machines() {
  static const std::vector<Machine> list = [] {
    // DOSBox as it starts (XMS and EMS, real mode), then in virtual-8086
    // mode under its VCPI server.
    std::vector<Machine> m = {{"dosbox", {}, {}, {}, false}};
    for (int mb : {4, 8, 16, 64})
      m.push_back({"dosbox_vcpi_" + std::to_string(mb) + "mb",
                   {"xms=true", "ems=true", "[dosbox]", "memsize=" + std::to_string(mb)},
                   {"RIGVCPI.COM"},
                   {{VCPION_COM, "RIGVCPI.COM"}},
                   true});
    m.push_back(dosboxx("386", 16, 386));
    m.push_back(dosboxx("486", 16, 386));
    // known_faults names these machines by their full text, such as "dosboxx_vcpi_4mb"; a changed
    // size or name has to be changed there too, or the fault no longer matches.
    for (int mb : {4, 8, 16, 64}) m.push_back(dosboxx_vcpi(mb));
    // Below a 386: only programs marked 8086-clean run here.
    m.push_back(dosboxx("8086", 1, 86));
    m.push_back(dosboxx("286", 16, 286));
    return m;
  }();
  return list;
}

const Machine& default_machine() { return machines().front(); }

// Programs that are not 8086-clean skip the machines with cpu 86 and 286. Vcpi::Either accepts
// both kinds; otherwise m.vcpi must equal whether With was asked for.
std::vector<Machine> machines_for(bool eightySixClean, Vcpi vcpi) {
  std::vector<Machine> out;
  for (const Machine& m : machines())
    if ((eightySixClean || m.cpu >= 386) && (vcpi == Vcpi::Either || m.vcpi == (vcpi == Vcpi::With))) out.push_back(m);
  return out;
}

const std::vector<KnownFault>& known_faults() {
  static const char kAbortsUnderVcpi[] =
      "now and then DOSBox-X aborted inside a DOS call of the 32-bit programs this build replaced, under "
      "VCPI (Normal_Loop under CALLBACK_RunRealFar from DOS_21Handler); never seen without VCPI";
  static const char kAbort[] = "RuntimeError: unreachable";
  static const std::vector<KnownFault> list = [] {
    std::vector<KnownFault> l;
    for (const char* m : {"dosboxx_vcpi_4mb", "dosboxx_vcpi_8mb", "dosboxx_vcpi_16mb", "dosboxx_vcpi_64mb"})
      for (const char* t : {"InstallOnBothMachines.", "InstallUnderDosbox."})
        l.push_back({m, t, kAbortsUnderVcpi, kAbort, false});
    return l;
  }();
  return list;
}

void run_on(const Machine& m, const std::function<void()>& body) {
  // Must be called from within a running test, as there is no current test info otherwise. The
  // fault's test text is searched for anywhere in "suite.name", so prefixes and parameter suffixes
  // do not matter.
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string full = std::string(info->test_suite_name()) + "." + info->name();
  std::vector<const KnownFault*> faults;
  for (const KnownFault& f : known_faults())
    if (m.name == f.machine && full.find(f.test) != std::string::npos) faults.push_back(&f);
  if (faults.empty()) {
    body();
    return;
  }
  testing::TestPartResultArray results;
  {
    // Failures on this thread are collected instead of reported while the body runs. The reporter
    // has to be gone before the replay below, or the replayed failures would be caught as well.
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    body();
  }
  int failed = 0;
  const KnownFault* shown = nullptr;
  std::string first;
  // One message containing the fault's text is enough to make the whole run an expected failure;
  // the others are then only counted.
  for (int i = 0; i < results.size(); ++i) {
    const testing::TestPartResult& r = results.GetTestPartResult(i);
    if (!r.failed()) continue;
    if (failed++ == 0) first = r.message();
    for (const KnownFault* f : faults)
      if (std::string(r.message()).find(f->shows) != std::string::npos) shown = f;
  }
  if (shown) {
    testing::Test::RecordProperty("known_fault", shown->why);
    std::printf("expected failure on %s, a known fault: %s\n%d failure(s), the first:\n%s\n", m.name.c_str(),
                shown->why, failed, first.substr(0, 2000).c_str());
    return;
  }
  // No known fault showed, so the collected failures are raised again at their original file and
  // line.
  for (int i = 0; i < results.size(); ++i) {
    const testing::TestPartResult& r = results.GetTestPartResult(i);
    if (r.failed()) ADD_FAILURE_AT(r.file_name() ? r.file_name() : "?", r.line_number()) << r.message();
  }
  // Also reached when the body passed. A fault marked always must show each time, so its absence
  // fails the test; an occasional one just prints a note.
  for (const KnownFault* f : faults) {
    if (f->always)
      ADD_FAILURE() << "the known fault no longer shows on " << m.name << " (" << f->why
                    << "): take its mark out of known_faults()";
    else std::printf("the known fault on %s did not show this time: %s\n", m.name.c_str(), f->why);
  }
}

bool rig_dosboxx(const fs::path& conf, const std::vector<fs::path>& trees, const fs::path& work, std::string* log,
                 bool* retried) {
  DosboxxRun r = run_dosboxx(conf, trees, work, 120);
  *retried = r.retried;
  *log = r.log + r.console;
  return r.status == 0;
}

std::string dosboxx_missing() {
  if (!*NODE_PROGRAM) return "node (Debian package nodejs)";
  // A missing package.json reads as "" and so is reported like a wrong version.
  if (read_all(fs::path(EMULATORS_DIR) / "package.json").find("\"version\": \"" EMULATORS_VERSION "\"") ==
      std::string::npos)
    return "the npm package emulators " EMULATORS_VERSION " in " EMULATORS_DIR " (tools/install-deps.sh)";
  return "";
}

DosboxxRun run_dosboxx(const fs::path& conf, const std::vector<fs::path>& trees, const fs::path& work,
                       int timeoutSeconds, bool wantScreen) {
  DosboxxRun r;
  std::string missing = dosboxx_missing();
  if (!missing.empty()) {
    r.status = 3;
    r.log = "DOSBox-X cannot run: missing " + missing;
    return r;
  }
  // The runner's own limit first; the outer one for a node that hangs.
  std::string cmd = std::string(TIMEOUT_PROGRAM) + " " + std::to_string(timeoutSeconds + 30) +
                    " " NODE_PROGRAM " " DOSBOXX_RUNNER " --emulators '" EMULATORS_DIR "' --conf '" + conf.string() +
                    "' --timeout " + std::to_string(timeoutSeconds) + " --console '" + (work / "console.txt").string() +
                    "'";
  for (const fs::path& t : trees) cmd += " --tree '" + t.string() + "'";
  if (wantScreen) cmd += " --screen '" + (work / "screen.bin").string() + "' --dumper '" SCRDUMP_COM "'";
  cmd += " >'" + (work / "runner.log").string() + "' 2>&1";
  // Allows kDosboxxRetries repeats after the first attempt. The shell truncates runner.log each
  // time, so r.log gathers the text of all attempts.
  for (int attempt = 0;; ++attempt) {
    int rc;
    {
      // The slot is held only for the run itself and given up before a retry, which queues again.
      DosboxxSlot slot;
      rc = std::system(cmd.c_str());
    }
    // A status of -1 means the command did not exit normally or could not be started; like any
    // status but 2, it is not retried.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    std::string log = read_all(work / "runner.log");
    r.log += log;
    // A failed run leaves the trees as they were: the retry starts alike.
    if (r.status != 2 || attempt == kDosboxxRetries) break;
    r.retried = true;
    testing::Test::RecordProperty("dosboxx_retried", "DOSBox-X itself failed");
    std::printf("DOSBox-X itself failed (%s); run again\n", log.find("null function") != std::string::npos
                                                                ? "its known fault at a program's end"
                                                                : "a fault of its own");
  }
  r.console = read_all(work / "console.txt");
  if (wantScreen) r.screen = read_all(work / "screen.bin");
  return r;
}

}  // namespace dostest
