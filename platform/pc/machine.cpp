/*
 * Turns command-line options, or the text form kept in DOSPC, into a Description of an emulated
 * PC, and starts and stops the Machine built from it. parse_options fills the Description with the
 * help of parse_mount and parse_machine; check_description then judges settings that depend on
 * each other. serialize and deserialize carry the result as text, and default_description supplies
 * one when there is no such text. The constructor and destructor of Machine make it current while
 * its modules start and stop, through the g_current pointer that current() hands to the platform
 * functions.
 */
#include "platform/pc/machine.h"

#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "platform/process.h"
#include "platform/pc/dos/dos_state.h"
#include "platform/pc/keyboard/keyboard_state.h"
#include "platform/pc/vga/vga_card.h"
#include "platform/pc/video/video_state.h"

namespace pc {
namespace {

Machine* g_current = nullptr;

// The chips' option names, in the order of their codes; the two codes
// that name no chip have none.
#define SVGA_OPTION(code, id, family, like, ident, option, name, ...) {code, option},
const MachineChip kChipList[] = {SVGA_CHIPS(SVGA_OPTION)};
#undef SVGA_OPTION

// "1..32 but 25": the codes that name a chip, for the usage error.
std::string chip_codes() {
  // The first pass finds the highest code that has a name, so that a nameless code beyond it is
  // not listed as a hole by the second. Code 0 is left out because the printed range begins at 1.
  int last = 0;
  std::string holes;
  for (const MachineChip& c : kChipList)
    if (*c.name) last = c.code;
  for (const MachineChip& c : kChipList)
    if (c.code > 0 && c.code < last && !*c.name) holes += (holes.empty() ? " but " : ", ") + std::to_string(c.code);
  return "1.." + std::to_string(last) + holes;
}

// Takes the whole string or fails: an empty string or trailing characters, as in 12k, give false.
// strtoll still allows leading blanks and a sign, and clamps a number too large for long long, so
// range checks are up to the caller.
bool parse_int(const std::string& s, long long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtoll(s.c_str(), &end, 10);
  return end && *end == '\0';
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// Takes C or C:, in either case, and gives back the capital. letter may be overwritten even when
// the result is false.
bool valid_drive(const std::string& s, char& letter) {
  if (s.size() == 2 && s[1] == ':') {
    letter = s[0];
  } else if (s.size() == 1) {
    letter = s[0];
  } else {
    return false;
  }
  letter = char(std::toupper(static_cast<unsigned char>(letter)));
  return letter >= 'A' && letter <= 'Z';
}

// A directory or a disk image file.
bool host_mountable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode));
}

// Returns a usage message with m partly filled, or "". For /d/a,b,ro the loop cuts off ro, then
// finds that b is no option but that /d/a,b exists on the host, so that comma stays in the path. A
// path with no comma left is not looked up, so a missing one is no error here.
std::string parse_mount(const std::string& letterText, const std::string& value, MountSpec& m) {
  if (!valid_drive(letterText, m.letter)) return "--mount: bad drive letter '" + letterText + "'";
  // PATH[,label=NAME][,ro][,free=BYTES]: options are recognised from the end,
  // so a path may itself hold commas.
  std::string rest = value;
  for (;;) {
    // Working from the right means that, of a repeated option, the leftmost is applied last and
    // wins.
    size_t comma = rest.rfind(',');
    if (comma == std::string::npos) break;
    std::string opt = rest.substr(comma + 1);
    if (opt == "ro") {
      m.readOnly = true;
    } else if (opt.rfind("label=", 0) == 0) {
      m.label = upper(opt.substr(6));
      if (m.label.size() > 11) return "--mount: volume label longer than 11 characters";
    } else if (opt.rfind("free=", 0) == 0) {
      long long v;
      if (!parse_int(opt.substr(5), v) || v < 0) return "--mount: bad free=" + opt.substr(5);
      m.freeBytes = v;
    } else if (host_mountable(rest)) {
      break;  // the comma belongs to the directory's or image's name
    } else {
      return "--mount: unknown option '" + opt + "' (options: label=NAME, ro, free=BYTES)";
    }
    rest.erase(comma);
  }
  if (rest.empty()) return "--mount: missing host path";
  m.path = rest;
  return "";
}

