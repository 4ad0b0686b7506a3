// The file side of the page: the file error boxes, choosing a file name
// under the browser's own checks, saving pages and images, selecting and
// copying page text.
#pragma once

// Message box 48 (write error), respectively 44 (cannot open), under title
// 47, owned by the main window.
void BrShowWriteError(void);
void BrShowOpenError(void);
