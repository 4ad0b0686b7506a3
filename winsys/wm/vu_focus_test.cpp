// Focus, activation and enabling, checked as message traces over small
// window forests: frames of a test class that handles focus changes as the
// frame window does.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "vu_test_spine.h"
#include "vu_test_value.h"

static void PrintTo(const Trace& t, std::ostream* os) {
    *os << "{" << std::hex << t.window << ", " << std::dec << t.msg << ", " << std::hex << t.p1
        << ", " << t.p2 << "}";
}

namespace {

VuHandle* FocusChildField(FrameData* fd) {
    return (VuHandle*)((uint8_t*)fd + offsetof(FrameData, focusChild));
}

// The frame's share of focus handling: VM_FOCUSNOTIFY through
// VuFrameFocusChange, VM_ACTIVATE sets or clears the active flag. Position
// requests are recorded with their flags.
int32_t FrameProc(VuHandle w, uint32_t m, uint32_t p1, uint32_t p2) {
    if (m == VM_ADJUSTPOSITION)
        TraceLog().push_back({w, m, ((const PositionRec*)(uintptr_t)p1)->flags, 0});
    else
        TraceLog().push_back({w, m, p1, p2});
    WindowRec* r = VuWindowOf(w);
    FrameData* fd = r ? VuFrameDataOf(r) : nullptr;
    if (fd) {
        switch (m) {
            case VM_FOCUSNOTIFY:
                return VuFrameFocusChange(w, p1, FocusChildField(fd), fd, p2 >> 16, p2 & 0xFFFF);
            case VM_ACTIVATE:
                if (p1 & 0xFFFF)
                    fd->flags |= FRAME_ACTIVE;
                else
                    fd->flags &= (uint16_t)~FRAME_ACTIVE;
                return 0;
            case VM_CHAINQUERY: return (int32_t)VuQueryChainWindow(w, p1 & 0xFFFF, p2);
        }
    }
    return VuDefWindowProc(w, m, p1, p2);
}

struct FocusSpine : BareSpine {
    FocusSpine() {
        VuRegisterClass(&anchor, VuClassName("Frm"), FrameProc, VU_CLASS_FRAME,
                        VU_FRAME_WINDOW_BYTES);
    }
    VuHandle Frame(VuHandle parent = VU_HWND_DESKTOP, VuHandle owner = 0,
                   uint32_t style = VU_STYLE_VISIBLE, VuHandle behind = VU_HWND_TOP) {
        VuHandle h = VuCreateWindow(parent, VuClassName("Frm"), "", style, 0, 0, 100, 100, owner,
                                    behind, 0, 0, 0);
        Validate(g_vu.desktop);
        TraceLog().clear();
        return h;
    }
    VuHandle Child(VuHandle parent, uint32_t id = 0) {
        VuHandle h = Make(parent, 0, 0, 10, 10, VU_STYLE_VISIBLE, id);
        TraceLog().clear();
        return h;
    }
};

FrameData* Fd(VuHandle frame) { return VuFrameDataOf(VuLookupHandle(frame)); }

// The messages of a focus change, in order; position requests only as the
// frames see them.
std::vector<Trace> FocusTrace() {
    std::vector<Trace> out;
    for (auto& t : TraceLog()) {
        WindowRec* w = VuLookupHandle(t.window);  // gone: not a frame any more
        if (t.msg == VM_FOCUSNOTIFY || t.msg == VM_SETFOCUS || t.msg == VM_SELECTION ||
            t.msg == VM_ACTIVATE || t.msg == VM_ENABLE ||
            (t.msg == VM_ADJUSTPOSITION && w && VuIsFrameRec(w)))
            out.push_back(t);
    }
    return out;
}

uint32_t Hi(uint32_t f, uint32_t gaining) { return f << 16 | gaining; }

const uint32_t kAdj = VM_ADJUSTPOSITION;

}  // namespace

TEST(Focus, FirstFocusActivatesAndSelectsTheFrame) {
    FocusSpine s;
    VuHandle f = s.Frame();
    VuHandle c = s.Child(f);
    ASSERT_EQ(VuSetFocus(1, c), 1);
    std::vector<Trace> want = {{c, VM_FOCUSNOTIFY, 0, Hi(0, 1)}, {f, VM_FOCUSNOTIFY, 0, Hi(0, 1)},
                               {f, kAdj, VU_POS_FRAMEACTIVE, 0}, {f, VM_ACTIVATE, 1, f},
                               {c, VM_SELECTION, 1, 0},          {c, VM_SETFOCUS, 0, 1}};
    EXPECT_EQ(FocusTrace(), want);
    EXPECT_EQ(VuQueryFocus(1), c);
    EXPECT_EQ(V(Fd(f)->focusChild), c);
    EXPECT_EQ(V(VuLookupHandle(f)->savedFocus), VuLookupHandle(c));
    EXPECT_EQ(V(Fd(f)->flags), FRAME_ACTIVE | FRAME_SELECTED);
    EXPECT_EQ(VuQueryActiveWindow(1), f);

    // Already there: 1, and nothing is sent.
    TraceLog().clear();
    EXPECT_EQ(VuSetFocus(1, c), 1);
    EXPECT_TRUE(TraceLog().empty());
}

