// The printer error box and the progress window through the real frame,
// static and button classes: the box is made from the built modules (drive D
// of the test PC) and its Cancel button is clicked while its modal loop runs.
#include <functional>

#include "ctl_test_bench.h"
#include "gfx_print.h"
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

}  // namespace
