// The printing layer's dialogs and texts: the set-up dialog run from the
// built module "MVQ850US" / "MVQ932JP" (drive D of the test PC) with
// stand-in item classes that record what the dialog procedure asks of them,
// the printer-select dialog of the system module, the sink's message boxes
// and the progress window's life.
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <pc/pc.h>
#include <pc/pctest.h>

#include "ctl.h"
#include "gfx_print.h"
#include "prn_dialogs.h"
#include "prn_fixture.h"
#include "test_display.h"
#include "vu_dialog.h"
#include "vu_dos.h"
#include "vu_focus.h"
#include "vu_words.h"
#include "vu_frame.h"
#include "vu_keyboard.h"
#include "vu_profile.h"
#include "vu_resource.h"
#include "vu_test_spine.h"
#include "vu_test_text.h"

namespace {

// Drives the dialog procedures through small window classes that keep texts, list rows, selections
// and check states in the map Items(). A test arms Script() and then opens a dialog; the frame
// posts itself MSG_START when created, and the script runs once from the message loop, looks at
// the controls, sends commands and must close the dialog. Spine builds the machine, the classes
// and the module drive for a test and takes them down again, and BoxSpine adds the modules the
// message boxes need. A control's item goes with its window, so scripts copy out what is checked
// later.
enum : uint32_t { MSG_START = 0x9100 };

// What the stand-ins hold: texts, list items and selection, check states.
struct Item {
    std::string text;
    std::vector<std::string> list;
    // -1 means that nothing is selected; the dialog code takes any negative answer that way.
    int32_t selected = -1;
    uint32_t check = 0;
};
// The map outlives a single test, so Spine clears it. Indexing it with an unknown handle adds an
// empty item rather than failing.
std::map<VuHandle, Item>& Items() {
    static std::map<VuHandle, Item> m;
    return m;
}
// Holds at most one pending script. It must be armed before the dialog is opened, because the
// frame looks for it during VM_CREATE.
std::function<void(VuHandle)>& Script() {
    static std::function<void(VuHandle)> f;
    return f;
}

// The common tail of the test's window classes: each handles its own messages first and passes the
// rest here, so texts and item lifetime are kept in one place.
int32_t TextMessages(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_CREATE: {
            CreateParams* cp = (CreateParams*)(uintptr_t)p2;
            Items()[w].text = cp->text ? (const char*)(uintptr_t)cp->text : "";
            return 0;
        }
        // Dropping the item here lets a reused handle start with fresh state.
        case VM_DESTROY: Items().erase(w); return 0;
        case VM_SETPARAMS:
        case VM_QUERYPARAMS: VuTestTextParams(msg, p1, Items()[w].text); return 1;
        case VM_PAINT: VuValidateRec(VuWindowOf(w)); return 0;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

int32_t FrameProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (!VuWindowOf(w)) return 0;
    FrameData* fd = (FrameData*)VuWindowOf(w)->data;
    switch (msg) {
        case VM_CREATE:
            fd->result = 1;
            // Posted rather than called, so that the script runs from the message loop, when the
            // controls exist and have been initialised.
            if (Script()) VuPostMessage(w, MSG_START, 0, 0);
            return TextMessages(w, msg, p1, p2);
        case VM_FRAMERECTCONVERT: return 1;
        case MSG_START: {
            auto f = Script();
            // Cleared before the call, so that a further frame created while the script runs does
            // not start it again, and the script may arm a successor.
            Script() = nullptr;
            if (f) f(w);
            return 0;
        }
    }
    return TextMessages(w, msg, p1, p2);
}

int32_t ButtonProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* r = VuWindowOf(w);
    switch (msg) {
        case VM_QUERYDIALOGCODE: {
            // The low four bits of the style give the button's kind; kinds other than 4 and 2 are
            // told apart by bit 0x400.
            uint32_t kind = r->style & 0xF;
            if (kind == 4) return 0x06;
            if (kind == 2) return 0x42;
            return (r->style & 0x400) ? 0x12 : 0x22;
        }
        case VM_BUTTONQUERYCHECK: return (int32_t)Items()[w].check;
        case VM_BUTTONSETCHECK: {
            // The answer is the state before the change, so it has to be read before the store.
            uint32_t old = Items()[w].check;
            Items()[w].check = p1 & 0xFFFF;
            // The pairs of the dialog's radio groups (132/133, 172/173).
            if ((r->style & 0xF) == 4 && (p1 & 0xFFFF)) {
                // Flipping the lowest bit of the id finds the partner: 132 ^ 1 is 133 and 173 ^ 1
                // is 172. Unchecking a button leaves its partner alone.
                VuHandle other = VuWindowFromId(r->parent->handle, r->id ^ 1);
                if (other) Items()[other].check = 0;
            }
            return (int32_t)old;
        }
    }
    return TextMessages(w, msg, p1, p2);
}

int32_t StaticProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_QUERYDIALOGCODE) return 0x208;
    return TextMessages(w, msg, p1, p2);
}

