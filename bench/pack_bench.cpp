// instkit pack of a 200 MB product of 2,000 files (text, C source, x86
// binary) with its default settings, against StormLib's implode compressing
// each file; both run as child processes, alternately. Checks that every
// member expands to its file, that the members are within 1 % of the
// smallest of all modes and dictionaries (on every fifth file), and prints
// the time ratio and the peak memory of the pack.
//   pack_bench INSTKIT [--rounds N] [--mb N]
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "dcl/encode.h"
#include "tests/unit/dcl/dcl_testkit.h"
#include "tools/kit/package_tool.h"

using namespace dcltest;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty buffer and no error, so an unreadable host file
// simply adds nothing to a corpus.
Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// Concatenated host files whose names pass the test, in name order.
Bytes host_corpus(const std::string& dir, bool (*take)(const std::string&), size_t size, bool recurse) {
  std::vector<std::string> files;
  if (recurse) {
    // Directories that may not be read are passed over; without this option the iterator would
    // throw.
    for (auto& e : fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied))
      if (e.is_regular_file() && !e.is_symlink() && take(e.path().filename().string())) files.push_back(e.path());
  } else {
    for (auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file() && !e.is_symlink() && take(e.path().filename().string())) files.push_back(e.path());
  }
  // Directory iteration has no fixed order, so sorting makes the corpus the same on every run on
  // one host.
  std::sort(files.begin(), files.end());
  Bytes out;
  for (const std::string& f : files) {
    Bytes b = read_file(f);
    out.insert(out.end(), b.begin(), b.end());
    // The last file is kept whole, so the result can be longer than size; it is shorter when the
    // directory holds too little.
    if (out.size() >= size) break;
  }
  return out;
}

// The outcome of one child. The launcher sends it through a pipe as raw bytes, so it must stay a
// plain struct without pointers.
struct Run {
  double seconds;
  long maxKb;
  int status;
};