std::string parse_machine(const std::string& kv, Description& d) {
  size_t eq = kv.find('=');
  std::string key = eq == std::string::npos ? kv : kv.substr(0, eq);
  std::string val = eq == std::string::npos ? "" : kv.substr(eq + 1);
  long long n = 0;
  // Accepts lo to hi, both included. The range is tested before the value is narrowed to int, so a
  // huge number is refused instead of wrapping.
  auto number = [&](int& field, long long lo, long long hi) -> std::string {
    if (!parse_int(val, n) || n < lo || n > hi) return "--machine " + key + ": bad value '" + val + "'";
    field = int(n);
    return "";
  };
  if (key == "cpu") {
    if (val == "8086" || val == "8088" || val == "86" || val == "88") d.cpu = 86;
    else if (val == "286") d.cpu = 286;
    else if (val == "386") d.cpu = 386;
    else if (val == "486") d.cpu = 486;
    else return "--machine cpu: expected 8086, 286, 386 or 486";
    return "";
  }
  if (key == "dos") {
    size_t dot = val.find('.');
    std::string minor = dot == std::string::npos ? "" : val.substr(dot + 1);
    long long ma, mi;
    // The minor part must be one or two digits, tested by character because parse_int alone would
    // let a sign or blank through. 6.22 gives 6 and 22, 3.3 gives 3 and 30, and 3.03 gives 3 and
    // 3.
    if (dot == std::string::npos || !parse_int(val.substr(0, dot), ma) || minor.size() > 2 ||
        minor.find_first_not_of("0123456789") != std::string::npos || !parse_int(minor, mi) || ma < 2 || ma > 9)
      return "--machine dos: expected MAJOR.MINOR";
    // DOS names its versions in hundredths: 3.3 is 3.30, as DOS 3.30 reports.
    if (minor.size() == 1) mi *= 10;
    d.dosMajor = int(ma);
    d.dosMinor = int(mi);
    return "";
  }
  if (key == "adapter") {
    static const char* kinds[] = {"mda", "cga", "ega", "vga", "mcga", "hercules"};
    for (const char* k : kinds)
      if (val == k) {
        d.adapter = val;
        return "";
      }
    return "--machine adapter: expected mda, cga, ega, vga, mcga or hercules";
  }
  if (key == "mono") {
    if (!val.empty()) return "--machine mono takes no value";
    d.mono = true;
    return "";
  }
  if (key == "svga") {
    if (val == "none" || val == "vga") {
      d.svga = val;
      return "";
    }
    // A chip name is matched without regard to case and stored as its decimal code, the same form
    // a numeric value gets below. Nameless entries are skipped, or an empty value would match
    // them.
    for (const MachineChip& c : kChipList)
      if (*c.name && strcasecmp(val.c_str(), c.name) == 0) {
        d.svga = std::to_string(c.code);
        return "";
      }
    if (!parse_int(val, n) || n < 0 || n >= svga::kChipCount || !vga_chip_known(int(n)))
      return "--machine svga: no chip '" + val + "' (none, vga, a chip name or code " + chip_codes() +
             "; see --list-machines)";
    d.svga = std::to_string(n);
    return "";
  }
  if (key == "vram") return number(d.vramKB, 1, 65536);
  if (key == "conventional") return number(d.conventionalKB, 16, 640);
  if (key == "extended") return number(d.extendedKB, 0, 65535);
  if (key == "xms") return number(d.xmsKB, 0, 65535);
  if (key == "ems") return number(d.emsKB, 0, 32768);
  return "--machine: unknown key '" + key + "'";
}

}  // namespace

// Built on the first call and kept, so the reference stays valid. Nameless entries are left out,
// so a position in this list is not a chip code.
const std::vector<MachineChip>& machine_chips() {
  static const std::vector<MachineChip> chips = [] {
    std::vector<MachineChip> named;
    for (const MachineChip& c : kChipList)
      if (*c.name) named.push_back(c);
    return named;
  }();
  return chips;
}

