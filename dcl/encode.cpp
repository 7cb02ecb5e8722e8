// Encoder: hash-chain match finder and an optimal parse. The codes are
// fixed, so the exact bit cost of every literal and match is known up
// front and a shortest-path search over each block finds the cheapest mix
// of literals and matches among the candidates found.
#include "dcl/encode.h"

#include <string.h>

#include <algorithm>
#include <memory>

#include "dcl/tables.h"

using namespace dcl_tables;

namespace {

constexpr int kHashBits = 15;
constexpr size_t kRing = 8192;       // chain links; > twice the largest window
constexpr size_t kBlock = 1 << 15;   // positions per shortest-path pass
constexpr size_t kRebase = 1 << 20;  // the tables' positions are moved down after this many
constexpr unsigned kNice = 64;       // a match this long is taken whole, without a search inside it
// How hard the match finder looks, by mode: text repeats short words at
// many places, so its chains are walked less far; binary data has the time
// to spare, and StormLib's matches to beat.
struct Effort {
  unsigned good;   // a match this long ends the walk of the chain
  unsigned chain;  // candidates looked at per position
  unsigned carry;  // a match longer than this goes on at the next position
};
constexpr Effort kTextEffort{48, 16, 24};
constexpr Effort kBinaryEffort{48, 32, 24};
// Inside a match of kSkip bytes or more the positions are only entered in
// the tables, not searched: a better match starting there is nearly always
// one found just after the match's start (the first kLazy positions are
// still searched) or still running at its last kTail positions (searched
// again, reached by the match cut short).
constexpr unsigned kSkip = 8;
constexpr unsigned kLazy = 2;
constexpr unsigned kTail = 2;
constexpr unsigned kInfinity = 0xffffffffu;

// Bits gather in a word and leave four bytes at a time through a staging
// buffer, so a whole item is one call of put.
struct BitWriter {
  std::vector<uint8_t>* out;
  uint64_t acc = 0;
  unsigned count = 0;
  size_t staged = 0;
  uint8_t stage[4096];

  void put(uint32_t value, unsigned n) {  // n <= 32
    acc |= uint64_t{value} << count;
    count += n;
    if (count >= 32) {
      if (staged + 4 > sizeof stage) flush();
      for (int k = 0; k < 4; ++k) stage[staged++] = static_cast<uint8_t>(acc >> (8 * k));
      acc >>= 32;
      count -= 32;
    }
  }
  void flush() {
    out->insert(out->end(), stage, stage + staged);
    staged = 0;
  }
  void finish() {
    for (; count > 0; count = count > 8 ? count - 8 : 0) {
      if (staged == sizeof stage) flush();
      stage[staged++] = static_cast<uint8_t>(acc);
      acc >>= 8;
    }
    flush();
    acc = 0;
  }
};

// An item's bits as one field: value and width.
struct Code {
  uint32_t bits;
  uint32_t width;
};

struct Step {
  uint16_t length;  // 1 = literal
  uint16_t distance;
};
static_assert(sizeof(Step) == 4);

struct Encoder {
  const uint8_t* data;
  size_t size;
  unsigned distBits;
  size_t window;
  bool binary;
  Effort effort;
  BitWriter bw;

  std::vector<int32_t> head4, head3, head2, prev;
  unsigned literalCost[256];
  unsigned lengthCost[END_LENGTH];  // length code and extra bits
  unsigned distanceCost[4097];      // for lengths of 3 and more
  unsigned pairCost[257];           // for length 2
  // Lengths after which the length code costs more: between two of them a
  // longer match costs the same, so only the longest of each is tried.
  uint16_t costSteps[END_LENGTH];
  unsigned costStepCount;

  std::vector<uint32_t> price;
  std::vector<Step> from;
  std::vector<Step> path;

  struct Match {
    unsigned length, distance;
  };
  Match matches[END_LENGTH];
  unsigned matchCount;
  Match carried{0, 0};    // the longest match of the position before
  unsigned pairDistance;  // nearest length-2 match, 0 = none

  unsigned hashBits = kHashBits;  // fewer for a small input: less to clear
  // The tables hold positions less origin, so that they fit their 32 bits
  // for any input; origin stays a multiple of the ring's size.
  size_t origin = 0;
  unsigned hashShift = 32 - kHashBits;

  static uint32_t load32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
  }

