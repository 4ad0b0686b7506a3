// The combo box with the system's own list box and entry field: creation,
// layout and hit tests, the item count, the list opened and closed from the
// keyboard and the mouse, entry and list kept in step, type-ahead, tracking
// and auto-scroll, and the notifications, checked on the list's own state.
// What only a child can see of the combo box (the messages it passes on,
// the entry field's control data) is checked with stand-in classes that
// keep their items and text plainly and record what they are asked.
#include <algorithm>
#include <map>
#include <set>

#include "ctl_combo.h"
#include "ctl_list.h"
#include "ctl_test_bench.h"
#include "vu_mouse.h"

namespace {

constexpr uint32_t kVis = VU_STYLE_VISIBLE;
// Sizes that SetUp writes into the metrics, so that the layout test can work out its rectangles
// from them.
constexpr int32_t kBtnW = 12, kSbw = 8;

// Packs a point as the mouse messages carry it. The cast of x keeps a negative value inside the
// low half: Pt(-30, 200) is 0x00C8FFE2.
uint32_t Pt(int32_t x, int32_t y) { return (uint32_t)y << 16 | (uint16_t)x; }

// The stand-in list box: items, selection and top index, and what it got.
struct FakeList {
    std::vector<std::string> items;
    // -1 stands for no selection.
    int32_t sel = -1, top = 0;
    int32_t itemHeight = 10;
    std::vector<Trace> got;
};
// Keyed by window handle. FakeListProc adds a list at VM_CREATE and removes it at VM_DESTROY, so a
// reference from here ends with its window.
std::map<VuHandle, FakeList>& Lists() {
    static std::map<VuHandle, FakeList> m;
    return m;
}
// Sends a notification as a real control does: the code in the high half of p1, the child's id in
// the low half, its handle in p2. A window without an owner tells nobody.
void ToOwner(VuHandle w, uint32_t code) {
    WindowRec* r = VuWindowOf(w);
    if (r && r->owner) VuSendMessage(r->owner->handle, VM_CONTROLNOTIFY, code << 16 | r->id, w);
}

// Answers the list messages from the FakeList of its window and records them in got, known or not.
// A selection or scroll is reported to the owner after the new state is stored, because the owner
// reads that state back while it handles the notification.
int32_t FakeListProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_CREATE) Lists()[w] = FakeList();
    if (msg == VM_DESTROY) Lists().erase(w);
    // Looked up with count, since indexing the map would create a list for a window that is being
    // destroyed.
    if (!Lists().count(w)) return VuDefWindowProc(w, msg, p1, p2);
    FakeList& l = Lists()[w];
    l.got.push_back({w, msg, p1, p2});
    int32_t n = (int32_t)l.items.size();
    switch (msg) {
        case VM_LISTQUERYCOUNT: return n;
        case VM_LISTINSERTITEM: {
            int32_t i = (int32_t)p1;
            // An index equal to the count is still valid and appends, as -1 does; with three
            // items, 4 is refused.
            if (!p2 || i > n || i < -1) return -3;
            if (i == -1) i = n;
            l.items.insert(l.items.begin() + i, (const char*)(uintptr_t)p2);
            return i;
        }
        case VM_LISTDELETEITEM:
            // An index outside the list deletes nothing, and the answer is the number of items
            // left either way.
            if ((int32_t)p1 >= 0 && (int32_t)p1 < n) l.items.erase(l.items.begin() + p1);
            return (int32_t)l.items.size();
        case VM_LISTDELETEALL: l.items.clear(), l.sel = -1, l.top = 0; return 1;
        case VM_LISTSELECTITEM: {
            int32_t i = (int32_t)p1;
            if (i < 0 || i >= n) return 0;
            int32_t before = l.sel;
            // A nonzero low half of p2 selects item i. Zero deselects, but just when i is the
            // selected item; deselecting another one changes nothing.
            if (p2 & 0xFFFF)
                l.sel = i;
            else if (l.sel == i)
                l.sel = -1;
            // Selecting the selected item again sends no notification, as nothing changed.
            if (before != l.sel) ToOwner(w, LISTN_SELECT);
            return 1;
        }
        case VM_LISTQUERYSELECTION: return l.sel;
        case VM_LISTQUERYITEMTEXT: {
            // The index sits in the low half and is sign-extended, so 0xFFFF becomes -1 and is
            // refused; the buffer size sits in the high half.
            int32_t i = (int32_t)(int16_t)(p1 & 0xFFFF), size = (int32_t)(p1 >> 16);
            char* out = (char*)(uintptr_t)p2;
            if (i < 0 || i >= n || size <= 0) return 0;
            // One byte is held back for the closing zero: a size of 256 gives at most 255
            // characters.
            std::string s = l.items[(size_t)i].substr(0, (size_t)size - 1);
            memcpy(out, s.c_str(), s.size() + 1);
            return (int32_t)s.size();
        }
        case VM_LISTSEARCHSTRING: {
            // Exact, whole-text comparison, from after the start, wrapping.
            if (n == 0) return -1;
            // The high half is the item to start after; 0xFFFF becomes -1 and means the whole list
            // from its first item.
            int32_t s = (int32_t)(int16_t)(p1 >> 16);
            if (s != -1 && (s < 0 || s >= n)) return -3;
            const char* text = (const char*)(uintptr_t)p2;
            if (!text) return -1;
            for (int32_t k = 1; k <= n; k++) {
                // With three items and start 1 this visits 2, then 0, and stops on reaching 1, so
                // the start item itself is not compared. With start -1 it visits 0, 1, 2.
                int32_t i = s == -1 ? k - 1 : (s + k) % n;
                if (s != -1 && i == s) break;
                if (l.items[(size_t)i] == text) return i;
            }
            return -1;
        }
        case VM_LISTSETTOPINDEX:
            // Kept between 0 and the last item. For an empty list n - 1 is -1, and the outer max
            // brings it back to 0.
            l.top = std::max(0, std::min((int32_t)p1, n - 1));
            ToOwner(w, LISTN_SCROLL);
            return 1;
        case VM_LISTQUERYTOPINDEX: return n ? l.top : -1;
        case VM_LISTITEMFROMY: {
            WindowRec* r = VuWindowOf(w);
            // Sign-extended, so a point below the window stays negative instead of becoming a
            // large y.
            int32_t y = (int16_t)(p1 >> 16);
            // Rows are counted down from the top edge while y grows upward. With cy 50 and rows of
            // 10, y 38 gives 10 and thus row 1 below the top index; y 49 gives -1, the row above
            // it.
            int32_t row = (r->cy - 1 - 1 - y);
            row = row < 0 ? -1 : row / l.itemHeight;
            int32_t i = std::max(0, l.top + row);
            return i >= n ? -1 : i;
        }
        case VM_CHAR: return 1;  // the list's own keys
        case VM_PAINT: VuValidateRec(VuWindowOf(w)); return 0;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

// The stand-in entry field: its text in the simple controls' record.
struct FakeEntry {
    char* text;
};
std::vector<Trace>& EntryGot() {
    static std::vector<Trace> v;
    return v;
}
// The control data the entry field was last created with.
std::vector<uint8_t>& EntryCtlData() {
    static std::vector<uint8_t> v;
    return v;
}
// Keeps just enough of an entry field for the combo box to create it, set and read its text, and
// hear of changes; the messages it gets are recorded first.
int32_t FakeEntryProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* r = VuWindowOf(w);
    if (msg != VM_PAINT) EntryGot().push_back({w, msg, p1, p2});
    switch (msg) {
        case VM_CREATE: {
            const uint8_t* data = (const uint8_t*)(uintptr_t)p1;
            // With no control data the range is empty and the vector ends up with size 0, which
            // the test of the control data would notice.
            EntryCtlData().assign(data, data + (data ? 12 : 0));
            // The zeroed record has to be in place before VuReplaceControlText, which stores the
            // text in it and would otherwise find an old pointer there.
            r->data = VuAlloc(sizeof(FakeEntry));
            memset(r->data, 0, sizeof(FakeEntry));
            const CreateParams* cp = (const CreateParams*)(uintptr_t)p2;
            VuReplaceControlText(w, (const char*)(uintptr_t)cp->text);
            return 0;
        }
        case VM_DESTROY:
            // The text is released through the record, so it goes first, then the record, and the
            // pointer is cleared last.
            VuReplaceControlText(w, 0);
            VuFree(r->data);
            r->data = nullptr;
            return 0;
        case VM_SETPARAMS:
            if (!VuSetControlParams(w, (WindowParams*)(uintptr_t)p1)) return 0;
            // This notification is how the combo box learns that the text changed; it is sent
            // after the new text is stored and not at all when the change was refused.
            ToOwner(w, ENTRYN_CHANGE);
            return 1;
        case VM_QUERYPARAMS: {
            const char* t = ((FakeEntry*)r->data)->text;
            // A null text counts as length 0, so strlen does not see a null pointer.
            return VuFillWindowParams(w, (WindowParams*)(uintptr_t)p1, t,
                                      t ? (uint32_t)strlen(t) : 0, 0, 0);
        }
        case VM_ENTRYSETSEL:
        case VM_ENTRYSETFIRSTCHAR: return 1;
        case VM_CHAR:
            // Keys go to the owner, which is the combo box, so that typing into the field reaches
            // ComboKey.
            if (r->owner) return VuSendMessage(r->owner->handle, msg, p1, p2);
            return 0;
        case VM_PAINT: VuValidateRec(r); return 0;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

// What a test reads of the list: its items, selection, top index and row
// height.
struct ListState {
    std::vector<std::string> items;
    int32_t sel = -1, top = 0, itemHeight = 0;
};

// Base of the tests. A box made with Box has id 9, sits at 20, 40 and measures 120 by 120; the
// expected coordinates below rest on these numbers.
struct Combo : CtlBench {
    bool standIns = false;  // the recording stand-ins in place of both children
    void SetUp() override {
        CtlBench::SetUp();
        if (standIns) {
            StandIn(6, FakeEntryProc);
            StandIn(7, FakeListProc);
        }
        g_vu.metrics.sysValues[0] = g_vu.metrics.sysValues[1] = 1;
        g_vu.metrics.sysValues[4] = kSbw;
        g_vu.metrics.bitmapSize[0][0] = kBtnW;
        g_vu.metrics.bitmapSize[0][1] = kBtnW;
        g_vu.sysValues[11] = 50;
        g_vu.sysValues[9] = 300;  // the entry field's caret blinks as on the PC
        EntryGot().clear();
    }
    void TearDown() override {
        CtlBench::TearDown();
        // Emptied last, so that a message arriving while the bench tears down still finds its
        // list.
        Lists().clear();
    }
    // The system class n answered by a stand-in procedure.
    static void StandIn(uint16_t n, VuWindowProc proc) {
        // A class already registered keeps its other settings and just gets the new procedure;
        // otherwise it is registered here.
        if (ClassRec* c = VuFindClass(VuClassId(n)))
            c->proc = proc;
        else
            VuRegisterClass(g_vu.anchor, VuClassId(n), proc, 0x0A000010, 8);
    }
    static int32_t Send(VuHandle h, uint32_t msg, uint32_t p1 = 0, uint32_t p2 = 0) {
        return VuSendMessage(h, msg, p1, p2);
    }
    // The pointer is good as long as the window lives; a test that makes a new box has to ask
    // again.
    static ComboBoxData* D(VuHandle h) { return ComboDataOf(VuWindowOf(h)); }
    static FakeList& Fake(VuHandle h) { return Lists()[D(h)->list]; }
    ListState L(VuHandle h) const {
        ListState s;
        VuHandle list = D(h)->list;
        if (standIns) {
            const FakeList& f = Lists()[list];
            s.items = f.items;
            s.sel = f.sel;
            s.top = f.top;
            s.itemHeight = f.itemHeight;
            return s;
        }
        ListBoxData* ld = ListDataOf(VuWindowOf(list));
        // The real list is asked by message for its selection and texts; top index, row height and
        // count are read from its record.
        s.sel = Send(list, VM_LISTQUERYSELECTION, 0xFFFF);
        s.top = ld->top;
        s.itemHeight = ld->itemHeight;
        for (int32_t i = 0; i < ld->count; i++) {
            char buf[300] = {};
            // The item index goes in the low half and the buffer size, 300, in the high half.
            Send(list, VM_LISTQUERYITEMTEXT, (uint32_t)i | (uint32_t)sizeof buf << 16,
                 (uint32_t)(uintptr_t)buf);
            s.items.push_back(buf);
        }
        return s;
    }
    // Reads the entry field directly and not the combo box, so it shows what the child itself
    // holds.
    static std::string Text(VuHandle h) {
        char buf[300] = {};
        VuQueryWindowText(D(h)->entry, sizeof buf, buf);
        return buf;
    }
    // Makes a combo box and appends the items in order. A refused creation gives 0 and inserts
    // nothing.
    VuHandle Box(uint32_t kind, std::vector<std::string> items = {}, const char* text = "") {
        VuHandle h = Make(2, text, kVis | kind, 20, 40, 120, 120, 9);
        if (h)
            for (auto& s : items)
                Send(h, VM_LISTINSERTITEM, (uint32_t)-1, (uint32_t)(uintptr_t)s.c_str());
        // Creation and filling leave messages behind; clearing them lets Codes start with what the
        // test does next.
        TraceLog().clear();
        return h;
    }
    static std::vector<std::string> Numbered(int n) {
        std::vector<std::string> items;
        for (int i = 0; i < n; i++) items.push_back("item" + std::to_string(i));
        return items;
    }
    static uint32_t Key(uint32_t vk, uint32_t flags = 0) { return VU_KC_VIRTUALKEY | flags; }
    // The codes of the notifications that carry id 9, in order. Told empties the trace as it
    // returns it, so a second call reports just what came since, and a bare Told() throws earlier
    // messages away.
    std::vector<uint32_t> Codes() {
        std::vector<uint32_t> out;
        for (Trace t : Told())
            if (t.msg == VM_CONTROLNOTIFY && (t.p1 & 0xFFFF) == 9) out.push_back(t.p1 >> 16);
        return out;
    }
    static VuHandle ParentOf(VuHandle h) { return VuWindowOf(h)->parent->handle; }
    // Where the list of a closed drop-down waits; an open one moves to the desktop.
    static VuHandle ObjectWindow() { return g_vu.objectWindow->handle; }
    // Counted before and after creating a box, to catch a list that was not destroyed.
    static int ObjectWindowChildren() {
        int n = 0;
        for (WindowRec* c = g_vu.objectWindow->topChild; c; c = c->nextSibling) n++;
        return n;
    }
    // The middle of list row i, in the combo box's coordinates.
    Point RowPoint(VuHandle h, int32_t i) const {
        WindowRec* list = VuWindowOf(D(h)->list);
        int32_t rowH = L(h).itemHeight;
        // y grows upward: a list 50 high with rows of 10 has the middle of row 2 at 50 - 2 - 20 -
        // 5 = 23.
        Point pt = {list->cx / 2, list->cy - 2 - i * rowH - rowH / 2};
        VuMapWindowPoints(D(h)->list, h, &pt, 1);
        return pt;
    }
};

// The combo box with the stand-in children, for what only they can see.
struct ComboStandIns : Combo {
    void SetUp() override {
        standIns = true;
        Combo::SetUp();
    }
};

// The low three bits must name one kind, 1, 2 or 4; none or a mixture such as 3 is refused. The
// rest try further bits on top of kind 2, some accepted and some not.
TEST_F(Combo, StylesThatCreateAndThatFail) {
    struct Case {
        uint32_t style;
        bool made;
    } cases[] = {
        {1, true},           {2, true},           {4, true},          {0, false},
        {3, false},          {5, false},          {6, false},         {7, false},
        {2 | 0x10, false},   {2 | 0x80, false},   {2 | 0x100, false}, {2 | 0x800, false},
        {2 | 0x4000, false}, {2 | 0x8000, false}, {2 | 0x1000, true}, {2 | 0x2000, true},
        {2 | 0x8, true},
    };
    // The list of a drop-down is a child of the object window, so a creation that fails after
    // making it would show up as one child too many.
    const int before = ObjectWindowChildren();
    for (const Case& k : cases) {
        VuHandle h = Make(2, "", kVis | k.style, 20, 40, 120, 120, 9);
        EXPECT_EQ(h != 0, k.made) << std::hex << k.style;
        if (h) VuDestroyWindow(h);
        EXPECT_EQ(ObjectWindowChildren(), before) << "no list left behind " << std::hex << k.style;
    }
}

TEST_F(Combo, ChildrenTheirStylesParentsAndText) {
    struct Case {
        uint32_t kind;
        const char* text;
    } cases[] = {{1, "one"}, {2, "two"}, {4, ""}};
    for (const Case& k : cases) {
        // The drop-down list kind is given a text as well, to show that it does not reach the
        // entry field.
        VuHandle h = Make(2, k.kind == 4 ? "ignored" : k.text, kVis | k.kind | 0x40000008, 20, 40,
                          120, 120, 9);
        ASSERT_NE(h, 0u);
        ComboBoxData* d = D(h);
        WindowRec* list = VuWindowOf(d->list);
        WindowRec* entry = VuWindowOf(d->entry);
        EXPECT_EQ(d->kind, (int32_t)k.kind);
        EXPECT_EQ(V(list->id), 0x29A);
        EXPECT_EQ(V(entry->id), 0x29B);
        EXPECT_EQ(V(list->owner->handle), h);
        EXPECT_EQ(V(entry->owner->handle), h);
        EXPECT_EQ(V(entry->parent->handle), h);
        // The simple kind keeps its list inside the combo box; the two others park it under the
        // object window until it opens.
        EXPECT_EQ(V(list->parent->handle), k.kind == 1 ? h : ObjectWindow());
        // Less the bits the classes carry into their windows.
        uint32_t listClass = VuFindClass(VuClassId(7))->style & 0xFFFF0000u;
        uint32_t entryClass = VuFindClass(VuClassId(6))->style & 0xFFFF0000u;
        EXPECT_EQ(list->style & ~listClass, (0x40000008u | 0x94000024u) & ~listClass);
        EXPECT_EQ(entry->style & ~entryClass, 0xC0010004u & ~entryClass);
        EXPECT_EQ(Text(h), k.text);
        EXPECT_EQ(Send(h, VM_COMBOQUERYLISTSHOWING), 0);
        VuDestroyWindow(h);
    }
}

// The rectangles against a plain model of the layout rules.
TEST_F(Combo, LayoutAndHitTests) {
    // The simple and the drop-down kind differ in the button alone: it takes 12 pixels off the
    // entry field's right end.
    for (uint32_t kind : {1u, 2u}) {
        VuHandle h = Box(kind);
        ComboBoxData* d = D(h);
        int32_t cx = 120, cy = 120, fh = d->fh, p = d->fh + d->ext;
        ASSERT_GT(fh, 0);
        // 116 for the simple kind, 104 with the button.
        int32_t right = kind == 1 ? cx - 4 : cx - 4 - kBtnW;
        EXPECT_EQ(d->entryRect, (Rect{3, cy - fh - 3, right, cy - 3})) << kind;
        // The list gets whole rows only. With fh 10 and ext 0, t is 106 and (106 - 2) / 10 gives
        // 10 rows, so the expected rectangle runs from y 3 to 105.
        int32_t t = d->entryRect.bottom - 1, rows = (t - 2) / p;
        // Stored shrunk by the border and the scroll bar at creation.
        EXPECT_EQ(d->listRect, (Rect{1, t - (rows * p + 4) + 1, cx - 1 - kSbw, t - 1})) << kind;
        if (kind == 2)
            EXPECT_EQ(d->buttonRect, (Rect{cx - 1 - kBtnW, d->entryRect.bottom - 2, cx - 1,
                                           d->entryRect.top + 2}));
        Point below = {60, 10};
        // The answer 0xFFFF marks a point the combo box does not claim. Below the entry field this
        // holds for the closed drop-down, while the simple kind has its list there.
        EXPECT_EQ(Send(h, VM_HITTEST, Pt(below.x, below.y)), kind == 1 ? 0 : 0xFFFF) << kind;
        EXPECT_EQ(Send(h, VM_HITTEST, Pt(10, cy - 6)), 0);
        EXPECT_EQ(Send(h, VM_HITTEST, Pt(0, 0)), 0xFFFF) << "outside every rectangle";
        if (kind == 2) EXPECT_EQ(Send(h, VM_HITTEST, Pt(cx - 4, cy - 6)), 0) << "the button";
        VuDestroyWindow(h);
    }
}

// The mirror image of the usual layout: the entry field starts 3 above the bottom edge and the
// list stands on it.
TEST_F(Combo, ListAboveLaysOutAtTheBottom) {
    VuHandle h = Box(2);
    EXPECT_EQ(Send(h, VM_COMBOSETLISTABOVE, 0), 0);
    EXPECT_EQ(Send(h, VM_COMBOSETLISTABOVE, 1), 1);
    EXPECT_EQ(Send(h, VM_COMBOQUERYLISTABOVE), 1);
    ComboBoxData* d = D(h);
    EXPECT_EQ(d->entryRect.bottom, 3);
    EXPECT_EQ(d->entryRect.top, d->fh + 3);
    EXPECT_EQ(d->listRect.bottom, d->entryRect.top + 1);
    // The rows are worked out from what is left above the entry field. With fh 10 and ext 0 the
    // list starts at 14, has 10 rows and ends at 118.
    int32_t rows = (120 - d->listRect.bottom - 2) / (d->fh + d->ext);
    EXPECT_EQ(d->listRect.top, d->listRect.bottom + rows * (d->fh + d->ext) + 4);
}

// The combo box keeps a count of its own beside the list's, and ArrowKey and ComboAutoScroll rely
// on it. It has to follow the list's answer and not the request.
TEST_F(Combo, ItemCountFollowsInsertionsAndDeletions) {
    VuHandle h = Box(2, {"a", "b", "c"});
    EXPECT_EQ(D(h)->itemCount, 3);
    EXPECT_EQ(Send(h, VM_LISTINSERTITEM, (uint32_t)-1, 0), -3) << "the list refuses a null text";
    // The refused insertion must not have raised the count.
    EXPECT_EQ(D(h)->itemCount, 3);
    EXPECT_EQ(Send(h, VM_LISTQUERYCOUNT), 3);
    EXPECT_EQ(Send(h, VM_LISTDELETEITEM, 1), 2);
    EXPECT_EQ(D(h)->itemCount, 2);
    EXPECT_EQ(Send(h, VM_LISTDELETEALL), 1);
    EXPECT_EQ(D(h)->itemCount, 0);
}

// A row with false twice is a message that reaches neither child. The recording children are
// needed here, since a real one would not show whether the message arrived.
TEST_F(ComboStandIns, MessagesPassedOnAndKeptBack) {
    VuHandle h = Box(2, {"a"});
    struct Case {
        uint32_t msg;
        bool toList, toEntry;
    } cases[] = {
        {VM_LISTQUERYCOUNT, true, false},
        {VM_LISTSETTOPINDEX, true, false},
        {VM_LISTQUERYTOPINDEX, true, false},
        {VM_LISTSEARCHSTRING, true, false},
        {VM_LISTSETITEMHEIGHT, false, false},
        {VM_LISTINSERTMULTIPLE, false, false},
        {VM_LISTSETHORZEXTENT, false, false},
        {VM_LISTITEMFROMY, false, false},
        {VM_ENTRYQUERYCHANGED, false, true},
        {VM_ENTRYSETFIRSTCHAR, false, true},
        {0x14C, false, true},
        {0x4C0, false, true},
        {0x4FF, false, true},
        {VM_ENTRYQUERYREADONLY, false, false},
        {VM_ENTRYSETREADONLY, false, false},
    };
    for (const Case& k : cases) {
        // Both records are emptied before each case, so that a message from the case before cannot
        // count.
        Fake(h).got.clear();
        EntryGot().clear();
        Send(h, k.msg, 0xFFFF0000u, 0);
        bool list = false, entry = false;
        // Other messages may arrive along with the one sent, so the loops look for its number and
        // ignore the rest.
        for (Trace t : Fake(h).got) list |= t.msg == k.msg;
        for (Trace t : EntryGot()) entry |= t.msg == k.msg;
        EXPECT_EQ(list, k.toList) << std::hex << k.msg;
        EXPECT_EQ(entry, k.toEntry) << std::hex << k.msg;
    }
}

// Runs each key through opening and closing on a fresh box. F4 and Alt+Down share one branch in
// ArrowKey, so they have to leave the same state and the same notifications.
TEST_F(Combo, F4AndAltDownOpenAndCloseTheDropDown) {
    for (uint32_t open : {Key(VU_VK_F1 + 3), Key(VU_VK_DOWN, VU_KC_ALT)}) {
        VuHandle h = Box(2, {"a", "b"});
        // This sends the F4 code on both passes, the second time with Alt held: F4 does not look
        // at Alt, so the list opens there too.
        EXPECT_EQ(Send(h, VM_CHAR, open, (VU_VK_F1 + 3u) << 16 | 0), 1);
        uint32_t vk = (open & VU_KC_ALT) ? VU_VK_DOWN : VU_VK_F1 + 3;
        VuDestroyWindow(h);
        // A new box, so that the list starts closed and the trace empty.
        h = Box(2, {"a", "b"});
        EXPECT_EQ(Send(h, VM_CHAR, open, vk << 16), 1);
        // The owner hears of the opening first and then of the selection, the order in which
        // ArrowKey sends them.
        EXPECT_EQ(Codes(), (std::vector<uint32_t>{COMBON_SHOWLIST, COMBON_LISTSELECT}));
        EXPECT_EQ(Send(h, VM_COMBOQUERYLISTSHOWING), 1);
        // The open list becomes a child of the desktop, which lets it reach beyond the combo box's
        // own window.
        EXPECT_EQ(ParentOf(D(h)->list), V(g_vu.desktop->handle)) << vk;
        EXPECT_EQ(L(h).sel, 0) << "empty entry, no selection: the first item";
        EXPECT_EQ(Text(h), "") << "selected by the combo box itself";
        EXPECT_TRUE(D(h)->state & CB_PRESSED);
        EXPECT_EQ(Send(h, VM_CHAR, open, vk << 16), 1);
        EXPECT_EQ(Send(h, VM_COMBOQUERYLISTSHOWING), 0);
        EXPECT_EQ(ParentOf(D(h)->list), ObjectWindow());
        EXPECT_FALSE(D(h)->state & CB_PRESSED);
        VuDestroyWindow(h);
    }
    VuHandle simple = Box(1, {"a"});
    // The simple kind answers 1 as well, but has nothing to open: no notification, and the list
    // stays where it is.
    EXPECT_EQ(Send(simple, VM_CHAR, Key(0), (VU_VK_F1 + 3u) << 16), 1);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{});
    EXPECT_EQ(ParentOf(D(simple)->list), simple);
}

// The counterpart of the empty entry field above: "zz" matches no item, yet its presence keeps
// ArrowKey from choosing item 0.
TEST_F(Combo, OpeningKeepsASelectionOrAText) {
    VuHandle h = Box(2, {"a", "b"}, "zz");
    Send(h, VM_CHAR, Key(0), (VU_VK_F1 + 3u) << 16);
    EXPECT_EQ(L(h).sel, -1) << "a text in the entry field: nothing chosen";
}

TEST_F(Combo, ShowListMessage) {
    VuHandle h = Box(2, {"a"});
    // The answer tells whether something changed: closing a closed list and opening an open one
    // both give 0 and send no notification.
    EXPECT_EQ(Send(h, VM_COMBOSHOWLIST, 0), 0);
    EXPECT_EQ(Send(h, VM_COMBOSHOWLIST, 1), 1);
    EXPECT_EQ(Send(h, VM_COMBOSHOWLIST, 1), 0);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{COMBON_SHOWLIST});
    EXPECT_EQ(Send(h, VM_COMBOSETHILITE, 1), 1);
    EXPECT_EQ(Send(h, VM_COMBOSETHILITE, 1), 0);
    EXPECT_EQ(Send(h, VM_COMBOSHOWLIST, 0), 1);
    EXPECT_FALSE(D(h)->state & CB_PRESSED) << "closing draws the button unpressed";
    VuHandle simple = Box(1, {"a"});
    EXPECT_EQ(Send(simple, VM_COMBOSHOWLIST, 1), 0);
    EXPECT_EQ(Send(simple, VM_COMBOSHOWLIST, 0), 0);
    EXPECT_EQ(ParentOf(D(simple)->list), simple) << "the simple kind's list stays its child";
}

