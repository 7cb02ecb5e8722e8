/*
 * Splits a script into numbered lines, finds which of them lie inside section texts, picks out the
 * rows that name files and disks, and matches DOS paths against host directories. scan walks the
 * lines once, carrying the open section and its depth, and disk_rows uses its result to pass over
 * text that merely looks like a command. A row's sourceParts have the form that found_on and
 * find_sources take, one component for each directory level. Line numbers count from 1, vector
 * positions from 0.
 */
#include "tools/kit/script_model.h"

#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>

#include <cstring>

#include "install/base/lexer.h"
#include "install/base/state.h"

namespace kit {

// Changes ASCII letters only and keeps the length, so an offset found in the upper case copy also
// fits the original. option_text and disk_rows depend on that.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

bool same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The keyword of a line as the installer's lexer finds it, and the value.
std::string keyword_of(const std::string& line, std::string* value) {
  std::vector<char> buf(line.begin(), line.end());
  // The lexer gets its own writable copy; the added zeros terminate it even when the line is
  // empty.
  buf.resize(buf.size() + 2, 0);
  char* v = split_keyword(buf.data());
  if (value) {
    *value = v ? v : "";
    while (!value->empty() && (value->back() == '\n' || value->back() == '\r')) value->pop_back();
  }
  return buf.data();
}

// The lines as the installer's reader sees them: carriage returns dropped,
// and a line of more than 159 characters cut, the rest read as the next
// line (so the numbers are the ones its messages give). cut gets the
// numbers of the lines that were cut.
std::vector<std::string> split_lines(const std::string& text, std::vector<int>* cut) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      continue;
    }
    line += c;
    // A line is cut as soon as it reaches the limit, so a newline coming right after it yields an
    // empty line of its own.
    if (line.size() == SCRIPT_LINE_SIZE - 2) {
      if (cut) cut->push_back(int(lines.size()) + 1);
      lines.push_back(line);
      line.clear();
    }
  }
  // Text without a final newline keeps its last line, while a final newline adds no empty one.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// --- the script's own structure, as far as the traps need it ------------

const char* section_opener(Section s) {
  switch (s) {
    case Section::First: return "BEGINFIRSTSCREEN";
    case Section::Last: return "BEGINLASTSCREEN";
    case Section::Group: return "BEGINGROUP";
    case Section::Pop: return "POPMESSAGE";
    case Section::Exit: return "EXITMESSAGE";
    default: return "";
  }
}

const char* section_end(Section s) {
  switch (s) {
    case Section::First: return "ENDFIRSTSCREEN";
    case Section::Last: return "ENDLASTSCREEN";
    case Section::Group: return "ENDGROUP";
    case Section::Pop: return "ENDPOP";
    case Section::Exit: return "EXIT";
    default: return "";
  }
}

// The lines that open and finally close a section are not entered in text; everything between them
// is.
Structure scan(const std::vector<std::string>& lines) {
  Structure st;
  Section open = Section::None;
  int depth = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    int n = int(i) + 1;
    std::string kw = keyword_of(lines[i]);
    if (open != Section::None) {
      // The section's own opener counts again, as the reader's first pass
      // counts it; its end keyword then closes only one of the two.
      bool reopens = same(kw, section_opener(open));
      // EXITMESSAGE itself begins with EXIT, so the opener must be ruled out before the prefix is
      // tested.
      bool ends = !reopens && (open == Section::Exit ? upper(kw).rfind("EXIT", 0) == 0 : same(kw, section_end(open)));
      if (reopens) {
        ++depth;
        st.reopened = n;
      }
      // With BEGINGROUP twice and ENDGROUP once, depth goes from 2 to 1: the section stays open
      // and that ENDGROUP is recorded as text. A second ENDGROUP closes it.
      if (ends && --depth == 0) open = Section::None;
      else st.text.push_back({n, open});
      continue;
    }
    const Section kinds[] = {Section::First, Section::Last, Section::Group, Section::Pop, Section::Exit};
    for (Section s : kinds)
      if (same(kw, section_opener(s))) {
        open = s;
        depth = 1;
        st.openLine = n;
        if (s == Section::Group) st.groupStarts.push_back(n);
      }
    if (same(kw, "IF") && st.ifLine && same(keyword_of(lines[size_t(st.ifLine - 1)]), "IF"))
      st.nestedIfs.push_back({n, st.ifLine});
    if (same(kw, "ELSE") && !st.ifLine && !st.loneElse) st.loneElse = n;
    if (same(kw, "IF")) st.ifLine = n;
    if (same(kw, "ENDIF")) st.ifLine = 0;
    // No section was open when this line was reached, so an end keyword here has nothing to close.
    for (Section s : kinds)
      if (same(kw, section_end(s))) st.strayEnds.push_back(n);
  }
  st.openAtEnd = open;
  return st;
}

bool in_group_text(const Structure& st, int line) {
  for (const TextLine& t : st.text)
    if (t.line == line) return t.section == Section::Group;
  return false;
}

