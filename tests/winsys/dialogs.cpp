// Dialogs on the ready drive tree (the VGA driver): a standard window whose
// menu, loaded from DIALOGS.RES, opens a modal dialog of that module holding
// one of every control kind, then a Yes/No message box. The script drives
// the dialog from the keyboard (tabs, typing, arrows, the drop-down, a
// mnemonic, Enter on OK) and then with the mouse; the dialog procedure logs
// what the controls tell it and, on OK, the state of each control; the
// window logs every command and the answer of each box. Last, the standard
// file dialog opens a file of C:\FILES\SUB; the window logs the full path
// it answers and the current directory before and after. Exit in the menu
// ends the program.
#include <pc/dosrt.h>
#include <pc/pc.h>

#include <string.h>

#include <initializer_list>

#include "ctl.h"
#include "ctl_spin.h"
#include "gfx_draw.h"
#include "mle_internal.h"
#include "vu.h"
#include "vu_paint.h"
#include "vu_pos.h"
#include "wstest_loop.h"

namespace {

// Runs a menu-driven window whose commands open a modal dialog, a message box and a file dialog,
// and logs each answer. ClientProc passes a menu command to Command, which does not return until
// the box it opened is closed. Meanwhile ControlsDlgProc fills the dialog's controls, follows its
// scroll bar and dismisses the dialog with the id of the command that closed it. The window and
// the dialog both draw on g_module, so it is loaded before the frame is created and freed after
// the frame is destroyed.
AnchorBlock* g_anchor;
ResourceModule* g_module;
VuHandle g_frame, g_client;

enum : uint32_t {
    // These ids tie the code to the dialog in the module and have to match it. ID_HUGE stands
    // apart in number but is read together with the three other radio buttons.
    DLG_CONTROLS = 100,
    ID_ENTRY = 102,
    ID_REMEMBER = 103,
    ID_EXTRA = 104,
    ID_SMALL = 105,
    ID_MEDIUM = 106,
    ID_LARGE = 107,
    ID_LIST = 108,
    ID_COMBO = 109,
    ID_SCROLL = 110,
    ID_SPIN = 111,
    ID_MLE = 112,
    ID_HUGE = 113,
};
enum : uint32_t { CMD_CONTROLS = 11, CMD_QUESTION = 12, CMD_OPEN = 13, CMD_EXIT = 14 };

int32_t Item(VuHandle dlg, uint32_t id, uint32_t msg, uint32_t p1 = 0, uint32_t p2 = 0) {
    return VuSendItemMessage(dlg, id, msg, p1, p2);
}

void LogText(const char* name, VuHandle dlg, uint32_t id) {
    // Starts empty, so a query that writes nothing logs [] and not stray bytes.
    char text[64] = "";
    VuQueryDialogItemText(dlg, id, sizeof text, text);
    dos_printf("%s [%s]\n", name, text);
}

// Serves the list box and the drop-down alike, as both are asked with the same list messages. With
// no selection the index is negative, the text is not asked for and the log shows [].
void LogListItem(const char* name, VuHandle dlg, uint32_t id) {
    int32_t i = Item(dlg, id, VM_LISTQUERYSELECTION, (uint32_t)LIST_FIRST);
    char text[32] = "";
    if (i >= 0)
        Item(dlg, id, VM_LISTQUERYITEMTEXT, (uint32_t)i | sizeof text << 16,
             (uint32_t)(uintptr_t)text);
    dos_printf("%s %d [%s]\n", name, (int)i, text);
}

// The multi-line edit's text as it exports it, line ends shown as "|".
void LogMle(VuHandle dlg) {
    static char buf[256];
    VuHandle mle = VuWindowFromId(dlg, ID_MLE);
    VuSendMessage(mle, VM_MLESETTRANSFERFORMAT, 1, 0);
    // One byte is held back for the terminator: the control is told 255, so even a full export of
    // 255 bytes leaves buf[255] free for the zero.
    VuSendMessage(mle, VM_MLESETIMPORTEXPORT, (uint32_t)(uintptr_t)buf, sizeof buf - 1);
    int32_t off = 0, count = VuSendMessage(mle, VM_MLEQUERYTEXTLENGTH, 0, 0);
    // The offset and the count go in by address, so both have to be variables. A zero or negative
    // answer ends the text at buf[0] below.
    const int32_t n =
        VuSendMessage(mle, VM_MLEEXPORT, (uint32_t)(uintptr_t)&off, (uint32_t)(uintptr_t)&count);
    buf[n > 0 ? n : 0] = 0;
    dos_printf("mle [");
    // For a line end the format is just "|" and the character passed along is ignored. Other
    // characters go through %c, so a percent sign in the text is printed as it is.
    for (char* p = buf; *p; p++) dos_printf(*p == '\n' ? "|" : "%c", *p);
    dos_printf("]\n");
}

void LogState(VuHandle dlg) {
    LogText("entry", dlg, ID_ENTRY);
    dos_printf("checks %d %d\n", (int)Item(dlg, ID_REMEMBER, VM_BUTTONQUERYCHECK),
               (int)Item(dlg, ID_EXTRA, VM_BUTTONQUERYCHECK));
    dos_printf("radios %d %d %d %d\n", (int)Item(dlg, ID_SMALL, VM_BUTTONQUERYCHECK),
               (int)Item(dlg, ID_MEDIUM, VM_BUTTONQUERYCHECK),
               (int)Item(dlg, ID_LARGE, VM_BUTTONQUERYCHECK),
               (int)Item(dlg, ID_HUGE, VM_BUTTONQUERYCHECK));
    LogListItem("list", dlg, ID_LIST);
    LogText("combo", dlg, ID_COMBO);
    LogListItem("combo list", dlg, ID_COMBO);
    dos_printf("scroll %d\n", (int)Item(dlg, ID_SCROLL, VM_SCROLLQUERYPOS));
    // Stays -1 in the log if the query stores no value.
    int32_t spin = -1;
    Item(dlg, ID_SPIN, VM_SPINQUERYVALUE, (uint32_t)(uintptr_t)&spin, 0);
    dos_printf("spin %d\n", (int)spin);
    LogMle(dlg);
}

uint32_t IdOf(VuHandle w) { return VuQueryWindowWord16(w, VU_QWS_ID); }

int32_t ControlsDlgProc(VuHandle dlg, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_INITDIALOG:
            // p1 is the handle of a control here, not an id, hence IdOf.
            dos_printf("init, focus to %u\n", (unsigned)IdOf(p1));
            // Filled on each opening, since every run of the dialog creates its controls anew.
            for (const char* t : {"Apple", "Banana", "Cherry", "Damson", "Elder"})
                Item(dlg, ID_LIST, VM_LISTINSERTITEM, (uint32_t)LIST_END, (uint32_t)(uintptr_t)t);
            for (const char* t : {"Red", "Green", "Blue"})
                Item(dlg, ID_COMBO, VM_LISTINSERTITEM, (uint32_t)LIST_END, (uint32_t)(uintptr_t)t);
            Item(dlg, ID_SCROLL, VM_SCROLLSETSCROLLBAR, 0, 0 | 10u << 16);
            Item(dlg, ID_SPIN, VM_SPINSETCURRENTVALUE, 5);
            return 0;
        case VM_CONTROLNOTIFY:
            dos_printf("notify %u code %u\n", (unsigned)(p1 & 0xFFFF), (unsigned)(p1 >> 16));
            return 0;
        case VM_HSCROLL: {
            const unsigned code = (unsigned)(p2 >> 16);
            dos_printf("hscroll %u code %u\n", (unsigned)(p1 & 0xFFFF), code);
            // The owner moves the bar: one step per line code.
            int32_t pos = Item(dlg, ID_SCROLL, VM_SCROLLQUERYPOS);
            // From 3, a line down sets 4 and a line up sets 2. Any other code sets the position
            // just read once more.
            if (code == SCROLL_LINEUP) pos--;
            if (code == SCROLL_LINEDOWN) pos++;
            Item(dlg, ID_SCROLL, VM_SCROLLSETPOS, (uint32_t)pos);
            return 0;
        }
        case VM_COMMAND:
            dos_printf("dialog command %u source %u\n", (unsigned)(p1 & 0xFFFF),
                       (unsigned)(p2 & 0xFFFF));
            // Command 1 logs the controls before the dialog is dismissed, while they can still be
            // asked. Whatever the command, its id becomes the answer of VuDialogBox, so command 1
            // ends as "dialog answers 1".
            if ((p1 & 0xFFFF) == 1) LogState(dlg);
            VuDismissDialog(dlg, p1 & 0xFFFF);
            return 0;
    }
    return VuDefDlgProc(dlg, msg, p1, p2);
}

