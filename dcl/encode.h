// Encoder of implode streams, for the authoring tools and the tests. The
// installer itself only decodes.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "dcl/dcl.h"

enum { DCL_MODE_BINARY = 0, DCL_MODE_ASCII = 1 };

// Compresses size bytes into one complete stream (header, items, end
// marker), replacing the contents of out. mode is DCL_MODE_BINARY (raw
// literals, for most data) or DCL_MODE_ASCII (coded literals, for text);
// dictionarySize is 1024, 2048 or 4096. Returns DCL_OK, or
// DCL_ERROR_BAD_MODE / DCL_ERROR_BAD_DICTIONARY / DCL_ERROR_ARGUMENT (null
// data with a size) with out left empty.
int dcl_implode(const uint8_t* data, size_t size, unsigned mode, unsigned dictionarySize, std::vector<uint8_t>& out);

// Tries the three dictionary sizes and keeps the shortest stream (a small
// dictionary makes near matches cheaper).
int dcl_implode_smallest(const uint8_t* data, size_t size, unsigned mode, std::vector<uint8_t>& out);
