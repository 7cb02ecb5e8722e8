// Reading files from the distribution media: ordinary DOS files and members
// of the store appended to the installer's executable.
#pragma once
#include <stdint.h>

struct SourceReader {
  int16_t handle;      // DOS handle; -1 for a store member
  int32_t base;        // member's first byte in the executable
  int32_t position;    // offset within the member
  int32_t size;
  uint16_t date;
  uint16_t time;
  uint16_t attributes;
};

extern int16_t storeDisabled;

void store_attach(const char* path);
void store_open();
void store_close();
SourceReader* source_open(const char* path);
void source_close(SourceReader* reader);
int16_t source_read(SourceReader* reader, void* buffer, uint16_t count);
int32_t source_seek(SourceReader* reader, int32_t offset, int origin);
int32_t source_tell(SourceReader* reader);
char* source_read_line(char* buffer, int16_t capacity, SourceReader* reader);
int source_date_time(SourceReader* reader, uint16_t* date, uint16_t* time);
int32_t source_size(SourceReader* reader);
// Paths in static buffers of 100 characters, overwritten by the next call.
const char* script_path(const char* name);
const char* destination_path(const char* name);

// The store closed and forgotten, and the store switch back on.
void reset_source_state();