  // The nearest place of each pair and of each triple (by hash, checked
  // when used), and a chain of the places of each four bytes: the chain
  // is walked for longer matches only. The slots of a position come from
  // one load of its four bytes, worked out once for its search and its
  // insert (the table stores may alias the data for the compiler, which
  // would read it again).
  uint32_t quad = 0;  // the four bytes at the position, zeros past the end
  uint32_t slot2 = 0, slot3 = 0, slot4 = 0;
  void slots_of(size_t i) {
    uint32_t v = 0;
    if (i + 4 <= size) v = load32(data + i);
    else
      for (size_t k = 0; i + k < size; ++k) v |= uint32_t{data[i + k]} << (8 * k);
    quad = v;
    slot2 = v & 0xffff;
    slot3 = ((v & 0xffffff) * 2654435761u) >> hashShift;
    slot4 = (v * 2654435761u) >> hashShift;
  }
  void insert_searched(size_t i) {
    int32_t here = static_cast<int32_t>(i - origin);
    if (i + 1 < size) head2[slot2] = here;
    if (i + 2 < size) head3[slot3] = here;
    if (i + 3 < size) {
      prev[i & (kRing - 1)] = head4[slot4];
      head4[slot4] = here;
    }
  }
  void insert(size_t i) {
    slots_of(i);
    insert_searched(i);
  }

