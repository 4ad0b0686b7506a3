// install: the installer, INSTALL.EXE on the first diskette.
#include "install.h"

int dos_main(int argc, char** argv) { return InstallRun(argc, argv); }
