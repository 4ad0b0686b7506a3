// The main window's commands (menu items, toolbar buttons, accelerators)
// and its keys.
#include <stdio.h>
#include <string.h>

#include "br_build.h"
#include "br_frame.h"
#include "br_main.h"
#include "br_main_internal.h"
#include "br_msg.h"
#include "br_print.h"
#include "br_quick.h"
#include "br_setdlg.h"
#include "br_settings.h"
#include "br_settings_io.h"
#include "br_stub.h"
#include "ctl.h"
#include "doc_element.h"
#include "doc_file.h"
#include "doc_image.h"
#include "doc_mail.h"
#include "doc_load.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "doc_parser.h"
#include "doc_script.h"
#include "doc_scheme.h"
#include "gfx_driver.h"
#include "vu.h"
#include "vu_heap.h"
#include "vu_filedlg.h"

namespace {

// The multi-line edit's clipboard and selection messages.
enum : uint32_t {
    kMleSetSel = 0x1CA,
    kMleCut = 0x1D8,
    kMleCopy = 0x1D9,
    kMlePaste = 0x1DA,
};

// Bits in the low half of VM_CHAR's p1; command 1070 builds them and BrMainKey tests them.
enum : uint32_t {
    kCtrl = 0x10,
    kAlt = 0x20,
    kVirtual = 0x02,
    kReleased = 0x40,
    kViewSourceItem = 1064,
};

// Virtual keys.
enum : uint32_t {
    VK_TAB = 6,
    VK_BACKTAB = 7,
    VK_NEWLINE = 8,
    VK_ESC = 15,
    VK_PAGEUP = 17,
    VK_PAGEDOWN = 18,
    VK_END = 19,
    VK_HOME = 20,
    VK_LEFT = 21,
    VK_UP = 22,
    VK_RIGHT = 23,
    VK_DOWN = 24,
    VK_ENTER = 30,
};

void Refuse(void) { VuBeep(880, 50); }

// Only an answer of exactly 1 counts as success and refreshes the status line; 0 or any other
// value beeps.
void ShowOrBeep(VuHandle window, int result) {
    if (result == 1)
        BrShowLinkInStatus(window);
    else
        Refuse();
}

// The result is null when there is neither a focused nor a top frame.
Frame* Focused(void) { return g_FocusedFrame ? g_FocusedFrame : g_TopFrame; }

// A command that would start a navigation while a load runs cancels the
// load and runs again afterwards.
bool BusyRepost(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    // The posted message runs its command again from the start, and is posted once more if a load
    // is still running then. Whatever a command does before this call must therefore bear
    // repeating.
    if (!g_BrMain.insideCallback) return false;
    VuPostMessage(window, msg, p1, p2);
    g_BrMain.goOn = 0;
    return true;
}

// A script's message box dispatches the main window's messages while the
// script runs; a command that would clear the page would clear it under the
// run. Such commands are held and posted again, in order, once the run has
// ended (a box has no end for a command that is only posted again).
struct HeldCommand {
    uint32_t msg, p1, p2;
};
// Filled from slot 0 in order of arrival and emptied by BrPostHeldCommands.
HeldCommand s_held[32];
uint32_t s_heldCount;

bool HoldWhileScriptRuns(uint32_t msg, uint32_t p1, uint32_t p2) {
    // The hook may be unset, which counts as no script running.
    if (!g_DocScript.scriptRunning || !g_DocScript.scriptRunning()) return false;
    // With all 32 slots taken, a further command is dropped, yet the answer is still true so that
    // it does not run under the script.
    if (s_heldCount < sizeof s_held / sizeof s_held[0]) s_held[s_heldCount++] = {msg, p1, p2};
    return true;
}

void OpenPullDown(uint32_t id) {
    if (VuHandle menu = BrMenuBar()) VuSendMessage(menu, VM_MENUSELECTITEM, id + 0x10000, 0);
}

// The class of the window with the focus: 6 entry field, 10 MLE, else 0.
int FocusClass(VuHandle* focus) {
    *focus = VuQueryFocus(VU_HWND_DESKTOP);
    // Whole names are compared, so a class "#60" does not pass for "#6". The buffer starts empty
    // and has room for both names sought.
    char name[8] = "";
    if (!*focus || !VuQueryClassName(*focus, sizeof name, name)) return 0;
    if (!strcmp(name, "#6")) return 6;
    if (!strcmp(name, "#10")) return 10;
    return 0;
}

void NotFound(VuHandle window) {
    BrShowStatusTextWnd(window, BrGetMessageText(168));
    Refuse();
}

void PostOpenBuffer(VuHandle window) {
    // The message carries the address of urlText, not a copy, so the text opened is whatever the
    // buffer holds when the message is handled. An empty buffer posts nothing.
    if (g_BrMain.urlText[0])
        VuPostMessage(window, VM_BROPENURL, (uint32_t)(uintptr_t)g_BrMain.urlText, 0);
}

void SelectAllInUrlField(const char* text) {
    // With the menu disabled, BrComputeViewRect keeps no strip at the top of the client, and the
    // shortcuts that fill the URL field do nothing.
    if (g_Settings.disablemenu || !g_BrMain.urlField) return;
    VuSendMessage(g_BrMain.urlField, VM_ENTRYSETSEL, BR_ENTRY_SELECT_ALL, 0);
    VuSetWindowText(g_BrMain.urlField, text);
    VuSetFocus(VU_HWND_DESKTOP, g_BrMain.urlField);
}

// Answers 1 when an entry field or MLE has the focus and was sent the message, and 0 when the
// caller should act on the page instead.
int32_t Edit(VuHandle window, uint32_t id) {
    VuHandle focus;
    const int cls = FocusClass(&focus);
    if (!cls) return 0;
    uint32_t msg = 0, p1 = 0, p2 = 0;
    switch (id) {
        case 1114: msg = cls == 6 ? (uint32_t)VM_ENTRYCUT : (uint32_t)kMleCut; break;
        case 1115: msg = cls == 6 ? (uint32_t)VM_ENTRYCOPY : (uint32_t)kMleCopy; break;
        case 1116: msg = cls == 6 ? (uint32_t)VM_ENTRYPASTE : (uint32_t)kMlePaste; break;
        case 1117:
            // An entry field takes both ends of its selection from p1.
            if (cls == 6) {
                msg = VM_ENTRYSETSEL;
                p1 = BR_ENTRY_SELECT_ALL;
            } else {
                // An MLE takes the start from p1, left at 0, and the end from p2; the largest
                // signed 32-bit value reaches past the end of any text.
                msg = kMleSetSel;
                p2 = 0x7FFFFFFF;
            }
            break;
        default: return 0;
    }
    (void)window;
    VuPostMessage(focus, msg, p1, p2);
    return 1;
}

void OpenFile(VuHandle window) {
    FileDialogRec rec;
    // Fields not set below must be zero, not stack leftovers, when the dialog reads the record.
    memset(&rec, 0, sizeof rec);
    rec.size = sizeof rec;
    rec.flags = VU_FDS_ENABLEFILES | VU_FDS_OPEN | VU_FDS_CENTER;
    rec.title = BrGetMessageText(41);
    rec.okText = BrGetMessageText(40);
    // A cancelled dialog leaves urlText as it was and opens nothing.
    if (!BrAskFileName(&rec)) return;
    snprintf(g_BrMain.urlText, sizeof g_BrMain.urlText, "file:///%.*s", (int)sizeof rec.fullFile,
             rec.fullFile);
    PostOpenBuffer(window);
}

// The frame whose document holds the element, or null when no page holds
// it any more.
Frame* FrameHolding(const LayoutElement* element) {
    // Only addresses are compared and the element itself is never read, so a pointer left over
    // from a page that has gone can be passed in.
    if (!element) return nullptr;
    for (Frame* f = g_TopFrame; f; f = BrNextFrame(f))
        for (const LayoutElement* e = f->elements; e; e = e->next)
            if (e == element) return f;
    return nullptr;
}

// The image the pop-up menu was opened on, while its page still shows it.
ImageElement* PopupImage(Frame** frame) {
    *frame = FrameHolding(g_DocPopupImage);
    // g_DocPopupImage may outlive its page, so it is handed out only after FrameHolding has found
    // it in a current frame. Otherwise both the result and the frame are null.
    return *frame ? g_DocPopupImage : nullptr;
}

// The URL under the pointer: the pop-up menu's image, else the hovered
// link's; false when there is none.
bool PointedUrl(char* buffer, int32_t size, Frame** frame) {
    // An image without a URL falls through to the hovered link, and the frame then changes from
    // the image's to the focused one, so the link is resolved against the right page.
    if (ImageElement* image = PopupImage(frame); image && image->image && image->image->url) {
        snprintf(buffer, (size_t)size, "%s", image->image->url);
        return true;
    }
    *frame = Focused();
    return DocGetLinkUrl(buffer, 1, size) && buffer[0];
}

void SaveTarget(void) {
    Frame* f = nullptr;
    // A pop-up image is saved as an element and needs no URL; only without one is the link's
    // target saved.
    if (ImageElement* image = PopupImage(&f)) {
        DocSaveImage(image, f);
        return;
    }
    char url[1024];
    if (PointedUrl(url, sizeof url, &f)) DocSaveTarget(url, f);
}

void OpenTarget(void) {
    Frame* f = nullptr;
    char link[1024];
    if (!PointedUrl(link, sizeof link, &f) || !f) return;
    // The link is resolved against the frame it came from. The result is a heap string that this
    // function frees after navigating.
    char* url = BrResolveFrameUrl(f, link);
    if (!url) return;
    // The target opens in the top frame, even when the link stood in a nested one.
    g_DocTargetFrame = g_TopFrame;
    g_DocNextPostMarker = 0;
    // Both flags describe the page the link came from, not its target. They must be set before
    // DocNavigate, and they read f->url while that page is still in place.
    g_DocNextFromNetwork = BrIsNetworkUrl(f->url);
    g_DocNextFromPage = !DocIsMailPage(f->url);
    DocNavigate(url);
    VuFree(url);
}

}  // namespace

