// The installer's DOS calls under DOSBox, counted by RIG.COM /T:, against
// COPY32.COM (a plain copy loop with a 32 KB buffer) on the same files in
// the same DOSBox run, A B A B: a plain product, a package of the same
// kind of files, and a script of 100 KB. Counts are exact; the times are
// the emulated machine's (timer steps), the median of the rounds. The
// plain product and the package come twice: of 5 MB, where the install's
// fixed cost (start, screens, the closing pause of a quarter second) is
// half the run, and of 20 MB (the same files, four times as long), where
// it is not. Also the host's instkit check of the same script. Exits 1
// when a goal is missed.
//   dos_calls_bench [ROUNDS [INSTALL.EXE]]   (another build of the installer
//   to measure, an older one for instance)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/rig/dosbox_rig.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDirectories = 4, kFilesPerDirectory = 40;

struct Transfers {
  double calls = 0, asked = 0, moved = 0, partial = 0, offSector = 0, small = 0, device = 0;
};

struct Counts {
  bool found = false;
  int status = -1;
  double ticks = 0, seconds = 0, calls = 0;
  std::map<int, double> byFunction;
  Transfers reads, writes;
  // By file: reads and writes below 15,872 bytes, off a sector boundary,
  // not whole sectors.
  std::map<std::string, std::vector<double>> byFile;
  double of(const std::string& suffix, size_t what) const {
    double n = 0;
    for (const auto& [name, v] : byFile)
      if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        n += v[what];
    return n;
  }
};

Counts parse_counts(const fs::path& p) {
  Counts c;
  std::ifstream in(p);
  std::string word;
  while (in >> word) {
    c.found = true;
    if (word == "status") {
      in >> c.status;
    } else if (word == "ticks") {
      in >> c.ticks;
    } else if (word == "clock") {
      double steps;
      in >> steps;
      c.seconds = steps / 1193182;
    } else if (word == "call") {
      std::string hex;
      double n;
      in >> hex >> n;
      c.byFunction[std::stoi(hex, nullptr, 16)] = n;
      c.calls += n;
    } else if (word == "file") {
      std::string name;
      std::vector<double> v(3);
      in >> name >> v[0] >> v[1] >> v[2];
      c.byFile[name] = v;
    } else if (word == "read" || word == "write") {
      Transfers& t = word == "read" ? c.reads : c.writes;
      in >> t.calls >> t.asked >> t.moved >> t.partial >> t.offSector >> t.small >> t.device;
    }
  }
  return c;
}

// Sizes spread from 1 KB to 60 KB, a few of whole sectors, one empty.
std::vector<size_t> file_sizes(int count) {
  std::vector<size_t> sizes;
  unsigned seed = 12345;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    size_t size = 1024 + (seed >> 8) % (59 * 1024);
    if (i % 10 == 3) size &= ~size_t(511);
    if (i == 7) size = 0;
    sizes.push_back(size);
  }
  return sizes;
}

void write_file(const fs::path& p, size_t size, unsigned seed) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // Text-like bytes, so that the package members compress as a product's do.
    data[i] = "etaoin shrdlu\r\ncmfwypvbgkqjxz0123456789"[(seed >> 24) % 40];
  }
  std::ofstream(p, std::ios::binary) << data;
}

std::string dos_text(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void write_text(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << dos_text(s); }

// Files and sizes of a tree, relative names in upper case.
std::map<std::string, uintmax_t> tree_of(const fs::path& root) {
  std::map<std::string, uintmax_t> out;
  if (!fs::exists(root)) return out;
  if (fs::is_regular_file(root)) return {{root.filename().string(), fs::file_size(root)}};
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) {
      std::string name = fs::relative(e.path(), root).string();
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(toupper(c)); });
      out[name] = e.file_size();
    }
  return out;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool g_ok = true;

void figure(const char* label, double value, const char* cmp, double goal, const char* unit = "") {
  bool met = std::string(cmp) == "<=" ? value <= goal : value >= goal;
  if (!met) g_ok = false;
  std::printf("%-58s %10.2f%s (goal %s %g) %s\n", label, value, unit, cmp, goal, met ? "ok" : "MISSED");
}

