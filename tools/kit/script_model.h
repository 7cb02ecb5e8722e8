// The script as the kit's commands see it beside the installer's own
// reader: its lines, its sections and the rows that name files and disks.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kit {

std::string upper(std::string s);
bool same(const std::string& a, const char* b);

// The keyword of a line as the installer's lexer finds it, and the value.
std::string keyword_of(const std::string& line, std::string* value = nullptr);

// The lines as the installer's reader sees them: carriage returns dropped,
// and a line of more than 159 characters cut, the rest read as the next
// line (so the numbers are the ones its messages give). cut gets the
// numbers of the lines that were cut.
std::vector<std::string> split_lines(const std::string& text, std::vector<int>* cut = nullptr);

enum class Section { None, First, Last, Group, Pop, Exit };

struct TextLine {
  int line;
  Section section;
};

struct Structure {
  std::vector<TextLine> text;  // lines inside sections
  Section openAtEnd = Section::None;
  int openLine = 0;                            // where the section left open began
  int ifLine = 0;                              // an IF (or a lone ELSE) without its ENDIF
  std::vector<int> strayEnds;                  // end keywords with no section open
  int reopened = 0;                            // the last opener met inside its own section
  int loneElse = 0;                            // an ELSE with no IF open
  std::vector<std::pair<int, int>> nestedIfs;  // an IF inside the IF of another line
  std::vector<int> groupStarts;
};

const char* section_opener(Section s);
const char* section_end(Section s);
// While a section is open only its own end keyword closes it; the exit
// message ends at any line that begins with EXIT.
Structure scan(const std::vector<std::string>& lines);
bool in_group_text(const Structure& st, int line);

// A name looked up as DOS does: case-insensitively, component by
// component, the last one a pattern.
bool found_on(const std::string& dir, const std::vector<std::string>& parts, size_t at);
// The components of a DOS path, without its drive.
std::vector<std::string> dos_parts(std::string path);
// A quoted text or a word at the start of s; s moves past it.
std::string take_text(std::string& s);
// The text after OPTION= in a value ("" when it is not there).
std::string option_text(const std::string& value, const char* option);

// The FILE and INSERTDISK rows, in script order, outside section texts.
struct DiskRow {
  int line = 0;
  bool insertDisk = false;
  std::string name;    // FILE: the name; INSERTDISK: the description
  std::string source;  // FILE: SOURCE=
  std::string label;   // INSERTDISK: the volume label
  std::string groups;  // FILE: GROUP= as written ("" none)
  // FILE: the path on the diskette (SOURCE= and the file part), its
  // components; empty when it holds a variable.
  std::vector<std::string> sourceParts;
};
std::vector<DiskRow> disk_rows(const std::vector<std::string>& lines);

// A file of the product on the host, by its DOS path on a diskette.
struct SourceFile {
  std::string dosPath, host;
  uint64_t size = 0;
  uint8_t attributes = 0x20;
};
// The files below dir that match a source path's components from `at`
// (case-insensitive, the last a pattern), named prefix\... in upper case.
void find_sources(const std::string& dir, const std::vector<std::string>& parts, size_t at, const std::string& prefix,
                  std::vector<SourceFile>& out);

}  // namespace kit
