/*
 * Runs DOS commands under DOSBox on a temporary drive C and brings back what they printed, their
 * exit status and the recorded screens. Scripted keys become BIOS key words in RIGKEYS.BIN,
 * RIG.COM is started with that file and the command, and the records in RIGSCR.BIN are turned into
 * snapshot text afterwards. The constructor has to build the directories before anything is added
 * or run, and the destructor removes the whole tree.
 */
#include "tests/dos/dosbox_rig.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/pc/keyboard/key_script.h"
#include "platform/pc/video/cp437.h"

namespace fs = std::filesystem;

namespace dostest {

namespace {

// Scan codes of the keys a script can type as characters (US layout).
unsigned scan_of(unsigned char c) {
  // A key's scan code is its row's first code plus its index, so rows and shifted must line up:
  // 'e' and 'E' both sit at index 2 of the second row and give 0x10 + 2 = 0x12.
  static const char* const rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
  static const unsigned firsts[] = {0x02, 0x10, 0x1E, 0x2C};
  static const char* const shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "ZXCVBNM<>?"};
  switch (c) {
    case '\r': return 0x1C;
    case 27: return 0x01;
    case '\t': return 0x0F;
    case 8: return 0x0E;
    case ' ': return 0x39;
    case '\\':
    case '|': return 0x2B;
  }
  for (int r = 0; r < 4; ++r)
    for (int i = 0; rows[r][i]; ++i)
      if (rows[r][i] == char(c) || shifted[r][i] == char(c)) return firsts[r] + unsigned(i);
  return 0;
}

// Expects a whole record: a 16-byte header, then 80 x 25 cells of character and attribute. The
// header's cursor is 0-based and printed 1-based, so bytes 0 and 4 show as cursor=1,5.
std::string snapshot_text(const unsigned char* rec, int number) {
  char head[128];
  std::string reason = rec[4] == 2 ? "exit " + std::to_string(rec[5]) : "key-wait";
  std::snprintf(head, sizeof head, "=== screen %d %s cursor=%d,%d shape=%02X%02X mode=%02X\n", number,
                reason.c_str(), rec[6] + 1, rec[7] + 1, rec[9], rec[8], rec[10]);
  std::string out = head;
  const unsigned char* cells = rec + 16;
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) pc::append_cp437_utf8(out, cells[(r * 80 + c) * 2]);
    out += '\n';
  }
  out += "--- attributes\n";
  static const char hex[] = "0123456789ABCDEF";
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      unsigned char a = cells[(r * 80 + c) * 2 + 1];
      out += hex[a >> 4];
      out += hex[a & 15];
    }
    out += '\n';
  }
  return out;
}

}  // namespace

// A file that cannot be opened reads as "", which run relies on when a command left no output.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<unsigned> bios_keys(const std::string& keyScript) {
  std::vector<pc::KeyItem> items;
  std::string error = pc::parse_key_script(keyScript, items);
  if (!error.empty()) throw std::runtime_error(error);
  std::vector<unsigned> words;
  for (const pc::KeyItem& k : items) {
    if (k.kind != pc::KeyItem::Key) throw std::runtime_error("disk actions are not offered under DOSBox");
    // The scan code goes in the high byte and the character in the low one: 'a' gives 0x1E61. A
    // key without a character has only its second code, so 0 and 0x3B give 0x3B00.
    words.push_back(k.first ? scan_of(k.first) << 8 | k.first : unsigned(k.second) << 8);
  }
  return words;
}

DosboxRig::DosboxRig() {
  char tmpl[] = "/tmp/dosbox-rig-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
  drive_ = dir_ / "c";
  fs::create_directories(drive_);
  fs::create_directories(dir_ / "home");
  add_file(RIG_COM, "RIG.COM");
}

DosboxRig::~DosboxRig() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

bool DosboxRig::run_commands(const std::vector<std::string>& lines, const std::vector<std::string>& dosSettings,
                             std::string* log) {
  std::ofstream conf(dir_ / "dosbox.conf");
  conf << "[sdl]\nfullscreen=false\n[mixer]\nnosound=true\n[sblaster]\nsbtype=none\n"
       << "[gus]\ngus=false\n[speaker]\npcspeaker=false\n[dos]\n";
  // These lines land in the [dos] section until one of them is a header such as "[dosbox]", which
  // moves the lines after it there.
  for (const std::string& s : dosSettings) conf << s << "\n";
  conf << "[autoexec]\nmount c \"" << drive_.string() << "\"\nc:\n";
  for (const std::string& c : lines) conf << c << "\n";
  conf << "exit\n";
  conf.close();
  std::string cmd = "HOME='" + (dir_ / "home").string() +
                    "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " TIMEOUT_PROGRAM " 120 " DOSBOX_PROGRAM " -conf '" +
                    (dir_ / "dosbox.conf").string() + "' >'" + (dir_ / "dosbox.log").string() + "' 2>&1";
  bool ok = std::system(cmd.c_str()) == 0;
  *log = read_text(dir_ / "dosbox.log");
  return ok;
}

void DosboxRig::add_file(const std::string& hostPath, const std::string& dosName) {
  fs::copy_file(hostPath, drive_ / dosName, fs::copy_options::overwrite_existing);
}

RigResult DosboxRig::run(const std::string& command, const std::string& keyScript,
                         const std::vector<std::string>& dosSettings, const std::vector<std::string>& before,
                         const std::vector<std::string>& after) {
  {
    // The block closes the file, and so flushes it, before DOSBox starts. Words are written low
    // byte first.
    std::ofstream keys(drive_ / "RIGKEYS.BIN", std::ios::binary);
    for (unsigned w : bios_keys(keyScript)) keys.put(char(w & 0xFF)).put(char(w >> 8));
  }
  // A rig can run more than once; results of an earlier run must not pass for this one's.
  fs::remove(drive_ / "RIGOUT.TXT");
  fs::remove(drive_ / "RIGSCR.BIN");
  std::vector<std::string> lines = before;
  lines.push_back("RIG.COM RIGKEYS.BIN RIGSCR.BIN " + command + " > RIGOUT.TXT");
  lines.insert(lines.end(), after.begin(), after.end());
  RigResult r;
  r.dosboxOk = run_commands(lines, dosSettings, &r.log);
  r.output = read_text(drive_ / "RIGOUT.TXT");
  std::string raw = read_text(drive_ / "RIGSCR.BIN");
  const size_t size = 16 + 4000;
  // Records are 4016 bytes each; an incomplete one at the end is dropped. If several exit records
  // appear, the last sets the status.
  for (size_t at = 0; at + size <= raw.size(); at += size) {
    const unsigned char* rec = reinterpret_cast<const unsigned char*>(raw.data() + at);
    if (std::string(raw, at, 4) != "SNAP") break;
    r.screens.push_back(snapshot_text(rec, int(r.screens.size()) + 1));
    if (rec[4] == 2) r.status = rec[5];
  }
  return r;
}

}  // namespace dostest
