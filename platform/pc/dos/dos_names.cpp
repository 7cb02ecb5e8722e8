// DOS names and paths: 8.3 components, the characters DOS accepts, wildcard
// matching on the 11-character form, and canonical paths per drive.
#include <cstring>

#include "platform/pc/dos/dos_state.h"

namespace pc::dos {

// Folds ASCII letters only, whatever the locale; bytes from 80h up stay as they are.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

bool valid_name_char(unsigned char c) {
  if (c >= 0x80) return true;
  if (c < 0x20) return false;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // Space, dot and the wildcards are not in the list and so are refused. The test for control
  // characters has to come first, because strchr would find a zero byte at the string's
  // terminator.
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// Turns typed text into the 8.3 form: "longfilename.text" becomes "LONGFILE.TEX", and "foo."
// becomes "FOO". An empty base or a second dot gives 3. out is written only on success.
int normalize_component(const std::string& in, bool allowWildcards, std::string& out) {
  if (in.empty()) return 3;
  size_t dot = in.find('.');
  std::string base = in.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : in.substr(dot + 1);
  if (base.empty() || ext.find('.') != std::string::npos) return 3;
  // Characters are checked before the cut, so a forbidden one is refused even in the part that
  // would be dropped. The first offending character decides between 2 and 3.
  for (const std::string* part : {&base, &ext}) {
    for (char ch : *part) {
      unsigned char c = static_cast<unsigned char>(ch);
      if (c == '*' || c == '?') {
        if (!allowWildcards) return 2;
        continue;
      }
      if (!valid_name_char(c)) return 3;
    }
  }
  // DOS silently drops what does not fit in the 8.3 form.
  base = upper(base.substr(0, 8));
  ext = upper(ext.substr(0, 3));
  out = ext.empty() ? base : base + "." + ext;
  return 0;
}

// Stricter than normalize_component: a host name that does not fit is refused, not cut, so
// "readme.text" is hidden and cannot pose as README.TEX. The limit of 12 is 8 + 1 + 3.
bool host_name_to_dos(const char* hostName, std::string& out) {
  size_t n = std::strlen(hostName);
  if (n == 0 || n > 12 || hostName[0] == '.') return false;
  const char* dot = std::strchr(hostName, '.');
  size_t baseLen = dot ? size_t(dot - hostName) : n;
  size_t extLen = dot ? n - baseLen - 1 : 0;
  if (baseLen == 0 || baseLen > 8 || extLen > 3) return false;
  if (dot && (extLen == 0 || std::strchr(dot + 1, '.'))) return false;
  for (size_t i = 0; i < n; ++i) {
    // Only the separating dot is skipped, since valid_name_char refuses dots.
    if (hostName + i == dot) continue;
    if (!valid_name_char(static_cast<unsigned char>(hostName[i]))) return false;
  }
  out = upper(hostName);
  return true;
}

// "README.TXT" becomes "README", two blanks, "TXT", with no terminator. Case is kept, so the
// caller must pass an upper-case name for fcb_match to work.
void name_to_fcb(const std::string& name, char fcb[11]) {
  std::memset(fcb, ' ', 11);
  // Splitting these at the dot would leave an empty base, so they are copied whole.
  if (name == "." || name == "..") {
    std::memcpy(fcb, name.data(), name.size());
    return;
  }
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  std::memcpy(fcb, base.data(), base.size() < 8 ? base.size() : 8);
  std::memcpy(fcb + 8, ext.data(), ext.size() < 3 ? ext.size() : 3);
}

void pattern_to_fcb(const std::string& pattern, char fcb[11]) {
  if (pattern == "." || pattern == "..") {
    name_to_fcb(pattern, fcb);
    return;
  }
  std::memset(fcb, ' ', 11);
  size_t i = 0;
  // A '*' fills the rest of its part with '?'; what follows it there is
  // ignored, as in DOS.
  auto fill = [&](int start, int width) {
    for (int pos = 0; i < pattern.size() && pattern[i] != '.'; ++i) {
      if (pattern[i] == '*') {
        for (; pos < width; ++pos) fcb[start + pos] = '?';
        while (i < pattern.size() && pattern[i] != '.') ++i;
        break;
      }
      if (pos < width) fcb[start + pos++] = pattern[i];
    }
  };
  fill(0, 8);
  // Without a dot the extension stays blank, so "*" takes only names that have no extension, while
  // "*.*" takes all.
  if (i < pattern.size() && pattern[i] == '.') {
    ++i;
    fill(8, 3);
  }
}

// A '?' also matches padding: "A?" takes both A and AB, but not ABC.
bool fcb_match(const char pattern[11], const char name[11]) {
  for (int i = 0; i < 11; ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

// Gives the form Drive::cwd holds, without drive or leading backslash; no parts give an empty
// string. A count beyond the list is harmless.
std::string join_parts(const std::vector<std::string>& parts, size_t count) {
  std::string s;
  for (size_t i = 0; i < count && i < parts.size(); ++i) {
    if (i) s += '\\';
    s += parts[i];
  }
  return s;
}

namespace {
constexpr size_t kMaxPathInput = 255;
constexpr size_t kMaxCanonical = 127;

bool is_sep(char c) { return c == '\\' || c == '/'; }

void split_cwd(const std::string& cwd, std::vector<std::string>& parts) {
  size_t start = 0;
  while (start < cwd.size()) {
    size_t e = cwd.find('\\', start);
    if (e == std::string::npos) e = cwd.size();
    if (e > start) parts.push_back(cwd.substr(start, e - start));
    start = e + 1;
  }
}
}  // namespace

// Works on the text alone and never looks at the host, so ".." is applied even after a directory
// that does not exist. Returns 0, 15 for a bad or absent drive, or 2 or 3 for a bad path; out may
// be half filled after an error.
int parse_path(const DosState& s, const char* path, bool allowWildcards, DosPath& out) {
  out = DosPath();
  if (!path) return 3;
  // The scan stops one past the limit, enough to tell that a path is too long without reading
  // further.
  size_t len = strnlen(path, kMaxPathInput + 1);
  if (len > kMaxPathInput) return 3;
  std::string text(path, len);
  size_t pos = 0;
  int drive = s.currentDrive;
  if (len >= 2 && text[1] == ':') {
    char l = text[0];
    if (l >= 'a' && l <= 'z') l = char(l - 'a' + 'A');
    if (l < 'A' || l > 'Z') return 15;
    drive = l - 'A';
    pos = 2;
  }
  if (!s.drives[drive].present) return 15;
  out.drive = drive;
  if (pos < len && is_sep(text[pos])) {
    ++pos;
  } else {
    // A relative path starts from the cwd of the drive it names, not of the current drive: with C:
    // in APP, "C:BIN" gives APP and BIN.
    split_cwd(s.drives[drive].cwd, out.parts);
  }
  // Components up to the end; an empty one is only allowed last.
  std::vector<std::string> comps;
  size_t start = pos;
  // i runs up to len itself so that the last component is closed too. "A\B\" gives A, B and an
  // empty one, which marks the trailing separator.
  for (size_t i = pos; i <= len; ++i) {
    if (i == len || is_sep(text[i])) {
      comps.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // An empty path lands here as well and means the current directory. A bare root therefore does
  // not set trailingSeparator.
  if (comps.size() == 1 && comps[0].empty()) comps.clear();  // "A:" or "\"
  for (size_t i = 0; i < comps.size(); ++i) {
    bool last = i + 1 == comps.size();
    const std::string& c = comps[i];
    if (c.empty()) {
      if (!last) return 3;
      out.trailingSeparator = true;
      continue;
    }
    if (c == ".") continue;
    if (c == "..") {
      // Never above the root of the drive.
      if (!out.parts.empty()) out.parts.pop_back();
      continue;
    }
    std::string norm;
    int err = normalize_component(c, allowWildcards && last, norm);
    // Only the last component passes its own error on; a wildcard further up counts as a path not
    // found, 3.
    if (err) return last ? err : 3;
    out.parts.push_back(norm);
  }
  if (join_parts(out.parts, out.parts.size()).size() > kMaxCanonical) return 3;
  return 0;
}

std::string label_as_name(const std::string& label, char fcb[11]) {
  std::memset(fcb, ' ', 11);
  std::memcpy(fcb, label.data(), label.size() < 11 ? label.size() : 11);
  std::string base(fcb, 8), ext(fcb + 8, 3);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  return ext.empty() ? base : base + "." + ext;
}

}  // namespace pc::dos
