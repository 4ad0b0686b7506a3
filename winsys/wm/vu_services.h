// Services for frames, dialogs and controls.
#pragma once
#include "vu_types.h"

struct PresSpace;
struct ResourceModule;

// A frame of class #1 with its client (of clientClass, id 0x8008) in one
// call. flags points at the frame-create flags (0 for the standard set);
// clientClass 0 makes no client. The frame, or 0 (then no frame is left).
VuHandle VuCreateStdWindow(VuHandle parent, uint32_t frameStyle, const uint32_t* flags,
                           uint32_t clientClass, const char* title, uint32_t clientStyle,
                           ResourceModule* module, uint32_t frameId, VuHandle* client);

// Dialog units (x in quarters of the system font's average width, y in
// eighths of its line height) to pixels, or back, in place. Both directions
// truncate.
int VuMapDialogPoints(AnchorBlock* anchor, Point* points, int32_t count, int toPixels);

// Ctrl+C, Ctrl+V and Ctrl+X of a VM_CHAR turned into the insert and delete
// keys that the text controls copy, paste and cut with. flags is the low
// byte of the message's p1, character its character.
void VuMapClipboardKey(uint8_t* flags, const uint16_t* character, uint16_t* virtualKey);

// The colours a control draws with: the defaults given.
int VuQueryControlColors(VuHandle window, PresSpace* ps, uint32_t selector, int32_t* foreground,
                         int32_t* background, int32_t defaultForeground, int32_t defaultBackground,
                         uint32_t options);

// Copies text to dest without its mnemonic markers ("~" or 1Eh before the
// mnemonic character) and escapes (1Fh and one character); length 0 or less
// means zero-terminated. Answers the mnemonic's position in dest (FFFFh for
// none) << 16 | the length written; dest holds at most 126 bytes and a zero.
uint32_t VuStripMnemonic(char* dest, const char* text, int32_t length, uint32_t* escapeInfo);
// 1 when the character after the text's first marker is ch, letters of
// either case alike.
int VuMatchMnemonic(const char* text, uint32_t ch);

// Character stepping in the configured code page.
char* VuPrevDbcsChar(AnchorBlock* anchor, const char* start, const char* pos);
char* VuNextDbcsChar(AnchorBlock* anchor, const char* pos);
int VuIsDbcsTrailByte(AnchorBlock* anchor, const char* start, const char* pos);

// "#n" gives n; with allowNumeric, FFh and a 16-bit value gives the value;
// anything else 0.
uint32_t VuParseResourceId(const char* text, int allowNumeric);

int VuIsWindowOfClass(VuHandle window, uint32_t classNumber);
uint32_t VuQueryWindowClassStyle(VuHandle window);
// 1 when the window's parent is a dialog frame.
int VuIsParentDialog(VuHandle window);
// The resource module a dialog frame was loaded from; 0 for other windows.
ResourceModule* VuQueryDialogModule(VuHandle window);
int VuCheckWindowHandle(VuHandle handle);
int VuCheckWindowHandleOrNull(VuHandle handle);

// The window-text answers of simple controls, whose data (window word -8)
// starts with a pointer to their text on the heap.
int VuReplaceControlText(VuHandle window, const char* text);
int VuSetControlParams(VuHandle window, WindowParams* params);
int VuFillWindowParams(VuHandle window, WindowParams* params, const char* text, uint32_t textLength,
                       const void* ctlData, uint32_t ctlDataLength);

// Shows system pointer id over a control, unless its owner picks another.
int VuSetControlPointer(VuHandle window, uint32_t pointerId);
int32_t VuQueryTextWidth(PresSpace* ps, const char* text, int32_t length);
