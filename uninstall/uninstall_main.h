// The entry point of uninstall, apart so that tests can run it in-process.
#pragma once

// uninstall [DIR]: DIR holds install.log, by default the current
// directory. The result is the exit status: 0 only when everything the
// log records was undone.
int uninstall_main(int argc, char** argv);
