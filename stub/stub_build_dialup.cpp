// The dial-up build: sockets and the dialer.
#include "stub.h"
const int g_StubDialUp = 1;
int dos_main(int argc, char** argv) { return StubMain(argc, argv); }
