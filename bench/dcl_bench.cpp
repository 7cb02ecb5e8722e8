// Decoding speed of our decoder against StormLib's explode on the same
// streams (median of several rounds, both through read/write routines),
// and the size of our encoder's streams against StormLib's implode.
//   dcl_bench [--kb SIZE] [--rounds N] [--encode-kb SIZE]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>

#include "dcl/dcl.h"
#include "dcl/encode.h"
#include "tests/unit/dcl/dcl_testkit.h"

using namespace dcltest;

namespace {

// Output goes into one preallocated buffer so that both decoders pay the
// same, small, price for it.
struct Sink {
  const uint8_t* in;
  size_t inSize;
  // Never passes inSize, since sink_get caps each read at what is left, so the subtraction there
  // cannot wrap.
  size_t inPos;
  uint8_t* out;
  size_t outCap;
  size_t outPos;
  // Stays set once sink_put has refused a block, so one test after a decode covers all of its
  // writes.
  bool overflow;
};

void sink_put(Sink* s, const void* buf, size_t n) {
  // A block that does not fit is dropped whole. outPos never exceeds outCap, so this subtraction
  // cannot wrap.
  if (n > s->outCap - s->outPos) {
    s->overflow = true;
    return;
  }
  memcpy(s->out + s->outPos, buf, n);
  s->outPos += n;
}

// Returns fewer bytes than max near the end of the input and 0 once it is used up: with 10 bytes
// left and max 4, the calls return 4, 4, 2, 0.
size_t sink_get(Sink* s, void* buf, size_t max) {
  size_t n = std::min(max, s->inSize - s->inPos);
  memcpy(buf, s->in + s->inPos, n);
  s->inPos += n;
  return n;
}

unsigned ours_get(uint8_t* buf, unsigned size, void* p) {
  return static_cast<unsigned>(sink_get(static_cast<Sink*>(p), buf, size));
}
void ours_put(const uint8_t* buf, unsigned size, void* p) { sink_put(static_cast<Sink*>(p), buf, size); }
// StormLib's routines get the size through a pointer. It is only read here; the count goes back as
// the return value.
unsigned theirs_get(char* buf, unsigned* size, void* p) {
  return static_cast<unsigned>(sink_get(static_cast<Sink*>(p), buf, *size));
}
void theirs_put(char* buf, unsigned* size, void* p) { sink_put(static_cast<Sink*>(p), buf, *size); }

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Sorts its own copy, so the caller's list keeps its order. Seven rounds give index 3, the middle
// one; an even count gives the upper of the two middle values, such as index 2 of 4. The list must
// not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

Bytes make_corpus(size_t size) {
  Bytes out;
  uint64_t seed = 100;
  while (out.size() < size) {
    // Roughly what an installer unpacks: documents, programs, images with
    // flat areas, some already compressed data.
    Bytes parts[] = {make_text(512 << 10, seed), make_binary(384 << 10, seed + 1), make_runs(128 << 10, seed + 2),
                     make_random(64 << 10, seed + 3)};
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    // Each group uses up four seeds, 100 to 103 and then 104 to 107, so no two parts of the corpus
    // share one.
    seed += 4;
  }
  // The loop adds whole groups, so the last one usually runs past the size and is cut here.
  out.resize(size);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Counted in KB: 24 << 10 is 24576 KB, or 24 MB.
  size_t kb = 24 << 10;
  size_t encodeKb = 0;  // 0: the whole corpus
  int rounds = 7;
  for (int i = 1; i < argc; ++i) {
    // An option given last, without its value, fails the i + 1 test of its branch and ends in the
    // usage message.
    if (!strcmp(argv[i], "--kb") && i + 1 < argc) {
      kb = strtoul(argv[++i], nullptr, 10);
    } else if (!strcmp(argv[i], "--encode-kb") && i + 1 < argc) {
      encodeKb = strtoul(argv[++i], nullptr, 10);
    } else if (!strcmp(argv[i], "--rounds") && i + 1 < argc) {
      rounds = atoi(argv[++i]);
    } else {
      fprintf(stderr, "usage: dcl_bench [--kb SIZE] [--rounds N] [--encode-kb SIZE]\n");
      return 2;
    }
  }
  // Also catches values that are not numbers, which atoi and strtoul turn into 0. median needs at
  // least one round.
  if (kb == 0 || rounds < 1) {
    fprintf(stderr, "dcl_bench: size and rounds must be positive\n");
    return 2;
  }

  const Bytes corpus = make_corpus(kb << 10);
  printf("corpus: %zu bytes of text, program-like binary, runs and random data\n", corpus.size());
  // Exactly as long as the corpus, so a decoder that writes too much sets the overflow flag
  // instead of running past the end.
  Bytes result(corpus.size());
  std::vector<uint8_t> ourWork(DCL_WORK_AREA_SIZE);
  std::vector<char> theirWork(kStormWorkSize);
  int failures = 0;

  printf("decoding StormLib's streams (dictionary 4096), median of %d rounds:\n", rounds);
  for (unsigned mode : {0u, 1u}) {
    Bytes packed;
    if (storm_implode(corpus, mode, 4096, packed) != 0) {
      printf("  StormLib's implode failed\n");
      return 1;
    }
    std::vector<double> ours, theirs;
    for (int r = 0; r < rounds; ++r) {
      Sink s{packed.data(), packed.size(), 0, result.data(), result.size(), 0, false};
      auto t0 = std::chrono::steady_clock::now();
      int rc = dcl_expand(ours_get, ours_put, ourWork.data(), &s);
      // The time is taken before the output is compared, so the check costs neither decoder
      // anything.
      ours.push_back(seconds_since(t0));
      // The length is tested as well as the bytes: result still holds the previous round's output,
      // which could hide a decode that stopped early.
      if (rc != DCL_OK || s.overflow || s.outPos != corpus.size() || result != corpus) {
        printf("  our decoder got it wrong (%s)\n", dcl_error_text(rc));
        ++failures;
      }

      memset(theirWork.data(), 0, theirWork.size());
      // Wipes our output, so that it cannot pass for StormLib's in the comparison below. Both
      // memsets come before the clock starts.
      memset(result.data(), 0, result.size());
      s = Sink{packed.data(), packed.size(), 0, result.data(), result.size(), 0, false};
      t0 = std::chrono::steady_clock::now();
      unsigned trc = explode(theirs_get, theirs_put, theirWork.data(), &s);
      theirs.push_back(seconds_since(t0));
      if (trc != 0 || s.overflow || s.outPos != corpus.size() || result != corpus) {
        printf("  StormLib's explode got it wrong (%u)\n", trc);
        ++failures;
      }
    }
    double o = median(ours), t = median(theirs);
    // MB here means a million bytes of unpacked data. A last figure below 1 means that our decoder
    // was faster.
    printf("  %-6s %9zu bytes packed: ours %.4f s (%4.0f MB/s), StormLib %.4f s (%4.0f MB/s), ours/theirs %.3f\n",
           mode ? "ascii" : "binary", packed.size(), o, corpus.size() / 1e6 / o, t, corpus.size() / 1e6 / t, o / t);
  }

  // A sample size of 0, or one not below the corpus size, selects the whole corpus; 1024 selects
  // the first 1,048,576 bytes.
  Bytes sample(corpus.begin(),
               corpus.begin() + static_cast<ptrdiff_t>(encodeKb && (encodeKb << 10) < corpus.size() ? encodeKb << 10
                                                                                                    : corpus.size()));
  printf("encoded size of %zu bytes, ours / StormLib's:\n", sample.size());
  for (unsigned mode : {0u, 1u})
    for (unsigned dict : {1024u, 2048u, 4096u}) {
      Bytes ours, theirs, back;
      auto t0 = std::chrono::steady_clock::now();
      dcl_implode(sample.data(), sample.size(), mode, dict, ours);
      double to = seconds_since(t0);
      t0 = std::chrono::steady_clock::now();
      storm_implode(sample, mode, dict, theirs);
      double tt = seconds_since(t0);
      // Our stream is unpacked by StormLib rather than by our own decoder, so an error shared by
      // our encoder and decoder would still show.
      if (storm_explode(ours, back) != 0 || back != sample) {
        printf("  StormLib cannot unpack our stream (mode %u, dictionary %u)\n", mode, dict);
        ++failures;
      }
      printf("  %-6s %4u: %9zu / %9zu = %.4f   (encode %.2f s / %.2f s)\n", mode ? "ascii" : "binary", dict,
             ours.size(), theirs.size(), static_cast<double>(ours.size()) / static_cast<double>(theirs.size()), to, tt);
    }
  return failures ? 1 : 0;
}
