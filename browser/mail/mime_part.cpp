// A message file's MIME structure: part headers and multipart bodies.
#include "mail.h"

bool MimeParsePart(MimePart* part) { return false; }
bool MimeReadPart(MimePart* part) { return false; }
bool MimeSplitMultipart(MimePart* part) { return false; }
bool MimeFindInFile(DOS_FILE* file, const char* text) { return false; }
void MimeFreeParts(MimePart* first) {}
