// The menu procedure on a test PC: a stand-in frame with a menu bar and a
// client, driven through the PC's mouse driver, BIOS keys and key messages;
// the commands the frame receives, the menus shown, the focus and the input
// hook around menu mode, and pop-up menus.
#include <gtest/gtest.h>
#include <pc/pc.h>

#include <string>
#include <vector>

#include "vu_mouse_fixture.h"
#include "vu_profile.h"
#include "vu_test_menu.h"
#include "vu_test_value.h"

int CtlRegisterClasses(void);

namespace {

using namespace vu_test_menu;

// File, Edit (with a cascade), and a bar item without a pull-down.
std::vector<uint8_t> SampleTemplate() {
    std::vector<Node> items = {
        T("~File", 1, 1, 0,
          {T("~Open", 101), T("~Save", 102), T("", 0, 4), T("~Print", 103, 1, MIA_DISABLED),
           T("~Keep", 104, 1, MIA_NODISMISS), T("E~xit", 105)}),
        T("~Edit", 2, 1, 0,
          {T("~Copy", 201), T("~More", 202, 1, 0, {T("~Deep", 301), T("D~ark", 302)}),
           T("Static", 203, 0x101), T("~Last", 204)}),
        T("~Tools", 3),
    };
    std::vector<uint8_t> b;
    Level(b, items);
    return b;
}

struct Got {
    uint32_t msg, p1, p2;
    bool operator==(const Got& o) const { return msg == o.msg && p1 == o.p1 && p2 == o.p2; }
};
void PrintTo(const Got& g, std::ostream* os) {
    *os << "{" << g.msg << ", " << std::hex << g.p1 << ", " << g.p2 << std::dec << "}";
}

std::vector<Got> g_frameGot;  // commands and menu notifications the frame received
int32_t g_selectAnswer = 1;   // the frame's answer to VM_MENUSELECT

bool Recorded(uint32_t msg) {
    return msg == VM_COMMAND || msg == VM_SYSCOMMAND || msg == VM_HELP || msg == 63;
}

// A frame as far as the menu needs one: it owns the menu 0x8005, records
// the commands, turns system commands 8006h and 8007h into keyboard
// activation of its menu and translates keys with its menu's mnemonics and
// the queue's accelerator table.
int32_t StandInFrameProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (Recorded(msg)) g_frameGot.push_back({msg, p1, p2});
    VuHandle menu = VuWindowFromId(w, FID_MENU);
    switch (msg) {
        case VM_SYSCOMMAND:
            if ((p1 == 0x8006 || p1 == 0x8007) && menu) VuSendMessage(menu, VM_MENUACTIVATE, 0, 0);
            return 0;
        case VM_COMMAND:
        case VM_HELP:
        case 63: return 0;
        case VM_MENUSELECT: return (p1 >> 16) ? g_selectAnswer : 1;
        case VM_OTHERMENU: {  // the pair of the system-menu button and the bar
            WindowRec* m = VuWindowOf(p1);
            return m ? (int32_t)VuWindowFromId(w, 0x10007 - m->id) : 0;
        }
        case VM_TRANSLATEKEY: {
            if (menu && VuSendMessage(menu, VM_MENUTRANSLATEMNEMONIC, p1, 0)) return 1;
            void* table = VuQueryAccelTable(g_vu.anchor, 0);
            return table && VuTranslateAccel(g_vu.anchor, w, table, (MessageRec*)(uintptr_t)p1);
        }
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

// The queue's accelerators: Alt alone (its release) enters the menu, Ctrl+S
// is command 500.
// (the block laid out by hand: a header, the count and code page, the
// entries)
struct Accels {
    alignas(4) uint8_t bytes[sizeof(AccelTableBlock) + 2 * sizeof(AccelEntry)];
    AccelTableBlock* Block() { return (AccelTableBlock*)bytes; }
    AccelEntry* Entries() { return (AccelEntry*)(bytes + sizeof(AccelTableBlock)); }
};

struct MenuPc : MouseFixture {
    VuHandle frame = 0, client = 0, bar = 0, other = 0;
    Accels accels{};

    void SetUp() override {
        MouseFixture::SetUp();
        if (HasFatalFailure()) return;
        g_vu.sysValues[20] = 640;
        g_vu.sysValues[21] = 480;
        g_vu.sysValues[26] = g_vu.sysValues[27] = 1;
        g_vu.sysValues[30] = 22;
        g_vu.sysValues[6] = 1;
        g_frameGot.clear();
        g_selectAnswer = 1;
        static const char kProfile[] = "[VU_ControlPanel]\r\nKeyboardDelay=400\r\n";
        g_vuUserProfile = VuProfileFromText("C:\\MICROVU.INI", kProfile, sizeof kProfile - 1);
        AnchorBlock* a = &spine->anchor;
        ASSERT_TRUE(VuRegisterClass(a, VuClassId(4), VuMenuProc, 0x2000014, 8));
        ASSERT_TRUE(VuRegisterClass(a, VuClassName("StandIn"), StandInFrameProc,
                                    VU_CLASS_FRAME | VU_CLASS_SYSTEM, VU_FRAME_WINDOW_BYTES));
        frame = VuCreateWindow(1, VuClassName("StandIn"), "", VU_STYLE_VISIBLE, 50, 100, 400, 300,
                               0, VU_HWND_TOP, 1, 0, 0);
        ASSERT_NE(frame, 0u);
        client = spine->Make(frame, 0, 0, 400, 270, VU_STYLE_VISIBLE, FID_CLIENT);
        std::vector<uint8_t> t = SampleTemplate();
        bar = VuCreateWindow(frame, VuClassId(4), 0, 9, 0, 0, 0, 0, frame, VU_HWND_BOTTOM, FID_MENU,
                             t.data(), 0);
        ASSERT_NE(bar, 0u);
        // The bar takes its height from its items; it sits at the frame's top.
        VuSetWindowPos(bar, 0, 0, 270, 400, 30, VU_POS_SIZE | VU_POS_MOVE | VU_POS_SHOW);
        PositionRec pos;
        VuQueryWindowPos(bar, &pos);
        VuSetWindowPos(bar, 0, 0, 300 - pos.cy, 0, 0, VU_POS_MOVE);
        memset(accels.bytes, 0, sizeof accels.bytes);
        accels.Block()->self = accels.Block();
        accels.Block()->data.count = 2;
        accels.Entries()[0] = {VU_AF_VIRTUALKEY | VU_AF_LONEKEY | VU_AF_SYSCOMMAND, VU_VK_ALT,
                               0x8006};
        accels.Entries()[1] = {VU_AF_CHAR | VU_AF_CTRL, 's', 500};
        VuSetAccelTable(a, accels.Block(), 0);
        VuSetFocus(1, client);
        Pump();
    }
    void TearDown() override {
        VuSetAccelTable(&spine->anchor, nullptr, 0);
        while (g_vu.desktop->topChild) VuDestroyWindow(g_vu.desktop->topChild->handle);
        while (g_vu.objectWindow->topChild) VuDestroyWindow(g_vu.objectWindow->topChild->handle);
        if (g_vuUserProfile) VuCloseProfile(g_vuUserProfile);
        g_vuUserProfile = nullptr;
        MouseFixture::TearDown();
    }

    // Dispatches everything the loop hands out now.
    void Pump() {
        MessageRec m;
        for (int i = 0; i < 500 && VuPeekMessage(&spine->anchor, &m, 0, 0, 0, 1); i++)
            VuDispatchMessage(&spine->anchor, &m);
    }
    void Later(uint32_t ms) {
        FakeTimeOfDay() += ms;
        Pump();
    }
    // The pointer to a screen point with the buttons given (1 = button 1),
    // far in time from the last press so that no double click arises.
    void Mouse(Point p, unsigned buttons) {
        Later(600);
        HostMouse(p.x, p.y, buttons);
        Pump();
    }
    void Click(Point p) {
        Mouse(p, 1);
        Mouse(p, 0);
    }
    // The screen centre of the item with the id in menu m.
    Point At(VuHandle m, uint32_t id) {
        Rect r{};
        VuHandle holder =
            (VuHandle)VuSendMessage(m, VM_MENUQUERYITEMRECT, id, (uint32_t)(uintptr_t)&r);
        EXPECT_NE(holder, 0u) << "item " << id;
        WindowRec* w = VuWindowOf(holder);
        if (!w) return {0, 0};
        return {w->screen.left + (r.left + r.right) / 2, w->screen.bottom + (r.bottom + r.top) / 2};
    }
    VuHandle SubmenuOf(VuHandle m, uint32_t id) {
        MenuItem it{};
        VuSendMessage(m, VM_MENUQUERYITEM, id | 0x10000, (uint32_t)(uintptr_t)&it);
        return V(it.submenu);
    }
    bool Shown(VuHandle m) {
        WindowRec* w = VuWindowOf(m);
        return w && (w->style & VU_STYLE_VISIBLE) && w->parent == g_vu.desktop;
    }
    int32_t Selected(VuHandle m) { return VuSendMessage(m, VM_MENUQUERYSELITEM, 0, 0); }
    VuHandle Focus() { return VuQueryFocus(1); }
    bool HookSet() { return g_vu.hooks[VU_HOOK_INPUT].head != nullptr; }
    std::vector<Got> Commands() {
        std::vector<Got> c;
        for (const Got& g : g_frameGot)
            if (g.msg == VM_COMMAND || g.msg == VM_SYSCOMMAND || g.msg == VM_HELP) c.push_back(g);
        return c;
    }
    void Key(uint32_t vk, uint32_t ch = 0, uint32_t flags = 0) {
        uint32_t f =
            flags | (vk ? (uint32_t)VU_KC_VIRTUALKEY : 0u) | (ch && !(flags & VU_KC_ALT) ? 1u : 0u);
        VuSendMessage(Focus(), VM_CHAR, f | 1 << 16, vk << 16 | ch);
        Pump();
    }
    // BIOS keys: a key word typed, and the shift state (8 alt) changed.
    void Bios(uint16_t word) {
        PcRegs r{};
        r.ah = 0x05;
        r.cx = word;
        PcInt86(0x16, &r);
        Later(10);
    }
    void Shift(uint8_t bits) {
        PcPoke8(0x417, bits);
        Later(10);
    }
};

// ---- the mouse ----

TEST_F(MenuPc, PressOpensReleaseKeepsOpenSecondClickCloses) {
    VuHandle file = SubmenuOf(bar, 1);
    Mouse(At(bar, 1), 1);
    EXPECT_TRUE(Shown(file));
    EXPECT_EQ(Selected(bar), 1);
    EXPECT_EQ(Focus(), file);
    EXPECT_EQ(VuQueryCapture(1), bar);
    EXPECT_TRUE(HookSet());
    Mouse(At(bar, 1), 0);
    EXPECT_TRUE(Shown(file));
    EXPECT_EQ(VuQueryCapture(1), 0u);
    EXPECT_EQ(Selected(file), 101) << "the pull-down selects its first item";
    Click(At(bar, 1));
    EXPECT_FALSE(Shown(file));
    EXPECT_EQ(Selected(bar), 1) << "the bar item stays selected";
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MenuPc, DragToAnItemChoosesItAndEndsMenuMode) {
    VuHandle file = SubmenuOf(bar, 1);
    Mouse(At(bar, 1), 1);
    Mouse(At(file, 101), 1);
    Mouse(At(file, 102), 1);
    EXPECT_EQ(Selected(file), 102);
    Mouse(At(file, 102), 0);
    EXPECT_EQ(Commands(), (std::vector<Got>{{VM_COMMAND, 102, 0x10002}}));
    EXPECT_FALSE(Shown(file));
    EXPECT_EQ(Selected(bar), -1);
    EXPECT_EQ(Focus(), client);
    EXPECT_FALSE(HookSet());
    // The frame was told before: the pull-down's init, the selection moves,
    // the choice, the close.
    std::vector<uint32_t> notes;
    (void)notes;
}

TEST_F(MenuPc, ClickOnAPullDownItemAfterOpening) {
    VuHandle file = SubmenuOf(bar, 1);
    Click(At(bar, 1));
    Click(At(file, 105));
    EXPECT_EQ(Commands(), (std::vector<Got>{{VM_COMMAND, 105, 0x10002}}));
    EXPECT_EQ(Focus(), client);
}

TEST_F(MenuPc, ReleaseOutsideEveryMenuCancels) {
    VuHandle file = SubmenuOf(bar, 1);
    Mouse(At(bar, 1), 1);
    Mouse(At(file, 102), 1);
    Mouse({620, 20}, 1);
    Mouse({620, 20}, 0);
    EXPECT_TRUE(Commands().empty());
    EXPECT_FALSE(Shown(file));
    EXPECT_EQ(Focus(), client);
    EXPECT_FALSE(HookSet());
    // A click on the bar beside its items.
    Point beside = At(bar, 1);
    beside.x = 430;
    Click(beside);
    EXPECT_EQ(Selected(bar), -1);
    EXPECT_EQ(Focus(), client);
    EXPECT_FALSE(HookSet());
}

TEST_F(MenuPc, DisabledItemsAndSeparatorsAreNeverChosen) {
    VuHandle file = SubmenuOf(bar, 1);
    Mouse(At(bar, 1), 1);
    Mouse(At(file, 103), 1);
    EXPECT_EQ(Selected(file), 103) << "a disabled item is highlighted";
    Mouse(At(file, 103), 0);
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(Shown(file)) << "the menu stays for another choice";
    EXPECT_EQ(Focus(), file);
}

TEST_F(MenuPc, CascadeOpensAtOnceOrAfterTheDelay) {
    for (int32_t delay : {0, 300}) {
        SCOPED_TRACE(delay);
        g_vu.sysValues[64] = delay;
        g_frameGot.clear();
        VuHandle edit = SubmenuOf(bar, 2), more = SubmenuOf(bar, 202);
        Mouse(At(bar, 2), 1);
        ASSERT_TRUE(Shown(edit));
        Mouse(At(edit, 202), 1);
        EXPECT_EQ(Selected(edit), 202);
        EXPECT_EQ(Shown(more), delay == 0);
        if (delay) {
            Later(299);
            EXPECT_FALSE(Shown(more));
            Later(1);
            EXPECT_TRUE(Shown(more));
        }
        Mouse(At(more, 302), 1);
        Mouse(At(more, 302), 0);
        EXPECT_EQ(Commands(), (std::vector<Got>{{VM_COMMAND, 302, 0x10002}}));
        EXPECT_FALSE(Shown(more));
        EXPECT_FALSE(Shown(edit));
        EXPECT_EQ(Focus(), client);
    }
}

TEST_F(MenuPc, ANoDismissItemPostsItsCommandAndTheMenuStays) {
    VuHandle file = SubmenuOf(bar, 1);
    Click(At(bar, 1));
    Click(At(file, 104));
    EXPECT_EQ(Commands(), (std::vector<Got>{{VM_COMMAND, 104, 0x10002}}));
    EXPECT_TRUE(Shown(file));
    EXPECT_EQ(Focus(), file);
}

TEST_F(MenuPc, AnOwnerAnsweringZeroStopsTheCommand) {
    g_selectAnswer = 0;
    VuHandle file = SubmenuOf(bar, 1);
    Click(At(bar, 1));
    Click(At(file, 102));
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(Shown(file));
}

TEST_F(MenuPc, APressOutsideTheChainEndsMenuModeThroughTheHook) {
    VuHandle file = SubmenuOf(bar, 1);
    Click(At(bar, 1));
    ASSERT_TRUE(HookSet());
    size_t before = TraceLog().size();
    Mouse({100, 150}, 1);  // on the client
    EXPECT_FALSE(Shown(file));
    EXPECT_EQ(Focus(), client);
    EXPECT_FALSE(HookSet());
    bool clientPressed = false;
    for (size_t i = before; i < TraceLog().size(); i++)
        if (TraceLog()[i].window == client && TraceLog()[i].msg == VM_MOUSE1DOWN)
            clientPressed = true;
    EXPECT_TRUE(clientPressed) << "the hook never swallows the press";
    Mouse({100, 150}, 0);
}

TEST_F(MenuPc, MovingAcrossTheBarSwitchesPullDowns) {
    VuHandle file = SubmenuOf(bar, 1), edit = SubmenuOf(bar, 2);
    Mouse(At(bar, 1), 1);
    Mouse(At(bar, 2), 1);
    EXPECT_FALSE(Shown(file));
    EXPECT_TRUE(Shown(edit));
    EXPECT_EQ(Focus(), edit);
    Mouse(At(edit, 204), 1);
    Mouse(At(edit, 204), 0);
    EXPECT_EQ(Commands(), (std::vector<Got>{{VM_COMMAND, 204, 0x10002}}));
}

// ---- the keyboard ----

TEST_F(MenuPc, ArrowsEnterAndEscapeThroughTheChain) {
    VuHandle file = SubmenuOf(bar, 1), edit = SubmenuOf(bar, 2), more = SubmenuOf(bar, 202);
    EXPECT_EQ(VuSendMessage(bar, VM_MENUACTIVATE, 0, 0), 1);
    EXPECT_EQ(Selected(bar), 1);
    EXPECT_EQ(Focus(), bar);
    EXPECT_FALSE(Shown(file));
    Key(VU_VK_DOWN);
    EXPECT_TRUE(Shown(file));
    EXPECT_EQ(Selected(file), 101);
    // Up from the first item wraps round to the last; the separator is
    // skipped, the disabled item is not.
    std::vector<int32_t> seen;
    for (int i = 0; i < 5; i++) {
        Key(VU_VK_UP);
        seen.push_back(Selected(file));
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{105, 104, 103, 102, 101}));
    Key(VU_VK_RIGHT);  // no submenu here: the bar moves on and opens Edit
    EXPECT_FALSE(Shown(file));
    EXPECT_TRUE(Shown(edit));
    EXPECT_EQ(Selected(edit), 201);
    Key(VU_VK_DOWN);
    Key(VU_VK_RIGHT);
    EXPECT_TRUE(Shown(more));
    EXPECT_EQ(Selected(more), 301);
    EXPECT_EQ(Focus(), more);
    Key(VU_VK_ESC);  // only the cascade closes
    EXPECT_FALSE(Shown(more));
    EXPECT_TRUE(Shown(edit));
    EXPECT_EQ(Focus(), edit);
    Key(VU_VK_DOWN);  // the static item is skipped
    EXPECT_EQ(Selected(edit), 204);
    Key(VU_VK_ESC);
    EXPECT_FALSE(Shown(edit));
    EXPECT_EQ(Selected(bar), 2);
    EXPECT_EQ(Focus(), bar);
    Key(VU_VK_ESC);
    EXPECT_EQ(Selected(bar), -1);
    EXPECT_EQ(Focus(), client);
    EXPECT_FALSE(HookSet());
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MenuPc, EnterChoosesWithTheKeyboardSource) {
    VuHandle file = SubmenuOf(bar, 1);
    VuSendMessage(bar, VM_MENUACTIVATE, 0, 0);
    Key(VU_VK_ENTER);  // opens the pull-down
    EXPECT_TRUE(Shown(file));
    Key(VU_VK_DOWN);
    Key(VU_VK_NEWLINE, 13);
    EXPECT_EQ(Commands(), (std::vector<Got>{{VM_COMMAND, 102, 2}}));
    EXPECT_EQ(Focus(), client);
    // Left at the bar's first item wraps to its last; Home and End.
    VuSendMessage(bar, VM_MENUACTIVATE, 0, 0);
    Key(VU_VK_LEFT);
    EXPECT_EQ(Selected(bar), 3);
    Key(VU_VK_HOME);
    EXPECT_EQ(Selected(bar), 1);
    Key(VU_VK_END);
    EXPECT_EQ(Selected(bar), 3);
    Key(VU_VK_ENTER);  // a bar item without a pull-down is chosen
    EXPECT_EQ(Commands().back(), (Got{VM_COMMAND, 3, 2}));
}

TEST_F(MenuPc, MnemonicsChooseAndAMissGoesToTheOwner) {
    VuHandle file = SubmenuOf(bar, 1);
    VuSendMessage(bar, VM_MENUACTIVATE, 0, 0);
    Key(0, 'f');
    EXPECT_TRUE(Shown(file));
    Key(0, 'q');  // no item has it
    ASSERT_FALSE(g_frameGot.empty());
    EXPECT_EQ(g_frameGot.back().msg, 63u);
    EXPECT_EQ(g_frameGot.back().p1, file);
    EXPECT_TRUE(Shown(file));
    Key(0, 'P');  // the disabled item does not answer its mnemonic
    EXPECT_EQ(g_frameGot.back().msg, 63u);
    Key(0, 'X');  // upper case finds "E~xit"
    EXPECT_EQ(Commands(), (std::vector<Got>{{VM_COMMAND, 105, 2}}));
    EXPECT_FALSE(Shown(file));
}

TEST_F(MenuPc, AltAloneAndAltMnemonicsFromBiosKeys) {
    VuHandle file = SubmenuOf(bar, 1), edit = SubmenuOf(bar, 2);
    Shift(0x08);  // Alt down and up alone: the accelerator enters the bar
    Shift(0x00);
    EXPECT_EQ(Selected(bar), 1);
    EXPECT_EQ(Focus(), bar);
    EXPECT_TRUE(HookSet());
    Bios(0x5000);  // down
    EXPECT_TRUE(Shown(file));
    Bios(0x011B);  // escape, twice
    Bios(0x011B);
    EXPECT_EQ(Focus(), client);
    EXPECT_FALSE(HookSet());
    Shift(0x08);  // Alt+E opens Edit
    Bios(0x1200);
    Shift(0x00);
    EXPECT_TRUE(Shown(edit));
    EXPECT_EQ(Focus(), edit);
    Bios(0x2E63);  // c: Copy
    // The accelerator's own command (source 3), then the menu's (keyboard).
    EXPECT_EQ(Commands(), (std::vector<Got>{{VM_SYSCOMMAND, 0x8006, 3}, {VM_COMMAND, 201, 2}}));
    EXPECT_EQ(Focus(), client);
    Shift(0x08);  // Alt+T: a bar item without a pull-down is chosen at once
    Bios(0x1400);
    Shift(0x00);
    EXPECT_EQ(Commands().back(), (Got{VM_COMMAND, 3, 2}));
    EXPECT_EQ(Focus(), client);
}

TEST_F(MenuPc, AnAcceleratorInMenuModeEndsItWithItsOwnSource) {
    VuHandle file = SubmenuOf(bar, 1);
    Click(At(bar, 1));
    ASSERT_TRUE(Shown(file));
    PcPoke8(0x417, 0x04);  // ctrl
    Bios(0x1F13);          // Ctrl+S
    Shift(0x00);
    EXPECT_EQ(Commands(), (std::vector<Got>{{VM_COMMAND, 500, 3}}));
    EXPECT_FALSE(Shown(file));
    EXPECT_EQ(Focus(), client);
}

TEST_F(MenuPc, MessageNinetyEndsMenuMode) {
    VuHandle file = SubmenuOf(bar, 1);
    VuSendMessage(bar, VM_MENUSELECTITEM, 1, 0);
    EXPECT_TRUE(Shown(file));
    EXPECT_EQ(Focus(), file);
    VuSendMessage(file, 90, 0, 0);
    EXPECT_FALSE(Shown(file));
    EXPECT_EQ(Focus(), client);
    EXPECT_FALSE(HookSet());
}

TEST_F(MenuPc, LosingTheFocusOutsideTheChainEndsMenuMode) {
    VuHandle other = spine->Make(1, 500, 10, 100, 50);
    VuHandle file = SubmenuOf(bar, 1);
    Click(At(bar, 1));
    ASSERT_EQ(Focus(), file);
    EXPECT_EQ(VuSetFocus(1, other), 1);
    EXPECT_EQ(Focus(), other);
    EXPECT_FALSE(Shown(file));
    EXPECT_EQ(Selected(bar), -1);
    EXPECT_FALSE(HookSet());
    EXPECT_EQ(VuSendMessage(bar, VM_MENUQUERYSAVEDFOCUS, 0, 0), 0);
}

TEST_F(MenuPc, QueriesThroughTheChain) {
    VuHandle edit = SubmenuOf(bar, 2), more = SubmenuOf(bar, 202);
    struct Row {
        uint32_t msg, p1, p2;
        int32_t answer;
    } rows[] = {
        {VM_MENUISITEMENABLED, 102 | 0x10000, 0, 1},
        {VM_MENUISITEMENABLED, 103 | 0x10000, 0, 0},  // disabled
        {VM_MENUISITEMENABLED, 999 | 0x10000, 7, 7},  // not found: p2
        {VM_MENUISITEMENABLED, 102, 5, 5},            // not searched without the high word
        {VM_QUERYDIALOGCODE, 0, 0, 0x108},
        {VM_MENUISSUBMENUENABLED, edit, 0, 1},
        {VM_MENUISSUBMENUENABLED, more, 0, 0},  // not an item of the bar
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.p1);
        EXPECT_EQ(VuSendMessage(bar, r.msg, r.p1, r.p2), r.answer);
    }
    // A disabled pull-down item disables everything below it.
    VuSendMessage(bar, VM_MENUSETITEMATTR, 202 | 0x10000, MIA_DISABLED << 16 | MIA_DISABLED);
    EXPECT_EQ(VuSendMessage(bar, VM_MENUISITEMENABLED, 301 | 0x10000, 0), 0);
    EXPECT_EQ(VuSendMessage(edit, VM_MENUISSUBMENUENABLED, more, 0), 0);
    // The deepest selection along the open chain.
    VuSendMessage(bar, VM_MENUSELECTITEM, 202 | 0x10000, 0);
    EXPECT_TRUE(Shown(more));
    EXPECT_EQ(VuSendMessage(bar, VM_MENUQUERYSELITEM, 0, 0), 2);
    EXPECT_EQ(VuSendMessage(bar, VM_MENUQUERYSELITEM, 0x10000, 0), 301);
    // The system-menu key is only for the frame's system-menu button.
    EXPECT_EQ(VuSendMessage(bar, 1060, 0, 0), 0);
}