// Between two controls of one frame: no activation either way, the
// selection moves from the old control to the new one.
TEST(Focus, InsideOneFrameNoActivation) {
    FocusSpine s;
    VuHandle f = s.Frame();
    VuHandle c1 = s.Child(f);
    VuHandle c2 = s.Child(f);
    VuSetFocus(1, c1);
    TraceLog().clear();
    ASSERT_EQ(VuSetFocus(1, c2), 1);
    std::vector<Trace> want = {
        {c1, VM_FOCUSNOTIFY, c2, Hi(0, 0)}, {f, VM_FOCUSNOTIFY, c2, Hi(0, 0)},
        {c1, VM_SETFOCUS, c2, 0},           {c1, VM_SELECTION, 0, 0},
        {c2, VM_FOCUSNOTIFY, c1, Hi(0, 1)}, {f, VM_FOCUSNOTIFY, c1, Hi(0, 1)},
        {c2, VM_SELECTION, 1, 0},           {c2, VM_SETFOCUS, c1, 1}};
    EXPECT_EQ(FocusTrace(), want);
    EXPECT_EQ(V(Fd(f)->focusChild), c2);
    EXPECT_EQ(V(Fd(f)->flags), FRAME_ACTIVE | FRAME_SELECTED);
}

TEST(Focus, BetweenTwoFramesDeactivatesOneAndActivatesTheOther) {
    FocusSpine s;
    VuHandle f1 = s.Frame();
    VuHandle c1 = s.Child(f1);
    VuHandle f2 = s.Frame();
    VuHandle c2 = s.Child(f2);
    VuSetFocus(1, c1);
    TraceLog().clear();
    ASSERT_EQ(VuSetFocus(1, c2), 1);
    std::vector<Trace> want = {{c1, VM_FOCUSNOTIFY, c2, Hi(0, 0)},
                               {f1, VM_FOCUSNOTIFY, c2, Hi(0, 0)},
                               {f1, kAdj, VU_POS_FRAMEINACTIVE, 0},
                               {c1, VM_SETFOCUS, c2, 0},
                               {c1, VM_SELECTION, 0, 0},
                               {f1, VM_ACTIVATE, 0, f1},
                               {c2, VM_FOCUSNOTIFY, c1, Hi(0, 1)},
                               {f2, VM_FOCUSNOTIFY, c1, Hi(0, 1)},
                               {f2, kAdj, VU_POS_FRAMEACTIVE, 0},
                               {f2, VM_ACTIVATE, 1, f2},
                               {c2, VM_SELECTION, 1, 0},
                               {c2, VM_SETFOCUS, c1, 1}};
    EXPECT_EQ(FocusTrace(), want);
    EXPECT_EQ(V(Fd(f1)->flags), 0);
    EXPECT_EQ(VuQueryActiveWindow(1), f2);
    EXPECT_EQ(V(Fd(f1)->focusChild), c1);  // kept for the next activation
}

