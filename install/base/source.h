// Reading files from the distribution media: ordinary DOS files and members
// of the store appended to the installer's executable.
#pragma once
#include <stdint.h>

struct SourceReader {
  int16_t handle;    // DOS handle; -1 for a store member
  int32_t base;      // member's first byte in the executable
  int32_t position;  // offset within the member
  int32_t size;      // an ordinary file's: -1 until source_size asks DOS
  uint16_t date;
  uint16_t time;
  uint16_t attributes;  // an ordinary file's: through source_attributes
  // Kept by the reader itself. A block read ahead at a sector boundary
  // serves small reads (the script's lines, a package's headers) without
  // a DOS call each; large reads go straight to DOS in whole blocks.
  // Offsets are of the file the bytes are in: the store's for a member.
  uint8_t* ahead;  // none until a small read needs it
  int32_t aheadAt;
  uint16_t aheadLength;
  int32_t at;     // the caller's next byte
  int32_t endAt;  // where the file ends, -1 while unknown
  int32_t dosAt;  // ordinary file: where its DOS handle stands, -1 unknown
  char* path;     // ordinary file: the path it was opened by
  bool attributesKnown;
};

extern int16_t storeDisabled;

void store_attach(const char* path);
void store_open();
void store_close();
SourceReader* source_open(const char* path);
void source_close(SourceReader* reader);
int16_t source_read(SourceReader* reader, void* buffer, uint16_t count);
int32_t source_seek(SourceReader* reader, int32_t offset, int origin);
// For a plain copy: up to count bytes of an ordinary file into the DOS
// side's own buffer (dos_read_held), whole sectors from a sector boundary.
// SOURCE_NOT_HELD where that cannot be (a member, bytes already read
// ahead, a position off a boundary): those come through source_read.
enum { SOURCE_NOT_HELD = -2 };
int16_t source_read_held(SourceReader* reader, uint16_t count);
int32_t source_tell(SourceReader* reader);
char* source_read_line(char* buffer, int16_t capacity, SourceReader* reader);
int source_date_time(SourceReader* reader, uint16_t* date, uint16_t* time);
int32_t source_size(SourceReader* reader);
// The file's DOS attributes, asked of DOS the first time for an ordinary
// file: no step of a copy needs them.
uint16_t source_attributes(SourceReader* reader);
// Paths in static buffers of 100 characters, overwritten by the next call.
const char* script_path(const char* name);
const char* destination_path(const char* name);

// While held, a closed ordinary file stays open, so that the next open of
// the same path costs no DOS call: the install loop opens each file
// several times. Only where the file cannot change on the way; a disk
// prompt lets go of it (source_let_go) as the hold ends.
void source_hold_closed(bool hold);
void source_let_go();

// The store closed and forgotten, and the store switch back on.
void reset_source_state();
