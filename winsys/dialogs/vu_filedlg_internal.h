// The file dialog's own state and the steps its procedure is made of.
#pragma once
#include <stdint.h>

#include "vu_filedlg.h"

#pragma pack(push, 1)
struct FileDlgDrive {
    uint16_t kind;  // VuQueryDriveKind at the start
    char savedDir
        [VU_FD_PATH];  // "X:\DIR" as it was when the dialog first changed it; "" = untouched
};

// Window word 0 of the dialog, from VM_INITDIALOG to the end of the dialog.
struct FileDlgState {
    FileDialogRec* rec;
    VuHandle dialog;
    uint32_t enterInList;  // a list is handling Enter: the OK it causes is already acted on
    uint32_t refocus;      // give the entry field the focus once that OK arrives
    char title[256];
    char dir[VU_FD_PATH];  // the current directory D
    char driveText[4];
    char selDir[VU_FD_PATH];
    char selFile[VU_FD_PATH];
    char name[VU_FD_PATH];  // the name or pattern P
    VuWindowProc listProc;  // the lists' own procedure
    uint32_t startDrive;
    FileDlgDrive drives[26];
    char scratch[VU_FD_PATH];
};
#pragma pack(pop)
static_assert(sizeof(FileDlgState) == 8396, "the file dialog's state is 8396 bytes");

FileDlgState* VuFileDlgState(VuHandle dialog);

// Bounded copy: 0 (and an empty destination) when the text does not fit.
int VuFileDlgCopy(char* dest, uint32_t size, const char* src);
int VuFileDlgHasWildcard(const char* name);

// Drives and directories. Selecting: the drive becomes current and D its
// current directory (1), or nothing changes (0). Changing: the current
// directory becomes target and so does D (1), or D stays (0); the drive's
// first directory is noted before.
int VuFileDlgSelectDrive(FileDlgState* s, char letter);
int VuFileDlgChangeDir(FileDlgState* s, const char* target);
// D with the directory list's selection applied (".." the parent), into out.
int VuFileDlgApplyDir(const FileDlgState* s, const char* entry, char* out, uint32_t size);
// The letter names a present drive that DOS makes current.
int VuFileDlgDriveUsable(FileDlgState* s, char letter);
// Every drive's noted directory, then the starting drive, made current again.
void VuFileDlgRestoreDrives(FileDlgState* s);

// Lists.
void VuFileDlgFillDrives(FileDlgState* s);
void VuFileDlgFillLists(FileDlgState* s);
// The selected text of a list ("" without a selection).
void VuFileDlgListSelection(FileDlgState* s, uint32_t id, char* out, uint32_t size);
int32_t VuFileDlgListProc(VuHandle list, uint32_t msg, uint32_t p1, uint32_t p2);
