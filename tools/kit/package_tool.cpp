/*
 * Builds a package of one or more parts from a list of inputs, and reads a package back into
 * members. Packing checks names and part sizes first; then each member is read, imploded and
 * passed as an entry and its stream to PartWriter, which cuts the bytes at the part limits and
 * hands them to a PartSink. Because a part's header names its successor, it is filled in only when
 * the next part opens or the package finishes. Reading runs the other way: a Cursor keeps the
 * loaded parts and follows nextPart when the current one runs out. Errors travel as strings, the
 * empty one meaning success.
 */
#include "tools/kit/package_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dcl/dcl.h"
#include "dcl/encode.h"
#include "dcl/tables.h"

namespace kit {
namespace {

constexpr int kMaxParts = 20;  // the first and the 19 names the installer records

// Lower case letters fail, so names must be put in upper case first. The test against 0x20 also
// keeps a zero byte from strchr, which would match it to the string's own terminator.
bool valid_name_char(unsigned char c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c > 0x20 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// Splits at the first dot, so a second one ends up in the extension and is refused: A.B.C gives
// the extension B.C. A trailing dot with nothing after it fails too.
bool valid_component(const std::string& c) {
  size_t dot = c.find('.');
  std::string base = c.substr(0, dot), ext = dot == std::string::npos ? "" : c.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  for (unsigned char ch : base + ext)
    if (!valid_name_char(ch)) return false;
  return true;
}

// The index counts from 0 but the number from 1, padded to three digits: for APP.PAK, index 1
// gives APP.002 and index 11 gives APP.012.
std::string part_name(const std::string& first, int index) {
  if (index == 0) return first;
  size_t dot = first.rfind('.');
  std::string base = dot == std::string::npos ? first : first.substr(0, dot);
  std::string number = std::to_string(index + 1);
  return base + "." + std::string(number.size() < 3 ? 3 - number.size() : 0, '0') + number;
}

// Writes bytes into parts of bounded size, each opened by its header. Past
// the most parts the installer follows, nothing more reaches the sink:
// the parts are only counted, for the message.
struct PartWriter {
  // These are references, so options and sink must outlive the writer. build_package fills the
  // fields by position, so their order matters.
  const PackOptions& options;
  PartSink& sink;
  std::string firstName;
  uint16_t memberCount;
  size_t count = 0;   // parts begun
  uint64_t used = 0;  // bytes in the last of them
  std::string error;

  // With sizes {1000, 2000}, part 0 holds 1000 bytes and every later one 2000. Without sizes the
  // limit is never reached and one part takes everything.
  uint64_t capacity(size_t index) const {
    if (options.partSizes.empty()) return UINT64_MAX;
    return options.partSizes[index < options.partSizes.size() ? index : options.partSizes.size() - 1];
  }
  // Needs an open part. The subtraction cannot wrap, because build_package refuses sizes that do
  // not exceed the header and append never writes more than the room.
  uint64_t room() const { return capacity(count - 1) - used; }
  bool writing() const { return error.empty() && count <= size_t(kMaxParts); }

  void put_header(size_t index, const std::string& next) {
    PackageHeader h{};
    // With no successor nextPart stays all zero, which is how read_package recognises the last
    // part.
    if (!next.empty()) std::snprintf(h.nextPart, sizeof h.nextPart, "%s", next.c_str());
    h.magic = PACKAGE_MAGIC;
    h.memberCount = memberCount;
    h.partKind = index == 0 ? PACKAGE_PART_FIRST : PACKAGE_PART_NEXT;
    uint8_t bytes[PACKAGE_HEADER_SIZE];
    package_format_header(h, bytes);
    error = sink.header(index, bytes);
  }
  void open_part() {
    std::string name = part_name(firstName, int(count));
    // This must come before count rises, since count - 1 still means the part being closed.
    if (count > 0 && writing()) put_header(count - 1, name);
    ++count;
    // Set even when nothing is written any more, so that parts beyond the limit fill up at the
    // same rate and the final count is right.
    used = PACKAGE_HEADER_SIZE;
    if (!writing()) return;
    error = sink.begin(count - 1, name);
    uint8_t zeros[PACKAGE_HEADER_SIZE] = {};
    if (error.empty()) error = sink.append(zeros, sizeof zeros);
  }
  void append(const uint8_t* data, size_t size) {
    while (size > 0 && error.empty()) {
      // A new part opens only when bytes are waiting, so a package that exactly fills its last
      // part gets no empty one after it. With 30 bytes of room and 50 to write, 30 go here and 20
      // follow the next header.
      if (room() == 0) open_part();
      size_t n = size_t(std::min<uint64_t>(room(), size));
      if (writing()) error = sink.append(data, n);
      used += n;
      data += n;
      size -= n;
    }
  }
  // The last part's header: it names no successor.
  void finish() {
    if (writing()) put_header(count - 1, "");
  }
};

// Keeps the parts in the caller's vector. begin adds them in index order, so header can use the
// index as a position.
struct MemorySink : PartSink {
  std::vector<Part>& parts;
  explicit MemorySink(std::vector<Part>& p) : parts(p) {}
  std::string begin(size_t, const std::string& name) override {
    parts.push_back(Part{name, {}});
    return "";
  }
  std::string append(const uint8_t* data, size_t size) override {
    parts.back().bytes.insert(parts.back().bytes.end(), data, data + size);
    return "";
  }
  std::string header(size_t index, const uint8_t* bytes) override {
    // Overwrites in place, which relies on open_part having appended the zeros first.
    std::memcpy(parts[index].bytes.data(), bytes, PACKAGE_HEADER_SIZE);
    return "";
  }
};

// Text mode pays when the member's bytes, coded as text-mode literals,
// take fewer bits than raw ones: its byte counts tell, without a trial.
unsigned member_mode(const Bytes& data) {
  uint64_t count[256] = {};
  for (uint8_t b : data) ++count[b];
  uint64_t textBits = 0;
  for (int b = 0; b < 256; ++b) textBits += count[b] * dcl_tables::kLiteralLengths[b];
  // If 100 bytes need 700 bits as coded literals, 700 is below 800 and text mode wins. A tie, and
  // so an empty member, goes to binary.
  return textBits < 8 * uint64_t(data.size()) ? unsigned(DCL_MODE_ASCII) : unsigned(DCL_MODE_BINARY);
}

// Up to this size a member is packed with each dictionary and the smallest
// kept; above it the largest dictionary is all but always the best, but for
// binary members, whose near matches a smaller one codes more cheaply: a
// slice from the middle decides between the two largest.
constexpr size_t kTryEveryDictionary = 4 << 10;
// The trial needs a member of at least two slices, 16 KB; between 4 KB and that size the largest
// dictionary is used without one.
constexpr size_t kDictionarySlice = 8 << 10;

}  // namespace

// Returns the library's result code. A mode or dictionary fixed in the options is used as given; a
// fixed dictionary skips every trial.
int implode_member(const Bytes& data, const PackOptions& o, Bytes& out) {
  unsigned mode = o.mode >= 0 ? unsigned(o.mode) : member_mode(data);
  if (o.dictionary != 0) return dcl_implode(data.data(), data.size(), mode, unsigned(o.dictionary), out);
  if (data.size() <= kTryEveryDictionary) {
    int r = dcl_implode(data.data(), data.size(), mode, 4096, out);
    Bytes trial;
    for (unsigned d : {2048u, 1024u}) {
      if (r == DCL_OK) r = dcl_implode(data.data(), data.size(), mode, d, trial);
      // Only a strictly smaller stream replaces the kept one, so a tie stays with the larger
      // dictionary. After a failure r blocks the remaining trials and is returned.
      if (r == DCL_OK && trial.size() < out.size()) out.swap(trial);
    }
    return r;
  }
  unsigned dict = 4096;
  if (mode == DCL_MODE_BINARY && data.size() >= 2 * kDictionarySlice) {
    // Centres the slice: a member of 20480 bytes is sampled from offset 10240 - 4096 = 6144 up to
    // 14336.
    const uint8_t* slice = data.data() + data.size() / 2 - kDictionarySlice / 2;
    Bytes large, small;
    dcl_implode(slice, kDictionarySlice, mode, 4096, large);
    dcl_implode(slice, kDictionarySlice, mode, 2048, small);
    if (small.size() < large.size()) dict = 2048;
  }
  return dcl_implode(data.data(), data.size(), mode, dict, out);
}

bool read_host_file(const std::string& path, Bytes& out, std::string& err) {
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    // The message is made before close, which may change errno.
    err = path + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  // The size is only a hint for the allocation. The loop reads until read returns 0, so a file
  // whose length differs from it is still taken to its end.
  out.reserve(size_t(st.st_size));
  uint8_t buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return true;
}

std::string dos_member_name(const std::string& relative) {
  std::string out;
  size_t start = 0;
  // Runs one step past the last character so that the final component is handled like the others.
  // An empty component, as in a//b or after a leading slash, makes the whole result empty.
  for (size_t i = 0; i <= relative.size(); ++i) {
    if (i < relative.size() && relative[i] != '/' && relative[i] != '\\') continue;
    std::string c = relative.substr(start, i - start);
    start = i + 1;
    for (char& ch : c)
      if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    if (!valid_component(c)) return "";
    if (!out.empty()) out += '\\';
    out += c;
  }
  return out;
}

std::string build_package(const std::vector<PackInput>& inputs, const PackOptions& options,
                          const std::string& firstName, PartSink& sink) {
  if (inputs.size() > 0xFFFF) return "more than 65535 members";
  // The check is made on the upper case form, while the name is used as given. A path fails
  // because the backslash between its components is no valid name character.
  if (!valid_component(dos_member_name(firstName)) || firstName.size() >= PACKAGE_PART_NAME_SIZE)
    return firstName + ": a package needs an 8.3 file name";
  // The minimum leaves at least one byte after a header and an entry. A freshly opened part can
  // therefore take a whole entry, which keeps the append of an entry below from splitting it.
  for (uint64_t size : options.partSizes)
    if (size < PACKAGE_HEADER_SIZE + PACKAGE_ENTRY_SIZE + 1)
      return "a part must hold more than " + std::to_string(PACKAGE_HEADER_SIZE + PACKAGE_ENTRY_SIZE) + " bytes";
  // All names are checked before the writer begins, so a bad one is reported with nothing yet sent
  // to the sink.
  for (const PackInput& in : inputs)
    if (in.memberName.empty() || in.memberName.size() >= PACKAGE_MEMBER_NAME_SIZE ||
        !package_member_name_safe(in.memberName.c_str()))
      return in.memberName + ": unusable member name";
  PartWriter w{options, sink, firstName, uint16_t(inputs.size()), 0, 0, ""};
  w.open_part();
  Bytes data, packed;
  for (const PackInput& in : inputs) {
    // append keeps its error in the writer, so it is looked at here before another host file is
    // read.
    if (!w.error.empty()) return w.error;
    const Bytes* bytes = &in.data;
    // A host path takes precedence over data when both are set.
    if (!in.hostPath.empty()) {
      std::string err;
      if (!read_host_file(in.hostPath, data, err)) return err;
      bytes = &data;
    }
    packed.clear();
    // An empty member gets an entry with a packed size of 0 and no stream; expand_member turns
    // that back into no bytes.
    if (!bytes->empty()) {
      int r = implode_member(*bytes, options, packed);
      if (r != DCL_OK) return in.memberName + ": " + dcl_error_text(r);
      if (packed.size() > UINT32_MAX) return in.memberName + ": too large";
    }
    PackageEntry e{};
    std::snprintf(e.memberName, sizeof e.memberName, "%s", in.memberName.c_str());
    e.memberAttributes = in.attributes;
    e.packedSize = uint32_t(packed.size());
    e.memberDate = in.date;
    e.memberTime = in.time;
    uint8_t entry[PACKAGE_ENTRY_SIZE];
    package_format_entry(e, entry);
    // An entry is never split: it starts a new part when it does not fit.
    if (w.room() < PACKAGE_ENTRY_SIZE) w.open_part();
    w.append(entry, sizeof entry);
    w.append(packed.data(), packed.size());
  }
  if (!w.error.empty()) return w.error;
  // Tested after the loop so that every member has been counted and the message can give the full
  // number of parts.
  if (w.count > size_t(kMaxParts))
    return "the package would need " + std::to_string(w.count) + " parts; the installer follows at most " +
           std::to_string(kMaxParts);
  w.finish();
  return w.error;
}

std::string build_package(const std::vector<PackInput>& inputs, const PackOptions& options,
                          const std::string& firstName, std::vector<Part>& parts) {
  parts.clear();
  MemorySink sink(parts);
  std::string err = build_package(inputs, options, firstName, sink);
  // A failure can come when some parts are already built; the caller gets none of them.
  if (!err.empty()) parts.clear();
  return err;
}

namespace {

// The position in a package being read: part is the last one loaded, pos an offset into it, and
// header the one that belongs to it. next_part moves all three together, and only after the new
// part has passed its checks.
struct Cursor {
  std::vector<Bytes> parts;
  size_t part = 0;
  size_t pos = 0;
  PackageHeader header{};
  PartLoader load;
  void* context;
  std::vector<std::string>* names;