bool BrHoldWhileScriptRuns(uint32_t msg, uint32_t p1, uint32_t p2) {
    return HoldWhileScriptRuns(msg, p1, p2);
}

void BrPostHeldCommands(void) {
    const uint32_t count = s_heldCount;
    // The count is cleared before posting. Posting only queues, so a command that meets another
    // script run when it is dispatched is held afresh from slot 0.
    s_heldCount = 0;
    for (uint32_t i = 0; i < count; i++)
        VuPostMessage(g_BrMain.client, s_held[i].msg, s_held[i].p1, s_held[i].p2);
}

int32_t BrMainCommand(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    // Only the low half of p1 names the command; msg, p1 and p2 are kept whole so that a held or
    // reposted command arrives unchanged.
    const uint32_t id = p1 & 0xFFFF;
    if (id == 1070) {
        // Cancelling takes the same path as the Esc key: a press and a release are posted, and
        // BrMainKey acts on the press alone.
        VuPostMessage(window, VM_CHAR, kVirtual, (uint32_t)VK_ESC << 16);
        VuPostMessage(window, VM_CHAR, kVirtual | kReleased, (uint32_t)VK_ESC << 16);
        g_BrMain.busy = 0;
        return 0;
    }
    if (id >= QUICK_FIRST_ITEM && id <= 717) {
        // 717 lies past the seventeen entry items and names no entry.
        QuickUrlForCommand(id, g_BrMain.urlText);
        PostOpenBuffer(window);
        return 0;
    }
    switch (id) {
        // These commands are held before they have done anything, so the later replay starts
        // clean. Those that merely post VM_BROPENURL, such as 1002 and 1080, need no entry because
        // BrMainWindowProc holds that message itself.
        case 1010:
        case 1020:
        case 1030:
        case 1040:
        case 1062:
        case 1064:
        case 1091:
        case 1107:
        case 1108:
        case 1109:
            if (HoldWhileScriptRuns(msg, p1, p2)) return 0;
            break;
        default: break;
    }
    switch (id) {
        case 661: OpenPullDown(1050); return 0;
        case 662: OpenPullDown(1060); return 0;
        case 664: OpenPullDown(1090); return 0;
        case 665: OpenPullDown(1100); return 0;
        case 1001:
            if (BrHasText(g_Settings.help))
                VuPostMessage(window, VM_BROPENURL, (uint32_t)(uintptr_t)g_Settings.help, 0);
            return 0;
        case 1002: VuPostMessage(window, VM_BROPENURL, (uint32_t)(uintptr_t) "about:", 0); return 0;
        case 1010:
        case 1020:
            // Clearing the flags may come before BusyRepost because a second clearing changes
            // nothing.
            BrResetViewFlags(window);
            if (BusyRepost(window, msg, p1, p2)) return 0;
            if (!DocKeyCommand(id == 1010 ? 4 : 5)) Refuse();
            return 0;
        // An empty or null home page is ignored by BrOpenTypedUrl.
        case 1030: BrOpenTypedUrl(window, g_Settings.homepage); return 0;
        case 1040:
            if (BusyRepost(window, msg, p1, p2)) return 0;
            // Set after BusyRepost, so the flag is not raised during the load being cancelled, and
            // before the key command that uses it. Command 1064 and the encoding items issue the
            // same key command without it.
            g_LoadReload = 1;
            DocKeyCommand(6);
            return 0;
        case 1051:
            if (!BrIsGeneratedPage()) QuickAdd(window);
            return VuDefWindowProc(window, msg, p1, p2);
        case QUICK_MORE_ITEM:
        case 1052:
            // The dialog gets urlText as its data, and an answer of 1 opens what the buffer then
            // holds. Any other answer opens nothing.
            if (BrRunDialog(VU_HWND_DESKTOP, window, QuickDlgProc, QUICK_DIALOG,
                            g_BrMain.urlText) == 1)
                PostOpenBuffer(window);
            return 0;
        case 1061:
            if (BrRunDialog(VU_HWND_DESKTOP, window, BrOpenUrlDlgProc, 501, g_BrMain.urlText) == 1)
                PostOpenBuffer(window);
            return 0;
        case 1062: OpenFile(window); return 0;
        case 1064: {
            // This must precede the toggle: a command reposted after toggling would toggle again,
            // taking viewSource from 0 to 1 and back to 0.
            if (BusyRepost(window, msg, p1, p2)) return 0;
            g_BrMain.viewSource = !g_BrMain.viewSource;
            g_BrMain.viewSourceOnce = g_BrMain.viewSource;
            const uint32_t on = g_BrMain.viewSource ? (uint32_t)MIA_CHECKED << 16 : 0;
            if (VuHandle menu = BrMenuBar())
                VuSendMessage(menu, VM_MENUSETITEMATTR, kViewSourceItem | 0x10000,
                              MIA_CHECKED | on);
            DocKeyCommand(6);
            return 0;
        }
        case 1066:
            if (g_BrMain.busy) return 0;
            // The order of the tests matters: a cancelled dialog or an empty text ends the command
            // silently, and the not-found message appears only after a search that failed.
            if (BrRunDialog(VU_HWND_DESKTOP, window, BrFindDlgProc, 502, g_BrMain.findText) == 1 &&
                g_BrMain.findText[0] && !DocFind(1, g_BrMain.findText))
                NotFound(window);
            return 0;
        case 1067:
        case 1068:
            if (g_BrMain.busy) return 0;
            // Repeats the search with the text left by the last find dialog.
            if (!DocFind(id == 1067 ? 2 : 3, g_BrMain.findText)) NotFound(window);
            return 0;
        case 1069:
            if (!DocFind(4, nullptr)) Refuse();
            return 0;
        case 1080:
            VuPostMessage(window, VM_BROPENURL, (uint32_t)(uintptr_t) "mail://list/mail/", 0);
            return 0;
        case 1091:
            // Without the dialog module nothing is dialled and nothing asked.
            if (BrConnectDialup() == 0xFFFF) return 0;
            if (g_BrMain.urlField) VuSetWindowText(g_BrMain.urlField, "");
            BrInvalidateStatusBars(window);
            // The network is probed before the two tests below. Unless both carrier and link are
            // up, neither the clock nor the home page is started.
            StubProbeNetwork();
            if (StubCarrierUp() && StubLinkOnline()) {
                VuStartTimer(g_BrMain.anchor, window, BR_CLOCK_TIMER, 1000);
                BrOpenTypedUrl(window, g_Settings.homepage);
            }
            return 0;
        case 1092:
            BrDisconnectDialup();
            VuStopTimer(g_BrMain.anchor, window, BR_CLOCK_TIMER);
            return 0;
        case 1101:
            if (g_BrMain.busy) return 0;
            VuMessageBox(VU_HWND_DESKTOP, window, BrGetMessageText(169), BrGetMessageText(170), 1,
                         0x20);
            // The palette and the flag change together, since VM_CREATE picks the palette by this
            // flag. The toolbar bitmaps are reloaded last, under the new palette.
            if (g_SettingFlags1 & SF1_MONO) {
                DispLoadColorPalette();
                g_SettingFlags1 &= (uint8_t)~SF1_MONO;
            } else {
                DispLoadGrayPalette();
                g_SettingFlags1 |= SF1_MONO;
            }
            BrReloadToolbarBitmaps(window);
            return 0;
        case 1102:
            BrRunDialog(VU_HWND_DESKTOP, window, BrGeneralSettingsDlgProc, 610, nullptr);
            return 0;
        case 1103:
            BrRunDialog(VU_HWND_DESKTOP, window, BrMailSettingsDlgProc, 620, nullptr);
            return 0;
        case 1104:
            BrRunDialog(VU_HWND_DESKTOP, window, BrDialSettingsDlgProc, 630, nullptr);
            return 0;
        case 1105:
            BrShowStatusTextWnd(window, BrGetMessageText(CfgWriteSettings() ? 172 : 173));
            return 0;
        case 1107:
        case 1108:
        case 1109: {
            // The reverse of the mapping in BrSetEncodingChecks: 1107 stands for 3, 1108 for 1 and
            // 1109 for 0. Choosing the current encoding again returns early and leaves the page
            // alone.
            const int32_t value = id == 1107 ? 3 : id == 1108 ? 1 : 0;
            if (g_Settings.encoding == value) return 0;
            g_Settings.encoding = value;
            if (VuHandle menu = BrMenuBar()) BrSetEncodingChecks(menu);
            DocKeyCommand(6);
            return 0;
        }
        case 1110:
            if (VuMessageBox(VU_HWND_DESKTOP, window, BrGetMessageText(174), BrGetMessageText(175),
                             1, 0x121) == 1) {
                // The line is dropped only if this is a dial-up set-up and the connection is
                // really up. VM_QUIT is posted afterwards, so this command finishes before the
                // message loop ends.
                if (g_BrMain.dialup && StubCarrierUp() && StubLinkOnline()) {
                    BrDisconnectDialup();
                    VuStopTimer(g_BrMain.anchor, window, BR_CLOCK_TIMER);
                }
                VuPostMessage(window, VM_QUIT, 0, 0);
            }
            return 0;
        case 1114:
        case 1115:
        case 1116:
        case 1117:
            if (!Edit(window, id)) {
                // The page's own text when no entry field or MLE has the focus.
                if (id == 1115) DocCopySelection(Focused());
                // Cut and paste, 1114 and 1116, have no counterpart for the page.
                if (id == 1117) DocSelectAll(Focused());
            }
            return VuDefWindowProc(window, msg, p1, p2);
        case 1063:
            if (!BrIsGeneratedPage()) DocSavePage(Focused());
            return VuDefWindowProc(window, msg, p1, p2);
        case 1112: SaveTarget(); return VuDefWindowProc(window, msg, p1, p2);
        case 1113: OpenTarget(); return VuDefWindowProc(window, msg, p1, p2);
        case 1121:
            // The pop-up menu's background item.
            DocSaveImage(nullptr, Focused());
            return VuDefWindowProc(window, msg, p1, p2);
#if !BR_REDUCED
        case BR_PRINT_COMMAND: BrPrintCommand(window); return 0;
#endif
        default: return VuDefWindowProc(window, msg, p1, p2);
    }
}