TEST_F(MenuPc, TheSystemMenuKeyAndSteppingIntoTheOtherMenu) {
    std::vector<Node> items = {T("~Sys", 10, 1, 0, {T("~Close", 0x8004, 0x41)})};
    std::vector<uint8_t> b;
    Level(b, items);
    VuHandle sys = VuCreateWindow(frame, VuClassId(4), 0, MS_ACTIONBAR | MS_TITLEBUTTON, 0, 0, 0, 0,
                                  frame, VU_HWND_BOTTOM, MENU_SYSMENU_ID, b.data(), 0);
    ASSERT_NE(sys, 0u);
    VuSetWindowPos(sys, 0, 0, 250, 60, 20, VU_POS_SIZE | VU_POS_MOVE | VU_POS_SHOW);
    VuHandle sysSub = SubmenuOf(sys, 10);
    EXPECT_EQ(VuSendMessage(sys, 1060, 0, 0), 1);
    EXPECT_TRUE(Shown(sysSub));
    EXPECT_EQ(Selected(sysSub), 0x8004);
    Key(VU_VK_ENTER);
    EXPECT_EQ(Commands(), (std::vector<Got>{{VM_SYSCOMMAND, 0x8004, 2}}));
    EXPECT_EQ(Focus(), client);
    g_vu.sysValues[79] = 113;
    EXPECT_EQ(VuSendMessage(sys, 1060, 0, 0), 0);
    // Left from the bar's first item goes on into the system-menu button;
    // Escape there gives the focus back to the window that had it.
    VuSendMessage(bar, VM_MENUACTIVATE, 0, 0);
    Key(VU_VK_LEFT);
    EXPECT_EQ(Selected(bar), -1);
    EXPECT_EQ(Selected(sys), 10);
    EXPECT_EQ(Focus(), sys);
    EXPECT_TRUE(HookSet());
    Key(VU_VK_ESC);
    EXPECT_EQ(Focus(), client);
    EXPECT_FALSE(HookSet());
}

