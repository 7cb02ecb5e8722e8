// Decoder fuzzer: any input is a stream. Both interfaces must agree on the
// result, the counts and every output byte, whatever the read routine's
// chunk sizes; and neither may touch memory it does not own (the
// sanitizers watch that).
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "dcl/dcl.h"

namespace {

struct Feed {
  const uint8_t* data;
  size_t size;
  size_t pos;
  unsigned chunk;
  unsigned calls;
  std::vector<uint8_t> out;
};

unsigned feed_read(uint8_t* buf, unsigned size, void* param) {
  auto* f = static_cast<Feed*>(param);
  // Chunk sizes that vary from call to call.
  unsigned want = 1 + (f->chunk * ++f->calls) % 977;
  size_t n = f->size - f->pos;
  if (n > size) n = size;
  if (n > want) n = want;
  if (n) memcpy(buf, f->data + f->pos, n);
  f->pos += n;
  return static_cast<unsigned>(n);
}

void feed_write(const uint8_t* buf, unsigned size, void* param) {
  auto* f = static_cast<Feed*>(param);
  f->out.insert(f->out.end(), buf, buf + size);
}

void check(bool ok) {
  if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly the documented work area size, on the heap where ASan sees it.
  std::vector<uint8_t> work(DCL_WORK_AREA_SIZE);
  Feed feed{data, size, 0, static_cast<unsigned>(size * 7919 + 13), 0, {}};
  DclCounts a;
  int ra = dcl_expand(feed_read, feed_write, work.data(), &feed, &a);
  check(ra == DCL_OK || ra == DCL_ERROR_SHORT_HEADER || ra == DCL_ERROR_BAD_MODE || ra == DCL_ERROR_BAD_DICTIONARY ||
        ra == DCL_ERROR_TRUNCATED || ra == DCL_ERROR_DISTANCE);
  check(a.produced == feed.out.size());
  check(a.consumed <= size);

  // The buffer interface with exactly the room the stream needs...
  size_t produced = feed.out.size();
  uint8_t* out = static_cast<uint8_t*>(malloc(produced ? produced : 1));
  DclCounts b;
  int rb = dcl_decode(data, size, out, produced, &b);
  check(rb == ra);
  check(b.produced == a.produced && b.consumed == a.consumed);
  check(produced == 0 || memcmp(out, feed.out.data(), produced) == 0);

  // ...and with one byte less, which a stream that got that far must hit.
  if (produced > 0) {
    DclCounts c;
    int rc = dcl_decode(data, size, out, produced - 1, &c);
    check(rc == DCL_ERROR_SIZE_MISMATCH);
    check(c.produced <= produced - 1);
  }
  free(out);
  return 0;
}
