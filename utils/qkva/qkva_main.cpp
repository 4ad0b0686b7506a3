// qkva: the KVA probe; takes no arguments.
#include <pc/dosrt.h>

#include "qkva.h"

int dos_main(int, char**) { return QkvaRun(dos_getenv("DPXSPATH")); }
