// Runs DOS programs headless under DOSBox: a scratch C: drive, a conf with
// sound off and the chosen [dos] settings, and RIG.COM, which feeds keys
// from a key script (dosrun's token syntax) through INT 16h and snapshots
// the text screen in dosrun's format before each key read and at the end.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/dos/machines.h"

namespace dostest {

struct RigResult {
  bool dosboxOk = false;         // DOSBox ended by itself, status 0
  int status = -1;               // the program's exit status (exit snapshot)
  std::string output;            // what it wrote to standard output
  std::vector<std::string> screens;  // dosrun's snapshot text, one per snapshot
  std::string log;               // DOSBox's own output, for failures
  bool retried = false;          // DOSBox-X failed at a program's end and ran again
};

// A floppy drive's set of disks: host directories, volume labels and the
// write-protect tab. Disk 1 is in the drive at start; <Swap L>, <Eject L>
// and <Disk L N> change it.
struct Disk {
  std::filesystem::path dir;
  std::string label;
  bool writeProtected = false;
};
using DiskSets = std::map<char, std::vector<Disk>>;

// DOSBox raises no critical error: a write-protected disk or an empty drive
// is the rig's stand-in for DOS's INT 24h on the calls that reach it.
enum class Medium { Normal = 0, WriteProtected = 1, Empty = 2 };

class DosboxRig {
 public:
  explicit DosboxRig(const Machine& machine = default_machine());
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
  // C:\ as a host directory.
  const std::filesystem::path& drive() const { return drive_; }
  // Runs COMMAND (a program on C: and its arguments) under the rig with the
  // key script; BEFORE and AFTER are further command lines run around it.
  // dosSettings are lines of the conf's [dos] section ("xms=false").
  RigResult run(const std::string& command, const std::string& keyScript,
                const std::vector<std::string>& dosSettings, const std::vector<std::string>& before = {},
                const std::vector<std::string>& after = {});
  // Runs these command lines without the rig; false when DOSBox failed
  // (its output then in *log).
  bool run_commands(const std::vector<std::string>& lines, const std::vector<std::string>& dosSettings,
                    std::string* log);
  const Machine& machine() const { return machine_; }

 private:
  Machine machine_;
  bool retried_ = false;
  std::filesystem::path dir_, drive_;
  DiskSets disks_;
  std::map<char, Medium> media_;
};

// BIOS key words (scan code high, character low) of a key script; a disk
// action becomes words FF00h+N, each running DOSBox's MOUNT with the
// command tail (*mounts)[N], and the word medium_word() for what the drive
// then holds (an ejected disk unmounts nothing: the rig answers for the
// empty drive). Throws std::runtime_error for a script dosrun would refuse
// and for an action on a drive without a set.
std::vector<unsigned> bios_keys(const std::string& keyScript, const DiskSets& sets = {},
                                std::vector<std::string>* mounts = nullptr);

// The rig's word that gives drive LETTER the medium m.
unsigned medium_word(char letter, Medium m);

std::string read_text(const std::filesystem::path& p);

}  // namespace dostest
