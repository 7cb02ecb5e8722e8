// The archiver adapters. An archive is first listed from its own directory
// structures and refused whole when an entry would leave the target (an
// absolute path, a drive, "..", a symbolic link). The host tool then
// unpacks it into a fresh private scratch directory, and every regular file
// found there is written into the target through the PC's DOS calls, with
// the overwrite rule of the command line. The adapter's messages are the
// child's output: they go to the screen as INT 21h writes.
#include "platform/pc/dos/adapters/adapters.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dos.h"
#include "platform/pc/dos/adapters/archive_scan.h"
#include "platform/pc/dos/dos_state.h"
#include "platform/pc/machine.h"
#include "platform/pc/words.h"

extern char** environ;

namespace pc::dos {
namespace {

enum class Policy { Ask, Always, Newer };

struct Job {
  std::string archiveHost;
  std::string archiveName;  // as the command line named it, for messages
  bool keepPaths = true;
  Policy policy = Policy::Ask;
  std::string target;  // DOS directory as given; empty = current
};

void say(const std::string& text) { write_console(text.data(), text.size()); }

// The scratch directory and everything in it go when the run ends, also
// when the program ends in the middle (a key script that ran out).
struct Scratch {
  std::string path;
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dospc-unpack-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (::mkdtemp(buf.data())) path = buf.data();
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    if (!path.empty()) remove_tree(path);
  }
  // Never follows a link: only the link itself goes.
  static void remove_tree(const std::string& dir) {
    if (DIR* d = ::opendir(dir.c_str())) {
      while (struct dirent* e = ::readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        std::string p = dir + "/" + e->d_name;
        struct stat st;
        if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) remove_tree(p);
        else ::unlink(p.c_str());
      }
      ::closedir(d);
    }
    ::rmdir(dir.c_str());
  }
};

// Runs a host tool directly (no shell), without a terminal and with no
// input, its output collected (the start of it) for a failure message.
int run_tool(const std::vector<std::string>& args, std::string& output) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  std::vector<std::string> envText;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "DOSPC=", 6) != 0) envText.emplace_back(*e);
  std::vector<char*> envp, argv;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  // A session of its own: no terminal to ask a password on.
  spawn_in_own_session(attr);
  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return -1;
  }
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (output.size() < 4096) output.append(buf, size_t(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

// Regular files under dir, relative paths with '/', in name order;
// links and anything else are passed over.
void walk(const std::string& root, const std::string& relative, std::vector<std::string>& files) {
  std::string dir = relative.empty() ? root : root + "/" + relative;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (struct dirent* e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.emplace_back(e->d_name);
  ::closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    std::string rel = relative.empty() ? n : relative + "/" + n;
    struct stat st;
    if (::lstat((root + "/" + rel).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) walk(root, rel, files);
    else if (S_ISREG(st.st_mode)) files.push_back(rel);
  }
}

bool device_name(const std::string& dosName) {
  std::string base = dosName.substr(0, dosName.find('.'));
  static const char* const kDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                         "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
  for (const char* d : kDevices)
    if (base == d) return true;
  return false;
}

// The DOS form of a scratch file's relative path; false when a component
// is no DOS name.
bool dos_relative(const std::string& rel, bool keepPaths, std::string& out) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= rel.size(); ++i) {
    if (i < rel.size() && rel[i] != '/') continue;
    std::string norm;
    if (normalize_component(rel.substr(start, i - start), false, norm) != 0 || device_name(norm)) return false;
    parts.push_back(norm);
    start = i + 1;
  }
  if (!keepPaths) parts.erase(parts.begin(), parts.end() - 1);
  out = join_parts(parts, parts.size());
  return true;
}

bool make_directories(const std::string& target, const std::string& rel) {
  std::string path = target;
  size_t start = 0;
  for (size_t i = 0; i < rel.size(); ++i) {
    if (rel[i] != '\\') continue;
    path += (path.back() == '\\' ? "" : "\\") + rel.substr(start, i - start);
    start = i + 1;
    uint16_t a = 0;
    if (dos_get_attributes(path.c_str(), &a) == 0) {
      if (!(a & DOS_ATTR_DIRECTORY)) return false;
      continue;
    }
    if (dos_mkdir(path.c_str()) != 0) return false;
  }
  return true;
}

bool ask_overwrite(Machine& m, const std::string& path) {
  say(path + " exists. Overwrite (y/n)? ");
  DosState& s = *m.dos;
  for (;;) {
    if (!s.readKey) return false;
    int k = s.readKey() & 0xFF;
    if (k == 0 || k == 0xE0) {
      s.readKey();
      continue;
    }
    if (k == 'y' || k == 'Y' || k == 'n' || k == 'N' || k == 27) {
      say(k == 27 ? std::string("n\r\n") : std::string(1, char(k)) + "\r\n");
      return k == 'y' || k == 'Y';
    }
  }
}

// Copies one scratch file to its DOS destination. false after a write
// failure (the partial file is removed again).
bool place_file(const std::string& hostFile, const std::string& dest, bool replacing) {
  struct stat st;
  int fd = ::open(hostFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    say(dest + ": cannot read the unpacked file\r\n");
    return false;
  }
  if (replacing) dos_set_attributes(dest.c_str(), 0);
  int16_t handle = -1;
  if (dos_create(dest.c_str(), 0, &handle) != 0) {
    ::close(fd);
    say(dest + ": cannot create the file\r\n");
    return false;
  }
  bool ok = true;
  uint8_t buf[32768];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    uint16_t done = 0;
    if (dos_write(handle, buf, uint16_t(n), &done) != 0 || done != uint16_t(n)) {
      ok = false;
      break;
    }
  }
  ::close(fd);
  uint16_t date = 0, time = 0;
  pack_time(int64_t(st.st_mtime), &date, &time);
  dos_set_file_time(handle, date, time);
  dos_close(handle);
  if (!ok) {
    dos_delete(dest.c_str());
    say(dest + ": write error\r\n");
  }
  return ok;
}