// The auto-scroll runs on the reserved timer at the period of system value 11.
TEST_F(Combo, AutoScrollTicksOnItsTimer) {
    std::vector<std::string> items;
    for (int i = 0; i < 20; i++) items.push_back("item" + std::to_string(i));
    VuHandle h = Box(2, items);
    ComboBoxData* d = D(h);
    Send(h, VM_CHAR, Key(0), (VU_VK_F1 + 3u) << 16);
    Point row = RowPoint(h, 0);
    // A press on row 0 selects it and sets CB_INSIDE, without which leaving the list would not
    // start the timer.
    Send(h, VM_MOUSE1DOWN, Pt(row.x, row.y));
    ASSERT_EQ(L(h).sel, 0);
    // Three pixels under the list but still between its left and right edges, as ComboTrack
    // requires.
    Point below = {row.x, d->listRect.bottom - 3};
    Send(h, VM_MOUSEMOVE, Pt(below.x, below.y));
    Point screen = below;
    VuMapWindowPoints(h, VU_HWND_DESKTOP, &screen, 1);
    // ComboAutoScroll asks the queue for the pointer and does not use the last move message. Send
    // does not update the queue, so the test writes the position there.
    g_vu.currentQueue->x = screen.x;
    g_vu.currentQueue->y = screen.y;
    // One item a period; the first tick may wait for the clock's next step.
    int32_t last = 0;
    for (int period = 1; period <= 5; period++) {
        // 50 is the period that SetUp stored in system value 11.
        FakeTimeOfDay() += 50;
        Drain(VM_TIMER, VM_TIMER);
        EXPECT_LE(L(h).sel - last, 1) << period;
        last = L(h).sel;
    }
    // Five periods with the first tick possibly late leave at least four steps.
    EXPECT_GE(last, 4);
    int32_t atRelease = L(h).sel;
    Send(h, VM_MOUSE1UP, Pt(below.x, below.y));
    // Time for four more ticks, had the timer gone on.
    FakeTimeOfDay() += 200;
    Drain(VM_TIMER, VM_TIMER);
    EXPECT_EQ(L(h).sel, atRelease) << "the release stops the timer";
}

