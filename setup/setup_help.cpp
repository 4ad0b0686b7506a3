// The help window: an object window that answers the pages' help requests
// by showing the page's help text (a type-301 resource of the setup's
// module) in the window system's help dialog 257.
#include <stdio.h>
#include <string.h>

#include "setup.h"
#include "vu.h"
#include "vu_pos.h"

namespace {

// "Nimbroインスト－ルのヘルプ"
const char kHelpTitle[] =
    "Nimbro\x83"
    "C\x83\x93\x83X\x83g\x81|\x83\x8B\x82\xCC\x83w\x83\x8B\x83"
    "v";

// Help texts are found by kHelpType and the page's id in the setup's own module, while dialog
// kHelpDialog comes from the window system's module, so the two item numbers have to match that
// dialog's template. kWindowWords has to leave room for the data pointer kept at offset 0.
enum : uint32_t {
    kHelpType = 301,
    kHelpDialog = 257,
    kTextItem = 258,
    kCloseItem = 2,
    kCloseString = 512,
    kBusy = 0x2006,
    kWindowStyle = 16,
    kWindowId = 0xFFFF,
    kWindowWords = 8,
    kMleSetImportExport = 0x1C2,
    kMleImport = 0x1C3,
    kMleSetForeColor = 0x1D2,
    kMleSetBackColor = 0x1D4,
};

#pragma pack(push, 1)
// The help window's creation record: eleven 32-bit words.
struct HelpCreateRecord {
    uint32_t size;        // 44
    uint32_t returnCode;  // 0
    uint32_t reserved3, reserved4;
    uint32_t module;  // ResourceModule* of the texts, 0 the setup's own
    uint32_t reserved6, reserved7, reserved8;
    uint32_t title;  // const char*
    uint32_t reserved10, reserved11;
};
#pragma pack(pop)
static_assert(sizeof(HelpCreateRecord) == 44, "help creation record");

// Made in VM_CREATE and freed in VM_DESTROY together with the record, which is an allocation of
// its own.
struct HelpWindowData {
    HelpCreateRecord* record;  // the window's copy
    uint32_t helpId;           // while a help dialog is open
};

// Gives null once VM_DESTROY has cleared the pointer, so callers test the result.
HelpWindowData* DataOf(VuHandle window) { return (HelpWindowData*)VuQueryWindowPointer(window, 0); }

// SetupCreateHelpWindow leaves the module word 0, so its window takes the texts from
// g_Setup.module.
ResourceModule* TextModule(const HelpCreateRecord* r) {
    return r->module ? (ResourceModule*)(uintptr_t)r->module : g_Setup.module;
}

// The window system's own modules, by the names it loads them under.
ResourceModule* SystemModule(void) {
    ResourceModule* m = nullptr;
    if (!VuFindBuiltinModule("MVU", &m) && m) return m;
    // Cleared again so that nothing a failed search stored is taken for a module.
    m = nullptr;
    if (VuLoadResourceModule(nullptr, 0, "MVU", &m)) return nullptr;
    return m;
}

// Builds the module name from code page and country: 850 and "US" give MVU850US, which is also the
// fallback when the first name doesn't load. The caller frees the result.
ResourceModule* MessageModule(void) {
    char country[4] = "";
    VuQueryProfileString(VU_USER_PROFILE, "VU_ControlPanel", "Country", "US", country, 3);
    const int32_t cp = VuQueryCodePage(g_Setup.anchor);
    char name[16];
    snprintf(name, sizeof name, "MVU%03d%.2s", cp < 0 ? 0 : (int)cp, country);
    ResourceModule* m = nullptr;
    if (!VuLoadResourceModule(nullptr, 0, name, &m) && m) return m;
    m = nullptr;
    if (VuLoadResourceModule(nullptr, 0, "MVU850US", &m)) return nullptr;
    return m;
}

void ShowText(VuHandle dialog, const HelpWindowData* d) {
    ResourceModule* module = TextModule(d->record);
    uint32_t size = 0;
    void* text = nullptr;
    // The calls run left to right and stop at the first failure. Leaving here, before the sizes
    // and the title are set, is what keeps the dialog of a missing text empty and untitled.
    if (!module || VuQueryResourceSize(module, kHelpType, d->helpId, &size) ||
        VuGetResource(module, kHelpType, d->helpId, &text) || !text)
        return;
    Rect desk, r;
    VuQueryWindowRect(VU_HWND_DESKTOP, &desk);
    // A margin of 16 on each side: a desktop of 640 by 480 gives a dialog of 608 by 448.
    const int32_t cx = desk.right - desk.left - 32, cy = desk.top - desk.bottom - 32;
    VuSetWindowPos(dialog, 0, 16, 16, cx, cy, VU_POS_MOVE | VU_POS_SIZE);
    // Read back after the resize, because the text item is sized from the dialog's new rectangle.
    VuQueryWindowRect(dialog, &r);
    const VuHandle item = VuWindowFromId(dialog, kTextItem);
    // y counts from the bottom: 48 are kept below the text for the button and 40 above it,
    // together the 88 taken off. A dialog 448 high gets a text item 360 high.
    VuSetWindowPos(item, 0, 16, 48, r.right - r.left - 32, r.top - r.bottom - 88,
                   VU_POS_MOVE | VU_POS_SIZE);
    // The text files end in an end-of-file byte the edit must not show.
    if (size && ((const uint8_t*)text)[size - 1] == 0x1A) size--;
    int32_t at = 0;
    VuSendMessage(item, kMleSetImportExport, (uint32_t)(uintptr_t)text, size);
    VuSendMessage(item, kMleImport, (uint32_t)(uintptr_t)&at, size);
    // The edit lets go of the buffer before the text is freed, or it would keep a pointer to
    // released memory.
    VuSendMessage(item, kMleSetImportExport, 0, 0);
    VuFreeResource(text);
    // The label is optional: without a module or its string the button keeps the dialog's own
    // text.
    if (ResourceModule* messages = MessageModule()) {
        char label[32];
        if (VuLoadString(g_Setup.anchor, messages, kCloseString, sizeof label, label) > 0)
            VuSetDialogItemText(dialog, kCloseItem, label);
        VuFreeResourceModule(messages);
    }
    VuSendMessage(item, kMleSetForeColor, (uint32_t)-2, 0);
    VuSendMessage(item, kMleSetBackColor, 9, 0);
    VuSetWindowText(dialog, (const char*)(uintptr_t)d->record->title);
}

int32_t HelpDialogProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_INITDIALOG: ShowText(dialog, (const HelpWindowData*)(uintptr_t)p2); return 0;
        case VM_COMMAND:
            // The close button ends the dialog as Esc does.
            if ((p1 & 0xFFFF) == kCloseItem) {
                VuDismissDialog(dialog, 0);
                return 0;
            }
            break;
        case VM_CHAR:
            // Only the press of Esc counts; its release goes on to the default procedure.
            if ((p1 & VU_KC_VIRTUALKEY) && !(p1 & VU_KC_KEYUP) && (p2 >> 16) == VU_VK_ESC) {
                VuDismissDialog(dialog, 0);
                return 1;
            }
            break;
        default: break;
    }
    return VuDefDlgProc(dialog, msg, p1, p2);
}