  static unsigned match_length(const uint8_t* a, const uint8_t* b, unsigned limit) {
    unsigned n = 0;
    while (n + 8 <= limit) {
      uint64_t x, y;
      memcpy(&x, a + n, 8);
      memcpy(&y, b + n, 8);
      if (x != y) return n + static_cast<unsigned>(__builtin_ctzll(x ^ y)) / 8;
      n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
  }

  // Fills matches (rising lengths, each at the nearest distance giving it)
  // and pairDistance for position i; a match may run at most limit bytes.
  void find_matches(size_t i, unsigned limit) {
    matchCount = 0;
    pairDistance = 0;
    if (limit < 2) return;
    const int32_t r = static_cast<int32_t>(i - origin);
    const uint8_t* const base = data + origin;
    int32_t j = head2[slot2];
    if (j >= 0 && r - j <= 256) pairDistance = static_cast<unsigned>(r - j);
    if (limit < 3 || i + 2 >= size) return;
    unsigned best = 2;
    j = head3[slot3];
    if (j >= 0 && static_cast<unsigned>(r - j) <= window && ((load32(base + j) ^ quad) & 0xffffff) == 0) {
      best = match_length(base + j, data + i, limit);
      matches[matchCount++] = Match{best, static_cast<unsigned>(r - j)};
      if (best >= limit || best >= effort.good) return;
    }
    if (limit < 4 || i + 3 >= size) return;
    // Inside a long match the same match, one shorter, is what the chain
    // would find: it is taken without the walk.
    if (carried.length > effort.carry && carried.distance <= window) {
      unsigned n = carried.length - 1 < limit ? carried.length - 1 : limit;
      if (n > best) matches[matchCount++] = Match{n, carried.distance};
      return;
    }
    // A candidate longer than best agrees in the four bytes that end at
    // best: one compare turns most of the others away.
    unsigned at = best >= 3 ? best - 3 : 0;
    uint32_t tail = load32(data + i + at);
    // The walk keeps to locals: the stores into matches could alias the
    // members for the compiler.
    const int32_t* links = prev.data();
    const uint8_t* const cur = data + i;
    const int32_t lowest = r > static_cast<int32_t>(window) ? r - static_cast<int32_t>(window) : 0;
    unsigned count = matchCount;
    unsigned chain = effort.chain;
    const unsigned good = effort.good;
    for (j = head4[slot4]; j >= lowest && chain--; j = links[static_cast<uint32_t>(j) & (kRing - 1)]) {
      if (load32(base + j + at) != tail) continue;
      unsigned n = match_length(base + j, cur, limit);
      if (n > best) {
        matches[count++] = Match{n, static_cast<unsigned>(cur - (base + j))};
        best = n;
        if (n >= limit || n >= good) break;
        at = best - 3;
        tail = load32(cur + at);
      }
    }
    matchCount = count;
  }

  // Flag, code and field of each literal, each match length and each
  // distance (for length 2 and for the others), set once per stream.
  Code literalCode[256];
  Code lengthCode[END_LENGTH];
  Code distanceCode[4097];
  Code pairCode[257];

  void put_literal(uint8_t b) { bw.put(literalCode[b].bits, literalCode[b].width); }

  void put_match(unsigned n, unsigned d) {
    const Code& l = lengthCode[n];
    const Code& t = n == 2 ? pairCode[d] : distanceCode[d];
    bw.put(l.bits | t.bits << l.width, l.width + t.width);
  }

  // Writes the cheapest way found to reach start + end.
  void put_path(size_t start, size_t end) {
    path.clear();
    for (size_t x = end; x > 0; x -= from[x].length) path.push_back(from[x]);
    size_t i = start;
    for (size_t k = path.size(); k-- > 0;) {
      const Step& s = path[k];
      if (s.length == 1) put_literal(data[i]);
      else put_match(s.length, s.distance);
      i += s.length;
    }
  }

  void relax(size_t at, uint32_t cost, unsigned length, unsigned distance) {
    // Without a branch: which way is cheaper is hard to foresee, and a
    // missed guess costs more than the two stores.
    Step s{static_cast<uint16_t>(length), static_cast<uint16_t>(distance)};
    uint32_t old = price[at], was, step;
    memcpy(&step, &s, sizeof step);
    memcpy(&was, &from[at], sizeof was);
    bool better = cost < old;
    price[at] = better ? cost : old;
    uint32_t now = better ? step : was;
    memcpy(&from[at], &now, sizeof now);
  }

  // A distance's code and low field, the field low bits wide.
  static Code distance_code(size_t d, unsigned low) {
    size_t t = (d - 1) >> low;
    return Code{kDistanceCodes[t] | static_cast<uint32_t>((d - 1) & ((1u << low) - 1)) << kDistanceLengths[t],
                kDistanceLengths[t] + low};
  }

  void setup_costs() {
    for (int b = 0; b < 256; ++b) {
      literalCode[b] =
          binary ? Code{uint32_t(b) << 1, 9} : Code{uint32_t{kLiteralCodes[b]} << 1, 1u + kLiteralLengths[b]};
      literalCost[b] = literalCode[b].width;
    }
    for (int n = 2; n < END_LENGTH; ++n) {
      unsigned s = kLengthSymbol[n];
      uint32_t field = kLengthCodes[s] | static_cast<uint32_t>(n - kLengthBase[s]) << kLengthLengths[s];
      lengthCode[n] = Code{1 | field << 1, 1u + kLengthLengths[s] + kLengthExtra[s]};
      lengthCost[n] = lengthCode[n].width;
    }
    for (size_t d = 1; d <= window; ++d) {
      distanceCode[d] = distance_code(d, distBits);
      distanceCost[d] = distanceCode[d].width;
    }
    for (size_t d = 1; d <= 256; ++d) {
      pairCode[d] = distance_code(d, 2);
      pairCost[d] = pairCode[d].width;
    }
    costStepCount = 0;
    for (unsigned n = 3; n < MAX_MATCH; ++n)
      if (lengthCost[n + 1] != lengthCost[n]) costSteps[costStepCount++] = static_cast<uint16_t>(n);
    costSteps[costStepCount++] = MAX_MATCH;
  }

  // Moves origin up to near start; places out of every window's reach
  // become empty.
  void rebase(size_t start) {
    size_t shift = (start - origin - kRing) & ~(kRing - 1);
    auto move = [shift](std::vector<int32_t>& table) {
      for (int32_t& e : table) e = std::max(e - static_cast<int32_t>(shift), -1);
    };
    move(head2);
    move(head3);
    move(head4);
    move(prev);
    origin += shift;
  }

  void encode() {
    while (hashBits > 10 && (size_t{1} << (hashBits - 1)) >= size) --hashBits;
    hashShift = 32 - hashBits;
    head4.assign(size_t{1} << hashBits, -1);
    head3.assign(size_t{1} << hashBits, -1);
    head2.assign(65536, -1);
    prev.assign(kRing, -1);
    size_t blockMax = size < kBlock ? size : kBlock;
    price.assign(blockMax + 1, kInfinity);
    from.assign(blockMax + 1, Step{1, 0});
    setup_costs();

    size_t start = 0;
    while (start < size) {
      if (start - origin >= kRebase) rebase(start);
      size_t blockLen = size - start < kBlock ? size - start : kBlock;
      price[0] = 0;
      size_t ready = 0;  // price[1..ready] are initialised
      size_t rel = 0;
      bool cut = false;
      size_t skipFrom = 0, skipTo = 0;  // positions only entered in the tables
      for (; rel < blockLen; ++rel) {
        if (rel == skipFrom && rel < skipTo) {
          // Inside a long match: the positions only go into the tables,
          // and the match carried on shortens with each.
          size_t n = skipTo - rel;
          for (; rel < skipTo; ++rel) insert(start + rel);
          carried.length = carried.length > n ? static_cast<unsigned>(carried.length - n) : 0;
        }
        size_t i = start + rel;
        size_t room = blockLen - rel;
        unsigned limit = room < MAX_MATCH ? static_cast<unsigned>(room) : MAX_MATCH;
        if (ready < rel + limit) {
          // Set ahead in runs: a block cut short by a long match leaves
          // little unused, and the fill is not a call at every position.
          size_t upto = rel + limit + 1024 < blockLen ? rel + limit + 1024 : blockLen;
          std::fill(price.begin() + static_cast<ptrdiff_t>(ready) + 1, price.begin() + static_cast<ptrdiff_t>(upto) + 1,
                    kInfinity);
          ready = upto;
        }
        slots_of(i);
        find_matches(i, limit);
        carried = matchCount ? matches[matchCount - 1] : Match{0, 0};
        insert_searched(i);
        uint32_t here = price[rel];

        unsigned longest = matchCount ? matches[matchCount - 1].length : 0;
        if (longest >= kNice) {
          // Long repeats: no cheaper split is likely, take it whole.
          put_path(start, rel);
          put_match(longest, matches[matchCount - 1].distance);
          for (size_t p = i + 1; p < i + longest; ++p) insert(p);
          start = i + longest;
          carried = Match{0, 0};
          cut = true;
          break;
        }

        relax(rel + 1, here + literalCost[data[i]], 1, 0);
        if (pairDistance) relax(rel + 2, here + lengthCost[2] + pairCost[pairDistance], 2, pairDistance);
        // Each length is reached from the nearest match that long; of a
        // run of lengths that cost the same, the ends are tried.
        unsigned step = 0, shorter = 2;
        for (unsigned m = 0; m < matchCount; ++m) {
          unsigned d = matches[m].distance, len = matches[m].length;
          uint32_t base = here + distanceCost[d];
          for (; costSteps[step] < len; ++step)
            if (costSteps[step] > shorter)
              relax(rel + costSteps[step], base + lengthCost[costSteps[step]], costSteps[step], d);
          relax(rel + len, base + lengthCost[len], len, d);
          shorter = len;
        }
        if (longest >= kSkip) {
          // The ends searched again are reached by this match cut short.
          unsigned d = matches[matchCount - 1].distance;
          uint32_t base = here + distanceCost[d];
          unsigned resume = longest - kTail;
          for (unsigned n = resume; n < longest; ++n) relax(rel + n, base + lengthCost[n], n, d);
          if (rel + resume > skipTo) {
            skipFrom = rel + 1 + kLazy;
            skipTo = rel + resume;
          }
        }
      }
      if (!cut) {
        put_path(start, blockLen);
        start += blockLen;
      }
    }
    // End marker: length symbol 15 with extra value 255.
    bw.put(1 | kLengthCodes[15] << 1 | 0xffu << (1 + kLengthLengths[15]), 1 + kLengthLengths[15] + 8);
    bw.finish();
  }
};

}  // namespace