// More items than rows, so that the list can scroll the item to its top.
TEST_F(Combo, TypedTextSelectsTheEqualItemAndScrollsItToTheTop) {
    VuHandle h = Box(2, Numbered(16));
    // Set on the entry field and not on the list: the change is reported to the combo box, which
    // looks up the item.
    VuSetWindowText(D(h)->entry, "item6");
    EXPECT_EQ(L(h).sel, 6);
    EXPECT_EQ(L(h).top, 6);
    EXPECT_EQ(Text(h), "item6");
    std::vector<uint32_t> codes = Codes();
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[0], COMBON_EDITCHANGE);
    EXPECT_EQ(codes[1], COMBON_LISTSELECT);
    EXPECT_EQ(codes.back(), COMBON_LISTSCROLL);
    // "item" is the beginning of each item but equals none of them, so the search for a whole text
    // fails.
    VuSetWindowText(D(h)->entry, "item");
    EXPECT_EQ(L(h).sel, -1) << "nothing matches: deselected";
    EXPECT_EQ(Text(h), "item");
    VuSetWindowText(D(h)->entry, "item15");
    EXPECT_EQ(L(h).sel, 15);
    // The number of rows the list shows. The top index cannot exceed 16 less this number, so item
    // 15 is selected without reaching the top.
    int32_t vis = ListDataOf(VuWindowOf(D(h)->list))->visible;
    EXPECT_EQ(L(h).top, 16 - vis) << "the last rows cannot scroll higher";
    VuSetWindowText(D(h)->entry, "");
    EXPECT_EQ(L(h).sel, -1);
}

