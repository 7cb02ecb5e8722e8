// Our encoder and decoder against independent implementations: every
// sample, in both literal modes and with every dictionary size, is packed
// by us and unpacked by StormLib and dynamite, packed by StormLib and
// unpacked by us, and our streams are compared in size with StormLib's.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>

#include "tests/support/process.h"
#include "dcl/dcl.h"
#include "dcl/encode.h"
#include "tests/unit/dcl/dcl_testkit.h"

using namespace dcltest;

namespace {

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A byte pair repeated at exactly `gap` bytes, with unrelated bytes
// between: length-2 matches may only reach back 256 bytes.
Bytes pair_at(size_t gap) {
  Bytes mid = make_random(gap - 2, 11);
  return concat({{'X', 'Y'}, mid, {'X', 'Y'}});
}

Bytes counting(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i);
  return b;
}

// Random fragments of 2 to 40 bytes drawn again and again: repeats of every
// length, overlapping and starting close to one another, over more than
// one shortest-path block of the encoder.
Bytes fragments(size_t size) {
  Rng rng(12);
  std::vector<Bytes> pieces;
  for (int k = 0; k < 48; ++k) pieces.push_back(make_random(2 + rng.below(39), 100 + k));
  Bytes out;
  while (out.size() < size) {
    const Bytes& p = pieces[rng.below(static_cast<unsigned>(pieces.size()))];
    out.insert(out.end(), p.begin(), p.begin() + 1 + rng.below(static_cast<unsigned>(p.size())));
  }
  out.resize(size);
  return out;
}

const std::map<std::string, Bytes>& corpora() {
  static const std::map<std::string, Bytes> all = [] {
    std::map<std::string, Bytes> m;
    m["empty"] = {};
    m["one"] = {'x'};
    m["two"] = {0, 0};
    m["text"] = make_text(64 << 10);
    m["binary"] = make_binary(64 << 10);
    m["random"] = make_random(16 << 10);
    m["runs"] = make_runs(64 << 10);
    m["zeros"] = Bytes(100000, 0);
    m["allbytes"] = concat({counting(1024), counting(1024)});
    m["pair256"] = pair_at(256);
    m["pair257"] = pair_at(257);
    for (size_t w : {1024, 2048, 4096}) {
      // Sizes around the window, and data whose only repeats lie exactly
      // at the window's reach or one byte beyond it.
      for (size_t d : {w - 1, w, w + 1}) m["text" + std::to_string(d)] = make_text(d, d);
      m["period" + std::to_string(w)] = make_period(3 * w + 100, w);
      m["period" + std::to_string(w + 1)] = make_period(3 * w + 100, w + 1);
    }
    m["fragments"] = fragments(80000);
    m["mixed"] = concat({make_text(20000, 21), make_random(3000, 22), make_binary(20000, 23), make_runs(8000, 24)});
    return m;
  }();
  return all;
}

struct TempDir : testsupport::TempDir {
  TempDir() : testsupport::TempDir("dcl-interop") {}
};

bool write_file(const std::string& path, const Bytes& b) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(f);
}

Bytes read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// dynamite never stops on a stream without its marker, hence the limit.
int run_dynamite(const Bytes& stream, Bytes& out) {
  TempDir dir;
  if (dir.path.empty() || !write_file(dir.path + "/in", stream)) return -1;
  std::string cmd = std::string(DCL_TIMEOUT_PROGRAM) + " 20 " + DCL_DYNAMITE_PROGRAM + " '" + dir.path + "/in' '" +
                    dir.path + "/out' >/dev/null 2>&1";
  int status = system(cmd.c_str());
  out = read_file(dir.path + "/out");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each sample is one test; inside it, both literal modes and all three
// dictionary sizes.
class DclInterop : public testing::TestWithParam<std::string> {
 protected:
  const Bytes& data() const { return corpora().at(GetParam()); }
  template <class Check>
  void each_setting(Check check) {
    for (unsigned mode : {0u, 1u})
      for (unsigned dict : {1024u, 2048u, 4096u}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << " dictionary " << dict);
        check(mode, dict);
      }
  }
};