int32_t BrMainKey(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    const uint32_t flags = p1 & 0xFFFF;
    // Releases are ignored, so a key acts once, on the press.
    if (flags & kReleased) return 0;
    // The virtual key sits in the high half of p2 and counts only when its flag is set: p2 of
    // 0x000F0000 with kVirtual gives 15, VK_ESC. Zero means a plain character, taken from the low
    // byte.
    const uint32_t vk = (flags & kVirtual) ? p2 >> 16 : 0;
    const uint32_t ch = p2 & 0xFF;
    const bool ctrl = flags & kCtrl, alt = flags & kAlt;
    (void)msg;
    Frame* f = Focused();
    if (vk) {
        // Combinations with Ctrl and Alt are tested before the plain switch, which would otherwise
        // take Ctrl+Left for an ordinary scroll.
        if (ctrl && (vk == VK_LEFT || vk == VK_RIGHT)) {
            ShowOrBeep(window, vk == VK_LEFT ? DocFocusPrevFrame() : DocFocusNextFrame());
            return 0;
        }
        if (ctrl && (vk == VK_UP || vk == VK_DOWN)) {
            ShowOrBeep(window, DocKeyCommand(vk == VK_UP ? 13 : 12));
            return 0;
        }
        if (alt && (vk == VK_LEFT || vk == VK_RIGHT)) {
            // VM_COMMAND is passed instead of this VM_CHAR because the command may be held or
            // posted again with it. Posted as VM_CHAR, 1010 (0x3F2) would be read as key flags
            // with kReleased set and ignored.
            BrMainCommand(window, VM_COMMAND, vk == VK_LEFT ? 1010 : 1020, 0);
            return 0;
        }
        switch (vk) {
            case VK_UP:
            case VK_DOWN:
            case VK_RIGHT:
            case VK_LEFT: {
                const int command = vk == VK_UP      ? 15
                                    : vk == VK_DOWN  ? 16
                                    : vk == VK_RIGHT ? 17
                                                     : 18;
                // The document gets the arrow key first, as command 15 to 18; only if it answers 0
                // does the frame scroll by a line. A beep follows when neither answers 1.
                int r = DocKeyCommand(command);
                if (!r)
                    r = vk == VK_UP      ? DocScrollLineUp(f)
                        : vk == VK_DOWN  ? DocScrollLineDown(f)
                        : vk == VK_RIGHT ? DocScrollLineRight(f)
                                         : DocScrollLineLeft(f);
                ShowOrBeep(window, r);
                return 0;
            }
            case VK_PAGEUP: ShowOrBeep(window, DocScrollPageUp(f)); return 0;
            case VK_PAGEDOWN: ShowOrBeep(window, DocScrollPageDown(f)); return 0;
            case VK_HOME:
                // Unlike the other scrolling keys, Home and End leave the status line alone on
                // success.
                if (!DocScrollToTop(f)) Refuse();
                return 0;
            case VK_END:
                if (!DocScrollToEnd(f)) Refuse();
                return 0;
            case VK_TAB: ShowOrBeep(window, DocKeyCommand(12)); return 0;
            case VK_BACKTAB: ShowOrBeep(window, DocKeyCommand(13)); return 0;
            case VK_NEWLINE:
            // Posted instead of called, so that activation passes the script check in
            // BrMainWindowProc.
            case VK_ENTER: VuPostMessage(window, VM_BRACTIVATEFOCUS, 0, 0); return 0;
            case VK_ESC:
                // During a load Esc does no more than clear goOn to cancel it. Script timers, the
                // URL field and the focus are dealt with only when no load is running.
                if (g_BrMain.insideCallback) {
                    g_BrMain.goOn = 0;
                    return 0;
                }
                if (HtmlScriptingOn() && g_DocScript.stopAllTimers && g_TopFrame)
                    g_DocScript.stopAllTimers(g_TopFrame);
                if (g_BrMain.urlField) VuSetWindowText(g_BrMain.urlField, "");
                BrInvalidateStatusBars(window);
                VuSetFocus(VU_HWND_DESKTOP, window);
                return 0;
            default: break;
        }
    }
    // Ctrl+C may arrive as the letter or as control code 3, so both are accepted.
    if (ctrl && !alt && (ch == 'C' || ch == 'c' || ch == 3)) {
        DocCopySelection(f);
        return 0;
    }
    // A bare H or F puts the start of an address in the URL field and moves the focus there, ready
    // for the rest to be typed.
    if (!ctrl && !alt && (ch == 'H' || ch == 'h')) {
        SelectAllInUrlField("http://");
        return 0;
    }
    if (!ctrl && !alt && (ch == 'F' || ch == 'f')) {
        SelectAllInUrlField("file:///");
        return 0;
    }
    return 0;
}