// A name looked up as DOS does: case-insensitively, component by
// component, the last one a pattern.
bool found_on(const std::string& dir, const std::vector<std::string>& parts, size_t at) {
  // An empty list of components counts as found, without looking at the directory.
  if (at == parts.size()) return true;
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  bool found = false;
  bool last = at + 1 == parts.size();
  while (struct dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    bool match =
        last ? fnmatch(parts[at].c_str(), n.c_str(), FNM_CASEFOLD) == 0 : strcasecmp(n.c_str(), parts[at].c_str()) == 0;
    // Several entries may match a component when they differ only in case, and one may be a plain
    // file. A failed descent therefore just goes on to the next entry.
    if (match && (last || found_on(dir + "/" + n, parts, at + 1))) {
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

std::vector<std::string> dos_parts(std::string path) {
  if (path.size() >= 2 && path[1] == ':') path.erase(0, 2);
  std::vector<std::string> parts;
  std::string part;
  // The added backslash flushes the last component. Empty ones are dropped, so A:\SUB\X.TXT gives
  // SUB and X.TXT.
  for (char c : path + "\\") {
    if (c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  return parts;
}

// A quoted text or a word at the start of s; s moves past it.
std::string take_text(std::string& s) {
  // Commas separate like blanks, so two calls on "Disk 1", VOL1 return Disk 1 and then VOL1.
  size_t i = s.find_first_not_of(" \t,");
  if (i == std::string::npos) {
    s.clear();
    return "";
  }
  std::string out;
  size_t end;
  if (s[i] == '"') {
    end = s.find('"', i + 1);
    // A quote that is never closed takes the rest of the text.
    out = s.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
    end = end == std::string::npos ? s.size() : end + 1;
  } else {
    end = s.find_first_of(" \t,", i);
    if (end == std::string::npos) end = s.size();
    out = s.substr(i, end - i);
  }
  s.erase(0, end);
  return out;
}

std::string option_text(const std::string& value, const char* option) {
  std::string u = upper(value);
  // The search runs in the upper case copy, so option must be given in upper case. The first
  // occurrence anywhere in the value counts.
  size_t at = u.find(option);
  if (at == std::string::npos) return "";
  std::string rest = value.substr(at + std::strlen(option));
  return take_text(rest);
}

std::vector<DiskRow> disk_rows(const std::vector<std::string>& lines) {
  Structure st = scan(lines);
  // One longer than lines, so that it can be indexed by line number.
  std::vector<bool> text(lines.size() + 1, false);
  for (const TextLine& t : st.text) text[size_t(t.line)] = true;
  std::vector<DiskRow> rows;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (text[i + 1]) continue;
    std::string value;
    std::string kw = keyword_of(lines[i], &value);
    DiskRow r;
    r.line = int(i) + 1;
    if (same(kw, "INSERTDISK")) {
      r.insertDisk = true;
      r.name = take_text(value);
      r.label = take_text(value);
    } else if (same(kw, "FILE")) {
      r.name = take_text(value);
      r.source = option_text(value, "SOURCE=");
      std::string u = upper(value);
      size_t g = u.find("GROUP=");
      if (g != std::string::npos) {
        size_t end = g + 6;
        while (end < u.size() && (std::strchr("0123456789, ", u[end]) != nullptr)) ++end;
        // Keeps the keyword with its list: GROUP=1, 2 SOURCE=X gives GROUP=1, 2 once the trailing
        // blank is trimmed.
        r.groups = value.substr(g, end - g);
        while (!r.groups.empty() && (r.groups.back() == ' ' || r.groups.back() == ',')) r.groups.pop_back();
      }
      // A $ marks a variable, whose value is not known here, so sourceParts stays empty. Otherwise
      // only the last component of the name is used: SUB\A.TXT with SOURCE=\DISK1 becomes DISK1,
      // A.TXT.
      if (r.name.find('$') == std::string::npos && r.source.find('$') == std::string::npos) {
        std::vector<std::string> nameParts = dos_parts(r.name);
        if (!nameParts.empty()) {
          r.sourceParts = dos_parts(r.source);
          r.sourceParts.push_back(nameParts.back());
        }
      }
    } else {
      continue;
    }
    rows.push_back(r);
  }
  return rows;
}

// Collects every match, where found_on stops at the first. parts[at] is read for the entries, so
// at must lie below parts.size().
void find_sources(const std::string& dir, const std::vector<std::string>& parts, size_t at, const std::string& prefix,
                  std::vector<SourceFile>& out) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d)) names.emplace_back(e->d_name);
  closedir(d);
  // Sorting makes the result independent of the order readdir gives. As the names are collected
  // first, the directory is already closed before any descent.
  std::sort(names.begin(), names.end());
  bool last = at + 1 == parts.size();
  for (const std::string& n : names) {
    if (n == "." || n == "..") continue;
    std::string host = dir + "/" + n;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) continue;
    std::string dos = prefix.empty() ? upper(n) : prefix + "\\" + upper(n);
    if (last) {
      // Only regular files are taken. One with no write bit for anybody gets 0x21, the read-only
      // attribute added to 0x20.
      if (S_ISREG(st.st_mode) && fnmatch(parts[at].c_str(), n.c_str(), FNM_CASEFOLD) == 0)
        out.push_back({dos, host, uint64_t(st.st_size), uint8_t((st.st_mode & 0222) ? 0x20 : 0x21)});
    } else if (S_ISDIR(st.st_mode) && strcasecmp(n.c_str(), parts[at].c_str()) == 0) {
      find_sources(host, parts, at + 1, dos, out);
    }
  }
}

}  // namespace kit
