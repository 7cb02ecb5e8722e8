// The emulated PC behind the platform layer on Linux. One Machine is the
// "current" one; the platform functions act on it. Programs get theirs from
// platform_main (built from DOSPC); unit tests build their own.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/interrupts.h"
#include "platform/process.h"

namespace pc {

struct MountSpec {
  char letter = 'A';
  std::string path;   // host directory; empty for "no disk"
  std::string label;  // volume label (upper case), empty = none
  bool readOnly = false;
  int64_t freeBytes = -1;    // fixed free-space figure; -1 = from the host
  bool createOnUse = false;  // made (private) when first used if missing: the default C:
};

struct Description {
  std::vector<MountSpec> mounts;  // in order; a repeated floppy letter adds a disk
  std::vector<char> emptyDrives;  // --empty L
  int cpu = 486;                  // 86, 286, 386, 486
  int dosMajor = 6, dosMinor = 22;
  std::string adapter = "vga";  // mda cga ega vga mcga hercules
  bool mono = false;
  std::string svga = "vga";  // none, vga or a chipset code
  int vramKB = 256;
  int conventionalKB = 640, extendedKB = 3072, xmsKB = 3072, emsKB = 0;
  std::vector<std::pair<std::string, std::string>> env;
  std::string cd;        // "L:\DIR" at start; empty = A:\ (or first mount)
  std::string keysFile;  // "-" = standard input
  std::string screensFile, pngDir, traceFile;
  std::string program;      // DOS path of the program
  std::string hostProgram;  // host file behind it
  // Set by platform_main, not carried in DOSPC: the program may show the
  // screen in the terminal and read its keys (machines of unit tests never do).
  bool useTerminal = false;
};

// Parses dosrun options (argv style, stops at the first non-option word,
// which is returned in *rest). Returns "" or an error message.
std::string parse_options(int argc, char** argv, Description& d, int* rest);
// What the options together cannot be (an SVGA chip on an adapter that is
// no VGA); "" or the usage error.
std::string check_description(const Description& d);
// The chips that svga= takes by name, with their codes.
struct MachineChip {
  int code;
  const char* name;
};
const std::vector<MachineChip>& machine_chips();
// DOSPC: the description as text, and back.
std::string serialize(const Description& d);
std::string deserialize(const std::string& text, Description& d);
// The machine used when DOSPC is not set.
Description default_description(const std::string& hostProgram);

// A device on the I/O port bus.
struct PortDevice {
  virtual ~PortDevice() = default;
  virtual bool port_in(uint16_t port, uint8_t& value) = 0;  // false: not mine
  virtual bool port_out(uint16_t port, uint8_t value) = 0;
};

struct DosState;       // drives, handles, current directories (dos_*.cpp)
struct VideoState;     // video memory, console, display (video*.cpp)
struct KeyboardState;  // key queue, key script, snapshots (keyboard.cpp)
struct VgaCard;        // SVGA chipset model (vga/*.cpp)

struct Machine {
  explicit Machine(const Description& d);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Description desc;
  std::vector<uint8_t> memory;  // 1 MiB of real-mode memory
  InterruptHandler vectors[256] = {};
  std::vector<PortDevice*> ports;  // not owned
  std::FILE* trace = nullptr;
  // The first --trace, --screens or --png output that could not be written;
  // the run ends with it reported and a failing status.
  std::string outputError;
  uint8_t cmosIndex = 0;
  uint32_t eflags = 0x0002;  // what FLAGS reads back (see cpu.cpp)
  // The program's exit hooks (register_exit_hook), run when it ends; those
  // still here when the machine goes run then, on it.
  std::vector<void (*)()> exitHooks;

  std::unique_ptr<DosState> dos;
  std::unique_ptr<VideoState> video;
  std::unique_ptr<KeyboardState> keyboard;
  std::unique_ptr<VgaCard> vga;

  void trace_line(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
};

Machine& current();
Machine* current_or_null();
void set_current(Machine* m);

// How the process ends on the emulated PC: end_process throws this.
struct ProcessExit {
  int status;
  bool reboot = false;
};

// Module start-up, called by the Machine constructor in this order.
void init_dos(Machine& m);
void init_video(Machine& m);
void init_keyboard(Machine& m);
void init_vga(Machine& m);
// Module shut-down, called by the destructor in reverse order.
void shutdown_keyboard(Machine& m);
void shutdown_video(Machine& m);

// Calls between parts of the PC.
// Video (video/): clears the text screen as the command interpreter's cls
// does (blanks in attribute 07h, cursor home).
void video_cls(Machine& m);
// Video (video/): while the terminal display is on, the host output of
// write_stdout is held and written after the display ends (else it would be
// lost with the full-screen terminal); false when the text should go out now.
bool video_hold_stdout(const char* text);
// Drives (dos/): the disk changer of a floppy drive. Each writes "disk L N"
// to the trace (N from 1; 0 for an ejected drive).
void disk_swap(Machine& m, char letter);  // next disk of the set
void disk_eject(Machine& m, char letter);
void disk_insert(Machine& m, char letter, int n);  // disk n, from 1
// Drives (dos/): the host file behind a DOS path, "" when there is none.
std::string host_path_of(Machine& m, const char* dosPath);
// The SVGA card (vga/): answers the vendor and VESA video BIOS functions;
// false when the call is not the card's (the standard video BIOS handles it).
bool vga_bios(Machine& m, Regs& regs);

// Records an output of the run that could not be written (the first one
// is reported when the program ends).
void output_failed(Machine& m, const std::string& what);

// Final snapshot and display shut-down when the program ends ("exit S" or
// "reboot").
void program_ended(Machine& m, int status, bool reboot);

// Runs every exit hook registered with register_exit_hook on the current
// machine (latest first), once.
void run_exit_hooks();

}  // namespace pc
