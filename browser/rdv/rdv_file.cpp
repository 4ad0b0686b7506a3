// The file-transfer connection. (Being written.)
#include "rdv.h"

void RdvFileTransfer(Frame*) {}
void RdvFileTimerTick(Frame*) {}
void RdvCloseFileTransfer(Frame*) {}