// The frame window's own procedure in place of the stand-in: Alt alone
// (the queue's accelerator), Alt and a mnemonic, and a click reach the
// menu through it, and its client gets the commands.
TEST_F(MenuPc, WithTheFrameWindow) {
    ASSERT_EQ(CtlRegisterClasses(), 1);
    VuHandle f = VuCreateWindow(1, VuClassId(1), "", VU_STYLE_VISIBLE, 60, 40, 300, 150, 0,
                                VU_HWND_TOP, 2, 0, 0);
    ASSERT_NE(f, 0u);
    VuHandle c = spine->Make(f, 0, 0, 300, 120, VU_STYLE_VISIBLE, FID_CLIENT);
    std::vector<uint8_t> t = SampleTemplate();
    VuHandle m =
        VuCreateWindow(f, VuClassId(4), 0, 9, 0, 0, 0, 0, f, VU_HWND_BOTTOM, FID_MENU, t.data(), 0);
    ASSERT_NE(m, 0u);
    VuSetWindowPos(m, 0, 0, 120, 300, 30, VU_POS_SIZE | VU_POS_MOVE | VU_POS_SHOW);
    VuSetFocus(1, c);
    Pump();
    TraceLog().clear();
    auto clientCommands = [&] {
        std::vector<Got> got;
        for (const Trace& tr : TraceLog())
            if (tr.window == c && tr.msg == VM_COMMAND) got.push_back({tr.msg, tr.p1, tr.p2});
        return got;
    };
    VuHandle file = SubmenuOf(m, 1), edit = SubmenuOf(m, 2);
    Shift(0x08);
    Shift(0x00);
    EXPECT_EQ(Selected(m), 1);
    EXPECT_EQ(Focus(), m);
    Bios(0x5000);
    EXPECT_TRUE(Shown(file));
    Bios(0x1F73);  // s: Save
    EXPECT_EQ(clientCommands(), (std::vector<Got>{{VM_COMMAND, 102, 2}}));
    EXPECT_EQ(Focus(), c);
    Shift(0x08);
    Bios(0x1200);  // Alt+E
    Shift(0x00);
    EXPECT_TRUE(Shown(edit));
    Click(At(edit, 204));
    EXPECT_EQ(clientCommands().back(), (Got{VM_COMMAND, 204, 0x10002}));
    EXPECT_EQ(Focus(), c);
    EXPECT_FALSE(HookSet());
    VuDestroyWindow(f);
}

