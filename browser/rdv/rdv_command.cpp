// The qrra: commands. (Being written.)
#include "rdv.h"

const RdvCommandRow RdvCommandTable[] = {{"", nullptr, 0}};
ResponseRec* RdvCommandHandler(Frame*, const char*) { return nullptr; }
