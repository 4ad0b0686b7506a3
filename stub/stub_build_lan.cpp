// The LAN build: sockets only.
#include "stub.h"
const int g_StubDialUp = 0;
int dos_main(int argc, char** argv) { return StubMain(argc, argv); }