int32_t ListProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    // TextMessages erases the item on VM_DESTROY, so this reference must not be used after that
    // call.
    Item& it = Items()[w];
    switch (msg) {
        case VM_QUERYDIALOGCODE: return 0;
        case 0x161: {  // insert at the end
            it.list.push_back((const char*)(uintptr_t)p2);
            // The answer is the new row's index, 0 for the first. The position in p1 is ignored,
            // which suits the dialogs because they pass -1 throughout.
            return (int32_t)it.list.size() - 1;
        }
        case 0x164:
            // An index below zero or past the last row is refused with 0 and the selection stays.
            if ((int16_t)p1 < 0 || (size_t)(int16_t)p1 >= it.list.size()) return 0;
            // A zero low word in p2 clears the selection. No notification goes to the dialog from
            // here, so tests that change the model send VM_CONTROLNOTIFY themselves.
            it.selected = (p2 & 0xFFFF) ? (int16_t)p1 : -1;
            return 1;
        case 0x165: return it.selected;
        case 0x168: {
            int32_t i = (int16_t)(p1 & 0xFFFF);
            uint32_t size = p1 >> 16;
            if (i < 0 || (size_t)i >= it.list.size() || !size) return 0;
            // The size counts the terminator: 64 allows 63 characters, and the answer is the
            // length without the terminator.
            std::string t = it.list[i].substr(0, size - 1);
            memcpy((char*)(uintptr_t)p2, t.c_str(), t.size() + 1);
            return (int32_t)t.size();
        }
    }
    return TextMessages(w, msg, p1, p2);
}

