// Local files: the checks on DOS file names and the reader behind file: URLs.
#pragma once
#include "br_url.h"

bool BrIsDeviceName(const char* path);
bool BrIsValidFileName(const char* path);
ResponseRec* BrReadLocalFile(const char* path, const char* url);
