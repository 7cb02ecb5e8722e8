// A small DOS program for the harness tests: shows its command line, then
// echoes each key it reads until q (status 7), x (end_process 5) or r
// (reboot); b beeps, o writes to standard output.
#include <cstdio>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/pc/machine.h"
#include "platform/process.h"

static int keyecho_main(int argc, char** argv) {
  console_set_text_color(15);
  console_set_background(1);
  console_clear_window();
  console_put("keyecho ready \xc9\xcd\xbb\r\n");
  for (int i = 0; i < argc; ++i) {
    console_put(argv[i]);
    console_put(" ");
  }
  console_put("\r\n");
  char line[40];
  for (;;) {
    int k = bios_read_key();
    if (k == 0 || k == 0xE0) std::snprintf(line, sizeof line, "key 0 %02X\r\n", bios_read_key());
    else std::snprintf(line, sizeof line, "key %d\r\n", k);
    console_put(line);
    switch (k) {
      case 'q': return 7;
      case 'x': end_process(5);
      case 'r': bios_reboot();
      case 'b': bios_beep(); break;
      case 'o': write_stdout("held output\n"); break;
      default: break;
    }
  }
}

int main(int argc, char** argv) { return platform_main(argc, argv, keyecho_main); }