TEST_F(Combo, DropDownListDoesNotSearchTheEntryText) {
    VuHandle h = Box(4, {"alpha", "beta"});
    // "beta" is an item, so a search would select 1; for this kind the text is not looked up.
    VuSetWindowText(D(h)->entry, "beta");
    EXPECT_EQ(L(h).sel, -1);
}

TEST_F(Combo, SelectingInTheListCopiesTheTextIntoTheEntry) {
    for (uint32_t kind : {1u, 2u, 4u}) {
        VuHandle h = Box(kind, {"alpha", "beta"});
        // Sent straight to the list, so the combo box hears of it just through the notification
        // and has to copy the text from there.
        VuSendMessage(D(h)->list, VM_LISTSELECTITEM, 1, 1);
        EXPECT_EQ(Text(h), "beta") << kind;
        // The copy changes the entry's text, which for the two editable kinds normally starts a
        // search; the selection must come out unchanged.
        EXPECT_EQ(L(h).sel, 1) << "the copy does not search the list again";
        std::vector<uint32_t> codes = Codes();
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes[0], COMBON_LISTSELECT);
        VuDestroyWindow(h);
    }
}

// "banana" begins with the typed letter but is passed over, since the whole text must match. From
// item 3 the search goes through 4 and 0 and comes back to 1, and 'x' finds nothing and leaves
// selection and text alone.
TEST_F(Combo, TypeAheadInTheDropDownList) {
    VuHandle h = Box(4, {"apple", "b", "banana", "b", "c"});
    struct Step {
        char ch;
        int32_t sel;
        const char* text;
    } steps[] = {{'b', 1, "b"}, {'b', 3, "b"}, {'b', 1, "b"}, {'c', 4, "c"}, {'x', 4, "c"}};
    for (const Step& s : steps) {
        EXPECT_EQ(Send(h, VM_CHAR, VU_KC_CHAR, (uint8_t)s.ch), 1);
        EXPECT_EQ(L(h).sel, s.sel) << s.ch;
        EXPECT_EQ(Text(h), s.text) << s.ch;
    }
    // Typed into the entry field, the key reaches the combo box.
    Send(D(h)->entry, VM_CHAR, VU_KC_CHAR, 'b');
    EXPECT_EQ(L(h).sel, 1);
}

// The item "b" would match, but type-ahead belongs to the drop-down list kind; here the character
// travels on to the owner.
TEST_F(Combo, CharactersGoToTheOwnerInTheEditableKinds) {
    VuHandle h = Box(2, {"b"});
    Send(h, VM_CHAR, VU_KC_CHAR, 'b');
    EXPECT_EQ(L(h).sel, -1);
    bool told = false;
    for (Trace t : Told()) told |= t.msg == VM_CHAR && t.window == owner;
    EXPECT_TRUE(told);
}

TEST_F(Combo, ArrowsStepTheSelection) {
    VuHandle h = Box(2, {"alpha", "beta", "gamma"}, "beta");
    // Makes sure that the first Down begins without a selection, whatever the starting text did.
    Send(h, VM_LISTSELECTITEM, (uint32_t)-1, 0);
    ASSERT_EQ(L(h).sel, -1);
    struct Step {
        uint32_t vk;
        int32_t sel;
        const char* text;
    } steps[] = {
        {VU_VK_DOWN, 1, "beta"},  // no selection: the entry text is searched
        {VU_VK_DOWN, 2, "gamma"}, {VU_VK_DOWN, 2, "gamma"},  // past the last: refused
        {VU_VK_UP, 1, "beta"},    {VU_VK_UP, 0, "alpha"},   {VU_VK_UP, 0, "alpha"},
    };
    for (const Step& s : steps) {
        // 0 is ArrowKey's answer for a step, also for one that the list refuses or that stops at
        // the first item.
        EXPECT_EQ(Send(h, VM_CHAR, Key(0), s.vk << 16), 0);
        EXPECT_EQ(L(h).sel, s.sel);
        EXPECT_EQ(Text(h), s.text);
    }
    // No item has this text. The key below is Up, so the fallback to the first item does not
    // depend on the direction.
    VuSetWindowText(D(h)->entry, "none");
    ASSERT_EQ(L(h).sel, -1);
    Send(h, VM_CHAR, Key(0), VU_VK_UP << 16);
    EXPECT_EQ(L(h).sel, 0) << "no match: the first item";
}

TEST_F(Combo, EnterClosesAnOpenList) {
    VuHandle h = Box(2, {"a"});
    Send(h, VM_COMBOSHOWLIST, 1);
    // Drops the notification of the opening, so that just Enter is left to find.
    Told();
    EXPECT_EQ(Send(h, VM_CHAR, Key(0), VU_VK_ENTER << 16), 1);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{COMBON_ENTER});
    EXPECT_EQ(Send(h, VM_COMBOQUERYLISTSHOWING), 0);
    // With the list closed the key is not used up: the owner hears COMBON_ENTER and then gets the
    // key itself.
    Send(h, VM_CHAR, Key(0), VU_VK_NEWLINE << 16);
    std::vector<Trace> told = Told();
    EXPECT_EQ(told.size(), 2u) << "COMBON_ENTER, then the key on to the owner";
}

// Home and End without the flag would go to the owner and the arrows to ArrowKey, so the flag has
// to be tested before the kind of key. Page Down reaches the list with or without it.
TEST_F(ComboStandIns, KeysWithTheCharacterFlagGoToTheList) {
    VuHandle h = Box(2, {"a", "b"});
    for (uint32_t vk : {VU_VK_HOME, VU_VK_END, VU_VK_UP, VU_VK_DOWN, VU_VK_PAGEDOWN}) {
        Fake(h).got.clear();
        Send(h, VM_CHAR, Key(0, VU_KC_CHAR), vk << 16);
        bool got = false;
        for (Trace t : Fake(h).got) got |= t.msg == VM_CHAR;
        EXPECT_TRUE(got) << vk;
    }
}

// The press that opens the list sets CB_OPENEDBYPRESS, and that bit makes its release leave the
// list open. The second press finds the list open and clears the bit, so its release closes it.
TEST_F(Combo, ButtonPressAndReleaseOverTheButtonLeavesTheListOpen) {
    VuHandle h = Box(2, {"alpha", "beta"});
    Rect b = D(h)->buttonRect;
    uint32_t on = Pt(b.left + 2, b.bottom + 2);
    EXPECT_EQ(Send(h, VM_MOUSE1DOWN, on), 0);
    EXPECT_EQ(Send(h, VM_COMBOQUERYLISTSHOWING), 1);
    // The capture brings the release to the combo box even when the pointer has left it.
    EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), h);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), D(h)->entry);
    Send(h, VM_MOUSE1UP, on);
    EXPECT_EQ(Send(h, VM_COMBOQUERYLISTSHOWING), 1);
    EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), 0u);
    // A second press on the button and its release close the list.
    Send(h, VM_MOUSE1DOWN, on);
    Send(h, VM_MOUSE1UP, on);
    EXPECT_EQ(Send(h, VM_COMBOQUERYLISTSHOWING), 0);
}

// One gesture without a release in between: the press opens the list, the move selects, the
// release copies the text and closes.
TEST_F(Combo, DragFromTheButtonOntoAnItemChoosesIt) {
    for (uint32_t kind : {2u, 4u}) {
        VuHandle h = Box(kind, {"alpha", "beta", "gamma"});
        Rect b = D(h)->buttonRect;
        Send(h, VM_MOUSE1DOWN, Pt(b.left + 2, b.bottom + 2));
        Told();
        // Row 2 is "gamma", the list not being scrolled.
        Point row = RowPoint(h, 2);
        Send(h, VM_MOUSEMOVE, Pt(row.x, row.y));
        EXPECT_EQ(L(h).sel, 2) << kind;
        // ComboTrack selects without copying; the text changes at the release, so a drag can still
        // be given up.
        EXPECT_EQ(Text(h), "") << "tracking leaves the entry field alone";
        Send(h, VM_MOUSE1UP, Pt(row.x, row.y));
        EXPECT_EQ(Text(h), "gamma") << kind;
        EXPECT_EQ(Send(h, VM_COMBOQUERYLISTSHOWING), 0);
        std::vector<uint32_t> codes = Codes();
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.back(), COMBON_ENTER);
        VuDestroyWindow(h);
    }
}

