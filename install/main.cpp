#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/pc/machine.h"

int install_main(int argc, char** argv);

namespace {

// Started straight from a Linux shell, install runs on the default machine;
// without its script beside it the user most likely wanted dosrun.
bool default_script_missing(int argc, char** argv) {
  if (std::getenv("DOSPC")) return false;
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '-') return false;  // a script of the user's choice
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  self[n] = 0;
  std::string path = self;
  size_t slash = path.rfind('/');
  std::string dir = path.substr(0, slash == 0 ? 1 : slash), base = path.substr(slash + 1);
  std::string script = base.substr(0, base.rfind('.')) + ".cfg";
  bool found = false;
  if (DIR* d = opendir(dir.c_str())) {
    while (struct dirent* e = readdir(d)) found = found || strcasecmp(e->d_name, script.c_str()) == 0;
    closedir(d);
  }
  return !found;
}

}  // namespace

int main(int argc, char** argv) {
  bool missing = default_script_missing(argc, argv);
  int status = platform_main(argc, argv, install_main);
  if (status != 0 && missing)
    std::fprintf(stderr,
                 "install is a DOS program: it runs on the emulated PC from its diskette, beside its script.\n"
                 "Copy it there as INSTALL.EXE next to INSTALL.CFG and start it with dosrun, e.g.\n"
                 "  dosrun --mount A DISK1DIR --mount C /tmp/c A:\\INSTALL.EXE\n"
                 "(see README.md; `make demo` runs the sample product).\n");
  return status;
}