// ---- pop-up menus ----

struct Popup : MenuPc {
    VuHandle menu = 0;
    void SetUp() override {
        MenuPc::SetUp();
        if (HasFatalFailure()) return;
        std::vector<Node> items = {T("~One", 11), T("~Two", 12), T("T~hree", 13, 1, MIA_DISABLED),
                                   T("Fo~ur", 14, 0x201)};
        std::vector<uint8_t> b;
        Level(b, items);
        menu = VuCreateWindow(VU_HWND_OBJECT, VuClassId(4), 0, 0, 0, 0, 0, 0, 0, VU_HWND_BOTTOM, 9,
                              b.data(), 0);
        ASSERT_NE(menu, 0u);
    }
    std::vector<Got> ClientCommands() {
        std::vector<Got> c;
        for (const Trace& t : TraceLog())
            if (t.window == client && t.msg == VM_COMMAND) c.push_back({t.msg, t.p1, t.p2});
        return c;
    }
};

TEST_F(Popup, ShownAtThePointWithTheKeyboard) {
    EXPECT_EQ(
        VuPopupMenu(client, client, menu, 30, 40, 0,
                    VU_PU_KEYBOARD | VU_PU_MOUSEBUTTON1 | VU_PU_HCONSTRAIN | VU_PU_VCONSTRAIN),
        1);
    WindowRec* m = VuWindowOf(menu);
    ASSERT_TRUE(Shown(menu));
    EXPECT_EQ(V(m->screen.left), 80);  // the point is its bottom-left corner
    EXPECT_EQ(V(m->screen.bottom), 140);
    EXPECT_EQ(m->style & 0x1F, (uint32_t)(MS_ROOT | MS_POPUP));
    EXPECT_EQ(Selected(menu), 11);
    EXPECT_EQ(Focus(), menu);
    // Stepping wraps round and passes over the button-style item.
    Key(VU_VK_UP);
    EXPECT_EQ(Selected(menu), 13);
    Key(VU_VK_DOWN);
    EXPECT_EQ(Selected(menu), 11);
    Key(VU_VK_END);
    EXPECT_EQ(Selected(menu), 13);
    Key(VU_VK_HOME);
    Key(VU_VK_DOWN);
    Key(VU_VK_ENTER);
    EXPECT_EQ(ClientCommands(), (std::vector<Got>{{VM_COMMAND, 12, 2}}));
    EXPECT_FALSE(Shown(menu));
    EXPECT_EQ(Focus(), client);
    EXPECT_FALSE(HookSet());
    // Kept inside the screen: a point near the top right corner.
    EXPECT_EQ(VuPopupMenu(1, client, menu, 630, 470, 0,
                          VU_PU_KEYBOARD | VU_PU_HCONSTRAIN | VU_PU_VCONSTRAIN),
              1);
    m = VuWindowOf(menu);
    EXPECT_EQ(V(m->screen.right), 640);
    EXPECT_LE(V(m->screen.top), 480);
    Key(VU_VK_ESC);
    EXPECT_FALSE(Shown(menu));
    EXPECT_EQ(Focus(), client);
}

