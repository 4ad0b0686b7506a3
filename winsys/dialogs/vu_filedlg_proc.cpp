// The file dialog's default procedure: set-up, the lists' notifications, OK
// and the end of the dialog, which puts the drives and directories it
// changed back as they were.
#include <string.h>

#include "ctl.h"
#include "vu_codepage.h"
#include "vu_core_internal.h"
#include "vu_dos.h"
#include "vu_filedlg_internal.h"
#include "vu_resource.h"
#include "vu_msgbox.h"

namespace {

const uint32_t kLists[3] = {VU_FDID_DRIVES, VU_FDID_DIRS, VU_FDID_FILES};

int16_t loadString(uint32_t id, char* out, uint32_t size) {
    if (!g_vu.messageModule) return 0;
    return VuLoadString(g_vu.anchor, (ResourceModule*)g_vu.messageModule, id, size, out);
}

VuHandle itemOf(FileDlgState* s, uint32_t id) { return VuWindowFromId(s->dialog, id); }

// Lists back to their own procedure, the drives back as they were, the
// state freed. The dialog itself is left alone.
void release(FileDlgState* s) {
    if (s->listProc)
        for (uint32_t id : kLists)
            if (VuHandle l = itemOf(s, id)) VuSubclassWindow(l, s->listProc);
    VuFileDlgRestoreDrives(s);
    VuSetWindowWord32(s->dialog, 0, 0);
    VuFree(s);
}

void endDialog(FileDlgState* s, uint32_t result, uint32_t error) {
    s->rec->result = result;
    s->rec->error = error;
    if (s->listProc)
        for (uint32_t id : kLists)
            if (VuHandle l = itemOf(s, id)) VuSubclassWindow(l, s->listProc);
    s->listProc = nullptr;
    VuDismissDialog(s->dialog, result);
    release(s);
}

void selectAllAndFocus(FileDlgState* s) {
    VuHandle entry = itemOf(s, VU_FDID_NAME);
    VuSendMessage(entry, VM_ENTRYSETSEL, 0xFFFF0000u, 0);
    // While a list handles Enter the focus would not stay: it is given when
    // the OK that Enter causes arrives.
    if (s->enterInList)
        s->refocus = 1;
    else
        VuSetFocus(VU_HWND_DESKTOP, entry);
}

void enableOk(FileDlgState* s) {
    VuEnableWindow(itemOf(s, VU_FDID_OK), VuQueryWindowTextLength(itemOf(s, VU_FDID_NAME)) > 0);
}

void badDrive(FileDlgState* s) {
    char text[256];
    if (loadString(300, text, sizeof text) > 0)
        VuMessageBox(VU_HWND_DESKTOP, s->dialog, text, s->title, 0, 0x4020);
}

void setLabels(FileDlgState* s) {
    static const uint32_t kLabels[][2] = {
        {VU_FDID_OK, 1},           {VU_FDID_CANCEL, 2},     {VU_FDID_NAMELABEL, 258},
        {VU_FDID_DRIVELABEL, 259}, {VU_FDID_DIRLABEL, 260}, {VU_FDID_FILELABEL, 261},
        {VU_FDID_HELP, 8},
    };
    for (auto& l : kLabels) {
        char text[64];
        if (loadString(l[1], text, sizeof text) > 0) VuSetDialogItemText(s->dialog, l[0], text);
    }
}

void position(FileDlgState* s) {
    PositionRec me{}, parent{};
    VuQueryWindowPos(s->dialog, &me);
    if (s->rec->flags & VU_FDS_CENTER) {
        VuQueryWindowPos(VuQueryWindow(s->dialog, VU_QW_PARENT), &parent);
        VuSetWindowPos(s->dialog, 0, (parent.cx - me.cx) / 2, (parent.cy - me.cy) / 2, 0, 0,
                       VU_POS_MOVE);
    } else {
        VuSetWindowPos(s->dialog, 0, s->rec->x, s->rec->y, 0, 0, VU_POS_MOVE);
    }
}

// The record's starting name as a full path, split into D's target and P.
void startingPlace(FileDlgState* s, char* dir, char* name) {
    char given[VU_FD_PATH] = "*.*";
    size_t n = strnlen(s->rec->fullFile, sizeof s->rec->fullFile);
    if (n && n < sizeof given) memcpy(given, s->rec->fullFile, n + 1);
    if (n >= sizeof given) strcpy(given, "");  // not a text: unresolvable
    char* full = s->scratch;
    if (!given[0] || VuMakeFullPath(given, full, sizeof s->scratch)) strcpy(full, "C:\\FILE.TMP");
    VuSplitPath(full, dir, name);
}

int32_t initDialog(VuHandle dialog, FileDialogRec* rec) {
    if (!rec) return 0;
    FileDlgState* s = (FileDlgState*)VuAlloc(sizeof(FileDlgState));
    if (!s) {
        rec->result = 0;
        rec->error = VU_FDERR_NOMEMORY;
        VuDismissDialog(dialog, 0);
        return 1;
    }
    memset(s, 0, sizeof *s);
    s->rec = rec;
    s->dialog = dialog;
    VuSetWindowWord32(dialog, 0, (uint32_t)(uintptr_t)s);
    position(s);
    VuQueryCurrentDisk(&s->startDrive, nullptr);
    for (uint32_t i = 0; i < 26; i++) s->drives[i].kind = (uint16_t)VuQueryDriveKind(i);

    setLabels(s);
    if (!rec->title || !VuFileDlgCopy(s->title, sizeof s->title, rec->title))
        loadString((rec->flags & VU_FDS_SAVEAS) ? 257 : 256, s->title, sizeof s->title);
    VuSetWindowText(dialog, s->title);

    if (rec->initialDrive && rec->initialDrive[0]) {
        if (!VuFileDlgDriveUsable(s, rec->initialDrive[0])) {
            endDialog(s, 0, VU_FDERR_BADDRIVE);
            return 1;
        }
    }
    char dir[VU_FD_PATH], name[VU_FD_PATH];
    startingPlace(s, dir, name);
    VuFileDlgChangeDir(s, dir);
    if (!VuFileDlgSelectDrive(s, dir[0])) VuFileDlgSelectDrive(s, (char)('A' + s->startDrive - 1));
    VuFileDlgCopy(s->name, sizeof s->name, name);

    VuFileDlgFillDrives(s);
    VuFileDlgFillLists(s);
    if ((rec->flags & VU_FDS_SAVEAS) && !(rec->flags & VU_FDS_ENABLEFILES)) {
        VuEnableWindow(itemOf(s, VU_FDID_FILELABEL), 0);
        VuEnableWindow(itemOf(s, VU_FDID_FILES), 0);
    }
    VuHandle entry = itemOf(s, VU_FDID_NAME);
    VuSendMessage(entry, VM_ENTRYSETTEXTLIMIT, VU_FD_PATH - 1, 0);
    VuSetWindowText(entry, s->name);
    VuSendMessage(entry, VM_ENTRYSETSEL, 0xFFFF0000u, 0);
    enableOk(s);
    if (rec->okText) VuSetDialogItemText(dialog, VU_FDID_OK, rec->okText);
    if (!(rec->flags & VU_FDS_HELPBUTTON))
        if (VuHandle help = itemOf(s, VU_FDID_HELP)) VuDestroyWindow(help);
    for (uint32_t id : kLists)
        if (VuHandle l = itemOf(s, id)) {
            VuWindowProc was = VuSubclassWindow(l, VuFileDlgListProc);
            if (!s->listProc) s->listProc = was;
        }
    return 0;
}

// OK: a file to accept, or a place and a pattern to show.
void ok(FileDlgState* s) {
    char text[VU_FD_PATH];
    VuQueryDialogItemText(s->dialog, VU_FDID_NAME, sizeof text, text);
    if (!text[0]) return;
    uint8_t first = (uint8_t)text[0];
    if (((first | 0x20) >= 'a' && (first | 0x20) <= 'z') && text[1] == ':') {
        if (!VuFileDlgDriveUsable(s, (char)first)) {
            badDrive(s);
            return;
        }
        // The check made that drive current; D's drive stays the current
        // one, so that relative names still mean D.
        if (s->dir[0]) VuSetDefaultDisk((uint32_t)(s->dir[0] - 'A' + 1));
    }
    char full[VU_FD_PATH], dir[VU_FD_PATH], name[VU_FD_PATH];
    if (VuMakeFullPath(text, full, sizeof full)) {
        selectAllAndFocus(s);
        return;
    }
    // A text ending in "\" names a directory: the full path keeps it, so
    // that no name is split off.
    size_t tn = strlen(text), fn = strlen(full);
    if (VuFindLastByte(text, '\\') == text + tn - 1 && full[fn - 1] != '\\') {
        if (fn + 2 > sizeof full) {
            selectAllAndFocus(s);
            return;
        }
        full[fn] = '\\';
        full[fn + 1] = 0;
    }
    VuSplitPath(full, dir, name);
    if (name[0] && !VuFileDlgHasWildcard(name) && !VuFileDlgIsConsole(name)) {
        // The other device names are refused whatever the procedure says
        // (after it has had its chance to tell the user why).
        if (!VuSendMessage(s->dialog, VM_FILEDLGVALIDATE, (uint32_t)(uintptr_t)full, 0) ||
            VuIsDeviceName(name)) {
            selectAllAndFocus(s);
            return;
        }
        memcpy(s->rec->fullFile, full, strlen(full) + 1);
        endDialog(s, 1, VU_FDERR_NONE);
        return;
    }
    VuFileDlgSelectDrive(s, dir[0]);
    VuFileDlgChangeDir(s, dir);
    VuFileDlgCopy(s->name, sizeof s->name, name);
    VuFileDlgFillLists(s);
    VuSendMessage(itemOf(s, VU_FDID_DRIVES), VM_LISTSELECTITEM, 0xFFFF, 0);
}

void notify(FileDlgState* s, uint32_t id, uint32_t code) {
    switch (id) {
        case VU_FDID_NAME:
            if (code == ENTRYN_CHANGE) enableOk(s);
            return;
        case VU_FDID_DRIVES:
            if (code != LISTN_ENTER) return;
            VuFileDlgListSelection(s, id, s->driveText, sizeof s->driveText);
            if (s->driveText[0]) VuFileDlgSelectDrive(s, s->driveText[0]);
            VuFileDlgFillLists(s);
            return;
        case VU_FDID_DIRS: {
            if (code != LISTN_ENTER) return;
            VuFileDlgListSelection(s, id, s->selDir, sizeof s->selDir);
            char target[VU_FD_PATH];
            if (VuFileDlgApplyDir(s, s->selDir, target, sizeof target))
                VuFileDlgChangeDir(s, target);
            VuFileDlgFillLists(s);
            return;
        }
        case VU_FDID_FILES:
            if (code != LISTN_SELECT && code != LISTN_ENTER) return;
            VuFileDlgListSelection(s, id, s->selFile, sizeof s->selFile);
            if (s->selFile[0]) VuSetDialogItemText(s->dialog, VU_FDID_NAME, s->selFile);
            if (code == LISTN_ENTER && s->selFile[0]) ok(s);
            return;
    }
}

}  // namespace

