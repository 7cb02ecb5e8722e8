// Decoder of the data compression library's implode streams: a two-byte
// header (literal mode, distance bits) and a bit stream of literals and
// matches closed by the end marker.
//
// Every input is safe: whatever the bytes, the decoder stays inside its
// buffers, terminates as soon as the input ends, and answers one of the
// codes below.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum {
  DCL_OK = 0,
  DCL_ERROR_SHORT_HEADER = 1,    // fewer than 2 bytes of input
  DCL_ERROR_BAD_MODE = 2,        // header byte 0 neither 0 nor 1
  DCL_ERROR_BAD_DICTIONARY = 3,  // header byte 1 not 4, 5 or 6
  DCL_ERROR_TRUNCATED = 4,       // input ended before the end marker's last bit
  DCL_ERROR_DISTANCE = 5,        // a match reaches before the start of the output
  DCL_ERROR_SIZE_MISMATCH = 6,   // output longer or shorter than the size stated
  DCL_ERROR_ARGUMENT = 7,        // no work area, no routine, or no buffer
  DCL_ERROR_READ = 8,            // the read routine claimed more than was asked
};

// Bytes the caller provides as work area of dcl_expand; the heap block
// needs no particular alignment.
enum { DCL_WORK_AREA_SIZE = 12574 };

// Read routine: store at most size bytes at buffer, answer how many were
// stored; 0 means the input has ended (it is not called again).
typedef unsigned (*DclReadRoutine)(uint8_t* buffer, unsigned size, void* param);
// Write routine: receives each block of expanded bytes, in order.
typedef void (*DclWriteRoutine)(const uint8_t* buffer, unsigned size, void* param);

struct DclCounts {
  uint64_t consumed;  // input bytes of the stream, up to the byte holding
                      // the end marker's last bit (bytes read ahead beyond
                      // it are not counted)
  uint64_t produced;  // bytes expanded
};

// Expands one stream, pulling input through read and handing output to
// write in blocks of at most a few kilobytes. param is passed to both
// routines untouched. Returns DCL_OK when the end marker was reached, else
// an error code above 0; the output written before an error stays written.
// On any answer, counts (when given) tells how far the decoder got.
int dcl_expand(DclReadRoutine read, DclWriteRoutine write, void* workArea, void* param = nullptr,
               DclCounts* counts = nullptr);

// Expands a stream held in memory into out, which holds capacity bytes.
// Nothing is written beyond capacity: output that would not fit makes the
// answer DCL_ERROR_SIZE_MISMATCH. Bytes of out past counts->produced (but
// within capacity) may be overwritten. Input after the end marker is left
// alone (counts->consumed says where the stream ended).
int dcl_decode(const uint8_t* in, size_t inSize, uint8_t* out, size_t capacity, DclCounts* counts = nullptr);

// As dcl_decode, for a container that states the expanded size: anything
// but exactly size bytes is DCL_ERROR_SIZE_MISMATCH.
int dcl_decode_exact(const uint8_t* in, size_t inSize, uint8_t* out, size_t size, DclCounts* counts = nullptr);

// A short English description of a result code, for tools and logs.
const char* dcl_error_text(int code);
