// Timers 700 and 701: update requests and receiving. (Being written.)
#include "rdv.h"

bool RdvRequestRefresh(Frame*) { return true; }
bool RdvReceiveUpdates(Frame*) { return true; }
