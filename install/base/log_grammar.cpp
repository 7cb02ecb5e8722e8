/*
 * Holds the keyword table of the install log and looks it up both ways, from kind to keyword for
 * writing and from line to kind for reading.
 */
#include "install/base/log_grammar.h"

const char kLogNameSeparator[] = ", ";
const char kLogTextSeparator[] = "\", \"";

namespace {

// In LogKind order.
const char* const kKeywords[LOG_KIND_COUNT] = {
    "DIRECTORY: ",
    "FILE: ",
    "RENAME: ",
    "AUTOEXEC: ",
    "CONFIG: ",
    "ADDTEXT: ",
    "DEFAULTDIR: ",
    "UNINSTALLBEGINPROMPT: ",
    "UNINSTALLENDPROMPT: ",
    "UNINSTALLTITLEPROMPT: ",
};

}  // namespace

const char* log_keyword(LogKind kind) { return kind < LOG_KIND_COUNT ? kKeywords[kind] : ""; }

bool log_line_kind(const char* line, size_t length, LogKind* kind, size_t* bodyAt) {
  for (int k = 0; k < LOG_KIND_COUNT; ++k) {
    size_t n = strlen(kKeywords[k]);
    // Case counts, and the length check keeps memcmp inside a line that need not end in a NUL.
    if (length >= n && memcmp(line, kKeywords[k], n) == 0) {
      *kind = LogKind(k);
      *bodyAt = n;
      return true;
    }
  }
  return false;
}
