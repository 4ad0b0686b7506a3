// The message box: dialog 65500 of the system module, its buttons labelled
// from the message module, an icon beside the text.
#pragma once
#include <stdint.h>

#include "vu_types.h"

// Message-box styles.
enum : uint32_t {
    VU_MB_OK = 0,
    VU_MB_OKCANCEL = 1,
    VU_MB_RETRYCANCEL = 2,
    VU_MB_ABORTRETRYIGNORE = 3,
    VU_MB_YESNO = 4,
    VU_MB_YESNOCANCEL = 5,
    VU_MB_CANCEL = 6,
    VU_MB_ENTER = 7,
    VU_MB_ENTERCANCEL = 8,
    VU_MB_QUERY = 0x10,
    VU_MB_WARNING = 0x20,
    VU_MB_INFORMATION = 0x30,
    VU_MB_ERROR = 0x40,
    VU_MB_DEFBUTTON2 = 0x100,
    VU_MB_DEFBUTTON3 = 0x200,
    VU_MB_HELP = 0x2000,
};
// Button kinds, also the answers.
enum : uint32_t {
    VU_MBID_OK = 1,
    VU_MBID_CANCEL = 2,
    VU_MBID_ABORT = 3,
    VU_MBID_RETRY = 4,
    VU_MBID_IGNORE = 5,
    VU_MBID_YES = 6,
    VU_MBID_NO = 7,
    VU_MBID_HELP = 8,
    VU_MBID_ENTER = 9,
    VU_MBID_ERROR = 0xFFFF,
};
enum : uint32_t { VU_MSGBOX_DIALOG = 65500 };

uint32_t VuMessageBox(VuHandle parent, VuHandle owner, const char* text, const char* title,
                      uint32_t windowId, uint32_t style);
int32_t VuMessageBoxDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2);