// The point lies left of the box and above it. ComboTrack does nothing there, and the release
// closes the list without copying or sending Enter.
TEST_F(Combo, ReleaseOutsideClosesWithoutChoosing) {
    VuHandle h = Box(2, {"alpha", "beta"});
    Rect b = D(h)->buttonRect;
    Send(h, VM_MOUSE1DOWN, Pt(b.left + 2, b.bottom + 2));
    Send(h, VM_MOUSEMOVE, Pt(-30, 200));
    Send(h, VM_MOUSE1UP, Pt(-30, 200));
    EXPECT_EQ(Send(h, VM_COMBOQUERYLISTSHOWING), 0);
    EXPECT_EQ(Text(h), "");
    for (uint32_t c : Codes()) EXPECT_NE(c, COMBON_ENTER);
}

TEST_F(Combo, PressOnTheListOfASimpleComboBoxChoosesWithoutEnter) {
    VuHandle h = Box(1, {"alpha", "beta"});
    Point row = RowPoint(h, 1);
    // Through the list box: its subclass hands the press to the combo box.
    Point inList = row;
    VuMapWindowPoints(h, D(h)->list, &inList, 1);
    Send(D(h)->list, VM_MOUSE1DOWN, Pt(inList.x, inList.y));
    // The press itself selects, since ComboMouseDown passes a point inside the list to ComboTrack
    // at once.
    EXPECT_EQ(L(h).sel, 1);
    Send(h, VM_MOUSE1UP, Pt(row.x, row.y));
    // The text follows at the release; the simple kind sends no Enter for it, as there is no list
    // to close.
    EXPECT_EQ(Text(h), "beta");
    for (uint32_t c : Codes()) EXPECT_NE(c, COMBON_ENTER);
}

TEST_F(Combo, ClickOnADisabledComboBoxDoesNothing) {
    VuHandle h = Box(2, {"a"});
    VuEnableWindow(h, 0);
    EXPECT_TRUE(VuWindowOf(D(h)->entry)->style & VU_STYLE_DISABLED) << "children follow";
    Rect b = D(h)->buttonRect;
    // A disabled box returns before it takes the focus or the capture, so neither has to be
    // undone.
    Send(h, VM_MOUSE1DOWN, Pt(b.left + 2, b.bottom + 2));
    EXPECT_EQ(Send(h, VM_COMBOQUERYLISTSHOWING), 0);
    EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), 0u);
}

// Below the open list the selection moves one item a tick and the list
// scrolls one row while items remain below.
TEST_F(Combo, AutoScrollBelowTheList) {
    std::vector<std::string> items;
    for (int i = 0; i < 20; i++) items.push_back("item" + std::to_string(i));
    VuHandle h = Box(2, items);
    ComboBoxData* d = D(h);
    // The same division as in ComboAutoScroll, so both agree on how many whole rows fit.
    int32_t rows = (d->listRect.top - d->listRect.bottom) / (d->fh + d->ext);
    ASSERT_GT(rows, 0);
    Send(h, VM_CHAR, Key(0), (VU_VK_F1 + 3u) << 16);
    Rect b = d->buttonRect;
    // F4 opened the list, so this press on the button just starts the tracking and leaves the list
    // open.
    Send(h, VM_MOUSE1DOWN, Pt(b.left + 2, b.bottom + 2));
    Point row = RowPoint(h, 0);
    Send(h, VM_MOUSEMOVE, Pt(row.x, row.y));
    ASSERT_EQ(L(h).sel, 0);
    Point below = {row.x, d->listRect.bottom - 3};
    Send(h, VM_MOUSEMOVE, Pt(below.x, below.y));
    // Cleared on leaving, which also keeps further moves outside from starting the timer again.
    EXPECT_FALSE(d->state & CB_INSIDE);
    Point screen = below;
    VuMapWindowPoints(h, VU_HWND_DESKTOP, &screen, 1);
    g_vu.currentQueue->x = screen.x;
    g_vu.currentQueue->y = screen.y;
    for (int tick = 1; tick <= 25; tick++) {
        // The tick is sent by hand and the clock plays no part, so each round is exactly one step.
        Send(h, VM_TIMER, CB_TIMER);
        // The selection stops at the last item, 19. The top index stops as soon as item 19 is in
        // view, so near the end the selection moves through rows that stand still.
        EXPECT_EQ(L(h).sel, std::min(tick, 19)) << tick;
        EXPECT_EQ(L(h).top, std::min(tick, 20 - rows)) << tick;
    }
    EXPECT_EQ(Text(h), "") << "scrolling leaves the entry field alone";
    // Above the list it goes back up.
    Point above = {row.x, d->listRect.top + 2};
    VuMapWindowPoints(h, VU_HWND_DESKTOP, &above, 1);
    g_vu.currentQueue->x = above.x;
    g_vu.currentQueue->y = above.y;
    int32_t top = L(h).top;
    Send(h, VM_TIMER, CB_TIMER);
    EXPECT_EQ(L(h).top, top - 1);
    // Upward the selection jumps to the new top row. If 9 rows fit, the top index is 11, and one
    // tick takes both to 10, although item 19 was selected.
    EXPECT_EQ(L(h).sel, top - 1);
}

// Sends each child's codes with the id and handle the combo box expects and checks what the owner
// gets. An empty list means that the code stays inside the combo box.
TEST_F(Combo, ChildNotificationsBecomeTheComboBoxs) {
    VuHandle h = Box(2, {"a"});
    struct Case {
        bool fromList;
        uint32_t code;
        std::vector<uint32_t> told;
    } cases[] = {
        {false, ENTRYN_SCROLL, {COMBON_EDITSCROLL}},
        {false, ENTRYN_MEMERROR, {COMBON_MEMERROR}},
        {false, 0x20, {}},  // overflow: answered 0, the entry field sounds its alarm
        {false, 1, {}},     // focus
        {true, LISTN_SCROLL, {COMBON_LISTSCROLL}},
        {true, LISTN_ENTER, {COMBON_ENTER}},
        {true, 2, {}},
        {true, 3, {}},
    };
    for (const Case& k : cases) {
        VuHandle from = k.fromList ? D(h)->list : D(h)->entry;
        // The ids that the combo box gives its list and its entry field; it tells the two senders
        // apart by them.
        uint32_t id = k.fromList ? 0x29A : 0x29B;
        EXPECT_EQ(Send(h, VM_CONTROLNOTIFY, k.code << 16 | id, from), 0);
        EXPECT_EQ(Codes(), k.told) << k.fromList << " " << k.code;
    }
    // Each carries the combo box's id and handle.
    Send(h, VM_CONTROLNOTIFY, LISTN_ENTER << 16 | 0x29A, D(h)->list);
    std::vector<Trace> t = Told();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0], (Trace{owner, VM_CONTROLNOTIFY, COMBON_ENTER << 16 | 9, h}));
}

// The double click goes to the list window, and the combo box has to turn it into a single Enter.
// The simple kind is used because its list is there without opening.
TEST_F(Combo, DoubleClickOnTheListSendsEnter) {
    VuHandle h = Box(1, {"a"});
    Send(D(h)->list, VM_MOUSE1DOUBLE, Pt(5, 5));
    EXPECT_EQ(Codes(), std::vector<uint32_t>{COMBON_ENTER});
}

TEST_F(ComboStandIns, FocusGoesOnToTheEntryField) {
    VuHandle h = Box(2, {"a"}, "text");
    VuSetFocus(VU_HWND_DESKTOP, h);
    // The focus is handed on while the queued messages are worked off, so the check has to wait
    // for them.
    Drain(0, 0xFFFFFFFF);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), D(h)->entry);
    bool whole = false;
    // The high half is the end of the selection and the low half its start, so this asks for
    // everything from 0 to 0x7FFF, more than the field can hold.
    for (Trace t : EntryGot()) whole |= t.msg == VM_ENTRYSETSEL && t.p1 == 0x7FFF0000u;
    EXPECT_TRUE(whole);
}

TEST_F(Combo, FocusGoesOnToTheEntryFieldWithItsWholeText) {
    VuHandle h = Box(2, {"a"}, "text");
    VuSetFocus(VU_HWND_DESKTOP, h);
    Drain(0, 0xFFFFFFFF);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), D(h)->entry);
    // The real field cuts the request down to its text: "text" has four characters, so the answer
    // is end 4, start 0.
    EXPECT_EQ((uint32_t)Send(D(h)->entry, VM_ENTRYQUERYSEL), 4u << 16);
}

// The list has to close when the focus leaves the entry field for another window; an open list
// left on the desktop would lie over everything.
TEST_F(Combo, EntryLosingTheFocusClosesTheList) {
    for (uint32_t kind : {2u, 4u}) {
        VuHandle h = Box(kind, {"a"});
        VuSetFocus(VU_HWND_DESKTOP, D(h)->entry);
        Send(h, VM_COMBOSHOWLIST, 1);
        VuSetFocus(VU_HWND_DESKTOP, owner);
        EXPECT_EQ(Send(h, VM_COMBOQUERYLISTSHOWING), 0) << kind;
        VuDestroyWindow(h);
    }
}

TEST_F(Combo, PaintsTheButtonPressedAndNot) {
    VuHandle h = Box(2);
    Drain();
    Rect b = D(h)->buttonRect;
    Rect screen = VuWindowOf(h)->screen;
    // The rectangle is relative to the combo box, so the window's place on the screen is added to
    // each edge.
    Rect onScreen = {screen.left + b.left, screen.bottom + b.bottom, screen.left + b.right,
                     screen.bottom + b.top};
    int face = Count(onScreen, SysIndex(-40));
    EXPECT_GT(face, 0) << "the button face";
    Send(h, VM_COMBOSETHILITE, 1);
    Drain();
    EXPECT_NE(Count(onScreen, SysIndex(-40)), 0);
    Rect entryBand = {screen.left + 1, screen.top - 2, screen.left + 3, screen.top - 1};
    EXPECT_EQ(At(screen.left, screen.top - 1), SysIndex(-19)) << "the entry area's border";
    // The closed drop-down paints just the strip around the entry field; the owner's colour must
    // still show at the bottom of the window.
    EXPECT_EQ(At(screen.left + 1, screen.bottom + 1), ownerColour) << "nothing drawn below it";
}

}  // namespace