  size_t left() const { return parts[part].size() - pos; }

  // Moves to the part the current header names; "" or an error.
  std::string next_part() {
    std::string name = header.nextPart;
    if (!package_part_name_safe(header.nextPart)) return "next part \"" + name + "\" is no plain file name";
    // The first part is counted too, so the 21st is refused. This also ends a chain of parts that
    // leads back to itself.
    if (int(parts.size()) >= kMaxParts) return "more than " + std::to_string(kMaxParts) + " parts";
    Bytes b;
    if (!load(name, b, context)) return "part " + name + " not found";
    PackageHeader h;
    if (b.size() < PACKAGE_HEADER_SIZE) return "part " + name + " is too short";
    package_parse_header(b.data(), &h);
    if (h.magic != PACKAGE_MAGIC || h.partKind != PACKAGE_PART_NEXT) return "part " + name + " is no next part";
    parts.push_back(std::move(b));
    names->push_back(name);
    part = parts.size() - 1;
    pos = PACKAGE_HEADER_SIZE;
    header = h;
    return "";
  }
};

}  // namespace

ReadResult read_package(const Bytes& firstPart, PartLoader load, void* context) {
  ReadResult r;
  if (firstPart.size() < PACKAGE_HEADER_SIZE) {
    r.error = "not a package (too short)";
    return r;
  }
  package_parse_header(firstPart.data(), &r.first);
  if (r.first.magic != PACKAGE_MAGIC || r.first.partKind != PACKAGE_PART_FIRST) {
    r.error = "not a package (no first part header)";
    return r;
  }
  // names points into the result, so each part that next_part loads shows up in partNames. The
  // first part is listed with an empty name, as the caller supplies only its bytes.
  Cursor c{{firstPart}, 0, PACKAGE_HEADER_SIZE, r.first, load, context, &r.partNames};
  r.partNames.push_back("");
  // The value is only compared with zero, so large counts work through wrapping: 40000 starts as
  // -25536 and is 0 again after 40000 decrements.
  int16_t membersLeft = int16_t(r.first.memberCount);
  for (;;) {
    // The count is looked at only when no further entry fits in what is left of the part; reaching
    // zero does not by itself end the reading. Fewer bytes than an entry at the end of a part are
    // passed over.
    if (c.left() < PACKAGE_ENTRY_SIZE) {
      if (membersLeft == 0) return r;
      if (!c.header.nextPart[0]) {
        r.error = "entry missing: " + std::to_string(r.members.size()) + " of " + std::to_string(r.first.memberCount) +
                  " members found";
        return r;
      }
      if (std::string e = c.next_part(); !e.empty()) {
        r.error = e;
        return r;
      }
      if (c.left() < PACKAGE_ENTRY_SIZE) {
        r.error = "part " + r.partNames.back() + " lacks its entry";
        return r;
      }
    }
    Member m;
    // Taken before the stream is read, because the stream may carry the cursor into later parts.
    m.partIndex = int(c.part);
    if (!package_parse_entry(c.parts[c.part].data() + c.pos, &m.entry)) {
      r.error = "member name without its terminating zero";
      return r;
    }
    c.pos += PACKAGE_ENTRY_SIZE;
    --membersLeft;
    uint64_t need = m.entry.packedSize;
    while (need > 0) {
      if (c.left() == 0) {
        if (!c.header.nextPart[0]) {
          r.error = std::string(m.entry.memberName) + ": data runs past the last part";
          return r;
        }
        if (std::string e = c.next_part(); !e.empty()) {
          r.error = e;
          return r;
        }
        // The new part may hold nothing but its header, so what is left is tested again before
        // copying.
        continue;
      }
      size_t n = size_t(std::min<uint64_t>(need, c.left()));
      const uint8_t* at = c.parts[c.part].data() + c.pos;
      m.packed.insert(m.packed.end(), at, at + n);
      c.pos += n;
      need -= n;
    }
    r.members.push_back(std::move(m));
  }
}

std::string expand_member(const Member& member, Bytes& out) {
  out.clear();
  if (member.packed.empty()) return "";
  // Grows as needed: the format states no expanded size.
  struct Sink {
    const Bytes* in;
    size_t pos;
    Bytes* out;
  } sink{&member.packed, 0, &out};
  std::vector<uint8_t> work(DCL_WORK_AREA_SIZE);
  int rc = dcl_expand(
      [](uint8_t* buf, unsigned size, void* p) -> unsigned {
        auto* s = static_cast<Sink*>(p);
        // Once the stream is used up n is 0, so the decoder is handed no more bytes.
        size_t n = std::min<size_t>(size, s->in->size() - s->pos);
        std::memcpy(buf, s->in->data() + s->pos, n);
        s->pos += n;
        return unsigned(n);
      },
      [](const uint8_t* buf, unsigned size, void* p) {
        auto* s = static_cast<Sink*>(p);
        s->out->insert(s->out->end(), buf, buf + size);
      },
      work.data(), &sink);
  // After an error out may still hold the bytes expanded before it.
  return rc == DCL_OK ? "" : dcl_error_text(rc);
}

}  // namespace kit
