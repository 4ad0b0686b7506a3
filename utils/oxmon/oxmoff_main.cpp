// oxmoff: any command line is ignored.
#include "oxm.h"

int dos_main(int, char**) { return OxmOffRun(); }