int32_t VuDefFileDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_INITDIALOG: return initDialog(dialog, (FileDialogRec*)(uintptr_t)p2);
        case VM_FILEDLGVALIDATE: return 1;
        case VM_HELP:
            if (VuHandle owner = VuQueryWindow(dialog, VU_QW_OWNER))
                VuSendMessage(owner, VM_HELP, p1, p2);
            return 0;
    }
    FileDlgState* s = VuFileDlgState(dialog);
    if (!s) {
        // A dialog that has ended takes no more commands (an OK that a
        // list's Enter posted may still arrive).
        if (msg == VM_COMMAND) return 0;
        return VuDefDlgProc(dialog, msg, p1, p2);
    }
    switch (msg) {
        case VM_CONTROLNOTIFY: notify(s, p1 & 0xFFFF, p1 >> 16); return 0;
        case VM_COMMAND:
            if ((p1 & 0xFFFF) != VU_FDID_OK) {
                endDialog(s, p1 & 0xFFFF, VU_FDERR_NONE);
                return 0;
            }
            if (s->enterInList) {
                s->enterInList = 0;
                if (s->refocus) {
                    s->refocus = 0;
                    VuSetFocus(VU_HWND_DESKTOP, itemOf(s, VU_FDID_NAME));
                }
                return 0;
            }
            ok(s);
            return 0;
        case VM_CLOSE: endDialog(s, 2, VU_FDERR_NONE); return 0;
        case VM_DESTROY:
            // Ended from outside (a quit message in the modal loop, say).
            release(s);
            break;
    }
    return VuDefDlgProc(dialog, msg, p1, p2);
}
