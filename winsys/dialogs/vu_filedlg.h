// The standard open / save-as dialog: dialog 256 of the system module with
// the texts of the message module. The full path of the chosen file comes
// back in the caller's FileDialogRec.
#pragma once
#include <stdint.h>

#include "vu_types.h"

// Flags of FileDialogRec.
enum : uint32_t {
    VU_FDS_CENTER = 0x001,       // centred over the parent, else at (x, y)
    VU_FDS_HELPBUTTON = 0x008,   // keep the Help button
    VU_FDS_MODELESS = 0x040,     // VuFileDialog answers the dialog window
    VU_FDS_OPEN = 0x100,         // an open dialog
    VU_FDS_SAVEAS = 0x200,       // a save-as dialog
    VU_FDS_ENABLEFILES = 0x800,  // a save-as dialog keeps its file list enabled
};

// Errors of FileDialogRec.
enum : uint32_t {
    VU_FDERR_NONE = 0,
    VU_FDERR_BADFLAGS = 3,  // open and save-as both or neither given
    VU_FDERR_BADDRIVE = 4,  // the initial drive is not usable
    VU_FDERR_NOMEMORY = 7,
};

// Sent to the dialog before a file is accepted: p1 = the full path; an
// answer of 0 refuses it. VuDefFileDlgProc answers 1.
enum : uint32_t { VM_FILEDLGVALIDATE = 4137 };

// Item ids of dialog 256.
enum : uint32_t {
    VU_FDID_OK = 1,
    VU_FDID_CANCEL = 2,
    VU_FDID_NAMELABEL = 257,
    VU_FDID_NAME = 258,
    VU_FDID_DRIVELABEL = 259,
    VU_FDID_DRIVES = 260,
    VU_FDID_DIRLABEL = 263,
    VU_FDID_DIRS = 264,
    VU_FDID_FILELABEL = 265,
    VU_FDID_FILES = 266,
    VU_FDID_HELP = 267,
    VU_FDID_CURDIR = 280,
    VU_FILEDLG_DIALOG = 256,
};

enum : uint32_t { VU_FD_PATH = 260 };

#pragma pack(push, 1)
struct FileDialogRec {
    uint32_t size;  // not read
    uint32_t flags;
    uint32_t user;            // not read
    uint32_t result;          // out: 1 OK, 2 Cancel, 0 on an error
    uint32_t error;           // out: VU_FDERR_
    const char* title;        // 0: string 256 (open) or 257 (save-as) of the message module
    const char* okText;       // 0: the template's
    VuWindowProc dialogProc;  // 0: VuDefFileDlgProc
    uint32_t unread32[2];
    const char* initialDrive;  // 0 or empty: none; else its first character names it
    uint32_t unread44[2];
    char fullFile[VU_FD_PATH];  // in: a path, name or pattern ("" = "*.*"); out: the full path
    uint32_t unread312[3];
    int16_t x, y;  // the position when VU_FDS_CENTER is clear
};
#pragma pack(pop)
static_assert(sizeof(FileDialogRec) == 328, "FileDialogRec is 328 bytes");

// Modeless: the dialog window or 0. Otherwise 1 when the dialog ran (its
// result is in the record), 0 when it did not.
uint32_t VuFileDialog(VuHandle parent, VuHandle owner, FileDialogRec* rec);
// The default procedure; what it does not handle goes to VuDefDlgProc.
int32_t VuDefFileDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2);
