/*
 * Runs a DOS program under DOSBox from a key script and turns what the rig's DOS side recorded
 * into screen texts and an exit status. DosboxRig keeps a temporary directory whose c folder is
 * drive C:. run encodes the script through bios_keys into RIGKEYS.BIN, has run_commands write the
 * configuration and start the emulator, and then reads the result files back from C:. The free
 * functions split and compare screen texts and replay the record of file dates and attributes.
 * Disks and machine must be set before run, which reads them from the object.
 */
#include "tools/rig/dosbox_rig.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/pc/dos/fat_image.h"
#include "platform/pc/keyboard/key_script.h"
#include "platform/pc/video/cp437.h"

namespace fs = std::filesystem;

namespace rig {

namespace {

// Scan codes of the keys a script can type as characters (US layout).
unsigned scan_of(unsigned char c) {
  // Neighbouring keys have consecutive scan codes, so each row needs only its first: 'd' is at
  // index 2 of the third row, 0x1E + 2 = 0x20. Shift is not part of the code, so 'D' gives the
  // same number.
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
  // Characters without a key here, such as those above 0x7F, get scan code 0, and the key word
  // then carries the character alone.
  return 0;
}

// Writes one snapshot in dosrun's text format: the header, 25 lines of characters, then 25 lines
// of attributes. The record counts the cursor from 0 and the text from 1; the shape's two bytes
// are stored low byte first, hence rec[9] before rec[8].
std::string snapshot_text(const unsigned char* rec, int number) {
  char head[128];
  std::string reason = rec[4] == 2 ? "exit " + std::to_string(rec[5]) : "key-wait";
  std::snprintf(head, sizeof head, "=== screen %d %s cursor=%d,%d shape=%02X%02X mode=%02X\n", number, reason.c_str(),
                rec[6] + 1, rec[7] + 1, rec[9], rec[8], rec[10]);
  std::string out = head;
  const unsigned char* cells = rec + 16;
  for (int r = 0; r < 25; ++r) {
    // A cell is two bytes, character then attribute, and a row is 160 bytes: row 1, column 0 has
    // its character at 160 and its attribute at 161.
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

// A file that is missing or cannot be opened gives an empty string. The callers count on that
// after a run that left no output.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> split_screens(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while ((at = text.find("=== screen ", at)) != std::string::npos) {
    // The search starts one past the current header, or it would find the same one again. Text in
    // front of the first header is dropped.
    size_t next = text.find("=== screen ", at + 1);
    out.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
    if (next == std::string::npos) break;
  }
  return out;
}

std::string first_difference(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string l, m;
  for (int n = 1;; ++n) {
    bool more = bool(std::getline(x, l)), more2 = bool(std::getline(y, m));
    if (!more && !more2) return "";
    // Comparing the line contents alone would miss a text that is longer by one empty line, so the
    // end of either text counts as well.
    if (l != m || more != more2) return "line " + std::to_string(n) + ":\n  dosbox: " + l + "\n  dosrun: " + m;
  }
}

// In modes 03 and 07 the whole text is compared. In other modes only the header line is, without
// the cursor's shape, since the cells do not hold text there. DOSBox's header decides which way is
// taken.
std::string screen_difference(const std::string& dosbox, const std::string& dosrun) {
  std::string head = dosbox.substr(0, dosbox.find('\n'));
  if (head.find(" mode=03") != std::string::npos || head.find(" mode=07") != std::string::npos)
    return first_difference(dosbox, dosrun);
  auto without_shape = [](std::string h) {
    size_t at = h.find(" shape=");
    // " shape=" and its four digits make 11 characters, so "cursor=1,1 shape=0607 mode=13" becomes
    // "cursor=1,1 mode=13".
    return at == std::string::npos ? h : h.substr(0, at) + h.substr(at + 11);
  };
  return first_difference(without_shape(head), without_shape(dosrun.substr(0, dosrun.find('\n'))));
}

namespace {

// What the record's lines of one kind ("D" dates, "A" attributes) last gave
// each file, carried through renames and lost on a create or a delete.
std::map<std::string, uint32_t> carried(const std::string& record, const std::string& kindWanted,
                                        const std::function<std::string(const std::string&)>& hostOf) {
  // The record is replayed from top to bottom, so a later line for a file replaces an earlier one.
  // The keys are what hostOf returns, and an empty result means the file is not wanted.
  std::map<std::string, uint32_t> out;
  std::istringstream lines(record);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind, name, second, third;
    words >> kind >> name >> second >> third;
    std::string path = hostOf(name);
    if (kind == kindWanted) {
      uint32_t v = uint32_t(std::stoul(second, nullptr, 16));
      // A date line has two hexadecimal numbers: 2A21 and 6000 give 0x2A216000. An attribute line
      // has one, used as it is.
      if (kind == "D") v = v << 16 | uint32_t(std::stoul(third, nullptr, 16));
      if (!path.empty()) out[path] = v;
    } else if (kind == "R") {
      auto it = out.find(path);
      std::string to = hostOf(second);
      // A rename moves the value to the new name. If the new name is one that hostOf rejects, the
      // value is dropped.
      if (it != out.end()) {
        uint32_t v = it->second;
        out.erase(it);
        if (!to.empty()) out[to] = v;
      }
    } else if (kind == "C" || kind == "X") {
      out.erase(path);
    }
  }
  return out;
}

}  // namespace

std::map<std::string, uint32_t> dates_set(const std::string& record,
                                          const std::function<std::string(const std::string&)>& hostOf) {
  return carried(record, "D", hostOf);
}

std::map<std::string, uint32_t> attributes_set(const std::string& record,
                                               const std::function<std::string(const std::string&)>& hostOf) {
  return carried(record, "A", hostOf);
}

// The error code form gives false for a path that does not exist, so anything but a regular file
// is treated as a directory to mount.
bool is_image(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

std::string image_label(const fs::path& image) {
  std::string error;
  auto img = pc::fat::Image::open(image.string(), true, error);
  if (!img) throw std::runtime_error(error);
  return img->label();
}

// Bits 2 and up hold the drive counted from A and the lowest two the medium: C: gives 0xFE08 plus
// the medium's value. The letter must be a capital.
unsigned medium_word(char letter, Medium m) { return 0xFE00 | unsigned(letter - 'A') << 2 | unsigned(m); }

// Translates the script into 16-bit words: one for a key, and for a disk action the MOUNT commands
// followed by the drive's new medium. A MOUNT word holds only an index into the list of command
// tails, which the caller gets through mounts.
std::vector<unsigned> bios_keys(const std::string& keyScript, const DiskSets& sets, std::vector<std::string>* mounts) {
  std::vector<pc::KeyItem> items;
  std::string error = pc::parse_key_script(keyScript, items);
  if (!error.empty()) throw std::runtime_error(error);
  std::vector<unsigned> words;
  std::vector<std::string> tails;
  auto mount = [&](const std::string& tail) {
    // DOS keeps a command tail, with its length byte and closing return, in 128 bytes, so a longer
    // one could not be passed.
    if (tail.size() > 120) throw std::runtime_error("MOUNT command tail too long: " + tail);
    // A tail that was used before keeps its index, so swapping to and fro between two disks does
    // not make the list grow.
    size_t n = std::find(tails.begin(), tails.end(), tail) - tails.begin();
    if (n == tails.size()) tails.push_back(tail);
    if (n >= 255) throw std::runtime_error("too many MOUNT command tails");
    words.push_back(0xFF00 | unsigned(n));
  };
  std::map<char, int> inserted;  // index in the set, -1 for none
  for (const pc::KeyItem& k : items) {
    if (k.kind == pc::KeyItem::Key) {
      // Scan code above, character below: Enter is 0x1C0D. Keys without a character have 0 in the
      // low byte.
      words.push_back(k.first ? scan_of(k.first) << 8 | k.first : unsigned(k.second) << 8);
      continue;
    }
    auto set = sets.find(k.drive);
    if (set == sets.end() || set->second.empty())
      throw std::runtime_error(std::string("no disk set for drive ") + k.drive);
    int n = int(set->second.size());
    // A drive starts with its first disk in, index 0. in is a reference, so the next action on the
    // same drive goes on from here.
    int& in = inserted.try_emplace(k.drive, 0).first->second;
    // The emulated PC's rules: the next disk wraps round, a disk the set
    // does not have leaves the drive empty.
    if (k.kind == pc::KeyItem::Swap) in = (in + 1) % n;
    else if (k.kind == pc::KeyItem::Eject) in = -1;
    else in = k.disk >= 1 && k.disk <= n ? k.disk - 1 : -1;
    if (in < 0) {
      words.push_back(medium_word(k.drive, Medium::Empty));
      continue;
    }
    const Disk& d = set->second[size_t(in)];
    // MOUNT's command tail has no quoting we rely on.
    if (d.dir.string().find(' ') != std::string::npos) throw std::runtime_error("a blank in " + d.dir.string());
    // The old disk is unmounted first because DOSBox does not mount over a letter in use.
    mount(std::string("-u ") + k.drive);
    if (is_image(d.dir)) {
      mount("IMG " + std::string(1, k.drive) + " " + d.dir.string() + " -t floppy");
      mount("LABEL " + std::string(1, k.drive) + " " + image_label(d.dir));
    } else {
      mount(std::string(1, k.drive) + " " + d.dir.string() + " -t floppy -label " + d.label);
    }
    words.push_back(medium_word(k.drive, d.writeProtected ? Medium::WriteProtected : Medium::Normal));
  }
  if (mounts) *mounts = tails;
  return words;
}

DosboxRig::DosboxRig(const RigTools& tools) : tools_(tools) {
  // The directory holds the configuration, the log, a home directory for DOSBox and drive C:, so a
  // run leaves the user's own DOSBox settings alone.
  char tmpl[] = "/tmp/dosbox-rig-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
  drive_ = dir_ / "c";
  fs::create_directories(drive_);
  fs::create_directories(dir_ / "home");
  add_file(tools_.rigCom, "RIG.COM");
}

DosboxRig::~DosboxRig() {
  std::error_code ec;
  // The error code keeps a failed removal from throwing out of the destructor. The runner's
  // directory lies beside dir_ and not in it, so it needs its own call.
  fs::remove_all(dir_, ec);
  fs::remove_all(dir_.string() + ".runner", ec);
}

// Succeeds only if the emulator ended well and the machine's setup commands printed nothing. The
// closing exit line is what ends DOSBox when the commands are done.
bool DosboxRig::run_commands(const std::vector<std::string>& lines, const std::vector<std::string>& dosSettings,
                             std::string* log) {
  std::ofstream conf(dir_ / "dosbox.conf");
  conf << "[sdl]\nfullscreen=false\n[mixer]\nnosound=true\n[sblaster]\nsbtype=none\n"
       << "[gus]\ngus=false\n[speaker]\npcspeaker=false\n[dos]\n";
  for (const std::string& s : dosSettings) conf << s << "\n";
  conf << "[dos]\n";
  for (const std::string& s : machine_.settings) conf << s << "\n";
  conf << "[autoexec]\nmount c \"" << drive_.string() << "\"\nc:\n";
  // The machine's own programs say nothing when all is well (named RIG*: not
  // the programs' files).
  fs::remove(drive_ / "RIGSETUP.TXT");
  for (const std::string& c : machine_.setup) conf << c << " >> C:\\RIGSETUP.TXT\n";
  for (const std::string& c : lines) conf << c << "\n";
  conf << "exit\n";
  conf.close();
  bool ok = false;
  if (machine_.emulator == Emulator::DosboxX) {
    std::vector<fs::path> trees = {dir_};
    for (const auto& [letter, set] : disks_)
      for (const Disk& d : set)
        if (fs::relative(d.dir, dir_).string().rfind("..", 0) == 0) trees.push_back(d.dir);
    // The runner's own files outside the trees it writes back.
    fs::path work = dir_.string() + ".runner";
    fs::create_directories(work);
    if (tools_.dosboxx) {
      bool retried = false;
      ok = tools_.dosboxx(dir_ / "dosbox.conf", trees, work, log, &retried);
      // Once set, the flag stays until run clears it.
      retried_ = retried_ || retried;
    } else {
      *log = "no DOSBox-X runner for the machine " + machine_.name;
    }
  } else {
    std::string cmd = "HOME='" + (dir_ / "home").string() + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" +
                      tools_.timeout + "' " + std::to_string(tools_.seconds) + " '" + tools_.dosbox + "' -conf '" +
                      (dir_ / "dosbox.conf").string() + "' >'" + (dir_ / "dosbox.log").string() + "' 2>&1";
    // timeout returns a status other than 0 when it had to stop DOSBox, so a run over the limit
    // counts as failed.
    ok = std::system(cmd.c_str()) == 0;
    *log = read_text(dir_ / "dosbox.log");
  }
  std::string setup = read_text(drive_ / "RIGSETUP.TXT");
  if (!setup.empty()) {
    *log += "\nthe machine " + machine_.name + " was not prepared: " + setup;
    ok = false;
  }
  return ok;
}

void DosboxRig::set_machine(const Machine& m) {
  // The machine's files go onto C: at once, while its settings and setup commands wait for
  // run_commands.
  machine_ = m;
  for (const auto& [host, name] : m.files) add_file(host, name);
}

void DosboxRig::add_file(const std::string& hostPath, const std::string& dosName) {
  fs::copy_file(hostPath, drive_ / dosName, fs::copy_options::overwrite_existing);
}

RigResult DosboxRig::run(const std::string& command, const std::string& keyScript,
                         const std::vector<std::string>& dosSettings, const std::vector<std::string>& before,
                         const std::vector<std::string>& after) {
  {
    std::vector<std::string> mounts;
    std::vector<unsigned> words;
    // Starts from the media set for the drives; a protected first disk overrides the entry for its
    // letter.
    std::map<char, Medium> start = media_;
    for (const auto& [letter, set] : disks_)
      if (set.at(0).writeProtected) start[letter] = Medium::WriteProtected;
    for (const auto& [letter, m] : start) words.push_back(medium_word(letter, m));
    // Has to come before the labels are added: it replaces the whole list of tails, and its words
    // hold indexes counted from 0. The labels then go on at the end.
    std::vector<unsigned> typed = bios_keys(keyScript, disks_, &mounts);
    // An image's label is the rig's to give from the start.
    for (const auto& [letter, set] : disks_)
      if (is_image(set.at(0).dir)) {
        words.push_back(0xFF00 | unsigned(mounts.size()));
        mounts.push_back("LABEL " + std::string(1, letter) + " " + image_label(set.at(0).dir));
      }
    if (!words.empty()) words.push_back(0xFFFE);
    // A Ctrl-Break goes before its key's word, after the disk actions.
    for (size_t at = 0, key = 0; at <= typed.size(); ++at) {
      bool isKey = at < typed.size() && typed[at] < 0xFD00;
      if (isKey || at == typed.size())
        for (const auto& [k, writes] : breaks_)
          if (k == key) words.push_back(0xFD00 | writes);
      if (at < typed.size()) words.push_back(typed[at]);
      if (isKey) ++key;
    }
    // The surrounding block closes this file before DOSBox starts, so all of it is on disk by
    // then.
    std::ofstream keys(drive_ / "RIGKEYS.BIN", std::ios::binary);
    for (unsigned w : words) keys.put(char(w & 0xFF)).put(char(w >> 8));
    // 0xFFFF ends the words; the command tails follow it, each ended by a zero byte and found by
    // its index.
    keys.put(char(0xFF)).put(char(0xFF));
    for (const std::string& m : mounts) keys << m << '\0';
  }
  // Results of an earlier run on this object are removed, so a run that fails cannot be taken for
  // one that left them.
  fs::remove(drive_ / "RIGOUT.TXT");
  fs::remove(drive_ / "RIGSCR.BIN");
  fs::remove(drive_ / "RIGDATES.TXT");
  std::vector<std::string> lines;
  for (const auto& [letter, set] : disks_)
    lines.push_back(is_image(set.at(0).dir)
                        ? std::string("imgmount ") + letter + " \"" + set.at(0).dir.string() + "\" -t floppy > NUL"
                        : std::string("mount ") + letter + " \"" + set.at(0).dir.string() + "\" -t floppy -label " +
                              set.at(0).label + " > NUL");
  lines.insert(lines.end(), before.begin(), before.end());
  // Whole paths: the program may leave another current directory behind.
  lines.push_back("C:\\RIG.COM C:\\RIGKEYS.BIN C:\\RIGSCR.BIN " + command + " > C:\\RIGOUT.TXT");
  lines.insert(lines.end(), after.begin(), after.end());
  RigResult r;
  retried_ = false;
  r.dosboxOk = run_commands(lines, dosSettings, &r.log);
  r.retried = retried_;
  r.output = read_text(drive_ / "RIGOUT.TXT");
  std::string raw = read_text(drive_ / "RIGSCR.BIN");
  // A record is a 16-byte head and 25 rows of 80 two-byte cells, 4016 bytes in all. An incomplete
  // one at the end of the file is ignored.
  const size_t size = 16 + 4000;
  for (size_t at = 0; at + size <= raw.size(); at += size) {
    const unsigned char* rec = reinterpret_cast<const unsigned char*>(raw.data() + at);
    if (std::string(raw, at, 4) != "SNAP") break;
    r.screens.push_back(snapshot_text(rec, int(r.screens.size()) + 1));
    // Only the snapshot taken at the program's exit carries a status; key-wait snapshots leave
    // r.status as it was.
    if (rec[4] == 2) r.status = rec[5];
  }
  return r;
}

}  // namespace rig