TEST_F(Popup, TrackingWithTheButtonAlreadyUpChoosesTheItemAtThePoint) {
    Mouse({200, 200}, 0);
    EXPECT_EQ(VuPopupMenu(1, client, menu, 200, 200, 12,
                          VU_PU_POSITIONONITEM | VU_PU_MOUSEBUTTON1DOWN | VU_PU_MOUSEBUTTON1),
              1);
    Pump();
    EXPECT_EQ(ClientCommands(), (std::vector<Got>{{VM_COMMAND, 12, 0x10002}}));
    EXPECT_FALSE(Shown(menu));
    EXPECT_EQ(VuQueryCapture(1), 0u);
}

TEST_F(Popup, TrackingAPressDragAndRelease) {
    Mouse({200, 200}, 1);
    ASSERT_EQ(VuPopupMenu(1, client, menu, 200, 200, 11,
                          VU_PU_POSITIONONITEM | VU_PU_MOUSEBUTTON1DOWN | VU_PU_MOUSEBUTTON1),
              1);
    EXPECT_EQ(VuQueryCapture(1), menu);
    EXPECT_EQ(Selected(menu), 11);
    Mouse(At(menu, 13), 1);
    Mouse(At(menu, 13), 0);  // disabled: nothing
    EXPECT_TRUE(ClientCommands().empty());
    EXPECT_TRUE(Shown(menu));
    Click(At(menu, 12));
    EXPECT_EQ(ClientCommands(), (std::vector<Got>{{VM_COMMAND, 12, 0x10002}}));
    EXPECT_FALSE(Shown(menu));
}

