// The load status and the progress callback slot.
#include "br_load.h"

uint8_t g_LoadStatus;
ProgressCallback g_ProgressCallback;

int BrReportProgress(int code) { return g_ProgressCallback ? g_ProgressCallback(code) : 1; }
