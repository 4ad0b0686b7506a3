// The setup program's entry.
#include <pc/dosrt.h>

#include "setup.h"

int dos_main(int argc, char** argv) { return SetupMain(argc, argv); }
