// The PC's small command interpreter: a few built-in commands, batch files
// run line by line, and host programs on the mounted drives started
// directly (never through a shell) on a pseudo terminal whose output reaches
// the screen as INT 21h writes, so that a program's console hooks see it.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/pc/dos/adapters/adapters.h"
#include "platform/pc/dos/dos_state.h"
#include "platform/pc/dos/volume.h"
#include "platform/pc/machine.h"

extern char** environ;

namespace pc::dos {

void spawn_in_own_session(posix_spawnattr_t& attr) {
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

void init_keyboard_hooks(DosState& s) {
  s.keyWaiting = &bios_key_waiting;
  s.readKey = &bios_read_key;
}

std::string host_path_for_argument(Machine& m, const char* dosPath) {
  DosState& s = *m.dos;
  DosPath p;
  if (parse_path(s, dosPath, true, p) != 0) return "";
  Drive& d = s.drives[p.drive];
  if (d.inserted < 0) return "";
  const std::string* root = disk_root(d.disks[d.inserted]);
  if (!root) return "";
  std::string cur = *root;
  size_t i = 0;
  for (; i < p.parts.size(); ++i) {
    HostEntry e;
    if (!lookup(s, *root, cur, p.parts[i], e)) break;
    cur = e.hostPath;
  }
  // What does not exist yet (an output directory, a wildcard) follows as
  // its DOS name.
  for (; i < p.parts.size(); ++i) cur += (cur.back() == '/' ? "" : "/") + p.parts[i];
  if (p.trailingSeparator && cur.back() != '/') cur += '/';
  return cur;
}

}  // namespace pc::dos

namespace pc {
namespace {

using namespace dos;

constexpr int kMaxBatchDepth = 8;  // a batch file that starts itself must end
constexpr size_t kMaxBatchBytes = 65536;

void print(const char* text) { write_console(text, std::strlen(text)); }

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && blank(s[a])) ++a;
  while (b > a && blank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

std::vector<std::string> split_words(const std::string& s) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && blank(s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !blank(s[i])) ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

int builtin_cls(Machine& m, const std::string&) {
  m.trace_line("cls");
  video_cls(m);
  return 0;
}

int builtin_echo(Machine&, const std::string& args) {
  std::string u = upper(args);
  if (u == "OFF" || u == "ON") return 0;
  if (args.empty()) {
    print("ECHO is off\r\n");
    return 0;
  }
  print((args + "\r\n").c_str());
  return 0;
}

int builtin_rem(Machine&, const std::string&) { return 0; }

int builtin_cd(Machine& m, const std::string& args) {
  if (args.empty()) {
    char cwd[64];
    if (dos_getcwd(0, cwd) == 0) {
      std::string line = std::string(1, char('A' + m.dos->currentDrive)) + ":\\" + cwd + "\r\n";
      print(line.c_str());
    }
    return 0;
  }
  if (dos_chdir(args.c_str()) != 0) print("Invalid directory\r\n");
  return 0;
}

// Built-in commands, found by their first word before any program. The
// archiver adapters (pkunzip, lha) join this table.
struct BuiltinCommand {
  const char* name;
  int (*run)(Machine& m, const std::string& arguments);
  bool glued;  // arguments may follow without a blank ("CD\", "ECHO.")
};

const BuiltinCommand kBuiltins[] = {
    {"CLS", builtin_cls, false}, {"ECHO", builtin_echo, true}, {"REM", builtin_rem, false},
    {"CD", builtin_cd, true},    {"CHDIR", builtin_cd, true},  {"PKUNZIP", pkunzip_command, false},
    {"LHA", lha_command, false},
};

int interpret(Machine& m, const std::string& line);

// Looks the program up without raising critical errors: an empty drive on
// the PATH is simply passed over.
bool try_program(Machine& m, const std::string& dosPath, std::string& host) {
  DosState& s = *m.dos;
  DosPath p;
  if (parse_path(s, dosPath.c_str(), false, p) != 0 || p.parts.empty()) return false;
  Drive& d = s.drives[p.drive];
  if (d.inserted < 0) return false;
  Disk& disk = d.disks[d.inserted];
  if (disk.image) {
    // A program on an image runs from a host copy.
    Volume* v = volume_of(s, disk);
    VolumeEntry e;
    if (!v->ready() || v->stat(p, e) != 0 || (e.attributes & DOS_ATTR_DIRECTORY)) return false;
    host = v->host_file(p);
    return !host.empty();
  }
  const std::string* root = disk_root(disk);
  HostEntry e;
  if (!root || resolve(s, *root, p, p.parts.size(), e) != 0 || !S_ISREG(e.st.st_mode)) return false;
  host = e.hostPath;
  return true;
}

bool find_program(Machine& m, const std::string& word, std::string& host, std::string& ext) {
  size_t lastSep = word.find_last_of("\\/:");
  std::string last = lastSep == std::string::npos ? word : word.substr(lastSep + 1);
  size_t dot = last.find('.');
  std::string given = dot == std::string::npos ? "" : upper(last.substr(dot + 1)).substr(0, 3);
  if (!given.empty() && given != "COM" && given != "EXE" && given != "BAT") return false;

  std::vector<std::string> dirs = {""};
  if (lastSep == std::string::npos) {
    const char* path = dos_getenv("PATH");
    std::string list = path ? path : "";
    size_t start = 0;
    while (start <= list.size()) {
      size_t e = list.find(';', start);
      if (e == std::string::npos) e = list.size();
      std::string dir = trim(list.substr(start, e - start));
      if (!dir.empty()) dirs.push_back(dir);
      start = e + 1;
    }
  }
  for (const std::string& dir : dirs) {
    std::string base = dir.empty() ? word : dir + (dir.back() == '\\' ? "" : "\\") + word;
    if (!given.empty()) {
      if (try_program(m, base, host)) {
        ext = given;
        return true;
      }
      continue;
    }
    for (const char* e : {"COM", "EXE", "BAT"}) {
      if (try_program(m, base + "." + e, host)) {
        ext = e;
        return true;
      }
    }
  }
  return false;
}

std::string translate_argument(Machine& m, const std::string& arg) {
  if (arg.empty() || arg[0] == '/' || arg[0] == '-') return arg;
  bool drive =
      arg.size() >= 2 && arg[1] == ':' && ((arg[0] >= 'A' && arg[0] <= 'Z') || (arg[0] >= 'a' && arg[0] <= 'z'));
  if (drive) {
    std::string host = host_path_for_argument(m, arg.c_str());
    return host.empty() ? arg : host;
  }
  std::string host = host_path(m, arg.c_str());
  return host.empty() ? arg : host;
}

// --- batch files ---------------------------------------------------------

std::string substitute_batch(const std::string& line, const std::vector<std::string>& params) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c != '%' || i + 1 >= line.size()) {
      out += c;
      continue;
    }
    char n = line[i + 1];
    if (n == '%') {
      out += '%';
      ++i;
    } else if (n >= '0' && n <= '9') {
      size_t k = size_t(n - '0');
      if (k < params.size()) out += params[k];
      ++i;
    } else {
      size_t close = line.find('%', i + 1);
      if (close == std::string::npos) {
        out += c;
        continue;
      }
      const char* v = dos_getenv(line.substr(i + 1, close - i - 1).c_str());
      if (v) out += v;
      i = close;
    }
  }
  return out;
}