// The build's modules (drive D of the test PC).
std::string ModuleDir() {
    char exe[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    // readlink writes no terminator, so the length it returns bounds the string; a failure gives
    // an empty path.
    std::string p(exe, n > 0 ? (size_t)n : 0);
    // Cuts off the program's name and climbs two directories: /b/x/y/test gives
    // /b/x/y/../../pc/C/NIMBRO.
    return p.substr(0, p.rfind('/')) + "/../../pc/C/NIMBRO";
}

// Builds the whole profile text a test starts from. The parameters follow the driver section's
// keys, and the default spooler entry puts the printer PLEX on LPT1, so a test that writes the
// entry can be told from one that leaves it.
std::string Profile(int type, int dpi, int paper, int port, int code_page, const char* country,
                    int direction = 0, int fonts = 0,
                    const char* spooler = "LPT1;MVQPLEX.X;PLEX;;;") {
    char buf[768];
    snprintf(buf, sizeof buf,
             "[VU_ControlPanel]\r\nCodePage=%d\r\nCountry=%s\r\nResourcePath=D:\\\r\n"
             "[VU_SPOOLER]\r\nPRINTER=PLEX\r\n"
             "[VU_SPOOLER_PRINTER]\r\nPLEX=%s\r\n"
             "[PLEX_PRINTER_DRIVER]\r\nPrinterID=%d\r\nDPI=%d\r\nPaperID=%d\r\nDirection=%d\r\n"
             "OutlineFont=%d\r\nPort=%d\r\n",
             code_page, country, spooler, type, dpi, paper, direction, fonts, port);
    return buf;
}

// Order matters in both directions: the machine comes before the layers and classes that run on
// it, and the destructor releases the printer table, profile and modules before it unwires the
// layers and deletes the machine.
struct Spine : BareSpine {
    PcTestConfig cfg{};
    PcTestMachine* pc = nullptr;
    Spine() {
        // The configuration keeps a bare pointer to the path, so the string is static to outlive
        // it. Drive index 3 is D, the ResourcePath of the profile.
        static std::string dir = ModuleDir();
        cfg.drives[3] = dir.c_str();
        pc = new PcTestMachine(&cfg);
        VuWireLayers();  // the sink's links reach these dialogs
        // Fixed character metrics keep dialog sizes the same from run to run.
        g_vu.metrics.charWidth = 8;
        g_vu.metrics.lineHeight = 16;
        VuCreateScratchRegions();
        VuRegisterClass(&anchor, VuClassId(1), FrameProc, VU_CLASS_FRAME, VU_FRAME_WINDOW_BYTES);
        VuRegisterClass(&anchor, VuClassId(3), ButtonProc, 0, 8);
        VuRegisterClass(&anchor, VuClassId(5), StaticProc, 0, 8);
        VuRegisterClass(&anchor, VuClassId(7), ListProc, 0, 8);
        // Items and a script left by an earlier test would otherwise leak into this one.
        Items().clear();
        Script() = nullptr;
    }
    ~Spine() {
        // A script that never ran may hold references to the test's locals, so it is dropped
        // first.
        Script() = nullptr;
        PrnFreePrinterTable();
        PrnTestProfileFree();
        // Spine owns whatever module a test stores in systemModule; tests must not free it
        // themselves.
        if (g_vu.systemModule) VuFreeResourceModule((ResourceModule*)g_vu.systemModule);
        g_vu.systemModule = nullptr;
        VuFreeScratchRegions();
        VuUnwireLayers();
        delete pc;
    }
};

VuHandle Child(VuHandle dlg, uint32_t id) { return VuWindowFromId(dlg, id); }
// The reference stays valid while other items come and go, since map nodes do not move, but ends
// when the control is destroyed.
const Item& ItemOf(VuHandle dlg, uint32_t id) { return Items()[Child(dlg, id)]; }
// The control must exist, because its window record is read without a check.
bool Disabled(VuHandle dlg, uint32_t id) {
    return (VuWindowOf(Child(dlg, id))->style & VU_STYLE_DISABLED) != 0;
}
// A missing key gives an empty string, and values are cut at 255 characters.
std::string ProfileValue(const char* section, const char* key) {
    char buf[256] = "";
    VuQueryProfileString(VU_USER_PROFILE, section, key, "", buf, sizeof buf);
    return buf;
}

const char kEscPage600[] = "EPSON ESC/Page (600 DPI)";

// The pair selects the module: 850 with US loads MVQ850US and 932 with JP loads MVQ932JP.
struct SetupCase {
    int code_page;
    const char* country;
};

class SetupDialog : public ::testing::TestWithParam<SetupCase> {};

// The model list per code page: Japanese models only on 932, the 600-dpi
// ESC/Page never; the printer type's row is selected.
TEST_P(SetupDialog, ModelListFollowsTheCodePage) {
    Spine s;
    SetupCase c = GetParam();
    PrnTestProfile(Profile(1, 150, 2, 1, c.code_page, c.country));
    PrnLoadPrinterTable(3);
    PrinterSettings ps;
    PrnLoadSettings(&ps);
    std::vector<std::string> models;
    // -2 tells a script that never ran from -1, a list without a selection.
    int32_t selected = -2;
    std::string title, portrait;
    // The values are copied into locals because the items are gone once the dialog has closed.
    Script() = [&](VuHandle dlg) {
        models = ItemOf(dlg, 142).list;
        selected = ItemOf(dlg, 142).selected;
        title = Items()[dlg].text;
        portrait = ItemOf(dlg, 132).text;
        // Command 2 is Cancel; without a closing command the modal loop would go on waiting.
        VuSendMessage(dlg, VM_COMMAND, 2, 0);
    };
    EXPECT_EQ(PrnSetupDialog(0, &ps), 2);
    std::vector<std::string> want;
    // Applies the same two filters as InitSetup in table order, so the comparison covers the order
    // of the rows as well as their choice.
    for (const PrinterModel& m : g_printer_models) {
        if (m.type == 6) continue;
        if (c.code_page != 932 && (g_printer_caps[m.type][7] & PCAP_JAPANESE)) continue;
        want.push_back(m.name);
    }
    EXPECT_EQ(models, want);
    // Checks by name as well, since the expected list above depends on the type number alone.
    for (const std::string& m : models) EXPECT_NE(m, kEscPage600);
    if (c.code_page == 850) {
        // Every model flagged Japanese is left out, among them these three.
        EXPECT_EQ(models.size(), 4u);
        for (const char* j : {"ZEK Kanji Dot (KD1/KD2/KD3)", "ZEK Pagewriter (PW1/PW2)",
                              "HP PCL5 \x93\xfa\x96\x7b\x8c\xea\x94\xc5 (LaserJet 4PJ/4LJ Pro)"})
            EXPECT_EQ(std::count(models.begin(), models.end(), j), 0);
    } else {
        EXPECT_EQ(models.size(), 9u);
    }
    // Has to stop the test here, because the next check uses the value as an index.
    ASSERT_GE(selected, 0);
    EXPECT_STREQ(models[selected].c_str(), "HP PCL5 (LaserJet III/IIID)");
    // On 932 the template's own (Shift-JIS) texts stay; elsewhere the texts
    // 5800-5812 replace them.
    if (c.code_page == 932) {
        EXPECT_EQ(title, "\x83\x76\x83\x8a\x83\x93\x83\x5e\x82\xcc\x90\xdd\x92\xe8");
        EXPECT_EQ(portrait, "\x8f\x63");
    } else {
        EXPECT_EQ(title, "Printer Set-up");
        EXPECT_EQ(portrait, "Portrait");
    }
}

INSTANTIATE_TEST_SUITE_P(CodePages, SetupDialog,
                         ::testing::Values(SetupCase{850, "US"}, SetupCase{932, "JP"}));

// Initial check boxes, radio buttons, disabled items and the texts of the
// module on a code page other than 932.
TEST(SetupDialogInit, ChecksDisabledItemsAndTexts) {
    Spine s;
    // HP PCL5 (type 1): 150/300 dpi, printer fonts; high resolution,
    // landscape, fonts on, print to a file.
    PrnTestProfile(Profile(1, 300, 1, 0, 850, "US", 1, 1));
    PrnLoadPrinterTable(3);
    PrinterSettings ps;
    PrnLoadSettings(&ps);
    Script() = [&](VuHandle dlg) {
        EXPECT_EQ(ItemOf(dlg, 123).list, (std::vector<std::string>{"A4", "B5", "Letter"}));
        // Paper 1 is the second row, B5.
        EXPECT_EQ(ItemOf(dlg, 123).selected, 1);
        EXPECT_EQ(ItemOf(dlg, 133).check, 1u);
        EXPECT_EQ(ItemOf(dlg, 132).check, 0u);
        EXPECT_EQ(ItemOf(dlg, 173).check, 1u);
        // The stored 300 dpi equals the model's higher resolution, which is what checks the box.
        EXPECT_EQ(ItemOf(dlg, 889).check, 1u);
        // Port 0 in the profile stands for output to a file.
        EXPECT_EQ(ItemOf(dlg, 888).check, 1u);
        EXPECT_FALSE(Disabled(dlg, 889));
        EXPECT_FALSE(Disabled(dlg, 173));
        EXPECT_EQ(Items()[dlg].text, "Printer Set-up");
        EXPECT_EQ(ItemOf(dlg, 132).text, "Portrait");
        EXPECT_EQ(ItemOf(dlg, 173).text, "Use");
        EXPECT_EQ(ItemOf(dlg, 889).text, "High resolution");
        EXPECT_EQ(ItemOf(dlg, 2).text, "Cancel");
        VuSendMessage(dlg, VM_COMMAND, 2, 0);
    };
    EXPECT_EQ(PrnSetupDialog(0, &ps), 2);
}

// A 180-dpi dot-matrix model (ESC/P, type 9): the high-resolution box is
// unchecked and disabled, printer fonts cannot be chosen. Choosing it in the
// list does the same; choosing a laser printer enables both again.
TEST(SetupDialogInit, DotMatrixModelDisablesHighResolutionAndFonts) {
    Spine s;
    PrnTestProfile(Profile(9, 180, 0, 1, 850, "US"));
    PrnLoadPrinterTable(3);
    PrinterSettings ps;
    PrnLoadSettings(&ps);
    Script() = [&](VuHandle dlg) {
        EXPECT_TRUE(Disabled(dlg, 889));
        // The stored 180 dpi equals the model's higher entry too, so InitSetup checks the box
        // first and must clear it again when it finds both entries equal.
        EXPECT_EQ(ItemOf(dlg, 889).check, 0u);
        EXPECT_TRUE(Disabled(dlg, 173));
        EXPECT_EQ(ItemOf(dlg, 172).check, 1u);
        // Select "HP PCL5 (LaserJet 4P/4L/5L)" (type 2) and notify.
        const std::vector<std::string>& l = ItemOf(dlg, 142).list;
        // Looks the row up by name because its index depends on which models the code page leaves
        // out.
        int32_t at =
            (int32_t)(std::find(l.begin(), l.end(), "HP PCL5 (LaserJet 4P/4L/5L)") - l.begin());
        Items()[Child(dlg, 142)].selected = at;
        // Setting the selection directly sends nothing, so the notification is sent by hand:
        // control 142 in the low word and code 1 in the high word, together 0x1008E.
        VuSendMessage(dlg, VM_CONTROLNOTIFY, 142 | (1u << 16), 0);
        EXPECT_FALSE(Disabled(dlg, 889));
        EXPECT_FALSE(Disabled(dlg, 173));
        // The profile had fonts off; the change of model turns them on, and the pairing in
        // ButtonProc unchecks 172.
        EXPECT_EQ(ItemOf(dlg, 173).check, 1u);
        EXPECT_EQ(ItemOf(dlg, 172).check, 0u);
        // And back to the dot-matrix model.
        at = (int32_t)(std::find(l.begin(), l.end(), "EPSON ESC/P (VP-550/1500)") - l.begin());
        Items()[Child(dlg, 142)].selected = at;
        // Checked by hand so that the test can see ModelChanged clear it.
        Items()[Child(dlg, 889)].check = 1;
        VuSendMessage(dlg, VM_CONTROLNOTIFY, 142 | (1u << 16), 0);
        EXPECT_TRUE(Disabled(dlg, 889));
        EXPECT_EQ(ItemOf(dlg, 889).check, 0u);
        EXPECT_TRUE(Disabled(dlg, 173));
        EXPECT_EQ(ItemOf(dlg, 172).check, 1u);
        VuSendMessage(dlg, VM_COMMAND, 2, 0);
    };
    EXPECT_EQ(PrnSetupDialog(0, &ps), 2);
}

// OK takes the choices, writes the spooler entry and reloads the list;
// the printable area is recomputed.
TEST(SetupDialogOk, WritesTheSpoolerEntryAndTheSettings) {
    Spine s;
    // Starts from type 9 in portrait on A4 at 180 dpi and with the port set to 1, so each setting
    // checked below except the code page has to come from the dialog.
    PrnTestProfile(Profile(9, 180, 0, 1, 932, "JP"));
    PrnLoadPrinterTable(3);
    PrinterSettings ps;
    PrnLoadSettings(&ps);
    Script() = [&](VuHandle dlg) {
        const std::vector<std::string>& l = ItemOf(dlg, 142).list;
        int32_t at = (int32_t)(std::find(l.begin(), l.end(), "Canon LIPS IV (LBP-730/750/2030)") -
                               l.begin());
        ASSERT_LT(at, (int32_t)l.size());
        Items()[Child(dlg, 142)].selected = at;
        // Must come before the boxes are set: the handler adjusts the high-resolution box and
        // turns printer fonts on.
        VuSendMessage(dlg, VM_CONTROLNOTIFY, 142 | (1u << 16), 0);
        Items()[Child(dlg, 123)].selected = 2;                 // Letter
        VuSendItemMessage(dlg, 133, VM_BUTTONSETCHECK, 1, 0);  // landscape
        VuSendItemMessage(dlg, 889, VM_BUTTONSETCHECK, 1, 0);  // 300 dpi
        VuSendItemMessage(dlg, 888, VM_BUTTONSETCHECK, 1, 0);  // to a file
        VuSendMessage(dlg, VM_COMMAND, 1, 0);
    };
    EXPECT_EQ(PrnSetupDialog(0, &ps), 1);
    EXPECT_EQ(ps.printer_type, 0);
    EXPECT_EQ(ps.paper, 2);
    EXPECT_EQ(ps.direction, 1);
    // Nobody touched the fonts button; the value comes from the change of model, which turns fonts
    // on when they are offered.
    EXPECT_EQ(ps.printer_fonts, 1);
    EXPECT_EQ(ps.resolution, 300);
    EXPECT_EQ(ps.port, 0);
    // Letter at 300 dpi is 2264 x 2904, exchanged for landscape.
    EXPECT_EQ(ps.printable_width, 2904);
    // The two sides have changed places, so a width of 2904 and a height of 2264 show that the
    // direction was stored before the area was computed.
    EXPECT_EQ(ps.printable_height, 2264);
    // ModelChanged copies entries 1 and 2 alone, so this checks that the rest of the row followed
    // the new type as well.
    EXPECT_EQ(ps.caps[7], g_printer_caps[0][7]);
    EXPECT_EQ(ProfileValue("VU_SPOOLER_PRINTER", "PLEX"),
              "LPT1;MVQPLEX.Canon LIPS IV (LBP-730/750/2030);PLEX;;;");
    // Looks in the table in memory, which shows that SetupOk reloaded it after writing the
    // profile.
    SpoolerPrinter* p = PrnFindPrinter("PLEX");
    ASSERT_TRUE(p);
    EXPECT_STREQ(p->driver_device, "MVQPLEX.Canon LIPS IV (LBP-730/750/2030)");
}

// Through the job properties: OK takes the dialog's settings, Cancel keeps
// the record as it was.
TEST(SetupDialogOk, JobPropertiesOptionZeroSavesOnlyOnOk) {
    // Each button gets a Spine and a profile of its own, so that the choice saved by OK cannot
    // carry over into the Cancel run.
    for (uint32_t button : {1u, 2u}) {
        Spine s;
        PrnTestProfile(Profile(9, 180, 0, 1, 850, "US"));
        PrnLoadPrinterTable(3);
        JobProperties jp = {};
        PrnLoadSettings(&jp.settings);
        Script() = [&](VuHandle dlg) {
            Items()[Child(dlg, 123)].selected = 1;
            VuSendItemMessage(dlg, 133, VM_BUTTONSETCHECK, 1, 0);
            VuSendMessage(dlg, VM_COMMAND, button, 0);
        };
        // The answer is 1 for both buttons, so only the settings can show whether the dialog's
        // choices were taken.
        EXPECT_EQ(PrnFillJobProperties(&jp, "MVQPLEX", "X", "LPT1", 0, 0), 1);
        int want_paper = button == 1 ? 1 : 0;
        EXPECT_EQ(jp.settings.paper, want_paper) << button;
        EXPECT_EQ(jp.settings.direction, button == 1 ? 1 : 0) << button;
    }
}

// Makes changes through a button and through the model list, which edits the working copy's caps
// at once, and then cancels. Comparing the whole record would catch a write to the caller's
// settings at any of these steps.
TEST(SetupDialogOk, CancelLeavesTheSettingsAsTheyWere) {
    Spine s;
    PrnTestProfile(Profile(1, 150, 0, 1, 850, "US"));
    PrnLoadPrinterTable(3);
    PrinterSettings ps;
    PrnLoadSettings(&ps);
    PrinterSettings before = ps;
    Script() = [&](VuHandle dlg) {
        VuSendItemMessage(dlg, 889, VM_BUTTONSETCHECK, 1, 0);
        Items()[Child(dlg, 142)].selected = 0;
        VuSendMessage(dlg, VM_CONTROLNOTIFY, 142 | (1u << 16), 0);
        VuSendMessage(dlg, VM_COMMAND, 2, 0);
    };
    EXPECT_EQ(PrnSetupDialog(0, &ps), 2);
    EXPECT_EQ(memcmp(&ps, &before, sizeof ps), 0);
    // The spooler entry is written by SetupOk alone, so the default entry is still there.
    EXPECT_EQ(ProfileValue("VU_SPOOLER_PRINTER", "PLEX"), "LPT1;MVQPLEX.X;PLEX;;;");
}

// A country with no module: 0xFFFF, the settings and profile untouched, the
// texts empty.
TEST(SetupDialogOk, MissingModuleAnswersFFFF) {
    Spine s;
    // No module exists for country XX, so PrnLoadModule fails before a dialog is opened.
    PrnTestProfile(Profile(1, 150, 0, 1, 850, "XX"));
    PrnLoadPrinterTable(3);
    JobProperties jp = {};
    PrnLoadSettings(&jp.settings);
    PrinterSettings before = jp.settings;
    bool ran = false;
    Script() = [&](VuHandle) { ran = true; };
    EXPECT_EQ(PrnSetupDialog(0, &jp.settings), 0xFFFF);
    // The job properties still answer 1 when the dialog could not run, and leave the record as it
    // was.
    EXPECT_EQ(PrnFillJobProperties(&jp, "MVQPLEX", "X", "LPT1", 0, 0), 1);
    EXPECT_FALSE(ran);
    EXPECT_EQ(memcmp(&jp.settings, &before, sizeof before), 0);
    // Starts non-empty to show that a failed load empties the buffer instead of leaving it alone.
    char buf[16] = "x";
    PrnLoadMessageText(5700, sizeof buf, buf);
    EXPECT_STREQ(buf, "");
}

// The texts come from the module of the code page: Shift-JIS on 932.
TEST(MessageTexts, FromTheModuleOfTheCodePage) {
    Spine s;
    PrnTestProfile(Profile(1, 150, 0, 1, 850, "US"));
    char buf[80];
    PrnLoadMessageText(5712, sizeof buf, buf);
    EXPECT_STREQ(buf, "Page %d");
    for (uint32_t id : {5700u, 5701u, 5702u, 5704u, 5705u, 5710u, 5711u, 5713u, 5714u, 5715u, 5716u,
                        5800u, 5812u}) {
        PrnLoadMessageText(id, sizeof buf, buf);
        EXPECT_GT(strlen(buf), 0u) << id;
    }
    // Six bytes hold five characters and the terminator, which cuts "Print to File" to "Print".
    PrnLoadMessageText(5705, 6, buf);  // cut at the buffer
    EXPECT_STREQ(buf, "Print");
    // Changing the profile is enough: the next load follows the new code page with no other call
    // in between.
    PrnTestProfile(Profile(1, 150, 0, 1, 932, "JP"));
    PrnLoadMessageText(5712, sizeof buf, buf);
    EXPECT_STREQ(buf, "%d\x83\x79\x81\x5b\x83\x57");  // "%dページ"
}

// The printer-select dialog: the printer is listed in both lists and
// selected in the one of its port; OK connects it to LPT1 when list 1801
// names it, and writes the table back.
TEST(SelectPrinter, ListsByPortAndWritesTheChoiceBack) {
    // sel0 and sel1 are the rows expected in lists 1800 and 1801. LPT1 selects in 1801, LPT0 in
    // 1800, and an empty port in neither. choose_lpt decides whether list 1801 has a selection
    // when OK is pressed, and written is the entry expected afterwards.
    struct Case {
        const char* spooler;
        int32_t sel0, sel1;
        bool choose_lpt;
        const char* written;
    } cases[] = {
        {"LPT1;MVQPLEX.X;PLEX;;;", -1, 0, true, "LPT1;MVQPLEX.X;PLEX;;45;"},
        {"LPT0;MVQPLEX.X;PLEX;;;", 0, -1, false, ";MVQPLEX.X;PLEX;;45;"},
        {";MVQPLEX.X;PLEX;;;", -1, -1, true, "LPT1;MVQPLEX.X;PLEX;;45;"},
    };
    for (const Case& c : cases) {
        Spine s;
        PrnTestProfile(Profile(1, 150, 0, 1, 850, "US", 0, 0, c.spooler));
        PrnLoadPrinterTable(3);
        char err[64];
        // This dialog's template comes from systemModule, not from the module of the code page, so
        // it has to be loaded first.
        ResourceModule* mvu = nullptr;
        ASSERT_EQ(VuLoadResourceModule(err, sizeof err, "MVU", &mvu), 0u);
        g_vu.systemModule = mvu;
        Script() = [&](VuHandle dlg) {
            EXPECT_EQ(ItemOf(dlg, 1800).list, std::vector<std::string>{"PLEX"});
            EXPECT_EQ(ItemOf(dlg, 1801).list, std::vector<std::string>{"PLEX"});
            EXPECT_EQ(ItemOf(dlg, 1800).selected, c.sel0) << c.spooler;
            EXPECT_EQ(ItemOf(dlg, 1801).selected, c.sel1) << c.spooler;
            // OK reads list 1801 and no other, so clearing its selection disconnects the printer
            // even where 1800 still has a row selected.
            Items()[Child(dlg, 1801)].selected = c.choose_lpt ? 0 : -1;
            VuSendMessage(dlg, VM_COMMAND, 1, 0);
        };
        EXPECT_EQ(PrnSelectPrinterDialog(0), 1);
        EXPECT_STREQ(PrnPrinterPortText(), c.choose_lpt ? "LPT1" : "");
        EXPECT_EQ(ProfileValue("VU_SPOOLER_PRINTER", "PLEX"), c.written);
    }
}

// Escape has to leave both the port text in memory and the profile entry as they were, unlike OK,
// which rewrites the entry even when the port stays the same.
TEST(SelectPrinter, EscapeDismissesWithMinusOne) {
    Spine s;
    PrnTestProfile(Profile(1, 150, 0, 1, 850, "US"));
    PrnLoadPrinterTable(3);
    char err[64];
    ResourceModule* mvu = nullptr;
    ASSERT_EQ(VuLoadResourceModule(err, sizeof err, "MVU", &mvu), 0u);
    g_vu.systemModule = mvu;
    Script() = [&](VuHandle dlg) {
        // The virtual key is in the high word of p2, and without the key-up flag the message
        // counts as a press.
        VuSendMessage(dlg, VM_CHAR, VU_KC_VIRTUALKEY, (uint32_t)VU_VK_ESC << 16);
    };
    EXPECT_EQ(PrnSelectPrinterDialog(0), -1);
    EXPECT_STREQ(PrnPrinterPortText(), "LPT1");
    EXPECT_EQ(ProfileValue("VU_SPOOLER_PRINTER", "PLEX"), "LPT1;MVQPLEX.X;PLEX;;;");
}

// ---- the sink's message boxes ----

struct BoxSeen {
    std::string title, text;
    std::vector<std::string> buttons;  // the visible ones, left to right
};

// Runs the next message box: records it and presses button k (0-based).
void PressInNextBox(BoxSeen* seen, int k) {
    // The script keeps the pointer, so the record must live until the box has closed.
    Script() = [seen, k](VuHandle dlg) {
        seen->title = Items()[dlg].text;
        seen->text = ItemOf(dlg, 9906).text;
        for (uint32_t id = 9901; id <= 9904; id++) {
            VuHandle b = Child(dlg, id);
            // Buttons the box does not use may be there but hidden, so only visible ones are
            // recorded.
            if (b && (VuWindowOf(b)->style & VU_STYLE_VISIBLE))
                seen->buttons.push_back(Items()[b].text);
        }
        // Commands go by control id, so k = 0 sends 9901 and k = 1 sends 9902. No check is made
        // that the button is visible.
        VuSendMessage(dlg, VM_COMMAND, 9901 + (uint32_t)k, 0);
    };
}

// Message boxes need both the system module and the message module. The first is freed by Spine
// and the second here, before the base destructor unwires the layers. The printing UI is reset at
// both ends so that no state passes between tests.
struct BoxSpine : Spine {
    BoxSpine() {
        PrnTestProfile(Profile(1, 150, 0, 1, 850, "US"));
        char err[64];
        ResourceModule* m = nullptr;
        if (VuLoadResourceModule(err, sizeof err, "MVU", &m) == 0) g_vu.systemModule = m;
        m = nullptr;
        if (VuLoadResourceModule(err, sizeof err, "MVU850US", &m) == 0) g_vu.messageModule = m;
        PrnResetUi();
    }
    ~BoxSpine() {
        if (g_vu.messageModule) VuFreeResourceModule((ResourceModule*)g_vu.messageModule);
        g_vu.messageModule = nullptr;
        PrnResetUi();
    }
};

// The printer error: text 5700 with the status in two hex digits, title
// 5701, Retry and Cancel; the answer is the button's kind.
TEST(SinkBoxes, PrinterErrorShowsTheStatusWithRetryAndCancel) {
    BoxSpine s;
    // The constructor does not report a failed load, so the modules are checked before a box is
    // opened.
    ASSERT_TRUE(g_vu.systemModule && g_vu.messageModule);
    BoxSeen seen;
    PressInNextBox(&seen, 0);
    // 4 is the answer for Retry; Cancel below gives 2.
    EXPECT_EQ(PrnPrinterErrorBox(0x30), 4);
    EXPECT_EQ(seen.text, "The printer is not ready (30)");
    EXPECT_EQ(seen.title, "Printer");
    EXPECT_EQ(seen.buttons, (std::vector<std::string>{"~Retry", "Cancel"}));
    BoxSeen second;
    PressInNextBox(&second, 1);
    // 0x108 has three hex digits but the text shows 08, so only the low byte is printed.
    EXPECT_EQ(PrnPrinterErrorBox(0x108), 2);
    EXPECT_EQ(second.text, "The printer is not ready (08)");
}

// Device names are refused with 5715/5716 whatever their case; an existing
// file is replaced only after 5713/5714 is answered with OK.
TEST(SinkBoxes, DeviceNamesAndTheReplaceQuestion) {
    BoxSpine s;
    // Covers lower, upper and mixed case, the root and a directory, and both kinds of port name.
    for (const char* name : {"C:\\lpt1", "C:\\DIR\\LPT1", "C:\\Com3"}) {
        BoxSeen seen;
        PressInNextBox(&seen, 0);
        // 0 refuses the name and 1 accepts it.
        EXPECT_EQ(PrnFileDlgHook(name), 0) << name;
        EXPECT_EQ(seen.text, "This name belongs to a device. Choose another name.") << name;
        EXPECT_EQ(seen.title, "Print to File") << name;
        EXPECT_EQ(seen.buttons, std::vector<std::string>{"Ok"}) << name;
    }
    uint32_t f = 0, action = 0;
    ASSERT_EQ(VuOpenFile("C:\\OLD.PRN", &f, &action, 0, 0, VU_CREATE_OR_TRUNCATE, VU_MODE_WRITE, 0),
              0u);
    // Closed at once, so the hook meets an existing file that nobody holds open.
    VuCloseFile(f);
    for (int k : {0, 1}) {
        BoxSeen seen;
        PressInNextBox(&seen, k);
        // OK lets the existing file be replaced and gives 1; Cancel gives 0.
        EXPECT_EQ(PrnFileDlgHook("C:\\OLD.PRN"), k == 0 ? 1 : 0);
        EXPECT_EQ(seen.text, "The file already exists. Replace it?");
        EXPECT_EQ(seen.buttons, (std::vector<std::string>{"Ok", "Cancel"}));
    }
    bool shown = false;
    Script() = [&](VuHandle dlg) {
        shown = true;
        // No box is expected, but if one came up this would close it and the test would fail
        // instead of waiting.
        VuSendMessage(dlg, VM_COMMAND, 9902, 0);
    };
    EXPECT_EQ(PrnFileDlgHook("C:\\NEW.PRN"), 1);
    EXPECT_FALSE(shown);
}

// The other texts the sink shows, each under its title.
TEST(SinkBoxes, FileErrorsUnderTheirTitles) {
    BoxSpine s;
    // The two rows take different paths to a title: 5702 uses the file dialog's title, while 5704
    // loads the text that follows it, 5705.
    struct Case {
        uint32_t id;
        const char* text;
        const char* title;
    } cases[] = {
        {5702, "The print file cannot be opened.", "Set File Name"},
        {5704, "The print file cannot be written. The disk may be full.", "Print to File"},
    };
    for (const Case& c : cases) {
        char text[128];
        PrnLoadMessageText(c.id, sizeof text, text);
        BoxSeen seen;
        PressInNextBox(&seen, 0);
        // Called through the sink's link, as the sink does. A single Ok button answers 1.
        EXPECT_EQ(g_prn_ui.message_box(c.id, text, 0), 1);
        EXPECT_EQ(seen.text, c.text);
        EXPECT_EQ(seen.title, c.title);
    }
}

// ---- the progress window ----

TEST(ProgressWindow, OpenedToldAndClosedWithTheOutput) {
    // Follows one window from opening to closing. The steps share the window and the job, so the
    // flags are cleared between them; otherwise an earlier cancel would make a later check pass.
    BoxSpine s;
    PrintJob job = {};
    // Gives the focus to another window first, so that its return after closing can be seen.
    VuHandle before = s.Make(VU_HWND_DESKTOP, 0, 0, 100, 100);
    VuSetFocus(VU_HWND_DESKTOP, before);
    ASSERT_EQ(VuQueryFocus(VU_HWND_DESKTOP), before);
    ASSERT_EQ(g_prn_ui.open_progress(&job), 1);
    // The job holds the client window; the frame is reached as its parent.
    VuHandle client = job.progress_window;
    ASSERT_TRUE(client);
    VuHandle frame = VuQueryWindow(client, VU_QW_PARENT);
    EXPECT_EQ(VuWindowOf(frame)->id, 1201u);
    EXPECT_EQ(VuWindowOf(client)->id, 1200u);
    EXPECT_EQ(Items()[frame].text, "Printing");
    EXPECT_EQ(VuWindowOf(frame)->cx, 360);
    EXPECT_EQ(VuWindowOf(frame)->cy, 200);
    VuHandle button = Child(client, 1210);
    ASSERT_TRUE(button);
    EXPECT_EQ(Items()[button].text, "Cancel");
    EXPECT_EQ(VuWindowOf(button)->cx, 120);
    EXPECT_EQ(VuWindowOf(button)->cy, 30);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), client);
    // Offset 8 holds the first number given to progress and offset 12 the second; they start at 1
    // and 0.
    EXPECT_EQ(VuQueryWindowWord32(client, 8), 1u);
    EXPECT_EQ(VuQueryWindowWord32(client, 12), 0u);

    g_prn_ui.progress(&job, 3, 40);
    EXPECT_EQ(VuQueryWindowWord32(client, 8), 3u);
    EXPECT_EQ(VuQueryWindowWord32(client, 12), 40u);
    // -1 keeps the first number, so 3 stays while the second moves from 40 to 70.
    g_prn_ui.progress(&job, -1, 70);
    EXPECT_EQ(VuQueryWindowWord32(client, 8), 3u);
    EXPECT_EQ(VuQueryWindowWord32(client, 12), 70u);
    job.flags |= PJF_OUTPUT_FAILED;  // a failed output is no longer shown
    g_prn_ui.progress(&job, 4, 90);
    EXPECT_EQ(VuQueryWindowWord32(client, 12), 70u);
    job.flags = 0;

    // The button and Escape cancel the job; other keys do not.
    VuSendMessage(client, VM_CHAR, VU_KC_CHAR, 'a');
    EXPECT_EQ(job.flags & PJF_CANCELLED, 0u);
    // Releasing Escape must not cancel; the same key without the key-up flag does so below.
    VuSendMessage(client, VM_CHAR, VU_KC_VIRTUALKEY | VU_KC_KEYUP, (uint32_t)VU_VK_ESC << 16);
    EXPECT_EQ(job.flags & PJF_CANCELLED, 0u);
    VuSendMessage(client, VM_CHAR, VU_KC_VIRTUALKEY, (uint32_t)VU_VK_ESC << 16);
    EXPECT_EQ(job.flags & PJF_CANCELLED, PJF_CANCELLED);
    // Cleared so that the button has to set the flag by itself.
    job.flags = 0;
    VuSendMessage(client, VM_COMMAND, 1210, 0);
    EXPECT_EQ(job.flags & PJF_CANCELLED, PJF_CANCELLED);

    // The printer error box disables the window while it is up.
    bool disabled = false;
    Script() = [&](VuHandle dlg) {
        // Read while the box is up, since both windows are enabled again before the call returns.
        disabled = (VuWindowOf(frame)->style & VU_STYLE_DISABLED) &&
                   (VuWindowOf(client)->style & VU_STYLE_DISABLED);
        VuSendMessage(dlg, VM_COMMAND, 9902, 0);
    };
    // The script pressed the second button, Cancel, which answers 2.
    EXPECT_EQ(PrnPrinterErrorBox(1), 2);
    EXPECT_TRUE(disabled);
    EXPECT_FALSE(VuWindowOf(client)->style & VU_STYLE_DISABLED);
    // The box had taken the focus; PrnShowMessageBox hands it back to the client after enabling
    // it.
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), client);

    g_prn_ui.close_progress(&job);
    // The handle is zeroed so that the job does not keep a window that no longer exists.
    EXPECT_EQ(job.progress_window, 0u);
    EXPECT_FALSE(VuIsWindow(g_vu.anchor, client));
    EXPECT_FALSE(VuIsWindow(g_vu.anchor, frame));
    // The focus returns to the window that had it before the progress window opened.
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), before);
}

}  // namespace
