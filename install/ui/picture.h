// The INTROSCREEN picture shown before the first page: a PCX image drawn
// straight into video memory in a graphics mode that fits it.
#pragma once
#include <stdint.h>

struct SourceReader;

enum {
  PCX_HEADER_SIZE = 128,
  PCX_HEADER_MAP_SIZE = 48,  // 16 x red, green, blue
  PCX_END_MAP_SIZE = 768,    // 256 x red, green, blue after the 0x0C marker
  PICTURE_INPUT_SIZE = 512,
};

// The header fields in use, read field by field from the 128 bytes.
struct PcxHeader {
  uint8_t manufacturer;  // 0x0A
  uint8_t version;
  uint8_t encoding;      // 1: run-length
  uint8_t bitsPerPixel;  // per plane
  uint16_t xMin, yMin, xMax, yMax;
  uint8_t colorMap[PCX_HEADER_MAP_SIZE];
  uint8_t planes;
  uint16_t bytesPerLine;  // per plane
};

struct PictureReader;
using ScanLineWriter = void (*)(const PictureReader* reader, const uint8_t* line, int y);

struct PictureReader {
  SourceReader* file;
  PcxHeader header;
  const uint8_t* colorMap;  // header.colorMap or map256
  uint8_t map256[PCX_END_MAP_SIZE];
  int16_t hasMap256;  // the 256-entry map was read
  int16_t mode;
  uint16_t videoBytesPerLine;  // of one plane
  uint8_t lastByteMask;
  uint16_t pageOffset;  // always page 0
  ScanLineWriter writer;
  // Bytes read ahead, so decoding costs one DOS read per block, not per byte.
  uint8_t input[PICTURE_INPUT_SIZE];
  uint16_t inputLength, inputPosition;
};

// Shows the picture and waits for a key or the delay; returns with the
// start-up video mode.
void show_intro_picture();
// 1 when the whole picture was shown, 0 otherwise (the video mode may have
// been changed either way).
int load_picture(const char* path);
// PCX run-length decoding of length bytes into buffer: 1 when they were
// produced, 0 at the end of the file.
int decode_line(PictureReader* reader, uint8_t* buffer, uint16_t length);