void LogCurrentDir(const char* when) {
    char dir[VU_FD_PATH] = "";
    uint32_t length = sizeof dir;
    VuQueryCurrentDir(0, dir, &length);
    // The leading backslash is printed here, so an empty directory string shows as the root.
    dos_printf("current directory %s \\%s\n", when, dir);
}

void OpenFile() {
    LogCurrentDir("before");
    FileDialogRec rec = {};
    rec.size = sizeof rec;
    rec.flags = VU_FDS_OPEN | VU_FDS_CENTER;
    // The same field takes the starting pattern and gives back the chosen path, so the path is
    // logged only when the result is 1; otherwise the pattern could pass for an answer.
    strcpy(rec.fullFile, "C:\\FILES\\*.*");
    const uint32_t ran = VuFileDialog(VU_HWND_DESKTOP, g_frame, &rec);
    dos_printf("file dialog %u result %u error %u [%s]\n", (unsigned)ran, (unsigned)rec.result,
               (unsigned)rec.error, rec.result == 1 ? rec.fullFile : "");
    LogCurrentDir("after");
}

void Command(uint32_t id) {
    switch (id) {
        case CMD_CONTROLS:
            dos_printf("dialog answers %u\n",
                       (unsigned)VuDialogBox(VU_HWND_DESKTOP, g_frame, ControlsDlgProc, g_module,
                                             DLG_CONTROLS, nullptr));
            break;
        case CMD_QUESTION:
            dos_printf("message box answers %u\n",
                       (unsigned)VuMessageBox(VU_HWND_DESKTOP, g_frame, "Keep these settings?",
                                              "Dialogs", 0, VU_MB_YESNO | VU_MB_QUERY));
            break;
        case CMD_OPEN: OpenFile(); break;
        case CMD_EXIT: VuPostMessage(g_client, VM_QUIT, 0, 0); break;
    }
}

