// The $...$ variables of script texts, expanded just before each use.
#include "install/base/substitute.h"

#include <stdio.h>
#include <string.h>

#include "install/base/ascii.h"
#include "install/base/errors.h"
#include "install/base/state.h"

namespace {

enum { SUBSTITUTE_MAX = PATH_SIZE - 1 };

struct Variable {
  const char* name;
  const char* (*value)();
};

// In the order of replacement: a value may hold a later variable's name,
// which is then replaced too.
const Variable kVariables[] = {
    {"$SOURCEDIR$", [] { return g_state.sourceDir.c_str(); }},
    {"$DEFAULTDIR$", [] { return g_state.defaultDir.c_str(); }},
    {"$DIR2$", [] { return g_state.dir2.c_str(); }},
    {"$DIR3$", [] { return g_state.dir3.c_str(); }},
    {"$LOCATEDIR$", [] { return g_state.locateDir.c_str(); }},
    {"$ASK1$", [] { return g_state.askAnswer[0].c_str(); }},
    {"$ASK2$", [] { return g_state.askAnswer[1].c_str(); }},
    {"$ASK3$", [] { return g_state.askAnswer[2].c_str(); }},
    {"$ASK4$", [] { return g_state.askAnswer[3].c_str(); }},
    {"$ASK5$", [] { return g_state.askAnswer[4].c_str(); }},
    {"$SYSTEM$", [] { return g_state.systemArg.c_str(); }},
    {"$SYS2$", [] { return g_state.sys2Arg.c_str(); }},
    {"$SYS3$", [] { return g_state.sys3Arg.c_str(); }},
    {"$LEFT$", [] { return g_state.searchLeft.c_str(); }},
    {"$RIGHT$", [] { return g_state.searchRight.c_str(); }},
    {"$SEARCH$", [] { return g_state.searchText.c_str(); }},
    {"$SOURCEDRIVE$", [] { return g_state.sourceDrive.c_str(); }},
    {"$DEFAULTDRIVE$", [] { return g_state.destDrive.c_str(); }},
    {"$LOCATEDRIVE$", [] { return g_state.locateDrive.c_str(); }},
};

}  // namespace

void substitute_variables(char* text) {
  for (const Variable& v : kVariables) substitute_variable(text, v.name, v.value());
}

// First place where the (upper-case) name stands in the text, any case.
static const char* find_name(const char* text, const char* name, size_t nameLength) {
  for (const char* p = text; *p; ++p) {
    size_t i = 0;
    while (i < nameLength && p[i] && upper(p[i]) == name[i]) ++i;
    if (i == nameLength) return p;
  }
  return nullptr;
}

[[noreturn]] static void too_long(const char* name) {
  char message[80];
  snprintf(message, sizeof message, "Cannot substitute %s -- line too long", name);
  fatal_exit(message);
}

void substitute_variable(char* text, const char* name, const char* value) {
  size_t nameLength = strlen(name);
  size_t valueLength = strlen(value);
  if (nameLength == 0) return;
  // A value that keeps the text's length yet recreates the name (the name
  // itself, say) would repeat forever; growing values stop at the limit.
  // Past this many rounds the text can only be going round in circles.
  for (int round = 0;; ++round) {
    const char* match = find_name(text, name, nameLength);
    if (!match) return;
    size_t at = size_t(match - text);
    size_t length = strlen(text);
    if (length - nameLength + valueLength > SUBSTITUTE_MAX || round >= 4 * PATH_SIZE) too_long(name);
    // The value may be a copy of part of the text: build aside.
    char result[PATH_SIZE];
    memcpy(result, text, at);
    memcpy(result + at, value, valueLength);
    memcpy(result + at + valueLength, text + at + nameLength, length - at - nameLength + 1);
    memcpy(text, result, strlen(result) + 1);
  }
}

void tidy_path(char* path) {
  size_t from = path[0] && path[1] == ':' ? 3 : 2;
  if (strlen(path) <= from) return;
  char* out = path + from;
  for (const char* in = out; *in; ++in)
    if (*in != '\\' || out[-1] != '\\') *out++ = *in;
  *out = '\0';
}

void substitute_path(char* path) {
  substitute_variables(path);
  tidy_path(path);
}
