// The setup program's start (being built).
#include "setup.h"

int SetupMain(int, char**) { return 1; }