std::string check_description(const Description& d) {
  // Has to wait until the options are all read, since svga= may come before the adapter= it
  // depends on.
  bool chip = d.svga != "none" && d.svga != "vga";
  if (chip && d.adapter != "vga")
    return "--machine svga=" + d.svga + ": an SVGA chip sits on a VGA; adapter=" + d.adapter + " cannot carry one";
  return "";
}

std::string parse_options(int argc, char** argv, Description& d, int* rest) {
  int i = 1;
  // Moves i onto the value; the loop's own ++i then steps past it.
  auto need = [&](const char* opt) -> const char* {
    if (i + 1 >= argc) return nullptr;
    (void)opt;
    return argv[++i];
  };
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a.size() < 2 || a[0] != '-' || a[1] != '-') break;
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "--mount") {
      if (i + 2 >= argc) return "--mount needs a drive letter and a path";
      MountSpec m;
      std::string err = parse_mount(argv[i + 1], argv[i + 2], m);
      if (!err.empty()) return err;
      i += 2;
      // Only the floppy drives hold a set of disks.
      if (m.letter != 'A' && m.letter != 'B')
        for (const MountSpec& o : d.mounts)
          if (o.letter == m.letter)
            return std::string("--mount ") + m.letter + ": given twice (only A: and B: take a set of disks)";
      d.mounts.push_back(m);
      continue;
    }
    // An unknown option is named as such, also when it is the last word.
    static const char* const withValue[] = {"--empty", "--machine", "--env", "--cd",
                                            "--keys",  "--screens", "--png", "--trace"};
    bool known = false;
    for (const char* o : withValue) known = known || a == o;
    if (!known) return "unknown option " + a;
    const char* v = need(a.c_str());
    if (!v) return a + " needs a value";
    std::string val = v;
    if (a == "--empty") {
      char l;
      if (!valid_drive(val, l)) return "--empty: bad drive letter '" + val + "'";
      d.emptyDrives.push_back(l);
    } else if (a == "--machine") {
      std::string err = parse_machine(val, d);
      if (!err.empty()) return err;
    } else if (a == "--env") {
      size_t eq = val.find('=');
      if (eq == std::string::npos || eq == 0) return "--env needs NAME=VALUE";
      // Names are kept in capitals, so path=X after PATH=Y replaces it in place. The value keeps
      // its case and may hold further equals signs.
      std::string name = upper(val.substr(0, eq));
      bool replaced = false;
      for (auto& e : d.env)
        if (e.first == name) {
          e.second = val.substr(eq + 1);
          replaced = true;
        }
      if (!replaced) d.env.emplace_back(name, val.substr(eq + 1));
    } else if (a == "--cd") {
      char l;
      // The length is tested first because valid_drive would accept a lone C. Whether the drive is
      // mounted is not checked here.
      if (val.size() < 2 || !valid_drive(val.substr(0, 2), l)) return "--cd needs L:\\DIR";
      d.cd = upper(val);
    } else if (a == "--keys") {
      d.keysFile = val;
    } else if (a == "--screens") {
      d.screensFile = val;
    } else if (a == "--png") {
      d.pngDir = val;
    } else if (a == "--trace") {
      d.traceFile = val;
    } else {
      return "unknown option " + a;
    }
  }
  *rest = i;
  return "";
}

// One record per line: a key, a tab, then the fields separated by tabs.
// Values never hold tabs or newlines that matter, and are escaped anyway.
static std::string esc(const std::string& s) {
  // The backslash must be escaped too, or a path holding a backslash and a t would come back with
  // a tab in it. As no raw newline is left in a field, deserialize can cut the text into lines
  // before it unescapes.
  std::string o;
  for (char c : s) {
    if (c == '\\') o += "\\\\";
    else if (c == '\t') o += "\\t";
    else if (c == '\n') o += "\\n";
    else o += c;
  }
  return o;
}

