// Encoding time of our implode against StormLib's, same mode and dictionary
// (4096), on text, C source and an x86 binary of several sizes; each side's
// stream is decoded back and checked, and our streams must be no larger.
//   encode_bench [--rounds N] [--max-mb N]
// The C source is the host's /usr/include, the binary its shared libraries
// in /usr/lib/x86_64-linux-gnu, both read in name order and repeated when
// there is less than asked for.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "dcl/dcl.h"
#include "dcl/encode.h"
#include "tests/unit/dcl/dcl_testkit.h"

using namespace dcltest;

namespace {

// Appends the regular files under dir whose names pass take, going down at most depth levels; 0
// means dir alone. A directory that cannot be opened adds nothing.
void gather(const std::string& dir, const std::function<bool(const std::string&)>& take, std::vector<std::string>& out,
            int depth) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  // Skipping names with a leading dot also drops "." and "..", which would otherwise send the
  // recursion round in circles.
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  closedir(d);
  // readdir promises no order; sorting makes the corpus the same on each run over the same files.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    std::string p = dir + "/" + n;
    struct stat st;
    // lstat does not follow symbolic links, so a link counts as neither directory nor file. A
    // library reached through several links is taken once, and linked directories cannot form a
    // loop.
    if (lstat(p.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode) && depth > 0) gather(p, take, out, depth - 1);
    else if (S_ISREG(st.st_mode) && take(n)) out.push_back(p);
  }
}

Bytes files_corpus(const std::vector<std::string>& files, size_t size) {
  Bytes out;
  // Goes through the list again while there is too little: files of 3 MB in all, asked for 8 MB,
  // are read in three passes and cut from 9 MB. An empty list gives an empty corpus.
  while (out.size() < size && !files.empty()) {
    for (const std::string& f : files) {
      std::ifstream in(f, std::ios::binary);
      Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      out.insert(out.end(), b.begin(), b.end());
      if (out.size() >= size) break;
    }
  }
  // The min keeps resize from padding a short corpus with zeros.
  out.resize(std::min(out.size(), size));
  return out;
}

bool ends_with(const std::string& s, const char* tail) {
  size_t n = strlen(tail);
  // The length test comes first because the subtraction would wrap for a name shorter than the
  // tail.
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

double seconds_of(const std::function<void()>& fn) {
  auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// For an even count this is the mean of the two middle values: 1, 2, 4, 9 give 3.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  size_t maxMb = 50;
  // Options are read in pairs of name and value; an unknown pair is passed over.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--rounds")) rounds = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--max-mb")) maxMb = strtoul(argv[i + 1], nullptr, 10);
  }
  std::vector<std::string> headers, libraries;
  gather(
      "/usr/include", [](const std::string& n) { return ends_with(n, ".h"); }, headers, 4);
  // Searching for ".so" anywhere in the name also takes versioned libraries such as libx.so.6.
  // Depth 0 leaves out the subdirectories.
  gather(
      "/usr/lib/x86_64-linux-gnu", [](const std::string& n) { return n.find(".so") != std::string::npos; }, libraries,
      0);
  if (headers.empty() || libraries.empty()) {
    fprintf(stderr, "encode_bench: no C headers or shared libraries to build the input from\n");
    return 1;
  }
  struct Kind {
    const char* name;
    unsigned mode;
    std::function<Bytes(size_t)> make;
  };
  // Two of the makers hold references to headers and libraries, so both lists must outlive this
  // table.
  const Kind kinds[] = {
      {"text", DCL_MODE_ASCII, [](size_t n) { return make_text(n, 7); }},
      {"C source", DCL_MODE_ASCII, [&](size_t n) { return files_corpus(headers, n); }},
      {"x86 binary", DCL_MODE_BINARY, [&](size_t n) { return files_corpus(libraries, n); }},
  };
  bool ok = true;
  double worst = 0;
  std::vector<size_t> sizes;
  // Sizes above the limit and repeats are left out: a limit of 50 gives 1, 8 and 50 MB, a limit of
  // 8 gives 1 and 8, and a limit of 4 gives 1 and 4.
  for (size_t mb : {size_t(1), size_t(8), maxMb})
    if (mb <= maxMb && std::find(sizes.begin(), sizes.end(), mb) == sizes.end()) sizes.push_back(mb);
  for (size_t mb : sizes) {
    for (const Kind& k : kinds) {
      Bytes input = k.make(mb << 20);
      Bytes ours, theirs, back;
      std::vector<double> to, tt;
      // One untimed run of each first: the first touches fresh memory.
      dcl_implode(input.data(), input.size(), k.mode, 4096, ours);
      storm_implode(input, k.mode, 4096, theirs);
      // The two encoders take turns, so a slow spell of the machine tends to fall on both.
      for (int r = 0; r < rounds; ++r) {
        to.push_back(seconds_of([&] { dcl_implode(input.data(), input.size(), k.mode, 4096, ours); }));
        tt.push_back(seconds_of([&] { storm_implode(input, k.mode, 4096, theirs); }));
      }
      // Our stream must pass both decoders, StormLib's only its own. back is compared after each
      // step because the next decode reuses it. The streams checked are those of the last run.
      bool same = ours_expand(ours, back) == DCL_OK && back == input && storm_explode(ours, back) == 0 &&
                  back == input && storm_explode(theirs, back) == 0 && back == input;
      // Above 1 means that our encoder was the slower one.
      double ratio = median(to) / median(tt);
      bool smaller = ours.size() <= theirs.size();
      worst = std::max(worst, ratio);
      printf(
          "encode %-10s %3zu MB: ours %.3f s, StormLib %.3f s: ratio %.2f (goal <= 1.0) %s; size ours/theirs %.4f%s\n",
          k.name, mb, median(to), median(tt), ratio, ratio <= 1.0 ? "ok" : "MISSED",
          double(ours.size()) / double(theirs.size()), smaller ? "" : " LARGER: MISSED");
      if (!same) printf("  a stream does not decode back to the input\n");
      // One bad stream keeps ok false to the end, but the remaining kinds and sizes are still
      // measured and printed.
      ok = ok && same;
    }
  }
  printf("encode: worst ratio %.2f\n", worst);
  return ok ? 0 : 1;
}
