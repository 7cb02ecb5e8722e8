// TESTSFX: a stand-in for a self-extracting archive, built as a DOS .COM
// (DOSBox) and as a host program (dosrun's PC runs host programs): it
// prints more lines than the installer's archiver window holds, with a
// tab, a carriage return and a backspace, so the window must break, tab
// and scroll them the same way on both machines. It then waits for Enter
// so that a snapshot shows the window.
#pragma once

inline void testsfx_print(void (*out)(const char*)) {
  out("TESTSFX 1.0  test extractor\n");
  for (char n = '1'; n <= '8'; ++n) {
    char line[] = "  inflating: FILE0.DAT\tok\n";
    line[17] = n;
    out(line);
  }
  out("tab\tstops\tat\teight\n");
  out("overwritten\rOVER\n");
  out("backspace x\b\b!\n");
  out("a long line that runs past the right edge of the window and goes on to the next row\n");
  out("done.");
}
