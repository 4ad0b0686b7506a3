// The clipboard: one text, kept in the file "MVU.CLP" of the current
// directory so that it passes from one program of the suite to the next.
#pragma once
#include "vu_types.h"

enum : uint32_t { VU_CF_TEXT = 1, VU_CFI_POINTER = 0x400 };

int VuOpenClipboard(AnchorBlock* anchor);
// Only VU_CF_TEXT with VU_CFI_POINTER is taken; 1 when the text and its zero
// byte are in the file.
int VuSetClipboardData(AnchorBlock* anchor, const char* text, uint32_t format, uint32_t flags);
int VuEmptyClipboard(AnchorBlock* anchor);
// The text, held until VuCloseClipboard; 0 when there is none.
char* VuQueryClipboardData(AnchorBlock* anchor, uint32_t format);
int VuCloseClipboard(AnchorBlock* anchor);

// Tests stop the clipboard's writer at each step of its save with this.
extern void (*g_vuClipboardSaveStep)(int step);
