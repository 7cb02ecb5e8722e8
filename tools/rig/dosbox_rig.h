// Runs DOS programs headless under DOSBox: a scratch C: drive, a conf with
// sound off and the chosen [dos] settings, and RIG.COM, which feeds keys
// from a key script (dosrun's token syntax) through INT 16h and snapshots
// the text screen in dosrun's format before each key read and at the end.
// The tests of the DOS builds and `instkit try` both run on it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace rig {

// Where the rig's parts are: RIG.COM, DOSBox and timeout(1), and how long
// one DOSBox run may take. A DOSBox-X machine runs its conf through
// dosboxx with the host directories TREES (C: among them) at their own
// paths, written back as DOS left them; WORK is a scratch directory. It
// answers whether DOS ran to the autoexec's end, its output in *log, and
// whether it had to run again.
struct RigTools {
  std::string rigCom, dosbox = "dosbox", timeout = "timeout";
  int seconds = 120;
  std::function<bool(const std::filesystem::path& conf, const std::vector<std::filesystem::path>& trees,
                     const std::filesystem::path& work, std::string* log, bool* retried)>
      dosboxx = {};
};

struct RigResult {
  bool dosboxOk = false;             // DOSBox ended by itself, status 0
  int status = -1;                   // the program's exit status (exit snapshot)
  std::string output;                // what it wrote to standard output
  std::vector<std::string> screens;  // dosrun's snapshot text, one per snapshot
  std::string log;                   // DOSBox's own output, for failures
  bool retried = false;              // DOSBox-X failed at a program's end and ran again
};

// A floppy drive's set of disks: host directories with their volume
// labels, or FAT image files (IMGMOUNT; the label is read from the image,
// as DOSBox gives an image none), and the write-protect tab. Disk 1 is in
// the drive at start; <Swap L>, <Eject L> and <Disk L N> change it.
struct Disk {
  std::filesystem::path dir;  // a directory or an image file
  std::string label;          // a directory's; an image's own is used
  bool writeProtected = false;
};
using DiskSets = std::map<char, std::vector<Disk>>;

// DOSBox raises no critical error: a write-protected disk or an empty drive
// is the rig's stand-in for DOS's INT 24h on the calls that reach it.
enum class Medium { Normal = 0, WriteProtected = 1, Empty = 2 };

enum class Emulator { Dosbox, DosboxX };

// A PC for the DOS programs: DOSBox's settings (lines of the conf's [dos]
// section; a "[name]" line goes on in that section) and command lines run
// first to prepare it, on the C: drive (programs of ours named in files).
struct Machine {
  std::string name;
  std::vector<std::string> settings;
  std::vector<std::string> setup = {};
  std::vector<std::pair<std::string, std::string>> files = {};  // host path, DOS name
  bool vcpi = false;                                            // DOS runs in virtual-8086 mode under a VCPI server
  Emulator emulator = Emulator::Dosbox;
  // Lowest processor the machine has: 86, 286 or 386. A program that is
  // not 8086-clean runs only where it is 386.
  int cpu = 386;
};
inline void PrintTo(const Machine& m, std::ostream* os) { *os << m.name; }

class DosboxRig {
 public:
  explicit DosboxRig(const RigTools& tools);
  ~DosboxRig();
  DosboxRig(const DosboxRig&) = delete;
  DosboxRig& operator=(const DosboxRig&) = delete;

  // Copies a host file onto C: under its DOS name.
  void add_file(const std::string& hostPath, const std::string& dosName);
  // Drive LETTER holds this set for the next runs.
  void set_disks(char letter, std::vector<Disk> disks) { disks_[letter] = std::move(disks); }
  // What the rig makes of drive LETTER at the start of the next runs (a
  // disk set's first disk says it for its drive).
  void set_medium(char letter, Medium m) { media_[letter] = m; }
  // The next runs are on this machine (else DOSBox as it starts).
  void set_machine(const Machine& m);
  // Ctrl-Break in the next runs at the read of key number KEY (from 0) of
  // the key script, or with WRITES at that many writes to a file later.
  // DOSBox has no Ctrl-Break of its own that reaches a program.
  void break_at(size_t key, unsigned writes = 0) { breaks_.emplace_back(key, writes); }
  // C:\ as a host directory.
  const std::filesystem::path& drive() const { return drive_; }
  // Runs COMMAND (a program on C: and its arguments) under the rig with the
  // key script; BEFORE and AFTER are further command lines run around it.
  // dosSettings are lines of the conf's [dos] section ("xms=false").
  RigResult run(const std::string& command, const std::string& keyScript, const std::vector<std::string>& dosSettings,
                const std::vector<std::string>& before = {}, const std::vector<std::string>& after = {});
  // Runs these command lines without the rig; false when DOSBox failed
  // (its output then in *log).
  bool run_commands(const std::vector<std::string>& lines, const std::vector<std::string>& dosSettings,
                    std::string* log);

 private:
  RigTools tools_;
  std::filesystem::path dir_, drive_;
  DiskSets disks_;
  std::map<char, Medium> media_;
  Machine machine_;
  std::vector<std::pair<size_t, unsigned>> breaks_;
  bool retried_ = false;
};

// BIOS key words (scan code high, character low) of a key script; a disk
// action becomes words FF00h+N, each running DOSBox's MOUNT with the
// command tail (*mounts)[N] (IMGMOUNT for a tail that starts "IMG ", and
// for one that starts "LABEL " the rig's answer to a label search on that
// drive), and the word medium_word() for what the drive then holds (an
// ejected disk unmounts nothing: the rig answers for the empty drive).
// Throws std::runtime_error for a script dosrun would refuse and for an
// action on a drive without a set.
std::vector<unsigned> bios_keys(const std::string& keyScript, const DiskSets& sets = {},
                                std::vector<std::string>* mounts = nullptr);

// The rig's word that gives drive LETTER the medium m.
unsigned medium_word(char letter, Medium m);

std::string read_text(const std::filesystem::path& p);

// A screens file (dosrun's or the rig's) cut into its snapshots.
std::vector<std::string> split_screens(const std::string& text);
// The first line where two snapshots differ, both ways, or "".
std::string first_difference(const std::string& dosbox, const std::string& dosrun);
// The same for snapshots of one moment on the two machines: in a graphics
// mode only the head counts, without the cursor shape (DOSBox's BIOS keeps
// the shape across a graphics mode set, the emulated PC's sets 0607h), as
// the text memory means nothing there (the rig copies it, dosrun leaves it
// blank).
std::string screen_difference(const std::string& dosbox, const std::string& dosrun);
// The last date the DOS program gave each file, from the rig's record of
// its 5701h calls (C:\RIGDATES.TXT), carried through renames and lost on
// a new create or a delete: hostOf(DOS name) -> DOS date << 16 | time, for
// the names hostOf maps ("" leaves a name out).
std::map<std::string, uint32_t> dates_set(const std::string& record,
                                          const std::function<std::string(const std::string&)>& hostOf);
// The same for the attributes the program set (4301h), which DOSBox keeps
// on no directory mount.
std::map<std::string, uint32_t> attributes_set(const std::string& record,
                                               const std::function<std::string(const std::string&)>& hostOf);

// The volume label of an image (empty when it has none); throws
// std::runtime_error for an image that is not a usable FAT volume.
std::string image_label(const std::filesystem::path& image);
bool is_image(const std::filesystem::path& p);

}  // namespace rig