bool existing_is_older(const std::string& dest, const std::string& hostFile) {
  struct stat st;
  if (::lstat(hostFile.c_str(), &st) != 0) return false;
  uint16_t date = 0, time = 0, oldDate = 0, oldTime = 0;
  pack_time(int64_t(st.st_mtime), &date, &time);
  int16_t h = -1;
  if (dos_open(dest.c_str(), DOS_OPEN_READ, &h) != 0) return false;
  dos_get_file_time(h, &oldDate, &oldTime);
  dos_close(h);
  return (uint32_t(oldDate) << 16 | oldTime) < (uint32_t(date) << 16 | time);
}

// The target as a canonical DOS directory ("C:\APP"), made when missing.
bool resolve_target(Machine& m, const std::string& given, std::string& out) {
  std::string t = given.empty() ? "." : given;
  DosPath p;
  if (parse_path(*m.dos, t.c_str(), false, p) != 0) return false;
  out = std::string(1, char('A' + p.drive)) + ":\\";
  std::string rest = join_parts(p.parts, p.parts.size());
  if (rest.empty()) return true;
  if (!make_directories(out, rest + "\\")) return false;
  out += rest;
  return true;
}

int extract(Machine& m, const Job& job) {
  ArchiveListing listing = scan_archive_file(job.archiveHost);
  if (listing.kind == ArchiveKind::None) {
    say(job.archiveName + ": not an archive\r\n");
    return 1;
  }
  if (!listing.error.empty()) {
    say(job.archiveName + ": damaged archive (" + listing.error + ")\r\n");
    return 1;
  }
  for (const ArchiveEntry& e : listing.entries) {
    if (!archive_name_safe(e.name) || e.link) {
      say(job.archiveName + ": " + e.name + (e.link ? " is a link" : " would leave the target directory") +
          "; nothing extracted\r\n");
      return 1;
    }
  }
  std::string target;
  if (!resolve_target(m, job.target, target)) {
    say(job.target + ": cannot create the directory\r\n");
    return 1;
  }
  Scratch scratch;
  if (scratch.path.empty()) {
    say("No room to unpack " + job.archiveName + "\r\n");
    return 1;
  }
  std::string output;
  int status;
  if (listing.kind == ArchiveKind::Zip) {
    status = run_tool({"unzip", "-qq", "-o", job.archiveHost, "-d", scratch.path}, output);
    // 1 is a warning only (a program in front of the archive, say).
    if (status == 1) status = 0;
  } else {
    status = run_tool({"lhasa", "xfw=" + scratch.path, job.archiveHost}, output);
    if (status == -1) status = run_tool({"lha", "xfw=" + scratch.path, job.archiveHost}, output);
  }
  if (status == -1) {
    say(std::string("The host has no ") + (listing.kind == ArchiveKind::Zip ? "unzip" : "lhasa") + " to unpack " +
        job.archiveName + "\r\n");
    return 1;
  }
  if (status != 0) {
    say(job.archiveName + ": damaged archive; nothing extracted\r\n");
    return 1;
  }

  std::vector<std::string> files;
  walk(scratch.path, "", files);
  int result = 0;
  for (const std::string& rel : files) {
    std::string dosRel;
    if (!dos_relative(rel, job.keepPaths, dosRel)) {
      say("Skipped " + rel + ": not a DOS file name\r\n");
      result = 1;
      continue;
    }
    std::string dest = target + (target.back() == '\\' ? "" : "\\") + dosRel;
    if (!make_directories(target, dosRel)) {
      say(dest + ": cannot create the directory\r\n");
      result = 1;
      continue;
    }
    std::string hostFile = scratch.path + "/" + rel;
    uint16_t a = 0;
    bool exists = dos_get_attributes(dest.c_str(), &a) == 0;
    if (exists && (a & DOS_ATTR_DIRECTORY)) {
      say(dest + ": a directory of that name exists\r\n");
      result = 1;
      continue;
    }
    if (exists) {
      bool replace = job.policy == Policy::Always ||
                     (job.policy == Policy::Newer && existing_is_older(dest, hostFile)) ||
                     (job.policy == Policy::Ask && ask_overwrite(m, dest));
      if (!replace) {
        say("Skipped: " + dest + "\r\n");
        continue;
      }
    }
    say("Extracting: " + dest + "\r\n");
    if (!place_file(hostFile, dest, exists)) return 1;
  }
  return result;
}

