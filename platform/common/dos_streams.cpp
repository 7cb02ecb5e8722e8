// Text streams over DOS handles: CR LF on disk and LF in memory for the text
// modes, bytes unchanged for "rb" and "wb". A Ctrl-Z ends a text file, as
// DOS editors leave one behind, and "a+" drops it before appending so the
// new lines are not hidden behind it. Shared by both back ends: it needs
// only the DOS handle calls.
#include <string.h>

#include <new>

#include "platform/dos.h"

struct DosFile {
  int16_t handle = -1;
  bool text = true;
  bool canRead = false, canWrite = false, append = false;
  bool ended = false;   // a Ctrl-Z was met in text mode
  int32_t readPos = 0;  // where the next refill reads (append mode writes move the handle)
  uint8_t buf[512];
  uint16_t pos = 0, len = 0;
};

namespace {

bool refill(DosFile* f) {
  f->pos = f->len = 0;
  if (f->append && dos_seek(f->handle, f->readPos, DOS_SEEK_SET, nullptr) != 0) return false;
  uint16_t n = 0;
  if (dos_read(f->handle, f->buf, sizeof f->buf, &n) != 0) return false;
  f->len = n;
  f->readPos += n;
  return n > 0;
}

int peek_byte(DosFile* f) {
  if (f->pos == f->len && !refill(f)) return -1;
  return f->buf[f->pos];
}

int next_byte(DosFile* f) {
  int c = peek_byte(f);
  if (c >= 0) ++f->pos;
  return c;
}

void drop_final_ctrl_z(int16_t h) {
  int32_t end = 0;
  if (dos_seek(h, 0, DOS_SEEK_END, &end) != 0 || end <= 0) return;
  uint8_t c = 0;
  uint16_t n = 0;
  int32_t at = 0;
  if (dos_seek(h, end - 1, DOS_SEEK_SET, &at) != 0 || dos_read(h, &c, 1, &n) != 0 || n != 1) return;
  if (c != 0x1A) return;
  uint16_t done = 0;
  if (dos_seek(h, end - 1, DOS_SEEK_SET, &at) == 0) dos_write(h, &c, 0, &done);  // sets the end here
}

}  // namespace

DosFile* dos_fopen(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  bool binary = strchr(mode, 'b') != nullptr;
  char m[4] = {};
  size_t n = 0;
  for (const char* p = mode; *p; ++p)
    if (*p != 'b') {
      if (n + 1 == sizeof m) return nullptr;
      m[n++] = *p;
    }
  int16_t h = -1;
  DosFile* f = new (std::nothrow) DosFile;
  if (!f) return nullptr;
  f->text = !binary;
  int err;
  if (strcmp(m, "r") == 0) {
    err = dos_open(path, DOS_OPEN_READ, &h);
    f->canRead = true;
  } else if (strcmp(m, "w") == 0) {
    err = dos_create(path, 0, &h);
    f->canWrite = true;
  } else if (strcmp(m, "a+") == 0 || strcmp(m, "a") == 0) {
    err = dos_open(path, DOS_OPEN_READWRITE, &h);
    if (err == 2) err = dos_create(path, 0, &h);
    f->canRead = strcmp(m, "a+") == 0;
    f->canWrite = f->append = true;
  } else {
    err = 1;
  }
  if (err) {
    delete f;
    return nullptr;
  }
  f->handle = h;
  if (f->append && f->text) drop_final_ctrl_z(h);
  return f;
}

char* dos_fgets(char* buffer, int capacity, DosFile* f) {
  if (!f || !buffer || capacity < 2 || !f->canRead || f->ended) return nullptr;
  int n = 0;
  while (n < capacity - 1) {
    int c = next_byte(f);
    if (c < 0) break;
    if (f->text) {
      if (c == 0x1A) {
        f->ended = true;
        break;
      }
      if (c == '\r' && peek_byte(f) == '\n') c = next_byte(f);
    }
    buffer[n++] = char(c);
    if (c == '\n') break;
  }
  buffer[n] = 0;
  return n ? buffer : nullptr;
}

int dos_fputs(const char* text, DosFile* f) {
  if (!f || !text || !f->canWrite) return -1;
  if (f->append && dos_seek(f->handle, 0, DOS_SEEK_END, nullptr) != 0) return -1;
  uint8_t out[512];
  size_t n = 0;
  auto flush = [&]() {
    uint16_t done = 0;
    bool ok = n == 0 || (dos_write(f->handle, out, uint16_t(n), &done) == 0 && done == n);
    n = 0;
    return ok;
  };
  for (const char* p = text; *p; ++p) {
    if (n + 2 > sizeof out && !flush()) return -1;
    if (f->text && *p == '\n') out[n++] = '\r';
    out[n++] = uint8_t(*p);
  }
  return flush() ? 0 : -1;
}

int dos_fclose(DosFile* f) {
  if (!f) return -1;
  int err = dos_close(f->handle);
  delete f;
  return err ? -1 : 0;
}