TEST_P(DclInterop, OursUnpackedByAll) {
  each_setting([&](unsigned mode, unsigned dict) {
    Bytes packed, back;
    ASSERT_EQ(dcl_implode(data().data(), data().size(), mode, dict, packed), DCL_OK);
    ASSERT_GE(packed.size(), 4u);
    EXPECT_EQ(packed[0], mode);
    EXPECT_EQ(64u << packed[1], dict);

    DclCounts counts;
    EXPECT_EQ(ours_expand(packed, back, &counts), DCL_OK);
    EXPECT_TRUE(back == data());
    EXPECT_EQ(counts.consumed, packed.size());

    if (data().empty()) {
      // StormLib refuses any stream of 4 bytes or fewer.
      EXPECT_EQ(packed.size(), 4u);
    } else {
      EXPECT_EQ(storm_explode(packed, back), 0u);
      EXPECT_TRUE(back == data()) << "StormLib disagrees";
    }
    if (mode == DCL_MODE_BINARY) {
      EXPECT_EQ(run_dynamite(packed, back), 0);
      EXPECT_TRUE(back == data()) << "dynamite disagrees";
    }
  });
}

TEST_P(DclInterop, TheirsUnpackedByUs) {
  each_setting([&](unsigned mode, unsigned dict) {
    Bytes packed, back;
    ASSERT_EQ(storm_implode(data(), mode, dict, packed), 0u);
    DclCounts counts;
    EXPECT_EQ(ours_expand(packed, back, &counts), DCL_OK);
    EXPECT_TRUE(back == data());
    EXPECT_EQ(counts.consumed, packed.size());
    Bytes buffer(data().size());
    EXPECT_EQ(dcl_decode_exact(packed.data(), packed.size(), buffer.data(), buffer.size()), DCL_OK);
    EXPECT_TRUE(buffer == data());
  });
}

TEST_P(DclInterop, NoLargerThanStormLib) {
  each_setting([&](unsigned mode, unsigned dict) {
    Bytes ours, theirs;
    ASSERT_EQ(dcl_implode(data().data(), data().size(), mode, dict, ours), DCL_OK);
    ASSERT_EQ(storm_implode(data(), mode, dict, theirs), 0u);
    EXPECT_LE(ours.size(), theirs.size() + theirs.size() / 50) << "ours " << ours.size() << " theirs " << theirs.size();
  });
}

std::vector<std::string> corpus_names() {
  std::vector<std::string> names;
  for (const auto& [name, data] : corpora()) names.push_back(name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Samples, DclInterop, testing::ValuesIn(corpus_names()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(DclInteropVectors, DynamiteAgreesOnTheBinaryVectors) {
  struct Case {
    const char* stream;
    size_t size;
  } cases[] = {{"00 04 82 08 89 d9 25 b3 6b 66 17 4d c0 3f", 12},
               {"00 06 00 00 04 f0 1f 04 68 1f 28 e2 84 28 e0 1f", 1003},
               {"00 04 c2 88 fd 08 f8 07", 5}};
  for (const Case& c : cases) {
    Bytes stream = from_hex(c.stream), theirs, ours;
    ASSERT_EQ(run_dynamite(stream, theirs), 0) << c.stream;
    ASSERT_EQ(ours_expand(stream, ours), DCL_OK);
    EXPECT_EQ(theirs.size(), c.size);
    EXPECT_TRUE(ours == theirs) << c.stream;
  }
}

// Past a megabyte the encoder moves its tables' positions down: the
// matches found after that must still be right, and as good.
TEST(DclInteropLong, BeyondTheFirstMegabyte) {
  Bytes data = concat({make_text(500000, 31), make_binary(400000, 32), make_runs(200000, 33), make_text(300000, 31)});
  for (unsigned mode : {0u, 1u}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    Bytes ours, theirs, back;
    ASSERT_EQ(dcl_implode(data.data(), data.size(), mode, 4096, ours), DCL_OK);
    EXPECT_EQ(ours_expand(ours, back), DCL_OK);
    EXPECT_TRUE(back == data);
    EXPECT_EQ(storm_explode(ours, back), 0u);
    EXPECT_TRUE(back == data) << "StormLib disagrees";
    ASSERT_EQ(storm_implode(data, mode, 4096, theirs), 0u);
    EXPECT_LE(ours.size(), theirs.size()) << "ours " << ours.size() << " theirs " << theirs.size();
  }
}

TEST(DclInteropSmallest, PicksTheShortestDictionary) {
  for (const char* name : {"text", "period1024", "runs"}) {
    const Bytes& data = corpora().at(name);
    Bytes best, trial;
    ASSERT_EQ(dcl_implode_smallest(data.data(), data.size(), 0, best), DCL_OK);
    for (unsigned dict : {1024u, 2048u, 4096u}) {
      ASSERT_EQ(dcl_implode(data.data(), data.size(), 0, dict, trial), DCL_OK);
      EXPECT_LE(best.size(), trial.size()) << name << " " << dict;
    }
    Bytes back;
    EXPECT_EQ(ours_expand(best, back), DCL_OK);
    EXPECT_TRUE(back == data);
  }
}

}  // namespace
