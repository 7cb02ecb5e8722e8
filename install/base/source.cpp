// Source files: ordinary DOS files, or members of the store appended to the
// installer's own executable. No buffering: every read goes to DOS.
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
  Text<256> storePath;      // empty = no store
  int16_t storeHandle = -1;
  int32_t storeFirstEntry = 0;
  int32_t storeSpare = 0;
  int64_t length = 0;       // file length, to keep every read inside it
};
Store g_store;

enum { PATH_BUFFER_SIZE = 100 };
char g_scriptPath[PATH_BUFFER_SIZE];
char g_destinationPath[PATH_BUFFER_SIZE];

bool seek_read(int16_t handle, int32_t offset, uint8_t* buffer, uint16_t count) {
  int32_t at = 0;
  if (dos_seek(handle, offset, DOS_SEEK_SET, &at) != 0 || at != offset) return false;
  uint16_t done = 0;
  return dos_read(handle, buffer, count, &done) == 0 && done == count;
}

void forget_store() {
  g_store.storePath.clear();
  g_store.storeHandle = -1;
  g_store.storeFirstEntry = 0;
  g_store.storeSpare = 0;
  g_store.length = 0;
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

}  // namespace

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
  uint8_t bytes[STORE_TRAILER_SIZE];
  StoreTrailer trailer;
  if (dos_seek(handle, 0, DOS_SEEK_END, &length) != 0 || length < STORE_TRAILER_SIZE ||
      !seek_read(handle, length - STORE_TRAILER_SIZE, bytes, sizeof bytes) ||
      !store_parse_trailer(bytes, &trailer)) {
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
  bool member = g_store.storeFirstEntry != 0 && storeDisabled == 0 &&
                find_member(file_name_of(path), &entry, &offset);
  SourceReader* reader = static_cast<SourceReader*>(malloc(sizeof(SourceReader)));
  if (!reader) return nullptr;
  if (member) {
    reader->handle = -1;
    reader->base = offset + STORE_ENTRY_SIZE;
    reader->position = 0;
    reader->size = entry.size;
    reader->date = uint16_t(entry.date);
    reader->time = uint16_t(entry.time);
    reader->attributes = uint16_t(entry.attributes);
    return reader;
  }
  if (strchr(path, '*') || strchr(path, '?') || !*path) {
    free(reader);
    return nullptr;
  }
  int16_t handle = -1;
  if (dos_open(path, DOS_OPEN_READ, &handle) != 0) {
    free(reader);
    return nullptr;
  }
  uint16_t attributes = 0, date = 0, time = 0;
  int32_t size = 0, start = 0;
  dos_get_attributes(path, &attributes);
  dos_get_file_time(handle, &date, &time);
  if (dos_seek(handle, 0, DOS_SEEK_END, &size) != 0) size = 0;
  dos_seek(handle, 0, DOS_SEEK_SET, &start);
  reader->handle = handle;
  reader->base = 0;
  reader->position = 0;
  reader->size = size;
  reader->date = date;
  reader->time = time;
  reader->attributes = attributes;
  return reader;
}

void source_close(SourceReader* reader) {
  if (!reader) return;
  if (reader->handle != -1) dos_close(reader->handle);
  free(reader);
}

int16_t source_read(SourceReader* reader, void* buffer, uint16_t count) {
  if (!reader) return -1;
  // The count comes back as a signed 16-bit number: larger reads are cut,
  // so 32768 bytes never turn into a negative result.
  if (count > 0x7FFF) count = 0x7FFF;
  uint16_t done = 0;
  if (!is_member(reader)) {
    if (dos_read(reader->handle, buffer, count, &done) != 0) return -1;
    return int16_t(done);
  }
  if (g_store.storeFirstEntry == 0 || g_store.storeHandle < 0) return -1;
  if (int32_t(count) > reader->size - reader->position) count = uint16_t(reader->size - reader->position);
  if (count == 0) return 0;
  int32_t at = 0;
  if (dos_seek(g_store.storeHandle, reader->base + reader->position, DOS_SEEK_SET, &at) != 0) return -1;
  if (dos_read(g_store.storeHandle, buffer, count, &done) != 0) return -1;
  int32_t after = 0;
  if (dos_seek(g_store.storeHandle, 0, DOS_SEEK_CUR, &after) == 0)
    reader->position = after - reader->base;
  else
    reader->position += done;
  return int16_t(done);
}

int32_t source_seek(SourceReader* reader, int32_t offset, int origin) {
  if (!reader) return -1;
  if (!is_member(reader)) {
    int32_t at = 0;
    if (dos_seek(reader->handle, offset, origin, &at) != 0) return -1;
    return at;
  }
  if (g_store.storeFirstEntry == 0) return -1;
  int64_t start = origin == DOS_SEEK_SET ? 0 : origin == DOS_SEEK_END ? reader->size : reader->position;
  int64_t at = start + offset;
  if (at < 0) at = 0;
  if (at > reader->size) at = reader->size;
  reader->position = int32_t(at);
  return reader->position;
}

int32_t source_tell(SourceReader* reader) {
  if (!reader) return -1;
  if (!is_member(reader)) {
    int32_t at = 0;
    if (dos_seek(reader->handle, 0, DOS_SEEK_CUR, &at) != 0) return -1;
    return at;
  }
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

int32_t source_size(SourceReader* reader) { return reader ? reader->size : 0; }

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
  store_close();
  store_attach("");
  storeDisabled = 0;
}
