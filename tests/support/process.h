// Host-side helpers for tests that run our programs or lay out files:
// whole-file reads and writes, a temporary directory, and a program run
// without a shell with its standard streams captured.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

// The file's bytes; "" when it cannot be opened.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes the bytes, making the parent directories first.
inline void write_file(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh directory under the system's temporary one; "" on failure.
inline std::string make_temp_dir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

// A temporary directory removed with all it holds: the one the tests use.
struct TempDir {
  explicit TempDir(const std::string& prefix = "test") : path(make_temp_dir(prefix)) {}
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string file(const std::string& name) const { return path + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const { write_file(file(name), bytes); }
  std::string read(const std::string& name) const { return read_file(file(name)); }
  void mkdir(const std::string& name) const { std::filesystem::create_directories(file(name)); }

  std::string path;
};

struct RunResult {
  int status = -1;  // exit status, 128 + signal, or -1 when it could not start
  std::string out, err;
};

// Runs argv[0] (a path, no shell, no PATH search) with the given standard
// input ("" reads as /dev/null); standard output and error go through files
// so the program sees regular files, not pipes.
inline RunResult run(const std::vector<std::string>& argv, const std::string& input = "") {
  RunResult r;
  if (argv.empty()) return r;
  TempDir scratch("run");
  if (scratch.path.empty()) return r;
  std::string in = input.empty() ? std::string("/dev/null") : scratch.file("stdin");
  if (!input.empty()) write_file(in, input);
  std::string out = scratch.file("stdout"), err = scratch.file("stderr");
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int ws = 0;
    if (waitpid(pid, &ws, 0) == pid) r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  }
  posix_spawn_file_actions_destroy(&actions);
  r.out = read_file(out);
  r.err = read_file(err);
  return r;
}

}  // namespace testsupport