namespace {

// The first word is a length. 12 lets the third word through to the entry field, while 8 and 16
// both leave 0 there, so the length must match exactly.
TEST_F(ComboStandIns, EntryControlDataCarriesTheWordAfterALengthOf12) {
    struct Case {
        uint32_t lead, word, expected;
    } cases[] = {{12, 0xABCD1234, 0xABCD1234}, {8, 0xABCD1234, 0}, {16, 0x55, 0}};
    for (const Case& k : cases) {
        uint32_t data[3] = {k.lead, 0, k.word};
        EntryGot().clear();
        VuHandle h = Make(2, "", kVis | 2, 20, 40, 120, 120, 9, data);
        ASSERT_NE(h, 0u);
        ASSERT_EQ(EntryCtlData().size(), 12u);
        const uint8_t* got = EntryCtlData().data();
        // The first eight bytes are four 16-bit values, followed by the 32-bit word; memcpy avoids
        // reading them through a pointer of another type.
        uint16_t head[4];
        uint32_t word;
        memcpy(head, got, 8);
        memcpy(&word, got + 8, 4);
        EXPECT_EQ(head[0], 12);
        EXPECT_EQ(head[1], 260);
        EXPECT_EQ(head[2], 0);
        EXPECT_EQ(head[3], 0);
        EXPECT_EQ(word, k.expected) << k.lead;
        VuDestroyWindow(h);
    }
}

TEST_F(Combo, ColourParametersGoToBothChildren) {
    VuHandle h = Box(2);
    int32_t colour = 0x123456;
    VuSetPresParam(h, 3, 4, &colour);
    for (VuHandle child : {D(h)->list, D(h)->entry}) {
        int32_t got = 0;
        uint32_t id = 0;
        // VU_QPF_NOINHERIT makes the child answer from its own settings. Without it an inherited
        // colour could hide that nothing was handed on.
        EXPECT_EQ(VuQueryPresParam(child, 3, 0, &id, 4, &got, VU_QPF_NOINHERIT), 4);
        EXPECT_EQ(got, colour);
    }
    // Without an entry of its own the combo box hands on the default colour.
    Send(h, VM_PRESPARAMCHANGED, 4);
    for (VuHandle child : {D(h)->list, D(h)->entry}) {
        int32_t got = 0;
        uint32_t id = 0;
        EXPECT_EQ(VuQueryPresParam(child, 4, 0, &id, 4, &got, VU_QPF_NOINHERIT), 4);
        EXPECT_EQ(got, -47);
    }
}

TEST_F(Combo, ResizingLaysTheChildrenOutAgain) {
    VuHandle h = Box(2);
    // Both place and size change, so the children need new rectangles and the parked list a new
    // place on the desktop.
    VuSetWindowPos(h, 0, 30, 50, 160, 100, VU_POS_SIZE | VU_POS_MOVE);
    ComboBoxData* d = D(h);
    EXPECT_EQ(d->entryRect.right, 160 - 4 - kBtnW);
    EXPECT_EQ(d->entryRect.top, 100 - 3);
    WindowRec* entry = VuWindowOf(d->entry);
    EXPECT_EQ(V(entry->x), V(d->entryRect.left));
    EXPECT_EQ(V(entry->y), V(d->entryRect.bottom));
    EXPECT_EQ(V(entry->cx), d->entryRect.right - d->entryRect.left);
    // The closed list waits at its new place on the desktop.
    Point corner = {d->listRect.left, d->listRect.bottom};
    VuMapWindowPoints(h, VU_HWND_DESKTOP, &corner, 1);
    EXPECT_EQ(V(VuWindowOf(d->list)->screen.left), corner.x);
    EXPECT_EQ(V(VuWindowOf(d->list)->screen.bottom), corner.y);
}

TEST_F(ComboStandIns, PageKeysOnAnEmptyListStopThere) {
    VuHandle h = Box(2);
    Fake(h).got.clear();
    EXPECT_EQ(Send(D(h)->list, VM_CHAR, VU_KC_VIRTUALKEY, VU_VK_PAGEDOWN << 16), 1);
    for (Trace t : Fake(h).got) EXPECT_NE(t.msg, (uint32_t)VM_CHAR);
}

}  // namespace

namespace {

// The entry field's selection, as it answers VM_ENTRYQUERYSEL.
uint32_t Sel(VuHandle h) {
    // End in the high half, start in the low half: 5 << 16 is the whole of a text of five
    // characters.
    return (uint32_t)VuSendMessage(Combo::D(h)->entry, VM_ENTRYQUERYSEL, 0, 0);
}

TEST_F(Combo, TextAndListKeptInStep) {
    std::vector<std::string> items = Numbered(8);
    items[1] = "beta";
    items[2] = "gamma";
    VuHandle h = Box(2, items);
    ASSERT_NE(h, 0u);
    // Set on the combo box this time, which has to pass the text to its entry field before the
    // search can follow.
    VuSetWindowText(h, "beta");
    EXPECT_EQ(L(h).sel, 1);
    EXPECT_EQ(L(h).top, 1);
    // One letter short of "beta": a beginning is no match, so the old selection has to go.
    VuSetWindowText(h, "bet");
    EXPECT_EQ(L(h).sel, -1);
    // The other direction: the list leads and the entry field follows, with its new text selected.
    VuSendMessage(D(h)->list, VM_LISTSELECTITEM, 2, 1);
    EXPECT_EQ(Text(h), "gamma");
    EXPECT_EQ(Sel(h), 5u << 16) << "the whole text selected";
}

TEST_F(Combo, KeysTypedIntoTheEntryField) {
    VuHandle h = Box(2, {"alpha", "beta"});
    VuSetFocus(VU_HWND_DESKTOP, D(h)->entry);
    Told();
    // Alt+Down opens the list from the entry field, Enter closes it.
    Send(D(h)->entry, VM_CHAR, VU_KC_VIRTUALKEY | VU_KC_ALT, VU_VK_DOWN << 16);
    EXPECT_EQ(Send(h, VM_COMBOQUERYLISTSHOWING), 1);
    EXPECT_EQ(L(h).sel, 0);
    Send(D(h)->entry, VM_CHAR, VU_KC_VIRTUALKEY, VU_VK_DOWN << 16);
    EXPECT_EQ(L(h).sel, 1);
    Send(D(h)->entry, VM_CHAR, VU_KC_VIRTUALKEY, VU_VK_ENTER << 16);
    EXPECT_EQ(Send(h, VM_COMBOQUERYLISTSHOWING), 0);
    std::vector<uint32_t> codes = Codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), COMBON_ENTER);
}

TEST_F(Combo, DropDownListShowsTheChosenItemWhole) {
    VuHandle h = Box(4, {"apple", "b", "banana"});
    VuSetFocus(VU_HWND_DESKTOP, D(h)->entry);
    Send(D(h)->entry, VM_CHAR, VU_KC_CHAR, 'b');
    EXPECT_EQ(L(h).sel, 1);
    EXPECT_EQ(Text(h), "b");
    EXPECT_EQ(Sel(h), 1u << 16) << "its entry field selects the whole text";
    // Asks for an empty selection and still finds the whole text selected: in this kind the entry
    // field shows an item and has no caret position to keep.
    Send(D(h)->entry, VM_ENTRYSETSEL, 0, 0);
    EXPECT_EQ(Sel(h), 1u << 16);
}

}  // namespace