int dcl_implode(const uint8_t* data, size_t size, unsigned mode, unsigned dictionarySize, std::vector<uint8_t>& out) {
  out.clear();
  if (mode > 1) return DCL_ERROR_BAD_MODE;
  unsigned distBits;
  switch (dictionarySize) {
    case 1024: distBits = 4; break;
    case 2048: distBits = 5; break;
    case 4096: distBits = 6; break;
    default: return DCL_ERROR_BAD_DICTIONARY;
  }
  if (!data && size) return DCL_ERROR_ARGUMENT;

  auto e = std::make_unique<Encoder>();
  e->data = data;
  e->size = size;
  e->distBits = distBits;
  e->window = dictionarySize;
  e->binary = mode == DCL_MODE_BINARY;
  e->effort = e->binary ? kBinaryEffort : kTextEffort;
  e->bw.out = &out;
  out.reserve(size / 2 + 16);
  out.push_back(static_cast<uint8_t>(mode));
  out.push_back(static_cast<uint8_t>(distBits));
  e->encode();
  return DCL_OK;
}

int dcl_implode_smallest(const uint8_t* data, size_t size, unsigned mode, std::vector<uint8_t>& out) {
  std::vector<uint8_t> trial;
  int result = dcl_implode(data, size, mode, 4096, out);
  if (result != DCL_OK) return result;
  for (unsigned dict : {2048u, 1024u}) {
    dcl_implode(data, size, mode, dict, trial);
    if (trial.size() < out.size()) out.swap(trial);
  }
  return DCL_OK;
}