// A dialog owned by a frame: the notification climbs from the dialog to the
// control that has the focus inside the owner, and on to the owner, with the
// steps already taken; the owner stays selected while its dialog has the
// focus.
TEST(Focus, OwnedDialogAndBack) {
    FocusSpine s;
    VuHandle f = s.Frame();
    VuHandle c = s.Child(f);
    VuHandle d = s.Frame(1, f);
    VuHandle dc = s.Child(d);
    VuSetFocus(1, c);
    TraceLog().clear();
    ASSERT_EQ(VuSetFocus(1, dc), 1);
    std::vector<Trace> want = {{c, VM_FOCUSNOTIFY, dc, Hi(0, 0)},
                               {f, VM_FOCUSNOTIFY, dc, Hi(0, 0)},
                               {f, kAdj, VU_POS_FRAMEINACTIVE, 0},
                               {c, VM_SETFOCUS, dc, 0},
                               {f, VM_ACTIVATE, 0, f},
                               {dc, VM_FOCUSNOTIFY, c, Hi(0, 1)},
                               {d, VM_FOCUSNOTIFY, c, Hi(0, 1)},
                               {d, kAdj, VU_POS_FRAMEACTIVE, 0},
                               {d, VM_ACTIVATE, 1, d},
                               {dc, VM_SELECTION, 1, 0},
                               {dc, VM_SETFOCUS, c, 1},
                               {c, VM_FOCUSNOTIFY, c, Hi(15, 1)},
                               {f, VM_FOCUSNOTIFY, c, Hi(15, 1)}};
    EXPECT_EQ(FocusTrace(), want);
    EXPECT_EQ(V(Fd(f)->flags), FRAME_SELECTED);
    EXPECT_EQ(V(Fd(f)->focusChild), c);  // the focus is not inside the owner
    EXPECT_EQ(V(VuLookupHandle(f)->savedFocus), VuLookupHandle(dc));
    EXPECT_EQ(VuQueryActiveWindow(1), d);

    TraceLog().clear();
    ASSERT_EQ(VuSetFocus(1, c), 1);
    want = {{dc, VM_FOCUSNOTIFY, c, Hi(0, 0)},
            {d, VM_FOCUSNOTIFY, c, Hi(0, 0)},
            {d, kAdj, VU_POS_FRAMEINACTIVE, 0},
            {dc, VM_SETFOCUS, c, 0},
            {dc, VM_SELECTION, 0, 0},
            {d, VM_ACTIVATE, 0, d},
            {c, VM_FOCUSNOTIFY, c, Hi(15, 0)},
            {f, VM_FOCUSNOTIFY, c, Hi(15, 0)},
            {c, VM_FOCUSNOTIFY, dc, Hi(0, 1)},
            {f, VM_FOCUSNOTIFY, dc, Hi(0, 1)},
            {f, kAdj, VU_POS_FRAMEACTIVE, 0},
            {f, VM_ACTIVATE, 1, f},
            {c, VM_SETFOCUS, dc, 1}};
    EXPECT_EQ(FocusTrace(), want);
    EXPECT_EQ(V(Fd(f)->flags), FRAME_ACTIVE | FRAME_SELECTED);
    EXPECT_EQ(V(Fd(d)->flags), 0);
}

// Flags given to VuSetFocusFlags travel in the notifications, and the frame
// leaves out the steps they name.
TEST(Focus, FlagsSkipTheStepsTheyName) {
    FocusSpine s;
    VuHandle f1 = s.Frame();
    VuHandle c1 = s.Child(f1);
    VuHandle f2 = s.Frame();
    VuHandle c2 = s.Child(f2);
    VuSetFocus(1, c1);
    TraceLog().clear();
    ASSERT_EQ(VuSetFocusFlags(1, c2, 0x3F), 1);
    std::vector<Trace> want = {{c1, VM_FOCUSNOTIFY, c2, Hi(0x3F, 0)},
                               {f1, VM_FOCUSNOTIFY, c2, Hi(0x3F, 0)},
                               {c2, VM_FOCUSNOTIFY, c1, Hi(0x3F, 1)},
                               {f2, VM_FOCUSNOTIFY, c1, Hi(0x3F, 1)}};
    EXPECT_EQ(FocusTrace(), want);
    EXPECT_EQ(VuQueryActiveWindow(1), f1);  // nobody was told to change
    EXPECT_EQ(V(Fd(f2)->focusChild), c2);   // but the frame knows where its focus is
}

TEST(Focus, TheDesktopAndBadHandles) {
    FocusSpine s;
    VuHandle f = s.Frame();
    VuHandle c = s.Child(f);
    VuSetFocus(1, c);
    TraceLog().clear();
    VuHandle desktop = g_vu.desktop->handle;
    ASSERT_EQ(VuSetFocus(1, 0), 1);
    EXPECT_EQ(VuQueryFocus(1), desktop);
    std::vector<Trace> want = {{c, VM_FOCUSNOTIFY, desktop, Hi(0, 0)},
                               {f, VM_FOCUSNOTIFY, desktop, Hi(0, 0)},
                               {f, kAdj, VU_POS_FRAMEINACTIVE, 0},
                               {c, VM_SETFOCUS, desktop, 0},
                               {c, VM_SELECTION, 0, 0},
                               {f, VM_ACTIVATE, 0, f}};
    EXPECT_EQ(FocusTrace(), want);
    EXPECT_EQ(VuSetFocus(1, 0), 1);  // the desktop already has it
    TraceLog().clear();
    EXPECT_EQ(VuSetFocus(1, 0x80000FFFu), 0);
    EXPECT_EQ(VuSetFocus(1, VU_HWND_TOP), 0);
    EXPECT_EQ(VuSetFocusFlags(1, VU_HWND_BOTTOM, 0), 0);
    EXPECT_TRUE(TraceLog().empty());
    EXPECT_EQ(VuQueryFocus(1), desktop);
}