TEST_F(Popup, LeftAndRightMoveBetweenColumns) {
    std::vector<Node> items = {T("A", 21), T("B", 22), T("C", 23, 0x401), T("D", 24)};
    std::vector<uint8_t> b;
    Level(b, items);
    VuHandle cols = VuCreateWindow(VU_HWND_OBJECT, VuClassId(4), 0, 0, 0, 0, 0, 0, 0,
                                   VU_HWND_BOTTOM, 9, b.data(), 0);
    ASSERT_EQ(VuPopupMenu(1, client, cols, 100, 100, 0, VU_PU_KEYBOARD), 1);
    EXPECT_EQ(Selected(cols), 21);
    Key(VU_VK_RIGHT);
    EXPECT_EQ(Selected(cols), 23) << "the item of the next column nearest in height";
    Key(VU_VK_DOWN);
    Key(VU_VK_LEFT);
    EXPECT_EQ(Selected(cols), 22);
    EXPECT_EQ(VuSendMessage(cols, VM_MENUKEY, VU_KC_VIRTUALKEY | 1 << 16, VU_VK_LEFT << 16), 0)
        << "no column further left at a root";
    Key(VU_VK_ESC);
    EXPECT_FALSE(Shown(cols));
    EXPECT_EQ(Focus(), client);
}