int run(const std::vector<std::string>& argv) {
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string installer = argc > 2 ? argv[2] : INSTALL_EXE;
  rig::DosboxRig box(rig::RigTools{RIG_COM, DOSBOX_PROGRAM, TIMEOUT_PROGRAM, 300});
  const fs::path c = box.drive();
  box.add_file(COPY32_COM, "COPY32.COM");
  fs::create_directories(c / "T");
  // No keys: a run that waits for one ends there with status 3.
  { std::ofstream(c / "K", std::ios::binary).write("\xFF\xFF", 2); }

  // The plain product, and the package of the same kind of files, in
  // C:\P, C:\KF and C:\KP\APP.PAK; the large ones (every file 4 times as
  // long) in C:\PL, C:\KFL and C:\KPL\APP.PAK.
  int files = kDirectories * kFilesPerDirectory;
  std::vector<size_t> sizes = file_sizes(files);
  double bytes = 0, largeBytes = 0;
  auto make_product = [&](const std::string& suffix, size_t scale, double& total) {
    for (int d = 0; d < kDirectories; ++d) {
      fs::path dir = c / ("P" + suffix) / ("D" + std::to_string(d + 1));
      fs::create_directories(dir);
      for (int f = 0; f < kFilesPerDirectory; ++f) {
        size_t size = sizes[size_t(d * kFilesPerDirectory + f)] * scale;
        write_file(dir / ("F" + std::to_string(f + 1) + ".DAT"), size, unsigned(d * 100 + f));
        total += double(size);
      }
    }
    fs::create_directories(c / ("KF" + suffix));
    fs::create_directories(c / ("KP" + suffix));
    std::vector<std::string> pack = {INSTKIT, "pack", (c / ("KP" + suffix) / "APP.PAK").string()};
    for (int f = 0; f < files; ++f) {
      fs::path p = c / ("KF" + suffix) / ("M" + std::to_string(f + 1) + ".DAT");
      write_file(p, sizes[size_t(f)] * scale, unsigned(7000 + f));
      pack.push_back(p.string());
    }
    return run(pack) == 0;
  };
  if (!make_product("", 1, bytes) || !make_product("L", 4, largeBytes)) {
    std::fprintf(stderr, "dos_calls_bench: instkit pack failed\n");
    return 1;
  }

  // The 100 KB script: its lines read in both passes, one file installed.
  std::string big = "DEFAULTDIR C:\\SO NOASKDRIVE NOASKDIR\nFILE \"F1.DAT\" SOURCE=\"C:\\P\\D1\"\n";
  for (int i = 0; big.size() < 100 * 1024; ++i)
    big += "; line " + std::to_string(i) + " of a long script, read and passed over in both passes\n";
  fs::create_directories(c / "S");
  write_text(c / "S" / "INSTALL.CFG", big);
  box.add_file(installer, "S/INSTALL.EXE");
  double scriptKb = double(fs::file_size(c / "S" / "INSTALL.CFG")) / 1024;

  // Two DOSBox runs of the same rounds. The first as DOSBox starts by
  // default (core=auto: real-mode code interpreted, protected-mode code
  // translated), the second with every program translated (core=dynamic),
  // where a real-mode and a protected-mode installer meet COPY32 on the
  // same footing. Round directories and count files start with the run's
  // letter: R, Q.
  struct Run {
    const char* tag;
    const char* what;
    std::vector<std::string> settings;
    std::vector<Counts> cp, ip, ck, ik, one, cpl, ipl, ckl, ikl;
  };
  Run runs[] = {{"R", "DOSBox's default core", {"[cpu]", "cycles=max"}, {}, {}, {}, {}, {}, {}, {}, {}, {}},
                {"Q", "core=dynamic", {"[cpu]", "cycles=max", "core=dynamic"}, {}, {}, {}, {}, {}, {}, {}, {}, {}}};
  bool complete = true;
  for (Run& run : runs) {
    const std::string tag = run.tag;
    std::vector<std::string> lines = {"@echo off"};
    auto counted = [&](const std::string& name, const std::string& command) {
      lines.push_back("C:\\RIG.COM /T:C:\\T\\" + tag + name + " C:\\K C:\\T\\SCREENS " + command + " > NUL");
    };
    // Once through the files first, so that no round pays for a cold cache.
    lines.push_back("C:\\COPY32.COM C:\\P C:\\" + tag + "WP > NUL");
    lines.push_back("C:\\COPY32.COM C:\\KF C:\\" + tag + "WK > NUL");
    lines.push_back("C:\\COPY32.COM C:\\PL C:\\" + tag + "WPL > NUL");
    lines.push_back("C:\\COPY32.COM C:\\KFL C:\\" + tag + "WKL > NUL");
    for (int r = 1; r <= rounds; ++r) {
      std::string n = std::to_string(r);
      // The plain product and the package, then their large forms: R1 and
      // R1K install from C:\P and C:\KP into R1\PI and R1\KI; R1L and R1LK
      // from C:\PL and C:\KPL into R1L\PI and R1L\KI.
      for (const std::string suffix : {"", "L"}) {
        std::string round = tag + n + suffix;
        fs::create_directories(c / round);
        box.add_file(installer, round + "/INSTALL.EXE");
        std::string script = "DEFAULTDIR C:\\" + round + "\\PI NOASKDRIVE NOASKDIR\n";
        for (int d = 1; d <= kDirectories; ++d)
          script +=
              "FILE \"D" + std::to_string(d) + "\\*.*\" SOURCE=\"C:\\P" + suffix + "\\D" + std::to_string(d) + "\"\n";
        write_text(c / round / "INSTALL.CFG", script);
        fs::create_directories(c / (round + "K"));
        box.add_file(installer, round + "K/INSTALL.EXE");
        write_text(
            c / (round + "K") / "INSTALL.CFG",
            "DEFAULTDIR C:\\" + round + "\\KI NOASKDRIVE NOASKDIR\nFILE \"APP.PAK\" SOURCE=\"C:\\KP" + suffix + "\"\n");
        counted("CP" + suffix + n, "C:\\COPY32.COM C:\\P" + suffix + " C:\\" + round + "\\PC");
        counted("IP" + suffix + n, "C:\\" + round + "\\INSTALL.EXE");
        counted("CK" + suffix + n, "C:\\COPY32.COM C:\\KF" + suffix + " C:\\" + round + "\\KC");
        counted("IK" + suffix + n, "C:\\" + round + "K\\INSTALL.EXE");
      }
      std::string round = tag + n;
      // What every install costs, whatever it installs: its start, its
      // screens, its closing pause of a quarter second.
      fs::create_directories(c / (round + "F"));
      box.add_file(installer, round + "F/INSTALL.EXE");
      write_text(c / (round + "F") / "INSTALL.CFG",
                 "DEFAULTDIR C:\\" + round + "\\FI NOASKDRIVE NOASKDIR\nFILE \"F1.DAT\" SOURCE=\"C:\\P\\D1\"\n");
      counted("IF" + n, "C:\\" + round + "F\\INSTALL.EXE");
    }
    if (tag == "R") counted("IS", "C:\\S\\INSTALL.EXE");
    std::string log;
    if (!box.run_commands(lines, run.settings, &log)) {
      std::fprintf(stderr, "dos_calls_bench: DOSBox (%s) failed:\n%s\n", run.what, log.c_str());
      return 1;
    }

    // Every run did its whole job.
    auto check = [&](const std::string& name, const fs::path& got, const fs::path& want) {
      Counts k = parse_counts(c / "T" / (tag + name));
      if (!k.found || k.status != 0 || tree_of(got) != tree_of(want)) {
        std::fprintf(stderr, "dos_calls_bench: %s%s did not do its job (status %d)\n", tag.c_str(), name.c_str(),
                     k.status);
        complete = false;
      }
      return k;
    };
    for (int r = 1; r <= rounds; ++r) {
      std::string n = std::to_string(r), round = tag + n, large = round + "L";
      run.cp.push_back(check("CP" + n, c / round / "PC", c / "P"));
      run.ip.push_back(check("IP" + n, c / round / "PI", c / "P"));
      run.ck.push_back(check("CK" + n, c / round / "KC", c / "KF"));
      run.ik.push_back(check("IK" + n, c / round / "KI", c / "KF"));
      run.cpl.push_back(check("CPL" + n, c / large / "PC", c / "PL"));
      run.ipl.push_back(check("IPL" + n, c / large / "PI", c / "PL"));
      run.ckl.push_back(check("CKL" + n, c / large / "KC", c / "KFL"));
      run.ikl.push_back(check("IKL" + n, c / large / "KI", c / "KFL"));
      run.one.push_back(check("IF" + n, c / round / "FI", c / "P" / "D1" / "F1.DAT"));
    }
  }
  const Run& first = runs[0];
  const std::vector<Counts>&cp = first.cp, &ip = first.ip, &ck = first.ck, &ik = first.ik;
  Counts is = parse_counts(c / "T" / "RIS");
  if (!is.found || is.status != 0) {
    std::fprintf(stderr, "dos_calls_bench: the long script's run failed (status %d)\n", is.status);
    complete = false;
  }
  if (!complete) return 1;

  auto seconds = [](const std::vector<Counts>& v) {
    std::vector<double> t;
    for (const Counts& k : v) t.push_back(k.seconds);
    return median(t);
  };
  const Counts &cp1 = cp[0], &ip1 = ip[0], &ck1 = ck[0], &ik1 = ik[0];
  std::printf("Under DOSBox, %d files of %.1f MB, %d rounds; counts of one round:\n", files, bytes / 1048576, rounds);
  auto show = [&](const char* who, const Counts& k) {
    std::printf("  %-26s %6.0f calls (%5.1f per file), reads %5.0f (%5.0f bytes each), writes %5.0f, %.3f s\n", who,
                k.calls, k.calls / files, k.reads.calls, k.reads.calls ? k.reads.asked / k.reads.calls : 0,
                k.writes.calls, k.seconds);
    std::printf("  %-26s", "");
    for (const auto& [function, n] : k.byFunction) std::printf(" %02Xh:%.0f", function, n);
    std::printf("\n");
    int shown = 0;
    for (const auto& [name, v] : k.byFile)
      if (shown++ < 3)
        std::printf("  %-26s %s: %.0f below 15,872 bytes, %.0f off a sector boundary, %.0f of part sectors\n", "",
                    name.c_str(), v[0], v[1], v[2]);
    if (shown > 3) std::printf("  %-26s and %d files more\n", "", shown - 3);
  };
  std::printf("  seconds by round (COPY32 plain, install plain, COPY32 package's files, install package):\n");
  for (const Run& run : runs) {
    auto by_round = [&](const std::vector<Counts>& a, const std::vector<Counts>& b, const std::vector<Counts>& x,
                        const std::vector<Counts>& y) {
      for (size_t r = 0; r < size_t(rounds); ++r)
        std::printf(" %.3f %.3f %.3f %.3f /", a[r].seconds, b[r].seconds, x[r].seconds, y[r].seconds);
    };
    std::printf("  %s, %.1f MB:", run.what, bytes / 1048576);
    by_round(run.cp, run.ip, run.ck, run.ik);
    std::printf("\n  %s, %.1f MB:", run.what, largeBytes / 1048576);
    by_round(run.cpl, run.ipl, run.ckl, run.ikl);
    std::printf("\n");
  }
  show("COPY32 plain", cp1);
  show("install plain", ip1);
  show("COPY32 package's files", ck1);
  show("install package", ik1);
  show("install 100 KB script", is);

  double copyPerFile = cp1.calls / files, packPerFile = ck1.calls / files;
  figure("plain install: DOS calls per file over COPY32's", ip1.calls / files / copyPerFile, "<=", 1.5);
  figure("plain install: transfers off a sector boundary", ip1.reads.offSector + ip1.writes.offSector, "<=", 0);
  figure("plain install: transfers of part sectors per file", (ip1.reads.partial + ip1.writes.partial) / files,
         "<=", 1);
  figure("plain install: time over COPY32's", seconds(ip) / seconds(cp), "<=", 1.5);
  for (const Run& run : runs)
    std::printf("  (%s: a one-file install takes %.3f s; less that, plain %.2f and package %.2f times COPY32's)\n",
                run.what, seconds(run.one), (seconds(run.ip) - seconds(run.one)) / seconds(run.cp),
                (seconds(run.ik) - seconds(run.one)) / seconds(run.ck));
  figure("package install: reads and writes of the package below 15,872 bytes", ik1.of("APP.PAK", 0), "<=", 0);
  figure("package install: DOS calls per member over COPY32's per file", ik1.calls / files / packPerFile, "<=", 1.5);
  figure("package install: time over COPY32's", seconds(ik) / seconds(ck), "<=", 2);
  // The same on the large product, where the fixed cost is a smaller part,
  // and both sizes with every program translated.
  figure("plain install of 20 MB: time over COPY32's", seconds(first.ipl) / seconds(first.cpl), "<=", 1.5);
  figure("package install of 20 MB: time over COPY32's", seconds(first.ikl) / seconds(first.ckl), "<=", 2);
  const Run& dynamic = runs[1];
  figure("core=dynamic: plain install: time over COPY32's", seconds(dynamic.ip) / seconds(dynamic.cp), "<=", 1.5);
  figure("core=dynamic: package install: time over COPY32's", seconds(dynamic.ik) / seconds(dynamic.ck), "<=", 2);
  figure("core=dynamic: plain install of 20 MB: time over COPY32's", seconds(dynamic.ipl) / seconds(dynamic.cpl),
         "<=", 1.5);
  figure("core=dynamic: package install of 20 MB: time over COPY32's", seconds(dynamic.ikl) / seconds(dynamic.ckl),
         "<=", 2);
  // Each pass reads the whole script; the rest of the run reads one file.
  figure("script: DOS reads per KB of script in each pass", is.reads.calls / scriptKb / 2, "<=", 2);

  // instkit check of the same script on the host: the median of 9.
  std::vector<double> times;
  for (int i = 0; i < 9; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    if (run({INSTKIT, "check", (c / "S" / "INSTALL.CFG").string()}) != 0) {
      std::fprintf(stderr, "dos_calls_bench: instkit check refused the long script\n");
      return 1;
    }
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  figure("instkit check of the 100 KB script", median(times), "<=", 0.05, " s");
  return g_ok ? 0 : 1;
}