// A window that asks for the focus while it is being told about a focus
// change is refused, and the change it interrupts still completes.
TEST(Focus, RequestsFromInsideANotificationAreRefused) {
    FocusSpine s;
    static VuHandle thief;
    static std::vector<int> answers;
    answers.clear();
    VuRegisterClass(
        &s.anchor, VuClassName("Grab"),
        [](VuHandle w, uint32_t m, uint32_t p1, uint32_t p2) -> int32_t {
            if (m == VM_FOCUSNOTIFY || m == VM_SETFOCUS) answers.push_back(VuSetFocus(1, thief));
            return RecordingProc(w, m, p1, p2);
        },
        0, 0);
    VuHandle f = s.Frame();
    VuHandle g = VuCreateWindow(f, VuClassName("Grab"), "", VU_STYLE_VISIBLE, 0, 0, 5, 5, 0,
                                VU_HWND_TOP, 0, 0, 0);
    thief = s.Child(f);
    ASSERT_EQ(VuSetFocus(1, g), 1);
    // Refused in VM_FOCUSNOTIFY, then in the VM_SETFOCUS that the frame sends.
    EXPECT_EQ(answers, (std::vector<int>{0, 0}));
    EXPECT_EQ(VuQueryFocus(1), g);
    answers.clear();
    ASSERT_EQ(VuSetFocus(1, thief), 1);
    EXPECT_EQ(answers, (std::vector<int>{0, 0}));
    EXPECT_EQ(VuQueryFocus(1), thief);
    EXPECT_EQ(g_vu.focusChanging, 0);
}

// The window losing the focus destroys the window about to get it: the
// change ends with 0 and the focus is nowhere.
TEST(Focus, NewWindowDestroyedByTheOldOne) {
    FocusSpine s;
    static VuHandle victim;
    VuRegisterClass(
        &s.anchor, VuClassName("Kill"),
        [](VuHandle w, uint32_t m, uint32_t p1, uint32_t p2) -> int32_t {
            if (m == VM_FOCUSNOTIFY && !(p2 & 1)) VuDestroyWindow(victim);
            return RecordingProc(w, m, p1, p2);
        },
        0, 0);
    VuHandle k = VuCreateWindow(1, VuClassName("Kill"), "", VU_STYLE_VISIBLE, 0, 0, 5, 5, 0,
                                VU_HWND_TOP, 0, 0, 0);
    victim = s.Child(1);
    ASSERT_EQ(VuSetFocus(1, k), 1);
    EXPECT_EQ(VuSetFocus(1, victim), 0);
    EXPECT_EQ(VuLookupHandle(victim), nullptr);
    EXPECT_EQ(VuQueryFocus(1), k);
    EXPECT_EQ(g_vu.focusChanging, 0);
}

// Windows that own each other: the notification climbing through owners
// stops instead of going round for ever.
TEST(Focus, OwnerRingsEndTheClimb) {
    FocusSpine s;
    VuHandle a = s.Child(1);
    VuHandle b = s.Child(1);
    VuSetOwner(a, b);
    VuSetOwner(b, a);
    EXPECT_EQ(VuSetFocus(1, a), 1);
    EXPECT_EQ(VuQueryFocus(1), a);
    EXPECT_LE(FocusTrace().size(), 1100u);

    VuHandle f1 = s.Frame();
    VuHandle c1 = s.Child(f1);
    VuHandle f2 = s.Frame(1, f1);
    s.Child(f2);
    VuSetOwner(f1, f2);
    EXPECT_EQ(VuSetFocus(1, c1), 1);
    EXPECT_EQ(VuQueryFocus(1), c1);
}

TEST(Focus, SystemModalWindowKeepsTheFocus) {
    FocusSpine s;
    VuHandle f = s.Frame();
    VuHandle c = s.Child(f);
    VuHandle m = s.Frame(1, 0, VU_STYLE_VISIBLE | 0x40);
    VuHandle mc = s.Child(m);
    VuHandle owned = s.Frame(1, m);
    VuHandle later = s.Frame(1, 0, VU_STYLE_VISIBLE | 0x40);  // only the first one counts
    ASSERT_EQ(g_vu.sysModalWindow, VuLookupHandle(m));
    EXPECT_EQ(VuSetFocus(1, c), 0);
    EXPECT_EQ(VuSetFocus(1, f), 0);
    EXPECT_EQ(VuSetFocus(1, later), 0);
    EXPECT_EQ(VuSetFocus(1, 0), 0);  // not even the desktop
    EXPECT_TRUE(TraceLog().empty());
    EXPECT_EQ(VuSetFocus(1, mc), 1);
    EXPECT_EQ(VuSetFocus(1, m), 1);
    EXPECT_EQ(VuSetFocus(1, owned), 1);  // a window it owns
    EXPECT_EQ(VuQueryFocus(1), owned);

    // Once it is destroyed the focus goes on to the frame below it.
    VuSetFocus(1, mc);
    VuDestroyWindow(m);
    EXPECT_EQ(g_vu.sysModalWindow, nullptr);
    EXPECT_EQ(VuQueryFocus(1), f);
    EXPECT_EQ(VuSetFocus(1, c), 1);
}

