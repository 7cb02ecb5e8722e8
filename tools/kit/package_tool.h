// Packages on the host: building them from files (imploded members, split
// into parts that fit the disks of a set, an entry never split), and
// reading them back (all parts, in the order the installer reads them).
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "install/copy/package_format.h"

namespace kit {

using Bytes = std::vector<uint8_t>;

struct PackInput {
  std::string memberName;  // DOS form: upper case, backslashes
  Bytes data;
  // When set, the member's bytes are read from this host file as it is
  // packed, so that one member at a time is held in memory.
  std::string hostPath;
  uint16_t attributes = 0x20;
  uint16_t date = 0x21, time = 0;
};

struct PackOptions {
  // 0 binary, 1 text (coded literals), -1 chosen per member from its byte
  // counts; 1024, 2048, 4096, 0 chosen per member: the smallest stream of
  // a small member, a trial on a slice of a larger binary one.
  int mode = -1;
  int dictionary = 0;
  // Sizes of the parts in bytes; the last one repeats. Empty: one part.
  std::vector<uint64_t> partSizes;
};

struct Part {
  std::string name;  // file name of the part
  Bytes bytes;
};

// Where the parts go as they are made. Each call returns "" or an error,
// which ends the packing.
struct PartSink {
  virtual ~PartSink() = default;
  // Part `index` (0 the first) begins; what follows is appended to it.
  virtual std::string begin(size_t index, const std::string& name) = 0;
  virtual std::string append(const uint8_t* data, size_t size) = 0;
  // The header of an earlier part, once its successor is known: its first
  // PACKAGE_HEADER_SIZE bytes, which were appended as zeros.
  virtual std::string header(size_t index, const uint8_t* bytes) = 0;
};

// Builds the package member by member into the sink; part k (from 2) is
// named after the first with the extension replaced by its number
// (APP.PAK, APP.002, APP.003). "" or an error (a part too small for a
// header and an entry, a name that is no DOS path, too many members or
// parts, a host file that cannot be read).
std::string build_package(const std::vector<PackInput>& inputs, const PackOptions& options,
                          const std::string& firstName, PartSink& sink);
// The same, the parts held in memory.
std::string build_package(const std::vector<PackInput>& inputs, const PackOptions& options,
                          const std::string& firstName, std::vector<Part>& parts);

// Compresses one member's bytes with the options' mode and dictionary,
// choosing what is left open as build_package does.
int implode_member(const Bytes& data, const PackOptions& options, Bytes& out);

// The whole of a host file; false with the reason in err.
bool read_host_file(const std::string& path, Bytes& out, std::string& err);

// The DOS member name of a host relative path ("sub/readme.txt" ->
// "SUB\README.TXT"); "" when a component is no valid 8.3 name.
std::string dos_member_name(const std::string& relative);

struct Member {
  PackageEntry entry;
  Bytes packed;
  int partIndex = 0;  // part that holds the entry
};

struct ReadResult {
  PackageHeader first{};
  std::vector<Member> members;
  std::vector<std::string> partNames;  // the parts that were read, in order
  std::string error;                   // empty when the package was read whole
};

// Supplies the bytes of the part with this file name; false when there is
// no such part.
using PartLoader = bool (*)(const std::string& name, Bytes& out, void* context);

// Reads a package as the installer does: members until the entries run out
// and the member count is reached, parts followed through their nextPart
// names (at most 19 after the first). Stops at the first damage.
ReadResult read_package(const Bytes& firstPart, PartLoader load, void* context);

// DOS packed date and time of a host time stamp (local time, clamped to
// what the format can hold).
void dos_stamp(time_t t, uint16_t* date, uint16_t* time);

// Expands a member's stream; "" or an error. The size is checked against
// nothing: the format stores no expanded size.
std::string expand_member(const Member& member, Bytes& out);

}  // namespace kit
