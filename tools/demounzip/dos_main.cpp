// PKUNZIP.COM ARCHIVE [-d] [-o] [-n] TARGETDIR\ : the sample product's
// stand-in for the archiver its installer runs, so that the demo disks
// install to the end under DOSBox. Not a general archiver (see unzip.h).
// Exit status 0, or the Status of the failure.
#include <dos86.h>
#include <dos86call.h>
#include <stdint.h>

#include "platform/dos/entry.h"
#include "platform/process.h"
#include "tools/demounzip/unzip.h"

namespace {

using demounzip::Io;

// Kept at file scope because the Io context is null; read_at finds the open archive here.
int archive = -1;

uint16_t ptr(const void* p) { return uint16_t(uintptr_t(p)); }

// Seeks from the start of the file before each read, so callers may read at offsets in any order.
// Near the end of the file the result can be less than count; callers compare the two.
int read_at(void*, uint32_t offset, uint8_t* buffer, uint16_t count) {
  DosRegs r = dos_int21(0x4200, uint16_t(archive), uint16_t(offset >> 16), uint16_t(offset));
  if (r.carry) return -1;
  r = dos_int21(0x3F00, uint16_t(archive), count, ptr(buffer));
  return r.carry ? -1 : r.ax;
}

// Opening the file is the test for its existence: 0 means it could not be opened. If only the
// stamp cannot be read, date and time are 0, older than a real stamp.
int file_time(void*, const char* path, uint16_t* date, uint16_t* time) {
  DosRegs o = dos_int21(0x3D00, 0, 0, ptr(path));
  if (o.carry) return 0;
  DosRegs t = dos_int21(0x5700, o.ax);
  dos_int21(0x3E00, o.ax);
  *date = t.carry ? 0 : t.dx;
  *time = t.carry ? 0 : t.cx;
  return 1;
}

int make_dir(void*, const char* path) { return dos_int21(0x3900, 0, 0, ptr(path)).carry ? -1 : 0; }

int create(void*, const char* path) {
  DosRegs r = dos_int21(0x3C00, 0, 0, ptr(path));
  return r.carry ? -1 : r.ax;
}

int write(void*, int handle, const uint8_t* data, uint16_t count) {
  DosRegs r = dos_int21(0x4000, uint16_t(handle), count, ptr(data));
  return r.carry || r.ax != count ? -1 : 0;  // a short write is a full disk
}

// The stamp goes on before the close, because function 57h needs an open handle. Only the close
// decides the result.
int close(void*, int handle, uint16_t date, uint16_t time) {
  dos_int21(0x5701, uint16_t(handle), time, date);
  return dos_int21(0x3E00, uint16_t(handle)).carry ? -1 : 0;
}

// The attributes are cleared first, since DOS does not delete a read-only file.
int remove(void*, const char* path) {
  dos_int21(0x4301, 0, 0, ptr(path));
  return dos_int21(0x4100, 0, 0, ptr(path)).carry ? -1 : 0;
}

// Function 56h takes the new name in ES:DI, so the full register block is filled here, with this
// program's data segment for that name.
int rename(void*, const char* from, const char* to) {
  cc86_regs r = {0x5600, 0, 0, ptr(from), 0, ptr(to), __cc86_ds(), 0, 0};
  return __cc86_int21(&r) ? -1 : 0;
}

void say(void*, const char* text) { write_stdout(text); }

const char kUsage[] =
    "usage: PKUNZIP ARCHIVE [-d] [-o] [-n] TARGETDIR\\\n"
    "  the sample product's stand-in: stored and deflated members only\n";

}  // namespace

int dos_program_main(int, char**) {
  static char tail[128];
  dos_command_tail(tail);
  char* p = tail;
  const char* names[2] = {nullptr, nullptr};
  int nameCount = 0;
  demounzip::Options options;
  while (char* w = dos_next_word(p)) {
    if (w[0] == '-' || w[0] == '/') {
      // Letters can be joined, as in -do, and setting bit 20h makes -D the same as -d.
      for (const char* o = w + 1; *o; ++o) {
        char c = char(*o | 0x20);
        if (c == 'd') options.paths = true;
        else if (c == 'o') options.overwrite = true;
        else if (c == 'n') options.newer = true;
        else {
          write_stdout(kUsage);
          return demounzip::UNZIP_USAGE;
        }
      }
    } else if (nameCount < 2) {
      names[nameCount++] = w;
    } else {
      write_stdout(kUsage);
      return demounzip::UNZIP_USAGE;
    }
  }
  if (nameCount < 1) {
    write_stdout(kUsage);
    return demounzip::UNZIP_USAGE;
  }
  DosRegs o = dos_int21(0x3D00, 0, 0, ptr(names[0]));
  if (o.carry) {
    write_stdout("PKUNZIP: cannot open ");
    write_stdout(names[0]);
    write_stdout("\n");
    return demounzip::UNZIP_CANNOT_READ;
  }
  archive = o.ax;
  // A seek to the end with offset 0 returns the file size in DX:AX. The moved position does no
  // harm, as read_at seeks for itself.
  DosRegs end = dos_int21(0x4202, uint16_t(archive), 0, 0);
  Io io{nullptr, uint32_t(end.dx) << 16 | end.ax, read_at, file_time, make_dir, create, write, close, remove, rename,
        say};
  demounzip::Status status = demounzip::unzip_archive(io, names[1] ? names[1] : "", options);
  dos_int21(0x3E00, uint16_t(archive));
  return status;
}