// A DOS path of an existing archive, trying the default extension.
bool find_archive(Machine& m, const std::string& dosPath, const char* extension, std::string& host) {
  host = host_path(m, dosPath.c_str());
  if (!host.empty()) return true;
  size_t sep = dosPath.find_last_of("\\:/");
  std::string last = sep == std::string::npos ? dosPath : dosPath.substr(sep + 1);
  if (last.find('.') != std::string::npos) return false;
  host = host_path(m, (dosPath + extension).c_str());
  return !host.empty();
}

bool option_on(const std::string& w) {
  // "/c", "/c1", "/c+" on; "/c0", "/c-" off.
  return w.size() == 2 || (w.size() == 3 && (w[2] == '1' || w[2] == '+'));
}

// Options of pkunzip (and of a zip self-extractor); the words that are no
// options come back in order.
std::vector<std::string> pkunzip_options(const std::string& arguments, Job& job) {
  std::vector<std::string> rest;
  job.keepPaths = false;
  job.policy = Policy::Ask;
  for (const std::string& w : blank_separated_words(arguments)) {
    if (w.size() >= 2 && (w[0] == '-' || w[0] == '/')) {
      for (size_t i = 1; i < w.size(); ++i) {
        char c = char(w[i] | 0x20);
        if (c == 'd') job.keepPaths = true;
        if (c == 'o') job.policy = Policy::Always;
        if (c == 'n') job.policy = Policy::Newer;
      }
      continue;
    }
    rest.push_back(w);
  }
  return rest;
}

std::vector<std::string> lha_options(const std::vector<std::string>& words, Job& job) {
  std::vector<std::string> rest;
  job.policy = Policy::Newer;
  for (const std::string& w : words) {
    if (w.size() >= 2 && (w[0] == '/' || w[0] == '-')) {
      if ((w[1] | 0x20) == 'c') job.policy = option_on(w) ? Policy::Always : Policy::Newer;
      continue;
    }
    rest.push_back(w);
  }
  return rest;
}

}  // namespace

int pkunzip_command(Machine& m, const std::string& arguments) {
  Job job;
  std::vector<std::string> rest = pkunzip_options(arguments, job);
  if (rest.empty()) {
    say("Usage: pkunzip ARCHIVE[.ZIP] [-d] [-o|-n] [TARGET\\]\r\n");
    return 1;
  }
  job.archiveName = rest[0];
  if (!find_archive(m, rest[0], ".ZIP", job.archiveHost)) {
    say(rest[0] + ": archive not found\r\n");
    return 1;
  }
  if (rest.size() > 1) job.target = rest[1];
  return extract(m, job);
}

int lha_command(Machine& m, const std::string& arguments) {
  std::vector<std::string> words = blank_separated_words(arguments);
  std::string command = words.empty() ? "" : dos::upper(words[0]);
  if (command != "X" && command != "E") {
    say("Usage: lha x|e [/c1] ARCHIVE[.LZH] [TARGET\\]\r\n");
    return 1;
  }
  Job job;
  job.keepPaths = command == "X";
  std::vector<std::string> rest = lha_options(std::vector<std::string>(words.begin() + 1, words.end()), job);
  if (rest.empty()) {
    say("Usage: lha x|e [/c1] ARCHIVE[.LZH] [TARGET\\]\r\n");
    return 1;
  }
  job.archiveName = rest[0];
  if (!find_archive(m, rest[0], ".LZH", job.archiveHost)) {
    say(rest[0] + ": archive not found\r\n");
    return 1;
  }
  if (rest.size() > 1) job.target = rest[1];
  return extract(m, job);
}

bool self_extract_command(Machine& m, const std::string& hostProgram, const std::string& dosProgram,
                          const std::string& arguments, int* status) {
  ArchiveListing listing = scan_archive_file(hostProgram);
  if (listing.kind == ArchiveKind::None) return false;
  Job job;
  job.archiveHost = hostProgram;
  job.archiveName = dosProgram;
  std::vector<std::string> rest;
  if (listing.kind == ArchiveKind::Zip) {
    rest = pkunzip_options(arguments, job);
  } else {
    job.keepPaths = true;
    rest = lha_options(blank_separated_words(arguments), job);
  }
  if (!rest.empty()) job.target = rest[0];
  *status = extract(m, job);
  return true;
}

}  // namespace pc::dos
