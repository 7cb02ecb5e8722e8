// Does nothing with its arguments and returns zero at once.
int install_main(int, char**) { return 0; }