// Runs body in a forked child and measures from before the fork until the child is reaped. wait4
// gives the resource usage of that one child, and a child killed by a signal is reported as status
// 128.
Run run_child(const std::function<int()>& body) {
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  // _exit leaves out the exit handlers and stdio buffers copied from the parent, which must not
  // run or be flushed twice.
  if (pid == 0) _exit(body());
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return {s, ru.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // With an even count this is the mean of the two middle values: 1, 2, 4, 9 gives 3. The vector
  // must not be empty.
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Callback for kit::read_package: dir is the context pointer main passes, the std::string with the
// work directory. It returns false when the directory has no part of that name.
bool load_part(const std::string& name, kit::Bytes& out, void* dir) {
  std::string path = *static_cast<std::string*>(dir) + "/" + name;
  if (!fs::exists(path)) return false;
  out = read_file(path);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: pack_bench INSTKIT [--rounds N] [--mb N]\n");
    return 2;
  }
  std::string instkit = argv[1];
  int rounds = 3;
  size_t mb = 200;
  // Options come in pairs of name and value. An unknown pair is skipped, and so is a last name
  // without a value.
  for (int i = 2; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--rounds")) rounds = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--mb")) mb = strtoul(argv[i + 1], nullptr, 10);
  }
  std::string package;  // set below; the launcher reads it after each go
  // The pack runs from a launcher forked while this process is still
  // small: a child's peak memory counts the memory of the process it was
  // forked from.
  int toLauncher[2], fromLauncher[2];
  if (pipe(toLauncher) != 0 || pipe(fromLauncher) != 0) return 1;
  const char* tmpdir = getenv("TMPDIR");
  std::string pattern = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/bench-pack.XXXXXX";
  // mkdtemp overwrites the X characters in place, so it needs a writable copy that ends in a zero
  // byte.
  std::vector<char> pat(pattern.begin(), pattern.end());
  pat.push_back(0);
  if (!mkdtemp(pat.data())) return 1;
  std::string work = pat.data();
  std::string product = work + "/PRODUCT";
  if (fork() == 0) {
    // If the launcher kept this write end, its read would never see the end of the pipe, and main
    // would wait for it forever at the end.
    close(toLauncher[1]);
    close(fromLauncher[0]);
    // The launcher has its own copy of the variables from the fork on, and package is still empty
    // in it, so the path is built here. It must stay equal to the one main sets below.
    std::string pk = work + "/APP.PAK";
    char go;
    while (read(toLauncher[0], &go, 1) == 1) {
      auto t0 = std::chrono::steady_clock::now();
      pid_t pid = fork();
      if (pid == 0) {
        int devnull = open("/dev/null", O_WRONLY);
        // Only the standard output of the pack is dropped; its error messages still show.
        dup2(devnull, 1);
        execl(instkit.c_str(), instkit.c_str(), "pack", pk.c_str(), product.c_str(), (char*)nullptr);
        // Reached only when execl fails; 127 then travels back as the status of the round.
        _exit(127);
      }
      int status = 0;
      struct rusage ru {};
      wait4(pid, &status, 0, &ru);
      Run r{std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), ru.ru_maxrss,
            WIFEXITED(status) ? WEXITSTATUS(status) : 128};
      if (write(fromLauncher[1], &r, sizeof r) != ssize_t(sizeof r)) break;
    }
    _exit(0);
  }
  // With these ends closed here, a launcher that dies makes the read in ours return 0 instead of
  // blocking.
  close(toLauncher[0]);
  close(fromLauncher[1]);
  fs::create_directories(product);

  // Three kinds of files in turn, sizes spread around the mean.
  const size_t files = 2000, mean = (mb << 20) / files;
  Bytes text = make_text(size_t(16) << 20, 11);
  Bytes csrc = host_corpus(
      "/usr/include", [](const std::string& n) { return n.size() > 2 && n.substr(n.size() - 2) == ".h"; },
      size_t(16) << 20, true);
  Bytes bin = host_corpus(
      "/usr/lib/x86_64-linux-gnu", [](const std::string& n) { return n.find(".so") != std::string::npos; },
      size_t(16) << 20, false);
  // The product files are slices of these buffers, so a buffer must be longer than the largest
  // slice. At the default size the mean is 104857 bytes.
  if (csrc.size() < (1u << 20) || bin.size() < (1u << 20)) {
    fprintf(stderr, "pack_bench: too few C headers or shared libraries on this host\n");
    return 1;
  }
  const Bytes* kinds[] = {&text, &csrc, &bin};
  std::vector<std::string> paths;
  Rng rng(5);
  for (size_t f = 0; f < files; ++f) {
    const Bytes& src = *kinds[f % 3];
    // At the default size this starts from 52428 bytes and adds a random part drawn from the mean.
    size_t size = mean / 2 + rng.below(unsigned(mean));
    size_t at = rng.below(unsigned(src.size() - size));
    char name[32];
    snprintf(name, sizeof name, "/D%02zu", f / 100);
    fs::create_directories(product + name);
    // Overwrites the name from the fifth character on, after the directory alone was needed: file
    // 712 has "/D07" first and then "/D07/F0712.DAT".
    snprintf(name + 4, sizeof name - 4, "/F%04zu.DAT", f);
    paths.push_back(product + name);
    write_file(paths.back(), src.data() + at, size);
  }

  package = work + "/APP.PAK";
  // Sends one byte to start a pack and blocks until its Run comes back, so two packs never
  // overlap. A broken pipe counts as status 127.
  auto ours = [&]() -> Run {
    char go = 1;
    Run r{};
    if (write(toLauncher[1], &go, 1) != 1 || read(fromLauncher[0], &r, sizeof r) != ssize_t(sizeof r))
      return {0, 0, 127};
    return r;
  };
  // Reads each file, compresses it on its own and writes the result, so that this side does file
  // input and output too.
  auto theirs = [&] {
    std::ofstream out(work + "/storm.out", std::ios::binary);
    for (const std::string& p : paths) {
      Bytes in = read_file(p), packed;
      if (storm_implode(in, DCL_MODE_BINARY, 4096, packed) != 0) return 1;
      out.write(reinterpret_cast<const char*>(packed.data()), std::streamsize(packed.size()));
    }
    return 0;
  };
  std::vector<double> to, tt;
  long peakKb = 0;
  for (int r = 0; r < rounds; ++r) {
    Run a = ours(), b = run_child(theirs);
    if (a.status != 0 || b.status != 0) {
      fprintf(stderr, "pack_bench: a side failed (%d, %d)\n", a.status, b.status);
      return 1;
    }
    to.push_back(a.seconds);
    tt.push_back(b.seconds);
    // Linux gives ru_maxrss in kilobytes; the worst round counts, not the median.
    peakKb = std::max(peakKb, a.maxKb);
  }

  // Every member expands to its file; every fifth is checked against the
  // smallest stream of all modes and dictionaries.
  kit::ReadResult rr = kit::read_package(read_file(package), load_part, &work);
  // The loop below pairs members and paths by index, so the counts must agree and the package must
  // hold the files in creation order, which is also name order.
  if (!rr.error.empty() || rr.members.size() != files) {
    fprintf(stderr, "pack_bench: package unreadable: %s\n", rr.error.c_str());
    return 1;
  }
  uint64_t chosen = 0, best = 0, total = 0;
  for (size_t f = 0; f < files; ++f) {
    Bytes in = read_file(paths[f]), back;
    total += in.size();
    // An empty text from expand_member means success.
    if (!kit::expand_member(rr.members[f], back).empty() || back != in) {
      fprintf(stderr, "pack_bench: member %s does not expand to its file\n", rr.members[f].entry.memberName);
      return 1;
    }
    // Steps of five still sample all three kinds of files, since the kinds repeat every three.
    if (f % 5) continue;
    std::vector<uint8_t> b1, b2;
    dcl_implode_smallest(in.data(), in.size(), DCL_MODE_BINARY, b1);
    dcl_implode_smallest(in.data(), in.size(), DCL_MODE_ASCII, b2);
    best += std::min(b1.size(), b2.size());
    chosen += rr.members[f].packed.size();
  }
  // The excess is a fraction: 1005 bytes chosen against 1000 at best gives 0.005, printed as 0.50
  // %.
  double ratio = median(to) / median(tt), over = double(chosen) / double(best) - 1;
  printf("instkit pack of %zu MB in %zu files: pack %.3f s, StormLib per file %.3f s: ratio %.2f (goal <= 1.5) %s\n",
         size_t(total >> 20), files, median(to), median(tt), ratio, ratio <= 1.5 ? "ok" : "MISSED");
  printf("instkit pack: members %.2f %% over the smallest of all settings (goal <= 1 %%) %s\n", over * 100,
         over <= 0.01 ? "ok" : "MISSED");
  printf("instkit pack: peak memory %.1f MB (goal <= 64 MB) %s\n", peakKb / 1024.0,
         peakKb <= 64 * 1024 ? "ok" : "MISSED");
  // Ends the launcher's read loop; it is reaped before its work directory goes.
  close(toLauncher[1]);
  wait(nullptr);
  fs::remove_all(work);
  // A missed goal changes only the printed word, not the exit status.
  return 0;
}