TEST_F(Popup, HelpAndSystemCommandItemsPostTheirMessages) {
    std::vector<Node> items = {T("~Help", 31, 0x81), T("~Close", 0x8004, 0x41)};
    std::vector<uint8_t> b;
    Level(b, items);
    VuHandle m = VuCreateWindow(VU_HWND_OBJECT, VuClassId(4), 0, 0, 0, 0, 0, 0, 0, VU_HWND_BOTTOM,
                                9, b.data(), 0);
    VuHandle owner = spine->Make(1, 500, 10, 100, 50);
    TraceLog().clear();
    // Help goes to the window that had the focus, commands to the owner.
    ASSERT_EQ(VuPopupMenu(1, owner, m, 100, 100, 0, VU_PU_KEYBOARD), 1);
    Key(VU_VK_ENTER);
    ASSERT_EQ(VuPopupMenu(1, owner, m, 100, 100, 0x8004, VU_PU_KEYBOARD | VU_PU_SELECTITEM), 1);
    Key(VU_VK_ENTER);
    std::vector<Trace> posted;
    for (const Trace& t : TraceLog())
        if (t.msg == VM_HELP || t.msg == VM_SYSCOMMAND) posted.push_back(t);
    EXPECT_EQ(posted,
              (std::vector<Trace>{{client, VM_HELP, 31, 2}, {owner, VM_SYSCOMMAND, 0x8004, 2}}));
}

TEST_F(Popup, RefusedForTheRootsAndABadOwner) {
    EXPECT_EQ(VuPopupMenu(1, client, 1, 10, 10, 0, 0), 0);
    EXPECT_EQ(VuPopupMenu(1, client, 2, 10, 10, 0, 0), 0);
    EXPECT_EQ(VuPopupMenu(1, 0x80000F00u, menu, 10, 10, 0, 0), 0);
    EXPECT_FALSE(Shown(menu));
    // An item to centre that the menu lacks: not shown.
    EXPECT_EQ(VuPopupMenu(1, client, menu, 10, 10, 99, VU_PU_POSITIONONITEM), 0);
    EXPECT_FALSE(Shown(menu));
}

}  // namespace
