// The file side of the page: the file error boxes, choosing a file name
// under the browser's own checks, saving pages and images, selecting and
// copying page text.
#pragma once
#include <stdint.h>

#include "vu_filedlg.h"

struct Frame;
struct ImageElement;

// Message box 48 (write error), respectively 44 (cannot open), under title
// 47, owned by the main window.
void BrShowWriteError(void);
void BrShowOpenError(void);

// Flags of a file-name request beside the dialog's own: ask before an
// existing file is replaced, respectively take only a file that is there.
enum : uint32_t { BR_ASK_REPLACE = 0x200, BR_ASK_EXISTING = 0x100 };

// Runs the standard file dialog with BrFileDlgProc's checks; true when it
// was closed with OK and a name (in request->fullFile).
bool BrAskFileName(FileDialogRec* request);
int32_t BrFileDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2);

// Saves the source of the frame's document; 1 when saved.
int DocSavePage(Frame* frame);
// Saves the image of the element, or without one the frame's background
// image, fetched again; 1 when saved.
int DocSaveImage(ImageElement* image, Frame* frame);
// Saves what url names (resolved against the frame), fetched; 1 when saved.
int DocSaveTarget(const char* url, Frame* frame);

void DocSelectAll(Frame* frame);
// The selected text, lines ended by CR LF, into the clipboard.
void DocCopySelection(Frame* frame);