// ---- the hand-off when the focus window is destroyed ----

// The focus control of a frame goes: the frame takes the focus rather than
// losing it with the control it remembers.
TEST(FocusHandOff, ControlOfAFrame) {
    FocusSpine s;
    VuHandle f = s.Frame();
    VuHandle c = s.Child(f);
    VuSetFocus(1, c);
    TraceLog().clear();
    VuDestroyWindow(c);
    EXPECT_EQ(VuQueryFocus(1), f);
    auto firstQuery = std::find_if(TraceLog().begin(), TraceLog().end(),
                                   [](const Trace& t) { return t.msg == VM_CHAINQUERY; });
    ASSERT_NE(firstQuery, TraceLog().end());
    EXPECT_EQ(*firstQuery, (Trace{c, VM_CHAINQUERY, VU_CHAIN_FRAME, 0}));
    std::vector<Trace> want = {{c, VM_FOCUSNOTIFY, f, Hi(0, 0)}, {f, VM_FOCUSNOTIFY, f, Hi(0, 0)},
                               {c, VM_SETFOCUS, f, 0},           {c, VM_SELECTION, 0, 0},
                               {f, VM_FOCUSNOTIFY, c, Hi(0, 1)}, {f, VM_SETFOCUS, c, 1}};
    EXPECT_EQ(FocusTrace(), want);
    EXPECT_EQ(V(Fd(f)->focusChild), f);
}

// A control inside a non-frame child of a frame: the focus goes to the
// frame's own focus child when that one stays.
TEST(FocusHandOff, PanelGoesAndTheRememberedControlStays) {
    FocusSpine s;
    VuHandle f = s.Frame();
    VuHandle keep = s.Child(f);
    VuHandle panel = s.Child(f);
    VuHandle inner = s.Child(panel);
    VuSetFocus(1, keep);
    VuSetFocus(1, inner);
    ASSERT_EQ(V(Fd(f)->focusChild), inner);
    Fd(f)->focusChild = keep;  // as a dialog that moved its default focus would
    VuDestroyWindow(panel);
    EXPECT_EQ(VuQueryFocus(1), keep);
}

// A top-level dialog goes: the frame below it is activated and its
// remembered focus window gets the focus back.
TEST(FocusHandOff, DialogGivesTheFocusBackToTheFrameBelow) {
    FocusSpine s;
    VuHandle f = s.Frame();
    VuHandle c = s.Child(f);
    VuHandle d = s.Frame(1, f);
    VuHandle dc = s.Child(d);
    VuSetFocus(1, c);
    VuSetFocus(1, dc);
    TraceLog().clear();
    VuDestroyWindow(d);
    EXPECT_EQ(VuQueryFocus(1), c);
    std::vector<Trace> got = FocusTrace();
    Trace activation = {f, kAdj, VU_POS_ACTIVATE, 0};
    EXPECT_NE(std::find(got.begin(), got.end(), activation), got.end());
    EXPECT_EQ(VuQueryActiveWindow(1), f);
}

