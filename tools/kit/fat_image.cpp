/*
 * Writes and reads FAT diskette images by running the mtools programs as child processes. One
 * helper starts a command, waits for it and turns the outcome into a string, empty for success,
 * and both public functions chain such calls and stop at the first error. Writing formats a
 * temporary image, makes the directories, copies the files, sets their attributes and only then
 * renames it to the wanted path. Reading picks the format by the image's size, then fetches the
 * label and copies the contents out to a host directory.
 */
#include "tools/kit/fat_image.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

extern char** environ;

namespace kit {
namespace {

// Runs an mtools command with short names only (no long-name entries,
// which would cost root entries and show as other names on DOS) and no
// user configuration; its output is kept for the message.
std::string mtools(const std::vector<std::string>& args, std::string* output = nullptr) {
  char outName[] = "/tmp/instkit-mtools-XXXXXX";
  int out = mkstemp(outName);
  if (out < 0) return std::string("no temporary file: ") + std::strerror(errno);
  // The open descriptor keeps the file alive without its name, so closing it is all the cleanup
  // any return path needs.
  unlink(outName);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both streams share one open file and so one offset: errors land after normal output instead of
  // overwriting it.
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> env = {"MTOOLS_NO_VFAT=1", "MTOOLS_SKIP_CHECK=1", "MTOOLSRC=/dev/null",
                                  "MTOOLS_LOWER_CASE=0"};
  // The caller's own MTOOLS variables are dropped so that they can't compete with the four set
  // above.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "MTOOLS", 6) != 0) env.emplace_back(*e);
  // These hold pointers into the strings of env and a, so neither vector may change before the
  // spawn.
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> a = args;
  for (std::string& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid;
  // The error comes back as the return value, not in errno.
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    close(out);
    return args[0] + " cannot be started (" + std::strerror(rc) + "): the images need Debian's mtools";
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::string text;
  // The child's writes moved the shared offset to the end, so reading has to start by rewinding.
  lseek(out, 0, SEEK_SET);
  char buf[4096];
  ssize_t n;
  while ((n = read(out, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
  close(out);
  if (output) *output = text;
  // Death by a signal counts as failure too; the output has already been handed over by then.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return args[0] + " failed" + (text.empty() ? "" : ": " + text);
  }
  return "";
}

// "::" names the image given with -i, so GAMES\A.TXT becomes ::GAMES/A.TXT.
std::string unix_path(const std::string& dos) {
  std::string s = "::" + dos;
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

}  // namespace

std::string write_image(const std::string& path, const DisketteFormat& format, const std::string& label,
                        const std::vector<DiskFile>& files) {
  // Being in the same directory as the target, it can be renamed over it in one step; until then
  // an existing image stays untouched.
  std::string temp = path + ".instkit-tmp";
  std::remove(temp.c_str());
  std::vector<std::string> format_args = {"mformat", "-C", "-f", std::to_string(format.mformatSize)};
  if (!label.empty()) format_args.insert(format_args.end(), {"-v", label});
  format_args.insert(format_args.end(), {"-i", temp, "::"});
  std::string err = mtools(format_args);
  // Parents first: every directory a path passes through, then the files.
  std::set<std::string> dirs;
  for (const DiskFile& f : files) {
    std::string p = f.dosPath;
    if (f.directory) dirs.insert(p);
    // GAMES\MAPS\E1.DAT adds GAMES and GAMES\MAPS; the set absorbs parents shared by several
    // files.
    for (size_t slash = p.find('\\'); slash != std::string::npos; slash = p.find('\\', slash + 1))
      dirs.insert(p.substr(0, slash));
  }
  std::vector<std::string> ordered(dirs.begin(), dirs.end());
  // Fewer backslashes sort first, so Z comes before A\B, and mmd always finds the parent already
  // made.
  std::sort(ordered.begin(), ordered.end(), [](const std::string& a, const std::string& b) {
    return std::count(a.begin(), a.end(), '\\') < std::count(b.begin(), b.end(), '\\') ||
           (std::count(a.begin(), a.end(), '\\') == std::count(b.begin(), b.end(), '\\') && a < b);
  });
  for (const std::string& d : ordered)
    if (err.empty()) err = mtools({"mmd", "-i", temp, unix_path(d)});
  for (const DiskFile& f : files) {
    if (!err.empty()) break;
    if (f.directory) continue;
    err = mtools({"mcopy", "-m", "-D", "o", "-i", temp, f.host, unix_path(f.dosPath)});
    // Archive is set or cleared explicitly, while the other bits are only ever added: 0x21 gives
    // +a +r, 0x02 gives -a +h.
    std::string set = "-a";
    if (f.attributes & 0x20) set = "+a";
    std::vector<std::string> attrib = {"mattrib", "-i", temp, set};
    if (f.attributes & 0x01) attrib.push_back("+r");
    if (f.attributes & 0x02) attrib.push_back("+h");
    if (f.attributes & 0x04) attrib.push_back("+s");
    attrib.push_back(unix_path(f.dosPath));
    if (err.empty()) err = mtools(attrib);
  }
  if (err.empty() && std::rename(temp.c_str(), path.c_str()) != 0) err = path + ": " + std::strerror(errno);
  if (!err.empty()) std::remove(temp.c_str());
  return err;
}

std::string read_image(const std::string& path, const std::string& dir, std::string* label,
                       const DisketteFormat** format) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
  *format = format_of_image(uint64_t(st.st_size));
  // On this error *format is left null.
  if (!*format)
    return path + ": " + std::to_string(st.st_size) + " bytes is no diskette image (360k, 720k, 1.2m, 1.44m or 2.88m)";
  std::string out;
  std::string err = mtools({"mlabel", "-i", path, "-s", "::"}, &out);
  if (!err.empty()) return path + ": " + err;
  // " Volume label is DEMO1      " or " Volume has no label".
  label->clear();
  size_t at = out.find("label is ");
  if (at != std::string::npos) {
    *label = out.substr(at + 9);
    while (!label->empty() && (label->back() == ' ' || label->back() == '\n')) label->pop_back();
  }
  std::string list;
  err = mtools({"mdir", "-b", "-i", path, "::"}, &list);
  // An empty root is a success with nothing to copy; it returns here because the wildcard below
  // would have nothing to match.
  if (!err.empty() || list.find_first_not_of(" \n") == std::string::npos) return err.empty() ? "" : path + ": " + err;
  err = mtools({"mcopy", "-s", "-m", "-n", "-i", path, "::*", dir + "/"});
  return err.empty() ? "" : path + ": " + err;
}

}  // namespace kit
