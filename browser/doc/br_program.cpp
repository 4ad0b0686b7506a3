// NIMBROPR.EXE: the browser. An optional argument is the page to open
// instead of the home page.
#include "br_main.h"

int dos_main(int argc, char** argv) { return BrRunProgram(argc > 1 ? argv[1] : nullptr); }
