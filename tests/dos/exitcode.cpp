// Ends with the exit code given as its argument.
#include <stdlib.h>

#include "testlib.h"

int dos_main(int argc, char** argv) { return argc > 1 ? atoi(argv[1]) : 0; }
