// The raw material of hostile scripts: keyword soup and value fragments
// that the reader's table test and the script fuzzer's seeds and
// dictionary are made of, with the reader's own keywords.
#pragma once

namespace hostile {

// Keyword soup: real keywords and value fragments, run together in any
// order.
inline const char* const kWords[] = {
    "FILE ",
    "INSERTDISK ",
    "BEGINGROUP ",
    "ENDGROUP",
    "IF ",
    "ELSE",
    "ENDIF",
    "GROUP=",
    "\"",
    "\"\"",
    "=",
    ",",
    "1 ",
    "[ ]",
    "[X]",
    "\n",
    "\r\n",
    "POPMESSAGE ",
    "ENDPOP",
    "EXITMESSAGE",
    "EXIT",
    "BEGINFIRSTSCREEN",
    "ENDFIRSTSCREEN",
    "AUTOEXEC ",
    "ADDPATH",
    "ADD=",
    "CONFIG ",
    "$ASK1$",
    "ISFILE(C:\\)",
    "DOSVER(>1)",
    "SEARCH(\"a\",x)",
    "SCREENFILLCHAR ",
    "-2147483648",
    "99999999999",
    "ADDTEXT ",
    "RENAME ",
    "DELETE ",
    "RUNATEXIT ",
    "MINDISKSPACE ",
    "1e999M ",
    "popid=",
    "SOURCE=",
};

// Values that are missing, open or wrong for most keywords (every keyword
// the reader knows: script_keyword).
inline const char* const kValues[] = {
    "",     " \"", " \"open",      " =",      " = =",     " 99999999999999", " -5",
    " ,,,", " x=", " GROUP=1,2,3", " \"\"\"", " PROMPT=", " ADD=",           " popid="};

}  // namespace hostile