int run_batch(Machine& m, const std::string& host, const std::string& word, const std::string& args) {
  DosState& s = *m.dos;
  if (s.batchDepth >= kMaxBatchDepth) return -1;
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
  if (fd < 0) {
    print("Bad command or file name\r\n");
    return -1;
  }
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, size_t(n));
    if (text.size() >= kMaxBatchBytes) break;
  }
  ::close(fd);
  size_t z = text.find('\x1a');
  if (z != std::string::npos) text.resize(z);
  std::vector<std::string> params = {word};
  for (const std::string& a : split_words(args)) params.push_back(a);
  ++s.batchDepth;
  struct Depth {
    DosState& s;
    ~Depth() { --s.batchDepth; }
  } depth{s};
  int status = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t e = text.find('\n', start);
    if (e == std::string::npos) e = text.size();
    std::string line = trim(text.substr(start, e - start));
    start = e + 1;
    if (line.empty() || line[0] == ':') continue;
    status = interpret(m, substitute_batch(line, params));
  }
  return status;
}

// --- host programs on a pseudo terminal ------------------------------------

enum class InputWait { No, Yes, Unknown };

std::string read_small_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char buf[1024];
  ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  return n > 0 ? std::string(buf, size_t(n)) : "";
}

bool is_read_call(long nr) { return nr == SYS_read || nr == SYS_readv; }

bool is_wait_call(long nr) {
  if (nr == SYS_pselect6 || nr == SYS_ppoll) return true;
#ifdef SYS_select
  if (nr == SYS_select) return true;
#endif
#ifdef SYS_poll
  if (nr == SYS_poll) return true;
#endif
  return false;
}

