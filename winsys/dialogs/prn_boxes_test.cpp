// The printer error box, the progress window, the printer set-up dialog and
// the printer-select dialog through the real frame, static, button and list
// box classes: each is made from the built modules (drive D of the test PC)
// and worked while its modal loop runs.
#include <algorithm>
#include <functional>

#include "ctl_list.h"
#include "ctl_test_bench.h"
#include "gfx_print.h"
#include "prn_dialogs.h"
#include "vu_dialog.h"
#include "vu_focus.h"
#include "vu_queue.h"
#include "vu_words.h"

namespace {

enum : uint32_t { MSG_POKE = 0x9100 };

std::function<void()>& Poke() {
    static std::function<void()> f;
    return f;
}

// Runs the test's step when the modal loop dispatches MSG_POKE to it.
int32_t PokerProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == MSG_POKE && Poke()) {
        auto f = Poke();
        Poke() = nullptr;
        f();
        return 0;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

struct PrintBoxes : CtlBench {
    ResourceModule* mvu = nullptr;
    ResourceModule* texts = nullptr;
    ResourceModule* benchSystem = nullptr;
    VuHandle poker = 0;
    void SetUp() override {
        CtlBench::SetUp();
        VuWriteProfileString(VU_USER_PROFILE, "VU_ControlPanel", "ResourcePath", "D:\\");
        VuWriteProfileString(VU_USER_PROFILE, "VU_ControlPanel", "Country", "US");
        char err[64];
        ASSERT_EQ(VuLoadResourceModule(err, sizeof err, "MVU", &mvu), 0u);
        ASSERT_EQ(VuLoadResourceModule(err, sizeof err, "MVU850US", &texts), 0u);
        benchSystem = (ResourceModule*)g_vu.systemModule;
        g_vu.systemModule = mvu;
        g_vu.messageModule = texts;
        VuRegisterClass(g_vu.anchor, VuClassName("Poker"), PokerProc, 0, 0);
        poker = VuCreateWindow(VU_HWND_OBJECT, VuClassName("Poker"), "", 0, 0, 0, 0, 0, 0,
                               VU_HWND_TOP, 0, 0, 0);
        PrnResetUi();
    }
    void TearDown() override {
        Poke() = nullptr;
        if (poker) VuDestroyWindow(poker);
        g_vu.systemModule = benchSystem;
        g_vu.messageModule = nullptr;
        if (mvu) VuFreeResourceModule(mvu);
        if (texts) VuFreeResourceModule(texts);
        PrnResetUi();
        CtlBench::TearDown();
    }
};

std::string Text(VuHandle w) {
    char buf[160] = "";
    VuQueryWindowText(w, sizeof buf, buf);
    return buf;
}

TEST_F(PrintBoxes, PrinterErrorBoxAnswersTheClickedButton) {
    std::string text, retry, cancel;
    Poke() = [&] {
        VuHandle box = VuQueryActiveWindow(VU_HWND_DESKTOP);
        ASSERT_TRUE(box);
        text = Text(VuWindowFromId(box, 9906));
        retry = Text(VuWindowFromId(box, 9901));
        cancel = Text(VuWindowFromId(box, 9902));
        VuSendMessage(VuWindowFromId(box, 9902), VM_BUTTONCLICK, 0, 0);
    };
    VuPostMessage(poker, MSG_POKE, 0, 0);
    EXPECT_EQ(PrnPrinterErrorBox(0x18), 2);
    EXPECT_EQ(text, "The printer is not ready (18)");
    EXPECT_EQ(retry, "Retry");  // the button answers its text without the mnemonic mark
    EXPECT_EQ(cancel, "Cancel");
}

TEST_F(PrintBoxes, ProgressWindowWithTheRealFrameAndButton) {
    PrintJob job = {};
    ASSERT_EQ(g_prn_ui.open_progress(&job), 1);
    VuHandle client = job.progress_window;
    ASSERT_TRUE(client);
    VuHandle frame = VuQueryWindow(client, VU_QW_PARENT);
    EXPECT_EQ(Text(frame), "Printing");
    VuHandle button = VuWindowFromId(client, 1210);
    ASSERT_TRUE(button);
    EXPECT_EQ(Text(button), "Cancel");
    g_prn_ui.progress(&job, 2, 50);
    Drain();  // paints through the real classes
    EXPECT_EQ(VuQueryWindowWord32(client, 12), 50u);
    // A click on the button cancels the job.
    VuSendMessage(button, VM_BUTTONCLICK, 0, 0);
    g_prn_ui.pump(&job);
    EXPECT_EQ(job.flags & PJF_CANCELLED, PJF_CANCELLED);
    g_prn_ui.close_progress(&job);
    EXPECT_FALSE(VuIsWindow(g_vu.anchor, frame));
}

// The job's pump dispatches what waits, but drops mouse-button messages for
// windows outside the progress window.
TEST_F(PrintBoxes, PumpDropsClicksOutsideTheProgressWindow) {
    PrintJob job = {};
    ASSERT_EQ(g_prn_ui.open_progress(&job), 1);
    Drain();
    TraceLog().clear();
    VuPostMessage(owner, 113, 0, 0);         // button 1 down elsewhere: dropped
    VuPostMessage(owner, 121, 0, 0);         // the last button message: dropped
    VuPostMessage(owner, VM_COMMAND, 5, 0);  // anything else: dispatched
    bool poked = false;
    Poke() = [&] { poked = true; };
    VuPostMessage(poker, MSG_POKE, 0, 0);
    g_prn_ui.pump(&job);
    EXPECT_TRUE(poked);
    std::vector<uint32_t> got;
    for (const Trace& t : TraceLog())
        if (t.window == owner) got.push_back(t.msg);
    EXPECT_EQ(got, std::vector<uint32_t>{VM_COMMAND});
    g_prn_ui.close_progress(&job);
}

// ---- the set-up and printer-select dialogs ----

// On a 640 x 480 display with the dialog units of an 8 x 16 system font.
struct PrintDialogs : PrintBoxes {
    PrinterSettings ps{};
    void SetUp() override {
        PrintBoxes::SetUp();
        if (HasFatalFailure()) return;
        TestDisplayRemove();
        TestDisplayInstall(640, 480, 8);
        g_test_display.Clear(0);
        VuSetWindowPos(VU_HWND_DESKTOP, 0, 0, 0, 640, 480, VU_POS_SIZE);
        g_vu.metrics.charWidth = 8;
        g_vu.metrics.lineHeight = 16;
    }
    // The printer profile: model type, resolution, paper and port, and the
    // spooler entry of the printer "PLEX".
    void Printer(int type, int dpi, int paper, int port,
                 const char* spooler = "LPT1;MVQPLEX.X;PLEX;;;") {
        VuWriteProfileString(VU_USER_PROFILE, "VU_SPOOLER", "PRINTER", "PLEX");
        VuWriteProfileString(VU_USER_PROFILE, "VU_SPOOLER_PRINTER", "PLEX", spooler);
        const std::pair<const char*, int> keys[] = {{"PrinterID", type}, {"DPI", dpi},
                                                    {"PaperID", paper},  {"Direction", 0},
                                                    {"OutlineFont", 0},  {"Port", port}};
        for (const auto& k : keys)
            VuWriteProfileString(VU_USER_PROFILE, "PLEX_PRINTER_DRIVER", k.first,
                                 std::to_string(k.second).c_str());
        PrnLoadPrinterTable(3);
        PrnLoadSettings(&ps);
    }
    void TearDown() override {
        PrnFreePrinterTable();
        PrintBoxes::TearDown();
    }
    // Runs f on the dialog once its modal loop is running; a dialog that f
    // left up after a failure is dismissed with 0xEEEE.
    void OnDialog(std::function<void(VuHandle)> f) {
        Poke() = [f] {
            VuHandle dlg = VuQueryActiveWindow(VU_HWND_DESKTOP);
            ASSERT_TRUE(dlg);
            f(dlg);
            if (::testing::Test::HasFatalFailure()) VuDismissDialog(dlg, 0xEEEE);
        };
        VuPostMessage(poker, MSG_POKE, 0, 0);
    }
};

std::vector<std::string> ListItems(VuHandle list) {
    std::vector<std::string> out;
    int32_t n = VuSendMessage(list, VM_LISTQUERYCOUNT, 0, 0);
    for (int32_t i = 0; i < n; i++) {
        char buf[80] = "";
        VuSendMessage(list, VM_LISTQUERYITEMTEXT, (uint32_t)i | (uint32_t)sizeof buf << 16,
                      (uint32_t)(uintptr_t)buf);
        out.push_back(buf);
    }
    return out;
}
int32_t ListSelection(VuHandle list) {
    return VuSendMessage(list, VM_LISTQUERYSELECTION, 0xFFFF, 0);
}
int32_t IndexOf(const std::vector<std::string>& v, const char* s) {
    return (int32_t)(std::find(v.begin(), v.end(), s) - v.begin());
}
bool Disabled(VuHandle dlg, uint32_t id) {
    return (VuWindowOf(VuWindowFromId(dlg, id))->style & VU_STYLE_DISABLED) != 0;
}
uint32_t Check(VuHandle dlg, uint32_t id) {
    return (uint32_t)VuSendMessage(VuWindowFromId(dlg, id), VM_BUTTONQUERYCHECK, 0, 0);
}

// The model and paper lists as the list box holds them, with the printer's
// model and paper selected.
TEST_F(PrintDialogs, SetupListsHoldTheModelsAndThePaper) {
    Printer(1, 150, 2, 1);
    std::vector<std::string> models, paper;
    int32_t model = -2, chosenPaper = -2;
    OnDialog([&](VuHandle dlg) {
        models = ListItems(VuWindowFromId(dlg, 142));
        model = ListSelection(VuWindowFromId(dlg, 142));
        paper = ListItems(VuWindowFromId(dlg, 123));
        chosenPaper = ListSelection(VuWindowFromId(dlg, 123));
        VuSendMessage(VuWindowFromId(dlg, 2), VM_BUTTONCLICK, 0, 0);
    });
    EXPECT_EQ(PrnSetupDialog(0, &ps), 2);
    std::vector<std::string> want;
    for (const PrinterModel& m : g_printer_models)
        if (m.type != 6 && !(g_printer_caps[m.type][7] & PCAP_JAPANESE)) want.push_back(m.name);
    EXPECT_EQ(models, want);
    ASSERT_GE(model, 0);
    EXPECT_EQ(models[(size_t)model], "HP PCL5 (LaserJet III/IIID)");
    EXPECT_EQ(paper, (std::vector<std::string>{"A4", "B5", "Letter"}));
    EXPECT_EQ(chosenPaper, 2);
}

// Choosing in the model list, by the list's own keys and by a click, is
// told to the dialog by the list box itself: the high-resolution box and the
// printer fonts follow the model. OK takes what the lists hold.
TEST_F(PrintDialogs, SetupFollowsTheModelChosenInTheList) {
    Printer(9, 180, 0, 1);  // a 180-dpi dot-matrix model
    bool dotMatrixDisabled = false, laserEnabled = false, backDisabled = false;
    std::string taken;
    OnDialog([&](VuHandle dlg) {
        VuHandle list = VuWindowFromId(dlg, 142), papers = VuWindowFromId(dlg, 123);
        std::vector<std::string> models = ListItems(list);
        dotMatrixDisabled = Disabled(dlg, 889) && Check(dlg, 889) == 0 && Disabled(dlg, 173);
        // End: the last model, a laser printer with two resolutions and fonts.
        VuSetFocus(VU_HWND_DESKTOP, list);
        VuSendMessage(list, VM_CHAR, VU_KC_VIRTUALKEY | 1u << 16, (uint32_t)VU_VK_END << 16);
        ASSERT_EQ(ListSelection(list), (int32_t)models.size() - 1);
        ASSERT_EQ(models.back(), "HP PCL5 (LaserJet 4P/4L/5L)");
        laserEnabled = !Disabled(dlg, 889) && !Disabled(dlg, 173) && Check(dlg, 173) == 1;
        // A click on the dot-matrix model's row.
        int32_t at = IndexOf(models, "EPSON ESC/P (VP-550/1500)");
        ListBoxData* ld = ListDataOf(VuWindowOf(list));
        VuSendMessage(list, VM_LISTSETTOPINDEX, (uint32_t)at, 0);
        int32_t y = VuWindowOf(list)->cy - 2 - (at - ld->top) * ld->itemHeight - ld->itemHeight / 2;
        uint32_t pt = (uint32_t)y << 16 | 10;
        VuSendMessage(list, VM_MOUSE1DOWN, pt, 0);
        VuSendMessage(list, VM_MOUSE1UP, pt, 0);
        ASSERT_EQ(ListSelection(list), at);
        backDisabled = Disabled(dlg, 889) && Disabled(dlg, 173) && Check(dlg, 172) == 1;

        // Up from there: the model before it, which OK takes, and the paper B5.
        VuSendMessage(list, VM_CHAR, VU_KC_VIRTUALKEY | 1u << 16, (uint32_t)VU_VK_UP << 16);
        ASSERT_EQ(ListSelection(list), at - 1);
        VuSendMessage(papers, VM_LISTSELECTITEM, 1, 1);
        taken = models[(size_t)ListSelection(list)];
        VuSendMessage(VuWindowFromId(dlg, 1), VM_BUTTONCLICK, 0, 0);
    });
    EXPECT_EQ(PrnSetupDialog(0, &ps), 1);
    EXPECT_TRUE(dotMatrixDisabled);
    EXPECT_TRUE(laserEnabled);
    EXPECT_TRUE(backDisabled);
    const PrinterModel* chosen = nullptr;
    for (const PrinterModel& m : g_printer_models)
        if (taken == m.name) chosen = &m;
    ASSERT_TRUE(chosen);
    EXPECT_EQ(ps.printer_type, chosen->type);
    EXPECT_EQ(ps.paper, 1);
    char value[96];
    VuQueryProfileString(VU_USER_PROFILE, "VU_SPOOLER_PRINTER", "PLEX", "", value, sizeof value);
    EXPECT_EQ(std::string(value), std::string("LPT1;MVQPLEX.") + chosen->name + ";PLEX;;;");
}

// The printer-select dialog: the printer in both lists, selected in the one
// of its port; OK connects it to LPT1 exactly when list 1801 has it chosen.
TEST_F(PrintDialogs, SelectPrinterConnectsWhatList1801HasChosen) {
    struct Case {
        const char* spooler;
        int32_t sel0, sel1;
        bool choose;
        const char* port;
    } cases[] = {
        {"LPT1;MVQPLEX.X;PLEX;;;", -1, 0, true, "LPT1"},
        {"LPT1;MVQPLEX.X;PLEX;;;", -1, 0, false, ""},
        {"LPT0;MVQPLEX.X;PLEX;;;", 0, -1, false, ""},
        {";MVQPLEX.X;PLEX;;;", -1, -1, true, "LPT1"},
    };
    for (const Case& c : cases) {
        Printer(1, 150, 0, 1, c.spooler);
        std::vector<std::string> lpt0, lpt1;
        int32_t sel0 = -2, sel1 = -2;
        OnDialog([&](VuHandle dlg) {
            VuHandle l0 = VuWindowFromId(dlg, 1800), l1 = VuWindowFromId(dlg, 1801);
            lpt0 = ListItems(l0);
            lpt1 = ListItems(l1);
            sel0 = ListSelection(l0);
            sel1 = ListSelection(l1);
            EXPECT_EQ(Text(l1), "") << "a list box has no window text";
            VuSendMessage(l1, VM_LISTSELECTITEM, 0, c.choose ? 1 : 0);
            VuSendMessage(VuWindowFromId(dlg, 1), VM_BUTTONCLICK, 0, 0);
        });
        EXPECT_EQ(PrnSelectPrinterDialog(0), 1) << c.spooler;
        EXPECT_EQ(lpt0, std::vector<std::string>{"PLEX"});
        EXPECT_EQ(lpt1, std::vector<std::string>{"PLEX"});
        EXPECT_EQ(sel0, c.sel0) << c.spooler;
        EXPECT_EQ(sel1, c.sel1) << c.spooler;
        EXPECT_STREQ(PrnPrinterPortText(), c.port) << c.spooler << " " << c.choose;
        char value[96];
        VuQueryProfileString(VU_USER_PROFILE, "VU_SPOOLER_PRINTER", "PLEX", "", value,
                             sizeof value);
        EXPECT_EQ(std::string(value).substr(0, strlen(c.port) + 1), std::string(c.port) + ";");
        PrnFreePrinterTable();
    }
}

// The set-up dialog's printer button runs the printer-select dialog over
// it; the choice made in its list 1801 holds when both are closed.
TEST_F(PrintDialogs, SetupRunsTheSelectDialogOverItself) {
    Printer(1, 150, 0, 1, "LPT1;MVQPLEX.X;PLEX;;;");
    VuHandle setup = 0, select = 0;
    std::vector<std::string> listed;
    OnDialog([&](VuHandle dlg) {
        setup = dlg;
        VuPostMessage(dlg, VM_COMMAND, 113, 0);
        OnDialog([&](VuHandle over) {
            select = over;
            listed = ListItems(VuWindowFromId(over, 1801));
            VuSendMessage(VuWindowFromId(over, 1801), VM_LISTSELECTITEM, 0, 0);
            VuSendMessage(VuWindowFromId(over, 1), VM_BUTTONCLICK, 0, 0);
            VuPostMessage(setup, VM_COMMAND, 2, 0);
        });
    });
    EXPECT_EQ(PrnSetupDialog(0, &ps), 2);
    EXPECT_NE(select, 0u);
    EXPECT_NE(select, setup);
    EXPECT_EQ(listed, std::vector<std::string>{"PLEX"});
    EXPECT_STREQ(PrnPrinterPortText(), "") << "nothing chosen in list 1801";
}

}  // namespace