static std::vector<std::string> split_fields(const std::string& line) {
  // Starting with one empty field means the result always has an element 0, and empty fields keep
  // their place. A backslash takes the next character with it; one at the very end of the line
  // stands for itself.
  std::vector<std::string> f(1);
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\\' && i + 1 < line.size()) {
      char n = line[++i];
      f.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n;
    } else if (c == '\t') {
      f.emplace_back();
    } else {
      f.back() += c;
    }
  }
  return f;
}

// A read-only A: on /d gives the fields mount, A, /d, an empty label, 1, -1 and 0. The field order
// must match the indexes in deserialize, and a new kind of record needs a branch there, since an
// unknown one is an error.
std::string serialize(const Description& d) {
  std::string o;
  auto rec = [&](std::initializer_list<std::string> fields) {
    bool first = true;
    for (const auto& f : fields) {
      if (!first) o += '\t';
      o += esc(f);
      first = false;
    }
    o += '\n';
  };
  for (const auto& m : d.mounts)
    rec({"mount", std::string(1, m.letter), m.path, m.label, m.readOnly ? "1" : "0", std::to_string(m.freeBytes),
         m.createOnUse ? "1" : "0"});
  for (char e : d.emptyDrives) rec({"empty", std::string(1, e)});
  rec({"cpu", std::to_string(d.cpu)});
  rec({"dos", std::to_string(d.dosMajor), std::to_string(d.dosMinor)});
  rec({"adapter", d.adapter});
  rec({"mono", d.mono ? "1" : "0"});
  rec({"svga", d.svga});
  rec({"memory", std::to_string(d.vramKB), std::to_string(d.conventionalKB), std::to_string(d.extendedKB),
       std::to_string(d.xmsKB), std::to_string(d.emsKB)});
  for (const auto& e : d.env) rec({"env", e.first, e.second});
  rec({"cd", d.cd});
  rec({"keys", d.keysFile});
  rec({"screens", d.screensFile});
  rec({"png", d.pngDir});
  rec({"trace", d.traceFile});
  rec({"program", d.program, d.hostProgram});
  return o;
}

std::string deserialize(const std::string& text, Description& d) {
  // Nothing from before stays in d, and a setting without a record keeps its default. After an
  // error d holds the records read so far.
  d = Description();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (line.empty()) continue;
    auto f = split_fields(line);
    // A field missing from the end of a record reads as empty, which num turns into 0. The empty
    // string is static because a reference to it is returned.
    auto at = [&](size_t i) -> const std::string& {
      static const std::string none;
      return i < f.size() ? f[i] : none;
    };
    auto num = [&](size_t i) { return std::atoll(at(i).c_str()); };
    const std::string& k = f[0];
    if (k == "mount") {
      MountSpec m;
      m.letter = at(1).empty() ? 'A' : at(1)[0];
      m.path = at(2);
      m.label = at(3);
      m.readOnly = at(4) == "1";
      m.freeBytes = num(5);
      m.createOnUse = at(6) == "1";
      d.mounts.push_back(m);
    } else if (k == "empty") {
      if (!at(1).empty()) d.emptyDrives.push_back(at(1)[0]);
    } else if (k == "cpu") {
      d.cpu = int(num(1));
    } else if (k == "dos") {
      d.dosMajor = int(num(1));
      d.dosMinor = int(num(2));
    } else if (k == "adapter") {
      d.adapter = at(1);
    } else if (k == "mono") {
      d.mono = at(1) == "1";
    } else if (k == "svga") {
      d.svga = at(1);
    } else if (k == "memory") {
      d.vramKB = int(num(1));
      d.conventionalKB = int(num(2));
      d.extendedKB = int(num(3));
      d.xmsKB = int(num(4));
      d.emsKB = int(num(5));
    } else if (k == "env") {
      d.env.emplace_back(at(1), at(2));
    } else if (k == "cd") {
      d.cd = at(1);
    } else if (k == "keys") {
      d.keysFile = at(1);
    } else if (k == "screens") {
      d.screensFile = at(1);
    } else if (k == "png") {
      d.pngDir = at(1);
    } else if (k == "trace") {
      d.traceFile = at(1);
    } else if (k == "program") {
      d.program = at(1);
      d.hostProgram = at(2);
    } else {
      return "DOSPC: unknown record '" + k + "'";
    }
  }
  return "";
}