// Whether a process of the child's session sits in a read of the terminal:
// only then is a key taken from the keyboard for it, so keys meant for the
// installer after the child are not swallowed.
InputWait child_waits_for_input(pid_t session, const std::string& tty) {
  DIR* d = ::opendir("/proc");
  if (!d) return InputWait::Unknown;
  bool waiting = false, unknown = false;
  while (struct dirent* de = ::readdir(d)) {
    const char* name = de->d_name;
    if (!*name || std::strspn(name, "0123456789") != std::strlen(name)) continue;
    std::string base = std::string("/proc/") + name;
    std::string stat = read_small_file(base + "/stat");
    size_t rp = stat.rfind(')');
    if (rp == std::string::npos || rp + 2 >= stat.size()) continue;
    char state = 0;
    int ppid = 0, pgrp = 0, sess = 0;
    if (std::sscanf(stat.c_str() + rp + 2, "%c %d %d %d", &state, &ppid, &pgrp, &sess) != 4) continue;
    // Woken by a key just typed it is runnable ('R'), no longer waiting.
    if (sess != session || state != 'S') continue;
    std::string call = read_small_file(base + "/syscall");
    if (call.empty()) {
      unknown = true;
      continue;
    }
    long nr = -1;
    unsigned long arg0 = 0;
    if (std::sscanf(call.c_str(), "%ld %lx", &nr, &arg0) != 2) continue;  // running
    long fd = is_read_call(nr) ? long(arg0) : is_wait_call(nr) ? 0 : -1;
    if (fd < 0) continue;
    char link[256];
    ssize_t n = ::readlink((base + "/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    if (n <= 0) {
      unknown = true;
      continue;
    }
    link[n] = 0;
    if (tty == link) waiting = true;
  }
  ::closedir(d);
  return waiting ? InputWait::Yes : unknown ? InputWait::Unknown : InputWait::No;
}

// A key from the PC keyboard as a terminal program expects it.
std::string key_bytes(DosState& s) {
  int k = s.readKey() & 0xFF;
  if (k == 0 || k == 0xE0) {
    switch (s.readKey() & 0xFF) {
      case 0x48: return "\x1b[A";
      case 0x50: return "\x1b[B";
      case 0x4D: return "\x1b[C";
      case 0x4B: return "\x1b[D";
      case 0x47: return "\x1b[H";
      case 0x4F: return "\x1b[F";
      case 0x53: return "\x1b[3~";
      default: return "";
    }
  }
  if (k == 8) return "\x7f";  // the terminal's erase character
  return std::string(1, char(k));
}

void pause_ms(int ms) {
  struct timespec ts = {0, long(ms) * 1000000L};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Owns the child and its terminal; a process end thrown while it runs (the
// key script ran out) takes the child down with it.
struct ChildRun {
  pid_t pid = -1;
  int master = -1;
  bool reaped = false;
  int status = 0;
  ~ChildRun() {
    if (pid > 0 && !reaped) {
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    if (master >= 0) ::close(master);
  }
};

std::string working_directory(Machine& m, const std::string& program) {
  DosState& s = *m.dos;
  Drive& d = s.drives[s.currentDrive];
  if (d.inserted >= 0) {
    if (const std::string* root = disk_root(d.disks[d.inserted])) {
      DosPath p;
      p.drive = s.currentDrive;
      std::string cwd = d.cwd;
      size_t start = 0;
      while (start < cwd.size()) {
        size_t e = cwd.find('\\', start);
        if (e == std::string::npos) e = cwd.size();
        p.parts.push_back(cwd.substr(start, e - start));
        start = e + 1;
      }
      HostEntry e;
      if (resolve(s, *root, p, p.parts.size(), e) == 0 && S_ISDIR(e.st.st_mode)) return e.hostPath;
    }
  }
  size_t slash = program.rfind('/');
  return slash == 0 ? "/" : program.substr(0, slash);
}

int run_host_program(Machine& m, const std::string& host, const std::string& args) {
  DosState& s = *m.dos;
  std::vector<std::string> argv = {host};
  for (const std::string& a : split_words(args)) argv.push_back(translate_argument(m, a));
  std::string cwd = working_directory(m, host);

  ChildRun run;
  int slave = -1;
  struct winsize ws = {25, 80, 0, 0};
  if (::openpty(&run.master, &slave, nullptr, nullptr, &ws) != 0) {
    print("Bad command or file name\r\n");
    return -1;
  }
  ::fcntl(run.master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  char ttyBuf[128];
  std::string tty = ::ptsname_r(run.master, ttyBuf, sizeof ttyBuf) == 0 ? ttyBuf : "";

  // The child gets no DOSPC: one of our own programs started by it would
  // otherwise take over this machine's trace and snapshot files.
  std::vector<std::string> envText;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "TERM=", 5) != 0 && std::strncmp(*e, "DOSPC=", 6) != 0) envText.emplace_back(*e);
  envText.emplace_back("TERM=dumb");
  std::vector<char*> envp, av;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (auto& a : argv) av.push_back(a.data());
  av.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_init(&attr);
  // A session of its own, so that the terminal becomes its controlling one.
  posix_spawn_file_actions_addopen(&fa, 0, tty.c_str(), O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&fa, 0, 1);
  posix_spawn_file_actions_adddup2(&fa, 0, 2);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);  // nothing of ours leaks into the child
  spawn_in_own_session(attr);
  int rc = tty.empty() ? ENOENT : ::posix_spawn(&run.pid, host.c_str(), &fa, &attr, av.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  ::close(slave);
  if (rc != 0) {
    run.pid = -1;
    print("Bad command or file name\r\n");
    return -1;
  }
  ::fcntl(run.master, F_SETFL, ::fcntl(run.master, F_GETFL) | O_NONBLOCK);

  bool hung = false, exited = false, shown = true;
  int idle = 0;
  for (;;) {
    if (!exited) {
      pid_t w = ::waitpid(run.pid, &run.status, WNOHANG);
      if (w == run.pid) exited = run.reaped = true;
      if (w < 0 && errno == ECHILD) {  // reaped elsewhere (SIGCHLD ignored)
        exited = run.reaped = true;
        run.status = 0;
      }
    }
    bool got = false;
    if (!hung) {
      // Once the child is gone, read without poll: a read also takes what
      // the terminal has not passed on yet, so no last output is lost.
      struct pollfd pfd = {run.master, POLLIN, 0};
      if (exited || ::poll(&pfd, 1, idle < 100 ? 10 : 50) > 0) {
        uint8_t buf[256];
        ssize_t n = ::read(run.master, buf, sizeof buf);
        if (n > 0) {
          // Byte by byte, as a DOS program's output arrives.
          for (ssize_t i = 0; i < n; ++i) write_console(&buf[i], 1);
          got = true;
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          hung = true;
        }
      }
    } else if (!exited) {
      pause_ms(10);
    }
    if (got) {
      idle = 0;
      shown = false;
      continue;
    }
    if (!shown) {
      // Output has paused: a look at the clock lets the display show it.
      (void)bios_ticks();
      shown = true;
    }
    if (exited) break;
    idle += 10;
    if (hung || !s.readKey || !s.keyWaiting) continue;
    InputWait wait = child_waits_for_input(run.pid, tty);
    if (wait == InputWait::Yes || (wait == InputWait::Unknown && s.keyWaiting())) {
      std::string bytes = key_bytes(s);
      if (!bytes.empty()) (void)::write(run.master, bytes.data(), bytes.size());
      idle = 0;
    }
  }
  if (WIFEXITED(run.status)) return WEXITSTATUS(run.status);
  if (WIFSIGNALED(run.status)) return 128 + WTERMSIG(run.status);
  return -1;
}

bool host_executable(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

int interpret(Machine& m, const std::string& commandLine) {
  std::string line = trim(commandLine);
  if (!line.empty() && line[0] == '@') line = trim(line.substr(1));
  if (line.empty()) return 0;
  size_t end = 0;
  while (end < line.size() && !blank(line[end])) ++end;
  std::string word = line.substr(0, end);
  std::string rest = trim(line.substr(end));
  std::string w = upper(word);

  for (const BuiltinCommand& b : kBuiltins) {
    size_t n = std::strlen(b.name);
    if (w == b.name) return b.run(m, rest);
    if (b.glued && w.size() > n && w.compare(0, n, b.name) == 0 && std::strchr("\\./", w[n])) {
      std::string glued = word.substr(n);
      if (b.run == builtin_echo && glued[0] == '.') glued.erase(0, 1);  // "ECHO." is an empty line
      if (glued.empty() && rest.empty() && b.run == builtin_echo) {
        print("\r\n");
        return 0;
      }
      return b.run(m, trim(glued + (rest.empty() ? "" : " " + rest)));
    }
  }
  if (w.size() == 2 && w[1] == ':' && w[0] >= 'A' && w[0] <= 'Z') {
    uint8_t want = uint8_t(w[0] - 'A');
    dos_set_drive(want);
    if (dos_get_drive() != want) print("Invalid drive\r\n");
    return 0;
  }
  std::string host, ext;
  if (!find_program(m, word, host, ext)) {
    print("Bad command or file name\r\n");
    return -1;
  }
  if (ext == "BAT") return run_batch(m, host, word, rest);
  // A DOS program that is no host executable cannot run on this PC; the
  // self-extracting archive adapter will take those it can expand.
  if (!host_executable(host)) {
    if (int status; self_extract_command(m, host, word, rest, &status)) return status;
    print("Bad command or file name\r\n");
    return -1;
  }
  return run_host_program(m, host, rest);
}

}  // namespace
}  // namespace pc

// Returns the program's exit status, 0 for a built-in command, -1 when
// nothing could be run.
int dos_run_command(const char* commandLine) {
  pc::Machine& m = pc::current();
  const char* line = commandLine ? commandLine : "";
  m.trace_line("run %s", line);
  int status = pc::interpret(m, line);
  // The command may have changed any directory or image behind this
  // layer's back.
  pc::dos::forget_host_state(*m.dos);
  pc::dos::forget_volumes(*m.dos);
  return status;
}
