// Source files: ordinary DOS files, or members of the store appended to the
// installer's own executable. Reads go to DOS in whole sectors.
#include "install/base/source.h"

#include <stdlib.h>
#include <string.h>

#include "install/base/store_format.h"
#include "install/base/state.h"
#include "install/base/substitute.h"
#include "install/base/text.h"
#include "platform/dos.h"
#include "platform/process.h"

int16_t storeDisabled = 0;

namespace {

// The store of the running executable.
struct Store {
  Text<256> storePath;  // empty = no store
  int16_t storeHandle = -1;
  int32_t storeFirstEntry = 0;
  int32_t storeSpare = 0;
  int64_t length = 0;  // file length, to keep every read inside it
  int32_t dosAt = -1;  // where its handle stands, -1 unknown
};
Store g_store;

enum {
  PATH_BUFFER_SIZE = 100,
  SECTOR = 512,
  // Whole sectors read ahead: 31, or 8 where data pointers are 16 bits and
  // all the program's data shares one 64 KB segment.
  BLOCK = sizeof(void*) > 2 ? 15872 : 4096,
};

// The closed ordinary file kept open for a reopen of its path.
SourceReader* g_parked = nullptr;
bool g_holding = false;
bool g_parkHookRegistered = false;
char g_scriptPath[PATH_BUFFER_SIZE];
char g_destinationPath[PATH_BUFFER_SIZE];

// A read of the store's own records (trailer, entries).
bool seek_read(int16_t handle, int32_t offset, uint8_t* buffer, uint16_t count) {
  int32_t at = 0;
  g_store.dosAt = -1;
  if (dos_seek(handle, offset, DOS_SEEK_SET, &at) != 0 || at != offset) return false;
  uint16_t done = 0;
  if (dos_read(handle, buffer, count, &done) != 0) return false;
  g_store.dosAt = offset + done;
  return done == count;
}

void forget_store() {
  g_store.storePath.clear();
  g_store.storeHandle = -1;
  g_store.storeFirstEntry = 0;
  g_store.storeSpare = 0;
  g_store.length = 0;
  g_store.dosAt = -1;
}

// The file name of a path: what follows its last backslash, slash or colon.
const char* file_name_of(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

// Walks the entry chain for a member named `key`. A damaged entry (outside
// the file, a name without its zero byte, a chain that loops) ends the walk:
// nothing from there on is found.
bool find_member(const char* key, StoreEntry* entry, int32_t* offset) {
  if (!*key) return false;
  StoreChainGuard guard;
  store_chain_begin(&guard, g_store.length);
  int32_t at = g_store.storeFirstEntry;
  while (at != 0) {
    if (!store_chain_visit(&guard, at)) return false;
    uint8_t bytes[STORE_ENTRY_SIZE];
    if (at < 0 || !seek_read(g_store.storeHandle, at, bytes, sizeof bytes)) return false;
    if (!store_parse_entry(bytes, entry)) return false;
    if (!store_entry_inside(*entry, at, g_store.length)) return false;
    if (store_name_equal(entry->name, key)) {
      *offset = at;
      return true;
    }
    at = entry->next;
  }
  return false;
}

bool is_member(const SourceReader* reader) { return reader->handle == -1; }

int16_t handle_of(const SourceReader* r) { return is_member(r) ? g_store.storeHandle : r->handle; }
int32_t& dos_position(SourceReader* r) { return is_member(r) ? g_store.dosAt : r->dosAt; }

// Where the caller's reads must stop: a member's end, or the file's where
// a short read or the length has shown it.
int32_t read_limit(const SourceReader* r) {
  if (is_member(r)) return r->base + r->size;
  return r->endAt >= 0 ? r->endAt : INT32_MAX;
}

void moved_to(SourceReader* r, int32_t at) {
  r->at = at;
  if (is_member(r)) r->position = at - r->base;
}

// The handle to file offset at, with a seek only where it stands elsewhere.
bool seek_to(SourceReader* r, int32_t at) {
  int32_t& position = dos_position(r);
  if (position == at) return true;
  int32_t got = 0;
  position = -1;
  if (dos_seek(handle_of(r), at, DOS_SEEK_SET, &got) != 0 || got != at) return false;
  position = at;
  return true;
}

int32_t read_at(SourceReader* r, int32_t at, uint8_t* to, uint16_t count) {
  if (!seek_to(r, at)) return -1;
  int32_t& position = dos_position(r);
  uint16_t done = 0;
  // A failed read leaves the handle where it was, for the retry.
  if (dos_read(handle_of(r), to, count, &done) != 0) return -1;
  position += done;
  if (done < count && !is_member(r)) r->endAt = at + done;
  return done;
}

// The bytes the block read ahead holds at the caller's position, within
// what may be read.
int32_t ahead_available(const SourceReader* r) {
  if (!r->ahead || r->at < r->aheadAt || r->at >= r->aheadAt + r->aheadLength) return 0;
  int32_t end = r->aheadAt + r->aheadLength;
  int32_t limit = read_limit(r);
  return (end < limit ? end : limit) - r->at;
}

// Reads the block at the sector that holds the caller's position. False
// on a DOS failure; a block that stops short of the position is the end.
bool fill_ahead(SourceReader* r) {
  if (!r->ahead && !(r->ahead = static_cast<uint8_t*>(malloc(BLOCK)))) return false;
  int32_t start = r->at - r->at % SECTOR;
  int32_t length = BLOCK;
  if (is_member(r) && r->base + r->size - start < length) length = r->base + r->size - start;
  r->aheadLength = 0;
  int32_t got = read_at(r, start, r->ahead, uint16_t(length));
  if (got < 0) return false;
  r->aheadAt = start;
  r->aheadLength = uint16_t(got);
  return true;
}

void close_reader(SourceReader* r) {
  if (r->handle != -1) dos_close(r->handle);
  free(r->ahead);
  free(r->path);
  free(r);
}

}  // namespace

void source_hold_closed(bool hold) {
  g_holding = hold;
  if (!hold) source_let_go();
}

void source_let_go() {
  if (!g_parked) return;
  SourceReader* r = g_parked;
  g_parked = nullptr;
  close_reader(r);
}

void store_attach(const char* path) {
  forget_store();
  // A path the buffer cannot hold would name another file: no store then.
  if (path && !g_store.storePath.assign(path)) g_store.storePath.clear();
}

void store_open() {
  if (g_store.storeHandle >= 0 || g_store.storePath.empty()) return;
  int16_t handle = -1;
  if (dos_open(g_store.storePath.c_str(), DOS_OPEN_READ, &handle) != 0) {
    forget_store();
    return;
  }
  int32_t length = 0;
  // The trailer is read with the rest of its sector, from the boundary.
  uint8_t tail[int(SECTOR) + int(STORE_TRAILER_SIZE)];
  StoreTrailer trailer;
  int32_t trailerAt = 0;
  int32_t tailAt = 0;
  bool found = dos_seek(handle, 0, DOS_SEEK_END, &length) == 0 && length >= STORE_TRAILER_SIZE;
  if (found) {
    trailerAt = length - STORE_TRAILER_SIZE;
    tailAt = trailerAt - trailerAt % SECTOR;
    found = seek_read(handle, tailAt, tail, uint16_t(length - tailAt)) &&
            store_parse_trailer(tail + (trailerAt - tailAt), &trailer);
  }
  if (!found) {
    dos_close(handle);
    forget_store();
    return;
  }
  g_store.storeHandle = handle;
  g_store.storeFirstEntry = trailer.firstEntry;
  g_store.storeSpare = trailer.spare;
  // Members and entries lie in front of the trailer.
  g_store.length = length - STORE_TRAILER_SIZE;
  register_exit_hook(store_close);
}

void store_close() {
  // Also an empty store (first entry 0) holds its handle: close it too.
  if (g_store.storeHandle >= 0) {
    dos_close(g_store.storeHandle);
    forget_store();
  } else if (g_store.storeFirstEntry != 0) {
    forget_store();
  }
}

SourceReader* source_open(const char* path) {
  if (!path) return nullptr;
  store_open();
  StoreEntry entry;
  int32_t offset = 0;
  bool member = g_store.storeFirstEntry != 0 && storeDisabled == 0 && find_member(file_name_of(path), &entry, &offset);
  if (!member && g_parked && strcmp(g_parked->path, path) == 0) {
    SourceReader* reader = g_parked;
    g_parked = nullptr;
    reader->at = 0;
    return reader;
  }
  source_let_go();
  SourceReader* reader = static_cast<SourceReader*>(calloc(1, sizeof(SourceReader)));
  if (!reader) return nullptr;
  reader->endAt = -1;
  reader->dosAt = -1;
  if (member) {
    reader->handle = -1;
    reader->base = offset + STORE_ENTRY_SIZE;
    reader->position = 0;
    reader->size = entry.size;
    reader->date = uint16_t(entry.date);
    reader->time = uint16_t(entry.time);
    reader->attributes = uint16_t(entry.attributes);
    reader->attributesKnown = true;
    reader->at = reader->base;
    return reader;
  }
  if (strchr(path, '*') || strchr(path, '?') || !*path) {
    free(reader);
    return nullptr;
  }
  int16_t handle = -1;
  size_t pathSize = strlen(path) + 1;
  if (!(reader->path = static_cast<char*>(malloc(pathSize)))) {
    free(reader);
    return nullptr;
  }
  memcpy(reader->path, path, pathSize);
  if (dos_open(path, DOS_OPEN_READ, &handle) != 0) {
    free(reader->path);
    free(reader);
    return nullptr;
  }
  uint16_t date = 0, time = 0;
  dos_get_file_time(handle, &date, &time);
  reader->handle = handle;
  reader->base = 0;
  reader->position = 0;
  // Its length only when asked for (source_size): most readers never do.
  reader->size = -1;
  reader->date = date;
  reader->time = time;
  reader->attributes = 0;
  reader->dosAt = 0;
  return reader;
}

void source_close(SourceReader* reader) {
  if (!reader) return;
  if (is_member(reader) || !reader->path || !g_holding) {
    close_reader(reader);
    return;
  }
  source_let_go();
  if (!g_parkHookRegistered) g_parkHookRegistered = register_exit_hook(source_let_go) == 0;
  g_parked = reader;
}

int16_t source_read(SourceReader* reader, void* buffer, uint16_t count) {
  if (!reader) return -1;
  // The count comes back as a signed 16-bit number: larger reads are cut,
  // so 32768 bytes never turn into a negative result.
  if (count > 0x7FFF) count = 0x7FFF;
  if (is_member(reader) && (g_store.storeFirstEntry == 0 || g_store.storeHandle < 0)) return -1;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  int32_t served = 0;
  // A failed read is failed whole: the retry asks for the same bytes.
  const int32_t startAt = reader->at;
  auto failed = [&] {
    moved_to(reader, startAt);
    return int16_t(-1);
  };
  while (served < count) {
    int32_t limit = read_limit(reader);
    if (reader->at >= limit) break;
    int32_t want = count - served;
    if (want > limit - reader->at) want = limit - reader->at;
    if (int32_t n = ahead_available(reader)) {
      if (n > want) n = want;
      memcpy(out + served, reader->ahead + (reader->at - reader->aheadAt), size_t(n));
      served += n;
      moved_to(reader, reader->at + n);
      continue;
    }
    if (want >= BLOCK && reader->at % SECTOR == 0) {
      // Whole blocks straight into the caller's buffer.
      int32_t n = want - want % BLOCK;
      int32_t got = read_at(reader, reader->at, out + served, uint16_t(n));
      if (got < 0) return failed();
      served += got;
      moved_to(reader, reader->at + got);
      if (got < n) break;
      continue;
    }
    if (!fill_ahead(reader)) return failed();
    if (!ahead_available(reader)) break;
  }
  return int16_t(served);
}

int16_t source_read_held(SourceReader* reader, uint16_t count) {
  if (!reader) return -1;
  if (is_member(reader) || ahead_available(reader) || reader->at % SECTOR != 0) return SOURCE_NOT_HELD;
  int32_t limit = read_limit(reader);
  if (reader->at >= limit) return 0;
  uint16_t room = dos_held_room();
  if (count > room) count = room;
  if (count > 0x7FFF) count = 0x7FFF;
  count = uint16_t(count - count % SECTOR);
  if (count == 0) return SOURCE_NOT_HELD;
  if (!seek_to(reader, reader->at)) return -1;
  uint16_t done = 0;
  if (dos_read_held(reader->handle, count, &done) != 0) return -1;
  reader->dosAt += done;
  if (done < count) reader->endAt = reader->at + done;
  reader->at += done;
  return int16_t(done);
}

int32_t source_seek(SourceReader* reader, int32_t offset, int origin) {
  if (!reader) return -1;
  if (!is_member(reader)) {
    // From the caller's position, not from where the reading ahead left
    // the handle.
    if (origin == DOS_SEEK_CUR) {
      offset += reader->at;
      origin = DOS_SEEK_SET;
    }
    int32_t at = 0;
    reader->dosAt = -1;
    if (dos_seek(reader->handle, offset, origin, &at) != 0) return -1;
    reader->dosAt = at;
    reader->at = at;
    if (origin == DOS_SEEK_END && offset == 0) reader->size = reader->endAt = at;
    return at;
  }
  if (g_store.storeFirstEntry == 0) return -1;
  int64_t start = origin == DOS_SEEK_SET ? 0 : origin == DOS_SEEK_END ? reader->size : reader->position;
  int64_t at = start + offset;
  if (at < 0) at = 0;
  if (at > reader->size) at = reader->size;
  moved_to(reader, reader->base + int32_t(at));
  return reader->position;
}

int32_t source_tell(SourceReader* reader) {
  if (!reader) return -1;
  if (!is_member(reader)) return reader->at;
  if (g_store.storeFirstEntry == 0) return -1;
  return reader->position;
}

char* source_read_line(char* buffer, int16_t capacity, SourceReader* reader) {
  if (!buffer || capacity < 1) return nullptr;
  int16_t stored = 0;
  for (;;) {
    if (stored >= capacity - 1) {
      buffer[stored] = 0;
      return buffer;
    }
    // Straight from the block read ahead, while it lasts.
    if (reader && (!is_member(reader) || g_store.storeFirstEntry != 0)) {
      int32_t n = ahead_available(reader);
      const char* p = n ? reinterpret_cast<const char*>(reader->ahead) + (reader->at - reader->aheadAt) : nullptr;
      int32_t used = 0;
      bool lineEnd = false;
      while (used < n && stored < capacity - 1) {
        char c = p[used++];
        if (c == '\r') continue;
        buffer[stored++] = c;
        if (c == '\n') {
          lineEnd = true;
          break;
        }
      }
      if (used) {
        moved_to(reader, reader->at + used);
        if (lineEnd) {
          buffer[stored] = 0;
          return buffer;
        }
        continue;
      }
    }
    char c = 0;
    int16_t n = source_read(reader, &c, 1);
    if (n < 0) return nullptr;
    if (n == 0) {
      buffer[stored] = 0;
      return stored ? buffer : nullptr;
    }
    if (c == '\r') continue;
    buffer[stored++] = c;
    if (c == '\n') {
      buffer[stored] = 0;
      return buffer;
    }
  }
}

int source_date_time(SourceReader* reader, uint16_t* date, uint16_t* time) {
  if (date) *date = reader ? reader->date : 0;
  if (time) *time = reader ? reader->time : 0;
  return 0;
}

uint16_t source_attributes(SourceReader* reader) {
  if (!reader) return 0;
  if (!reader->attributesKnown && dos_get_attributes(reader->path, &reader->attributes) == 0)
    reader->attributesKnown = true;
  return reader->attributes;
}

int32_t source_size(SourceReader* reader) {
  if (!reader) return 0;
  if (reader->size < 0) {
    int32_t size = 0;
    reader->dosAt = -1;
    if (dos_seek(reader->handle, 0, DOS_SEEK_END, &size) != 0) return 0;
    reader->dosAt = reader->size = reader->endAt = size;
  }
  return reader->size;
}

// An over-long path is refused as an empty one: it opens nothing, rather
// than a cut path that might name some other file.
static const char* build_path(char* out, const char* a, const char* b, const char* c) {
  Text<PATH_BUFFER_SIZE> path;
  bool fits = path.assign(a);
  if (b) fits = path.append(b) && fits;
  if (c) fits = path.append(c) && fits;
  copy_text(out, PATH_BUFFER_SIZE, fits ? path.c_str() : "");
  return out;
}

const char* script_path(const char* name) {
  if (name && name[0] && name[1] == ':') return build_path(g_scriptPath, name, nullptr, nullptr);
  if (name && name[0] == '\\') {
    char drive[3] = {g_state.sourceDrive[0], ':', 0};
    return build_path(g_scriptPath, drive, name, nullptr);
  }
  if (name && *name) return build_path(g_scriptPath, g_state.sourceDir.c_str(), "\\", name);
  return build_path(g_scriptPath, g_state.sourceDir.c_str(), nullptr, nullptr);
}

const char* destination_path(const char* name) {
  build_path(g_destinationPath, g_state.defaultDir.c_str(), name && *name ? "\\" : nullptr, name);
  tidy_path(g_destinationPath);
  return g_destinationPath;
}

void reset_source_state() {
  source_hold_closed(false);
  store_close();
  store_attach("");
  storeDisabled = 0;
}
