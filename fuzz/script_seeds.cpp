// Writes the seed corpus of the script fuzzer into a directory, and its
// libFuzzer dictionary when a second path is given:
//   fuzz_script_seeds DIR [DICT]
// The seeds are keyword soups, every keyword with each bad value, and a
// few whole scripts that read cleanly; the dictionary holds the words.
#include <stdio.h>

#include <string>

#include "install/core/keywords.h"
#include "tests/unit/install/core/hostile_words.h"

namespace {

bool write_file(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

// Deterministic choices, so the corpus is the same on every run.
uint32_t next_random(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

// A dictionary entry: the word in quotes, with \" \\ and bytes outside
// printable ASCII escaped.
std::string dict_entry(const char* word) {
  std::string out = "\"";
  for (const char* p = word; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c > 0x7E) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += char(c);
    }
  }
  return out + "\"\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: fuzz_script_seeds DIR [DICT]\n");
    return 2;
  }
  std::string dir = argv[1];
  int n = 0;
  auto seed = [&](const std::string& bytes) { return write_file(dir + "/seed" + std::to_string(n++), bytes); };

  uint32_t state = 12345;
  for (int i = 0; i < 100; ++i) {
    std::string s;
    for (int w = 0; w < 60; ++w)
      s += hostile::kWords[next_random(state) % (sizeof hostile::kWords / sizeof *hostile::kWords)];
    if (!seed(s)) return 1;
  }
  for (int i = 0; const char* k = script_keyword(i); ++i)
    for (const char* v : hostile::kValues)
      if (!seed(std::string(k) + v + "\n" + k + v)) return 1;
  const char* const clean[] = {
      "TITLE \"Demo\"\r\nDEFAULTDIR C:\\DEMO\r\nFILE \"A.TXT\"\r\n",
      "BEGINGROUP\r\n1 [ ] One\r\n2 [X] Two\r\nENDGROUP\r\nFILE \"B.TXT\" GROUP=1\r\n"
      "IF GROUP=2\r\nFILE \"C.TXT\"\r\nENDIF\r\n",
      "ASK1 \"Install extras?\"\r\nIF $ASK1$=y\r\nAUTOEXEC ADDPATH ADD=\"SET X=1\"\r\nENDIF\r\n"
      "CONFIG FILEMIN=30 BUFFERMIN=20\r\n",
      "BEGINFIRSTSCREEN\r\nHello\r\nENDFIRSTSCREEN\r\nPOPMESSAGE 1\r\nWait\r\nENDPOP\r\n"
      "FILE \"D.TXT\" popid=1\r\n",
  };
  for (const char* c : clean)
    if (!seed(c)) return 1;

  if (argc > 2) {
    std::string dict;
    for (const char* w : hostile::kWords) dict += dict_entry(w);
    for (int i = 0; const char* k = script_keyword(i); ++i) dict += dict_entry(k);
    for (const char* v : hostile::kValues)
      if (*v) dict += dict_entry(v);
    if (!write_file(argv[2], dict)) return 1;
  }
  return 0;
}