int32_t ClientProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_COMMAND:
            // Logged before Command runs, so this line stands ahead of all that the opened box
            // logs.
            dos_printf("command %u source %u\n", (unsigned)(p1 & 0xFFFF), (unsigned)(p2 & 0xFFFF));
            Command(p1 & 0xFFFF);
            return 0;
        case VM_PAINT: {
            PresSpace* ps = VuBeginPaint(w, nullptr, nullptr);
            if (!ps) return 0;
            Rect r;
            VuQueryWindowRect(w, &r);
            GfxFillRect(ps, &r, 7);
            VuEndPaint(ps);
            return 0;
        }
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

}  // namespace

int dos_main(int, char**) {
    g_anchor = WsTestStart();
    if (!g_anchor) return 1;
    char error[80] = "";
    // A nonzero answer means failure, unlike the window calls below, where zero does.
    if (VuLoadResourceModule(error, sizeof error, "C:\\NIMBRO\\DIALOGS.RES", &g_module)) {
        dos_printf("FAILED: DIALOGS.RES %s\n", error);
        return 1;
    }
    QueueRec* q = VuCreateQueue(g_anchor, 30);
    VuRegisterClass(g_anchor, VuClassName("DialogsClient"), ClientProc, 0, 0);
    const uint32_t flags = FRM_TITLE | FRM_SIZING | FRM_MENU;
    g_frame = VuCreateStdWindow(VU_HWND_DESKTOP, VU_STYLE_CLIPCHILDREN, &flags,
                                VuClassName("DialogsClient"), "Dialogs", VU_STYLE_VISIBLE, g_module,
                                1, &g_client);
    if (!q || !g_frame || !g_client) {
        dos_printf("FAILED: windows\n");
        return 1;
    }
    VuSetWindowPos(g_frame, VU_HWND_TOP, 20, 20, 600, 440,
                   VU_POS_SIZE | VU_POS_MOVE | VU_POS_ZORDER | VU_POS_SHOW);
    VuSetFocus(VU_HWND_DESKTOP, g_client);
    dos_printf("ready\n");
    WsTestLoop(g_anchor);
    VuDestroyWindow(g_frame);
    VuDestroyQueue(q);
    VuFreeResourceModule(g_module);
    VuTerminate(g_anchor);
    dos_printf("done\n");
    return 0;
}