namespace {

// What the list itself answers, through the combo box or not.
TEST_F(Combo, MessagesKeptBackLeaveTheListAsItIs) {
    VuHandle h = Box(2 | 0x8, {"alpha", "beta", "gamma"});
    VuHandle list = D(h)->list;
    ListBoxData* ld = ListDataOf(VuWindowOf(list));
    int32_t height = ld->itemHeight;
    EXPECT_EQ(Send(h, VM_LISTSETITEMHEIGHT, (uint32_t)height + 3), 0);
    // The answer 0 alone would not prove it, so the list's record is read to see that the height
    // is unchanged.
    EXPECT_EQ(V(ld->itemHeight), height);
    int32_t insert[2] = {-1, 2};
    EXPECT_EQ(Send(h, VM_LISTINSERTMULTIPLE, (uint32_t)(uintptr_t)insert, 0), 0);
    EXPECT_EQ(Send(h, VM_LISTQUERYCOUNT), 3);
    EXPECT_EQ(Send(h, VM_LISTSETHORZEXTENT, 500), 0);
    EXPECT_NE(V(ld->extent), 500u);
    // The same message works when the list gets it directly, so it is the combo box that holds it
    // back.
    EXPECT_EQ(Send(list, VM_LISTSETHORZEXTENT, 500), 1) << "the list itself takes it";
    EXPECT_EQ(Send(h, VM_LISTITEMFROMY, (uint32_t)(VuWindowOf(list)->cy - 3) << 16), 0);
    EXPECT_EQ(Send(h, VM_LISTITEMFROMY, 0), 0);
    // A point three below the list's top edge lies in the first row, so the list's own answer is
    // item 0.
    EXPECT_EQ(Send(list, VM_LISTITEMFROMY, (uint32_t)(VuWindowOf(list)->cy - 3) << 16), 0);
    // Read-only is the entry field's own business.
    Send(h, VM_ENTRYSETREADONLY, 1);
    EXPECT_EQ(Send(D(h)->entry, VM_ENTRYQUERYREADONLY), 0);
    // What is passed on gets the list's own answers.
    EXPECT_EQ(Send(h, VM_LISTQUERYITEMTEXTLENGTH, 2), 5);
    EXPECT_EQ(Send(h, VM_LISTSEARCHSTRING, 0xFFFF0000u | 2, (uint32_t)(uintptr_t) "beta"), 1);
    EXPECT_EQ(Send(h, VM_LISTSETITEMTEXT, 1, (uint32_t)(uintptr_t) "delta"), 1);
    EXPECT_EQ(L(h).items, (std::vector<std::string>{"alpha", "delta", "gamma"}));
    EXPECT_EQ(Send(h, VM_LISTQUERYTOPINDEX), 0);
}

// With the character flag (the keypad's digits) the keys go to the list,
// which takes them as characters: nothing moves and nothing goes on to the
// owner. Without it, End and Home go on to the owner.
TEST_F(Combo, KeysWithTheCharacterFlagStopAtTheList) {
    VuHandle h = Box(2, {"alpha", "beta", "gamma"});
    // The middle item, so that a wrong step up or down would both be noticed.
    Send(h, VM_LISTSELECTITEM, 1, 1);
    Told();
    for (uint32_t vk : {VU_VK_END, VU_VK_HOME, VU_VK_UP, VU_VK_DOWN, VU_VK_LEFT, VU_VK_INSERT}) {
        // The low half of p2 holds the digit '1' and the high half the key, as the keypad sends
        // them with Num Lock on.
        EXPECT_EQ(Send(h, VM_CHAR, Key(0, VU_KC_CHAR), vk << 16 | '1'), 1) << vk;
        EXPECT_EQ(L(h).sel, 1) << vk;
        EXPECT_EQ(Text(h), "beta") << vk;
        EXPECT_TRUE(Told().empty()) << vk;
    }
    for (uint32_t vk : {VU_VK_END, VU_VK_HOME}) {
        Send(h, VM_CHAR, Key(0), vk << 16);
        EXPECT_EQ(L(h).sel, 1);
        std::vector<Trace> told = Told();
        ASSERT_EQ(told.size(), 1u) << vk;
        EXPECT_EQ(told[0].msg, (uint32_t)VM_CHAR);
    }
}

// With no items there is nothing to page through: the list window answers 1 in both directions and
// keeps its selection and top index.
TEST_F(Combo, PageKeysOnAnEmptyListAnswerDone) {
    VuHandle h = Box(2);
    EXPECT_EQ(Send(D(h)->list, VM_CHAR, VU_KC_VIRTUALKEY, VU_VK_PAGEDOWN << 16), 1);
    EXPECT_EQ(Send(D(h)->list, VM_CHAR, VU_KC_VIRTUALKEY, VU_VK_PAGEUP << 16), 1);
    EXPECT_EQ(L(h).sel, -1);
    EXPECT_EQ(L(h).top, 0);
}

// Page keys reach the list, which moves its selection a page.
TEST_F(Combo, PageKeysPageThroughTheList) {
    VuHandle h = Box(2, Numbered(20));
    int32_t vis = ListDataOf(VuWindowOf(D(h)->list))->visible;
    // With a single visible row a page could not be told from a step.
    ASSERT_GT(vis, 1);
    Send(h, VM_LISTSELECTITEM, 0, 1);
    Send(h, VM_CHAR, Key(0), VU_VK_PAGEDOWN << 16);
    int32_t sel = L(h).sel;
    EXPECT_GT(sel, 0);
    EXPECT_EQ(Text(h), "item" + std::to_string(sel));
    int32_t extra = ListDataOf(VuWindowOf(D(h)->list))->extra;
    EXPECT_LE(L(h).top, sel);
    EXPECT_GT(L(h).top + vis + extra, sel) << "the selected item is in view";
}

// The screen inside r, row by row.
std::vector<uint8_t> Pixels(const Rect& r) {
    std::vector<uint8_t> out;
    // The right and top edges are outside the rectangle, as elsewhere with Rect, so a list of
    // width 10 gives 10 pixels a row.
    for (int32_t y = r.bottom; y < r.top; y++)
        for (int32_t x = r.left; x < r.right; x++) out.push_back(g_test_display.At(x, y));
    return out;
}

// The entry field is made with a text limit of 260 bytes.
TEST_F(Combo, TheEntryFieldTakesAtMost260Bytes) {
    VuHandle h = Box(2);
    // Longer than the limit, so the length read back shows where the text was cut.
    std::string longText(300, 'x');
    VuSetWindowText(h, longText.c_str());
    EXPECT_EQ(VuQueryWindowTextLength(h), 260);
}

// An open drop-down draws its list and its entry field as the two controls
// draw themselves alone at the same places with the same items, selection
// and text.
TEST_F(Combo, AnOpenDropDownLooksLikeItsListAndEntryDrawnAlone) {
    const std::vector<std::string> items = {"alpha", "beta", "gamma", "delta"};
    VuHandle h = Box(2, items);
    VuSetWindowText(h, "beta");
    ASSERT_EQ(Send(h, VM_COMBOSHOWLIST, 1), 1);
    Drain();
    ASSERT_EQ(L(h).sel, 1);
    // Places, top index, entry selection and pixels are all taken now, because both children go
    // with the combo box when it is destroyed.
    const int32_t top = L(h).top;
    const Rect listRect = VuWindowOf(D(h)->list)->screen;
    const Rect entryRect = VuWindowOf(D(h)->entry)->screen;
    const uint32_t entrySel = (uint32_t)Send(D(h)->entry, VM_ENTRYQUERYSEL);
    std::vector<uint8_t> list = Pixels(listRect), entry = Pixels(entryRect);
    // Under the open list lies the list's own background, not the owner's.
    EXPECT_GT(std::count(list.begin(), list.end(), SysIndex(-47)), 0);
    EXPECT_GT(std::count(list.begin(), list.end(), SysIndex(-32)), 0) << "the chosen row";
    EXPECT_GT(std::set<uint8_t>(entry.begin(), entry.end()).size(), 1u) << "the text shows";
    // Destroyed and redrawn before the controls alone are made, so that no pixel of the combo box
    // can stay behind and match by chance.
    VuDestroyWindow(h);
    Drain();

    // Made on the desktop at the open list's place and with the list's style bits, then brought to
    // the same items, selection and top index.
    VuHandle alone =
        VuCreateWindow(VU_HWND_DESKTOP, VuClassId(7), nullptr, 0x94000024, listRect.left,
                       listRect.bottom, listRect.right - listRect.left,
                       listRect.top - listRect.bottom, owner, VU_HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(alone, 0u);
    for (const std::string& t : items)
        Send(alone, VM_LISTINSERTITEM, (uint32_t)-1, (uint32_t)(uintptr_t)t.c_str());
    Send(alone, VM_LISTSELECTITEM, 1, 1);
    Send(alone, VM_LISTSETTOPINDEX, (uint32_t)top);
    // The word struct is needed because a function of the same name above hides the type.
    struct EntryCtlData data = {8, 260, 0, 0};
    VuHandle field =
        VuCreateWindow(owner, VuClassId(6), "beta", 0x80010004, entryRect.left, entryRect.bottom,
                       entryRect.right - entryRect.left, entryRect.top - entryRect.bottom, owner,
                       VU_HWND_TOP, 2, &data, nullptr);
    ASSERT_NE(field, 0u);
    // VM_ENTRYQUERYSEL and VM_ENTRYSETSEL pack the selection in the same way, so the answer can be
    // handed over as it is.
    Send(field, VM_ENTRYSETSEL, entrySel);
    Drain();
    EXPECT_EQ(Pixels(listRect), list) << "the list";
    EXPECT_EQ(Pixels(entryRect), entry) << "the entry field";
    VuDestroyWindow(alone);
}

// ---- the PC's own mouse and keyboard ----

// The combo box on a 640 x 480 display whose mouse driver and BIOS keyboard
// the loop polls, as on the PC.
struct ComboPc : Combo {
    void SetUp() override {
        Combo::SetUp();
        // A fatal failure in the base SetUp ends just that function, so it has to be checked here
        // before the display is replaced.
        if (HasFatalFailure()) return;
        TestDisplayRemove();
        TestDisplayInstall(640, 480, 8);
        g_test_display.Clear(0);
        // The desktop window has to grow with the new display, or points outside the old size
        // would belong to no window.
        VuSetWindowPos(VU_HWND_DESKTOP, 0, 0, 0, 640, 480, VU_POS_SIZE);
        g_vu.sysValues[1] = 500;  // double-click time
        g_vu.sysValues[2] = g_vu.sysValues[3] = 4;
        g_vu.sysValues[10] = 300;  // the first repeat waits
        SetGraphicsMode();
        ASSERT_EQ(VuMouseSetUp(640, 480), 2);
        Pump();
    }
    void TearDown() override {
        // The mouse goes first, while the windows and the display it works with still exist.
        VuMouseShutDown();
        Combo::TearDown();
    }
    // Takes messages off the queue and dispatches them until it is empty. The limit of 300 ends a
    // test whose messages keep producing new ones.
    void Pump() {
        MessageRec m;
        for (int n = 0; n < 300 && VuPeekMessage(g_vu.anchor, &m, 0, 0, 0, 1); n++)
            VuDispatchMessage(g_vu.anchor, &m);
    }
    // The pointer at screen point p with the buttons, after ms milliseconds.
    void Mouse(Point p, unsigned buttons, uint32_t ms = 600) {
        // The default wait of 600 is longer than the double-click time of 500, so two presses stay
        // separate unless a test passes a short time.
        FakeTimeOfDay() += ms;
        Pump();  // the loop sees the time pass before the event
        // The driver counts y from the top and the screen from the bottom: 0 here becomes 479
        // there.
        PcTestMouse(p.x, 479 - p.y, 640, 480, buttons);
        PcPoll();
        Pump();
    }
    void Click(Point p) {
        Mouse(p, 1);
        Mouse(p, 0, 20);
    }
    // A BIOS key word typed, with the BIOS shift bits (8 alt) held.
    void Bios(uint16_t word, uint8_t shift = 0) {
        // Address 0x417 holds the BIOS shift flags. They must be set before the key is read and
        // cleared after it, or the next key would count as shifted too.
        PcPoke8(0x417, shift);
        PcRegs r{};
        // Function 5 of interrupt 16h puts the word in CX into the keyboard buffer: the scan code
        // in the high byte, the character in the low byte.
        r.ah = 0x05;
        r.cx = word;
        PcInt86(0x16, &r);
        FakeTimeOfDay() += 10;
        Pump();
        PcPoke8(0x417, 0);
        FakeTimeOfDay() += 600;  // past the key's repeat
        Pump();
    }
    static Point OnScreen(VuHandle h, Point pt) {
        VuMapWindowPoints(h, VU_HWND_DESKTOP, &pt, 1);
        return pt;
    }
    static Point ButtonPoint(VuHandle h) {
        Rect b = D(h)->buttonRect;
        return OnScreen(h, {(b.left + b.right) / 2, (b.bottom + b.top) / 2});
    }
    Point ItemPoint(VuHandle h, int32_t i) { return OnScreen(h, RowPoint(h, i)); }
    static bool ListShown(VuHandle h) { return Send(h, VM_COMBOQUERYLISTSHOWING) == 1; }
};

// Click the button, then click an item: the list opens, the item is
// chosen, the list closes and the owner hears Enter.
TEST_F(ComboPc, ClickTheButtonThenAnItem) {
    for (uint32_t kind : {2u, 4u}) {
        VuHandle h = Box(kind, {"alpha", "beta", "gamma"});
        // The release comes over the button as well, so the list stays open without the capture.
        Click(ButtonPoint(h));
        EXPECT_TRUE(ListShown(h)) << kind;
        EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), 0u);
        EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), D(h)->entry);
        Point over = ItemPoint(h, 1);
        EXPECT_EQ(VuWindowFromPoint(VU_HWND_DESKTOP, &over, 1), D(h)->list)
            << "the open list lies over everything";
        Told();
        Click(ItemPoint(h, 1));
        EXPECT_FALSE(ListShown(h)) << kind;
        EXPECT_EQ(L(h).sel, 1);
        EXPECT_EQ(Text(h), "beta");
        std::vector<uint32_t> codes = Codes();
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.back(), COMBON_ENTER);
        // The press on the item and its release both pass through the combo box, but the owner
        // must hear a single Enter.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), COMBON_ENTER), 1);
        VuDestroyWindow(h);
    }
}