int32_t HelpWindowProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_CREATE: {
            const HelpCreateRecord* given = (const HelpCreateRecord*)(uintptr_t)p1;
            HelpWindowData* d = (HelpWindowData*)VuAlloc(sizeof *d);
            HelpCreateRecord* copy = (HelpCreateRecord*)VuAlloc(sizeof *copy);
            if (!d || !copy || !given) {
                VuFree(d);
                VuFree(copy);
                return 1;
            }
            // The record given lives on the creator's stack, so the window keeps a copy. The title
            // is copied as a pointer only, and its text must outlive the window.
            memcpy(copy, given, sizeof *copy);
            d->record = copy;
            d->helpId = 0;
            VuSetWindowPointer(window, 0, d);
            return 0;
        }
        case VM_DESTROY:
            if (HelpWindowData* d = DataOf(window)) {
                VuFree(d->record);
                VuFree(d);
                VuSetWindowPointer(window, 0, nullptr);
            }
            return 0;
        case SETUP_WM_HELP: {
            HelpWindowData* d = DataOf(window);
            // Only the low word of p2 refuses: 1 and FFFF0001h do, 00010000h doesn't.
            if ((p2 & 0xFFFF) || !d) return kBusy;
            d->helpId = p1;
            ResourceModule* system = SystemModule();
            // ShowText reads helpId while this call runs, so the id is set before it and cleared
            // after it, and the module is freed only once the dialog is over.
            VuDialogBox(VU_HWND_DESKTOP, VU_HWND_DESKTOP, HelpDialogProc, system, kHelpDialog, d);
            if (system) VuFreeResourceModule(system);
            d->helpId = 0;
            return 0;
        }
        default: return VuDefWindowProc(window, msg, p1, p2);
    }
}

}  // namespace

VuHandle SetupCreateHelpWindow(void) {
    const uint32_t cls = VuClassName("MVH_CLASS_NAME");
    ClassInfo info;
    // Registered only when not yet known, so the window can be created again under the same
    // anchor.
    if (!VuQueryClassInfo(g_Setup.anchor, cls, &info))
        VuRegisterClass(g_Setup.anchor, cls, HelpWindowProc, 0, kWindowWords);
    HelpCreateRecord record = {};
    record.size = sizeof record;
    record.title = (uint32_t)(uintptr_t)kHelpTitle;
    const VuHandle help = VuCreateWindow(VU_HWND_OBJECT, cls, "HEHP", kWindowStyle, 0, 0, 0, 0, 0,
                                         VU_HWND_BOTTOM, kWindowId, &record, nullptr);
    if (!help) {
        VuBeep(200, 500);
        VuBeep(300, 500);
        return 0;
    }
    // The frame learns of its help window only if it already exists.
    if (g_Setup.main) VuSendMessage(g_Setup.main, VM_FRAMESETHELPWINDOW, help, 0);
    return help;
}

void SetupDestroyHelpWindow(VuHandle help) {
    // Accepts the 0 that a failed creation returns.
    if (help) VuDestroyWindow(help);
}