TEST(FocusHandOff, ToTheDesktopWhenTheWindowBelowCannotTakeIt) {
    struct Case {
        const char* what;
        bool frameBelow;
        uint32_t style;
    };
    const Case cases[] = {{"hidden frame", true, 0},
                          {"disabled frame", true, VU_STYLE_VISIBLE | VU_STYLE_DISABLED},
                          {"not a frame", false, VU_STYLE_VISIBLE},
                          {"nothing below", false, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        FocusSpine s;
        if (k.frameBelow)
            s.Frame(1, 0, k.style);
        else if (k.style)
            s.Make(1, 0, 0, 5, 5, k.style);
        VuHandle d = s.Frame();
        VuHandle dc = s.Child(d);
        VuSetFocus(1, dc);
        VuDestroyWindow(d);
        EXPECT_EQ(VuQueryFocus(1), V(g_vu.desktop->handle));
    }
}

// ---- chain queries ----

TEST(ChainQuery, Codes) {
    FocusSpine s;
    VuHandle f = s.Frame();
    VuHandle panel = s.Child(f);
    VuHandle c = s.Child(panel);
    VuHandle client = s.Child(f, FID_CLIENT);
    VuHandle d = s.Frame(1, f);
    VuHandle inner = s.Frame(f, f);  // owned by its parent
    VuHandle desk = g_vu.desktop->handle;
    // 1: the next window up; the desktop counts as none; an owner frame
    // answers with its focus child.
    EXPECT_EQ(VuQueryChainWindow(c, 1, 0), panel);
    EXPECT_EQ(VuQueryChainWindow(f, 1, 0), 0u);
    EXPECT_EQ(VuQueryChainWindow(d, 1, 0), client);
    EXPECT_EQ(V(Fd(f)->focusChild), client);
    EXPECT_EQ(VuQueryChainWindow(inner, 1, 0), f);  // the owner is its parent
    // 2: the chain's window at the level of other.
    EXPECT_EQ(VuQueryChainWindow(c, 2, desk), f);
    EXPECT_EQ(VuQueryChainWindow(c, 2, f), panel);
    EXPECT_EQ(VuQueryChainWindow(c, 2, panel), c);
    EXPECT_EQ(VuQueryChainWindow(c, 2, d), 0u);
    EXPECT_EQ(VuQueryChainWindow(f, 2, 0), 0u);
    // 3: the nearest frame ancestor.
    EXPECT_EQ(VuQueryChainWindow(c, 3, 0), f);
    EXPECT_EQ(VuQueryChainWindow(f, 3, 0), 0u);
    EXPECT_EQ(VuQueryChainWindow(inner, 3, 0), f);
    // 5: is other on the chain up.
    EXPECT_EQ(VuQueryChainWindow(c, 5, c), 1u);
    EXPECT_EQ(VuQueryChainWindow(c, 5, f), 1u);
    EXPECT_EQ(VuQueryChainWindow(f, 5, c), 0u);
    EXPECT_EQ(VuQueryChainWindow(d, 5, f), 1u);  // through the owner's focus child
    // Other codes and bad handles.
    EXPECT_EQ(VuQueryChainWindow(c, 6, f), 0u);
    EXPECT_EQ(VuQueryChainWindow(c, 0, f), 0u);
    EXPECT_EQ(VuQueryChainWindow(0x80000FFFu, 1, 0), 0u);
    EXPECT_EQ(VuQueryChainWindow(VU_HWND_TOP, 3, 0), 0u);
    // The default procedure answers the same, by the low 16 bits of p1.
    EXPECT_EQ((uint32_t)VuSendMessage(c, VM_CHAINQUERY, 0x10003, 0), f);
}

// Code 4: where the focus of a frame lies at the frame's level.
TEST(ChainQuery, FocusAtTheFramesLevel) {
    FocusSpine s;
    VuHandle f = s.Frame();
    VuHandle c = s.Child(f);
    VuHandle d = s.Frame(1, f);
    VuHandle dc = s.Child(d);
    // Nothing remembered: the frame itself is the candidate.
    EXPECT_EQ(VuQueryChainWindow(f, 4, 0), f);
    EXPECT_EQ(V(VuLookupHandle(f)->savedFocus), VuLookupHandle(f));
    VuSetFocus(1, c);
    VuSetFocus(1, dc);
    EXPECT_EQ(VuQueryChainWindow(f, 4, 0), d);  // its dialog had the focus last
    EXPECT_EQ(VuQueryChainWindow(c, 4, 0), d);  // asked through its frame
    VuDestroyWindow(d);
    EXPECT_EQ(VuQueryChainWindow(f, 4, 0), f);  // the remembered window went

    // A frame that cannot take the focus offers the next one that can, by
    // its client.
    VuHandle other = s.Frame();
    VuHandle client = s.Child(other, FID_CLIENT);
    VuHandle hidden = s.Frame(1, 0, 0);
    EXPECT_EQ(VuQueryChainWindow(hidden, 4, 0), other);
    EXPECT_EQ(V(VuLookupHandle(hidden)->savedFocus), VuLookupHandle(client));
    VuLookupHandle(f)->style |= VU_STYLE_DISABLED;
    VuLookupHandle(other)->style |= VU_STYLE_DISABLED;
    VuLookupHandle(hidden)->savedFocus = 0;
    EXPECT_EQ(VuQueryChainWindow(hidden, 4, 0), 0u);
}

// Owner rings and windows that own themselves end the walks.
TEST(ChainQuery, RingsEnd) {
    FocusSpine s;
    VuHandle f = s.Frame();
    VuHandle a = s.Child(f);
    VuHandle b = s.Child(f);
    VuSetOwner(a, a);
    EXPECT_EQ(VuQueryChainWindow(a, 2, 1), f);
    EXPECT_EQ(VuQueryChainWindow(a, 1, 0), f);
    VuSetOwner(a, b);
    VuSetOwner(b, a);
    EXPECT_EQ(VuQueryChainWindow(a, 2, 1), 0u);
    EXPECT_EQ(VuQueryChainWindow(a, 4, 0), 0u);
    EXPECT_EQ(VuQueryChainWindow(a, 5, f), 0u);
    EXPECT_EQ(VuQueryChainWindow(a, 5, b), 1u);
}

// ---- activation ----

TEST(Activation, ActiveWindowAndMousePresses) {
    FocusSpine s;
    VuHandle f = s.Frame();
    VuHandle c = s.Child(f);
    VuHandle top = s.Frame();
    TraceLog().clear();
    EXPECT_EQ(VuSetActiveWindow(1, c), 1);
    EXPECT_EQ(FocusTrace(), (std::vector<Trace>{{f, kAdj, VU_POS_ACTIVATE | VU_POS_ZORDER, 0}}));
    EXPECT_EQ(VuQueryWindow(1, VU_QW_TOP), f);
    // A press on a control brings its frame up through the default procedure.
    VuSetWindowPos(top, VU_HWND_TOP, 0, 0, 0, 0, VU_POS_ZORDER);
    VuSendMessage(c, VM_MOUSE1DOWN, 0, 0);
    EXPECT_EQ(VuQueryWindow(1, VU_QW_TOP), f);
    // A window outside any frame has nothing to activate.
    VuHandle loose = s.Child(1);
    EXPECT_EQ(VuSetActiveWindow(1, loose), 0);
    EXPECT_EQ(VuSetActiveWindow(1, 0x80000FFFu), 0);

    EXPECT_EQ(VuQueryActiveWindow(1), 0u);
    Fd(top)->flags |= FRAME_ACTIVE;
    Fd(f)->flags |= FRAME_ACTIVE;
    EXPECT_EQ(VuQueryActiveWindow(1), f);  // the first from the top
    EXPECT_EQ(VuQueryActiveWindow(f), 0u);
    EXPECT_EQ(VuQueryActiveWindow(0x80000FFFu), 0u);
}

// The frame that takes over when the active one goes, over small forests.
TEST(Activation, NextWindowChoices) {
    struct Case {
        const char* what;
        int flag;
        // z-order from the top: a, b, c (c owned by a when owned is set);
        // styles of each, and which one goes away.
        bool owned;
        uint32_t styles[3];
        int leaving;
        int chosen;  // index of the frame activated, -1 for the desktop
        uint32_t flags;
    };
    const uint32_t vis = VU_STYLE_VISIBLE, hid = 0, mini = VU_STYLE_VISIBLE | VU_STYLE_MINIMIZED;
    const Case cases[] = {
        {"next in z-order", 0, false, {hid, vis, vis}, 0, 1, VU_POS_ACTIVATE},
        {"the top child first", 0, false, {vis, hid, vis}, 1, 0, VU_POS_ACTIVATE},
        {"the owner first", 0, true, {vis, vis, hid}, 2, 0, VU_POS_ACTIVATE},
        {"minimised passed over", 0, false, {hid, mini, vis}, 0, 2, VU_POS_ACTIVATE},
        {"minimised when nothing else", 0, false, {hid, mini, mini}, 0, 1, VU_POS_ACTIVATE},
        {"itself with the flag", 1, false, {mini, mini, hid}, 0, 0, VU_POS_FRAMEACTIVE},
        {"the desktop without", 0, false, {hid, hid, hid}, 0, -1, 0},
        {"disabled passed over",
         0,
         false,
         {hid, vis | VU_STYLE_DISABLED, vis},
         0,
         2,
         VU_POS_ACTIVATE},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        FocusSpine s;
        VuHandle w[3];
        w[2] = s.Frame(1, 0, k.styles[2]);
        w[1] = s.Frame(1, 0, k.styles[1]);
        w[0] = s.Frame(1, 0, k.styles[0]);
        if (k.owned) VuSetOwner(w[2], w[0]);
        VuHandle focusBefore = VuQueryFocus(1);
        TraceLog().clear();
        int r = VuActivateNextWindow(w[k.leaving], k.flag);
        std::vector<Trace> got;
        for (auto& t : FocusTrace())
            if (t.msg == kAdj) got.push_back(t);
        if (k.chosen < 0) {
            EXPECT_EQ(r, 1);
            EXPECT_TRUE(got.empty());
            EXPECT_NE(VuQueryFocus(1), focusBefore);
            EXPECT_EQ(VuQueryFocus(1), V(g_vu.desktop->handle));
        } else {
            EXPECT_EQ(r, 1);
            EXPECT_EQ(got, (std::vector<Trace>{{w[k.chosen], kAdj, k.flags, 0}}));
        }
    }
}

// Nothing at the frame's level: the search goes up to the enclosing frame,
// which forgets its focus window.
TEST(Activation, NextWindowGoesUpToTheEnclosingFrame) {
    FocusSpine s;
    VuHandle outer = s.Frame();
    VuHandle x = s.Frame(outer, 0, 0);
    s.Frame(outer, 0, 0);
    Fd(outer)->focusChild = x;
    VuLookupHandle(outer)->savedFocus = VuLookupHandle(x);
    TraceLog().clear();
    EXPECT_EQ(VuActivateNextWindow(x, 0), 1);
    EXPECT_EQ(FocusTrace(), (std::vector<Trace>{{outer, kAdj, VU_POS_ACTIVATE, 0}}));
    EXPECT_EQ(V(Fd(outer)->focusChild), 0u);
    EXPECT_EQ(V(VuLookupHandle(outer)->savedFocus), VuLookupHandle(outer));  // the candidate
}

// A dialog that had the focus of the chosen frame is activated in its place.
TEST(Activation, NextWindowThroughAnOwnedDialog) {
    FocusSpine t;
    VuHandle f = t.Frame();
    VuHandle c = t.Child(f);
    VuHandle d = t.Frame(1, f);
    VuHandle dc = t.Child(d);
    VuHandle leaving = t.Frame();
    VuSetFocus(1, c);
    VuSetFocus(1, dc);
    VuSetFocus(1, t.Child(leaving));
    VuShowWindow(leaving, 0);
    VuSetWindowPos(f, VU_HWND_TOP, 0, 0, 0, 0, VU_POS_ZORDER);  // f above d
    TraceLog().clear();
    EXPECT_EQ(VuActivateNextWindow(leaving, 0), 1);
    EXPECT_EQ(FocusTrace(), (std::vector<Trace>{{d, kAdj, VU_POS_ACTIVATE, 0}}));
}

TEST(Activation, SwitchToNextWindow) {
    FocusSpine s;
    VuHandle b = s.Frame();
    VuHandle a1 = s.Frame();
    VuHandle a = s.Frame();  // z-order: a a1 b
    VuSetOwner(a1, a);
    auto order = [] {
        std::vector<VuHandle> v;
        for (VuHandle h = VuQueryWindow(1, VU_QW_TOP); h; h = VuQueryWindow(h, VU_QW_NEXT))
            v.push_back(h);
        return v;
    };
    // The dialog a owns comes next and goes up; its owner stays.
    TraceLog().clear();
    EXPECT_EQ(VuSwitchToNextWindow(a, 0), 1);
    EXPECT_EQ(FocusTrace(), (std::vector<Trace>{{a1, kAdj, VU_POS_ACTIVATE | VU_POS_ZORDER, 0}}));
    EXPECT_EQ(order(), (std::vector<VuHandle>{a1, a, b}));
    // With the stop flag the walk stays in the ownership tree.
    EXPECT_EQ(VuSwitchToNextWindow(a1, 1), 1);
    EXPECT_EQ(order(), (std::vector<VuHandle>{a, a1, b}));
    // Without it, the next tree: the unrelated window steps to the bottom.
    TraceLog().clear();
    EXPECT_EQ(VuSwitchToNextWindow(a1, 0), 1);
    std::vector<Trace> want = {{b, kAdj, VU_POS_ACTIVATE | VU_POS_ZORDER, 0},
                               {a1, kAdj, VU_POS_ZORDER, 0}};
    EXPECT_EQ(FocusTrace(), want);
    EXPECT_EQ(order(), (std::vector<VuHandle>{b, a, a1}));
    // Nothing else to switch to.
    VuShowWindow(a, 0);
    VuShowWindow(a1, 0);
    EXPECT_EQ(VuSwitchToNextWindow(b, 0), 0);
    EXPECT_EQ(VuSwitchToNextWindow(0x80000FFFu, 0), 0);
}

// ---- enabling ----

TEST(Enable, OnlyOneAndZeroChangeAnything) {
    FocusSpine s;
    VuHandle w = s.Child(1);
    struct Step {
        int request;
        int enabledAfter;
        bool sends;
    };
    const Step steps[] = {{2, 1, false},  {1, 1, false}, {0, 0, true}, {0, 0, false},
                          {-1, 0, false}, {2, 0, false}, {1, 1, true}};
    for (const Step& k : steps) {
        SCOPED_TRACE(k.request);
        TraceLog().clear();
        EXPECT_EQ(VuEnableWindow(w, k.request), 1);
        EXPECT_EQ(VuIsWindowEnabled(w), k.enabledAfter);
        std::vector<Trace> want;
        if (k.sends) want.push_back({w, VM_ENABLE, (uint32_t)k.request, 0});
        EXPECT_EQ(FocusTrace(), want);
    }
    EXPECT_EQ(VuEnableWindow(0x80000FFFu, 1), 0);
    EXPECT_EQ(VuIsWindowEnabled(0x80000FFFu), 0);
    EXPECT_EQ(VuIsWindowEnabled(VU_HWND_TOP), 0);
}