// Press on the button, drag onto an item, release: one gesture chooses it.
TEST_F(ComboPc, DragFromTheButtonOntoAnItem) {
    VuHandle h = Box(2, {"alpha", "beta", "gamma"});
    // The button stays down until the third call, so the capture is still held after this one.
    Mouse(ButtonPoint(h), 1);
    EXPECT_TRUE(ListShown(h));
    EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), h);
    Mouse(ItemPoint(h, 2), 1, 20);
    EXPECT_EQ(L(h).sel, 2);
    EXPECT_EQ(Text(h), "") << "tracking leaves the entry field alone";
    Mouse(ItemPoint(h, 2), 0, 20);
    EXPECT_FALSE(ListShown(h));
    EXPECT_EQ(Text(h), "gamma");
    EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), 0u);
}

// Dragged below the open list the selection moves one item a tick and the
// list scrolls one row while items remain below; the release takes the item.
TEST_F(ComboPc, DragBelowTheOpenListScrollsOnTheClock) {
    VuHandle h = Box(2, Numbered(20));
    int32_t vis = ListDataOf(VuWindowOf(D(h)->list))->visible;
    Mouse(ButtonPoint(h), 1);
    Mouse(ItemPoint(h, 0), 1, 20);
    ASSERT_EQ(L(h).sel, 0);
    WindowRec* list = VuWindowOf(D(h)->list);
    // Four pixels under the list at the same x, which is what starts the timer when the pointer
    // leaves.
    Point below = {ItemPoint(h, 0).x, list->screen.bottom - 4};
    Mouse(below, 1, 20);
    // Two ticks more than the list can scroll, to see the selection go on after the top index has
    // stopped. With 8 visible rows that is 14 ticks, ending at top index 12 and item 14.
    for (int32_t tick = 1; tick <= 20 - vis + 2; tick++) {
        FakeTimeOfDay() += 50;
        Pump();
        EXPECT_EQ(L(h).sel, std::min(tick, 19)) << tick;
        EXPECT_EQ(L(h).top, std::min(tick, 20 - vis)) << tick;
    }
    EXPECT_EQ(Text(h), "");
    int32_t chosen = L(h).sel;
    Mouse(below, 0, 20);
    EXPECT_FALSE(ListShown(h));
    EXPECT_EQ(Text(h), "") << "released outside the list: nothing copied";
    // The release closes the list without copying, and it leaves the list's own selection where
    // the last tick put it.
    EXPECT_EQ(L(h).sel, chosen);
}

// A click on the open list's scroll bar scrolls the list; the entry field
// keeps the focus and the list stays open.
TEST_F(ComboPc, TheOpenListsScrollBarScrollsIt) {
    VuHandle h = Box(2, Numbered(20));
    Click(ButtonPoint(h));
    ASSERT_TRUE(ListShown(h));
    ASSERT_EQ(VuQueryFocus(VU_HWND_DESKTOP), D(h)->entry);
    // The scroll bar is a child window of the list, found by its fixed id.
    WindowRec* bar = VuWindowOf(VuWindowFromId(D(h)->list, 0xC001));
    ASSERT_TRUE(bar);
    // y grows upward, so two above the bottom edge is inside the lower arrow.
    Point downArrow = {bar->screen.left + bar->cx / 2, bar->screen.bottom + 2};
    Told();
    Click(downArrow);
    EXPECT_EQ(L(h).top, 1);
    EXPECT_TRUE(ListShown(h));
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), D(h)->entry);
    std::vector<uint32_t> codes = Codes();
    // One click scrolls one row and is reported once; a repeat would give a second notification.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), COMBON_LISTSCROLL), 1);
    EXPECT_EQ(Text(h), "") << "scrolling chooses nothing";
}

// The simple kind's list is always there: a click chooses without Enter,
// a double click sends Enter.
TEST_F(ComboPc, SimpleKindClickAndDoubleClick) {
    VuHandle h = Box(1, {"alpha", "beta", "gamma"});
    Click(ItemPoint(h, 2));
    EXPECT_EQ(L(h).sel, 2);
    EXPECT_EQ(Text(h), "gamma");
    std::vector<uint32_t> codes = Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), COMBON_ENTER), 0);
    // The first press comes 600 after the click before and counts as new; the third call follows
    // within the double-click time and makes the pair.
    Mouse(ItemPoint(h, 1), 1);
    Mouse(ItemPoint(h, 1), 0, 20);
    Mouse(ItemPoint(h, 1), 1, 20);
    Mouse(ItemPoint(h, 1), 0, 20);
    EXPECT_EQ(Text(h), "beta");
    codes = Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), COMBON_ENTER), 1)
        << "one Enter a double click";
}

// The combo box takes the double click's release: the list keeps no pending
// double click that a later release over it would end with a second Enter.
TEST_F(ComboPc, ALaterReleaseOverTheListIsNoSecondEnter) {
    VuHandle h = Box(1, {"alpha", "beta", "gamma"});
    Mouse(ItemPoint(h, 1), 1);
    Mouse(ItemPoint(h, 1), 0, 20);
    Mouse(ItemPoint(h, 1), 1, 20);
    Mouse(ItemPoint(h, 1), 0, 20);
    std::vector<uint32_t> codes = Codes();
    ASSERT_EQ(std::count(codes.begin(), codes.end(), COMBON_ENTER), 1);
    // Pressed on the owner, released over the list.
    Point elsewhere = {300, 20};
    Mouse(elsewhere, 1);
    // Moved onto the list with the button still held; the combo box did not get this press, so the
    // release must not choose an item.
    Mouse(ItemPoint(h, 0), 1, 20);
    Mouse(ItemPoint(h, 0), 0, 20);
    codes = Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), COMBON_ENTER), 0);
    EXPECT_EQ(Text(h), "beta");
}

// From the BIOS keyboard: F4 opens, Down steps, Enter closes and tells the
// owner; alt+Down opens again and a second alt+Down closes.
TEST_F(ComboPc, KeysFromTheBiosKeyboard) {
    VuHandle h = Box(2, {"alpha", "beta", "gamma"});
    VuSetFocus(VU_HWND_DESKTOP, h);
    Pump();
    ASSERT_EQ(VuQueryFocus(VU_HWND_DESKTOP), D(h)->entry);
    Told();
    Bios(0x3E00);  // F4
    EXPECT_TRUE(ListShown(h));
    EXPECT_EQ(L(h).sel, 0);
    Bios(0x5000);  // Down
    EXPECT_EQ(L(h).sel, 1);
    EXPECT_EQ(Text(h), "beta");
    Bios(0x1C0D);  // Enter
    EXPECT_FALSE(ListShown(h));
    std::vector<uint32_t> codes = Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), COMBON_ENTER), 1);
    Bios(0xA000, 0x08);  // alt+Down
    EXPECT_TRUE(ListShown(h));
    // ArrowKey picks the first item just when none is selected, so opening again keeps "beta".
    EXPECT_EQ(L(h).sel, 1) << "the selection is kept";
    Bios(0x4800);  // Up
    EXPECT_EQ(Text(h), "alpha");
    Bios(0xA000, 0x08);
    EXPECT_FALSE(ListShown(h));
    // Typing into the entry field selects the item of that text.
    for (uint16_t w : {0x0E08, 0x0E08, 0x0E08, 0x0E08, 0x0E08}) Bios(w);  // backspaces
    EXPECT_EQ(Text(h), "");
    EXPECT_EQ(L(h).sel, -1);
    for (uint16_t w : {0x2267, 0x1261, 0x326D, 0x326D, 0x1E61}) Bios(w);  // "gamma"
    EXPECT_EQ(Text(h), "gamma");
    // The beginnings of the word match nothing on the way; the item is selected once the last
    // letter completes it.
    EXPECT_EQ(L(h).sel, 2);
}

// The drop-down list kind takes typed letters as type-ahead.
TEST_F(ComboPc, TypeAheadFromTheBiosKeyboard) {
    VuHandle h = Box(4, {"apple", "b", "banana", "b", "c"});
    // The focus is set on the combo box, which passes it to the entry field; the letters typed
    // below arrive there and come back to the combo box as its owner.
    VuSetFocus(VU_HWND_DESKTOP, h);
    Pump();
    Bios(0x3062);  // b
    EXPECT_EQ(L(h).sel, 1);
    EXPECT_EQ(Text(h), "b");
    Bios(0x3062);
    // The same letter again moves past "banana" to the next item that is just "b".
    EXPECT_EQ(L(h).sel, 3);
    Bios(0x2E63);  // c
    EXPECT_EQ(L(h).sel, 4);
    EXPECT_EQ(Text(h), "c");
    EXPECT_EQ(Sel(h), 1u << 16);
}

}  // namespace