// For /opt/Game/play this mounts /opt/Game as A: and names the program A:\PLAY. A bare file name
// gives the current directory, and /play gives the root.
Description default_description(const std::string& hostProgram) {
  Description d;
  std::string dir = hostProgram;
  size_t slash = dir.rfind('/');
  std::string base = slash == std::string::npos ? dir : dir.substr(slash + 1);
  dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : dir.substr(0, slash));
  MountSpec a;
  a.letter = 'A';
  a.path = dir;
  d.mounts.push_back(a);
  // A relative XDG_DATA_HOME is to be ignored; without any home there is no
  // private place, and no C: rather than one in a shared directory.
  std::string data;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/') {
    data = x;
  } else {
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
      home = h;
    } else {
      struct passwd pw, *found = nullptr;
      char buf[4096];
      // The strings in pw point into buf, so the home directory is copied before buf goes out of
      // scope.
      if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir && found->pw_dir[0] == '/')
        home = found->pw_dir;
    }
    if (!home.empty()) data = home + "/.local/share";
  }
  if (!data.empty()) {
    MountSpec c;
    c.letter = 'C';
    c.path = data + "/dospc/c";
    c.createOnUse = true;
    d.mounts.push_back(c);
  }
  d.cd = "A:\\";
  d.program = "A:\\" + upper(base);
  d.hostProgram = hostProgram;
  return d;
}

void output_failed(Machine& m, const std::string& what) {
  // The first failure is kept. platform_main prints it after the run and turns a status of 0 into
  // 2.
  if (m.outputError.empty()) m.outputError = what;
}

Machine::Machine(const Description& d) : desc(d), memory(1u << 20, 0) {
  if (!desc.traceFile.empty()) {
    // Opened before the modules start, so that start-up can be traced as well. A failure does not
    // stop the machine: trace stays null and trace_line does nothing.
    trace = std::fopen(desc.traceFile.c_str(), "w");
    if (!trace) output_failed(*this, "cannot write the trace to " + desc.traceFile + ": " + std::strerror(errno));
  }
  // Start-up code may call current(), so this machine is current for that time only. Whoever
  // builds it calls set_current to keep it so, as platform_main does.
  Machine* saved = g_current;
  g_current = this;
  init_dos(*this);
  init_video(*this);
  init_keyboard(*this);
  init_vga(*this);
  g_current = saved;
}

Machine::~Machine() {
  Machine* saved = g_current;
  // run_exit_hooks works on the current machine, which may be another or none by now:
  // platform_main sets it to null before its machine goes.
  g_current = this;
  // The program ends with its machine: what it holds goes back now.
  run_exit_hooks();
  shutdown_keyboard(*this);
  shutdown_video(*this);
  // Had this machine been current, restoring it would leave a pointer to a destroyed object, hence
  // null. The trace is closed last, so the shut-down above can still write to it.
  g_current = saved == this ? nullptr : saved;
  if (trace) std::fclose(trace);
}

void Machine::trace_line(const char* fmt, ...) {
  if (!trace) return;
  va_list ap;
  va_start(ap, fmt);
  int n = std::vfprintf(trace, fmt, ap);
  va_end(ap);
  // Flushing each line keeps the trace complete up to a crash and brings a write error to light at
  // once.
  if (n < 0 || std::fputc('\n', trace) == EOF || std::fflush(trace) != 0)
    output_failed(*this, "cannot write the trace to " + desc.traceFile + ": " + std::strerror(errno));
}

Machine& current() {
  // Having no machine is a programming error here, so the process stops. Code that can do without
  // one asks current_or_null, as register_exit_hook does.
  if (!g_current) {
    std::fputs("internal error: no emulated PC is current\n", stderr);
    std::abort();
  }
  return *g_current;
}
Machine* current_or_null() { return g_current; }
void set_current(Machine* m) { g_current = m; }

}  // namespace pc
