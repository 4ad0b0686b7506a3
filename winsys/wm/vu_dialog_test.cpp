// The dialog manager: dialogs made from templates built here byte by byte
// (placement, z-order, first focus), damaged templates, navigation tables,
// mnemonics, the default push button, the modal loop (nested, quit, dismiss)
// and the reposting procedure. Stand-in frame, button and static classes
// answer what the dialog manager asks and record what they are sent.
#include "vu_dialog_fixture.h"

namespace {

// With characters 8 wide and 16 high one dialog unit is 2 pixels both ways, which the numbers
// below rest on.
TEST(Dialog, CreatedHiddenWithItemsPlacedInTemplateOrder) {
    DialogSpine s;
    TItem group;
    group.name = "Rec";
    group.id = 30;
    group.x = 1, group.y = 3, group.cx = 40, group.cy = 30;
    // An item inside an item, so that createItems has to go down a second level and come back.
    group.kids = {Button(31, "In")};
    group.kids[0].x = 5, group.kids[0].y = 7;
    TItem d = Dialog({Button(10, "~One"), Label(11, "Text"), group});
    d.kids[0].x = 3, d.kids[0].y = 5, d.kids[0].cx = 13, d.kids[0].cy = 11;
    // Bit 0x4 lies outside the mask 0x3FFB, while 0x1 lies inside it and 0x20000 is among the high
    // bits, which are all kept.
    d.ctl = Flags(0x0001 | 0x0004 | 0x20000);
    Bytes t = Build(d);
    int params = 0;
    VuHandle dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), &params, nullptr);
    ASSERT_NE(dlg, 0u);
    WindowRec* w = W(dlg);
    EXPECT_FALSE(w->style & VU_STYLE_VISIBLE);
    EXPECT_EQ(V(w->id), 77);
    EXPECT_EQ(Texts()[dlg], "Title");
    // The menu flag is dropped, the dialog frame added, high flags kept.
    EXPECT_EQ(LastFrameFlags(), 0x40020001u);
    EXPECT_TRUE(FD(dlg)->flags & FRAME_DIALOG);
    // Client: (10*8+2)/4 = 20, (20*16+4)/8 = 40, 100 units = 200, 50 = 100
    // pixels; the frame adds its border and title row.
    EXPECT_EQ(V(w->x), 20 - BORDER);
    EXPECT_EQ(V(w->y), 40 - BORDER);
    EXPECT_EQ(V(w->cx), 200 + 2 * BORDER);
    // y counts from the bottom and the title row sits at the top, so the row adds to the height
    // but does not move y.
    EXPECT_EQ(V(w->cy), 100 + 2 * BORDER + TITLE);
    // Z-order is template order; direct items sit inside the border,
    // truncated from dialog units; nested ones in their parent item.
    std::vector<VuHandle> kids = ChildrenOf(dlg);
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(V(W(kids[0])->id), 10);
    EXPECT_EQ(V(W(kids[1])->id), 11);
    EXPECT_EQ(V(W(kids[2])->id), 30);
    // 3 units become 24 / 4 = 6 pixels, and a direct item adds the border to that.
    EXPECT_EQ(V(W(kids[0])->x), 3 * 8 / 4 + BORDER);
    EXPECT_EQ(V(W(kids[0])->y), 5 * 16 / 8 + BORDER);
    // Sizes get no border: 13 units are 104 / 4 = 26 pixels wide and 11 units are 176 / 8 = 22
    // high.
    EXPECT_EQ(V(W(kids[0])->cx), 13 * 8 / 4);
    EXPECT_EQ(V(W(kids[0])->cy), 11 * 16 / 8);
    EXPECT_EQ(V(W(kids[0])->owner), w);
    VuHandle in = VuWindowFromId(kids[2], 31);
    ASSERT_NE(in, 0u);
    // 40 / 4 = 10 across and 112 / 8 = 14 upward, measured from item 30 with no border added.
    EXPECT_EQ(V(W(in)->x), 5 * 8 / 4);
    EXPECT_EQ(V(W(in)->y), 7 * 16 / 8);
    // The owner is the dialog although the parent is item 30.
    EXPECT_EQ(V(W(in)->owner), w);
    EXPECT_EQ(Texts()[in], "In");
    // VM_INITDIALOG: the first tab stop and the create parameters.
    std::vector<Trace> init;
    for (auto& tr : TraceLog())
        if (tr.msg == VM_INITDIALOG) init.push_back(tr);
    ASSERT_EQ(init.size(), 1u);
    // No default button follows item 10, so it stays the focus offered to the procedure.
    EXPECT_EQ(init[0].p1, kids[0]);
    EXPECT_EQ(init[0].p2, (uint32_t)(uintptr_t)&params);
    EXPECT_EQ(V(FD(dlg)->dialogModule), nullptr);  // kept only while items are made
    VuDestroyWindow(dlg);
}

// The same kind of measure goes two ways here: the dialog's through toPixelsNearest, the item's
// through plain integer division.
TEST(Dialog, DialogRoundsToTheNearestPixelItemsTruncateAndVisibleStyleShows) {
    DialogSpine s;
    g_vu.metrics.charWidth = 6;  // a unit is 1.5 pixels both ways
    g_vu.metrics.lineHeight = 12;
    VuHandle parent = s.Make(1, 0, 0, 600, 400);
    TItem kid = Entry(1);
    kid.x = 3, kid.y = 3, kid.cx = 3, kid.cy = 3;
    TItem d = Dialog({kid}, VU_STYLE_VISIBLE | VU_DLGSTYLE_NOOWNERPOS);
    // Across, 15 * 6 = 90 and 92 / 4 = 23; upward, 15 * 12 = 180 and 184 / 8 = 23. The size of 21
    // units gives 128 / 4 = 32 and 256 / 8 = 32.
    d.x = 15, d.y = 15, d.cx = 21, d.cy = 21;  // 22.5 and 31.5 pixels
    Bytes t = Build(d);
    VuHandle dlg = VuCreateDialogFromTemplate(parent, 0, nullptr, t.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    // VuCreateWindow is not told of the visible style; the bit comes from VuShowWindow at the end
    // of creation.
    EXPECT_TRUE(W(dlg)->style & VU_STYLE_VISIBLE);
    EXPECT_EQ(V(W(dlg)->parent), W(parent));
    EXPECT_EQ(V(W(dlg)->x), 23 - BORDER);
    EXPECT_EQ(V(W(dlg)->y), 23 - BORDER);
    EXPECT_EQ(V(W(dlg)->cx), 32 + 2 * BORDER);
    EXPECT_EQ(V(W(dlg)->cy), 32 + 2 * BORDER + TITLE);
    WindowRec* k = W(VuWindowFromId(dlg, 1));
    EXPECT_EQ(V(k->x), 4 + BORDER);  // 4.5 truncated
    EXPECT_EQ(V(k->y), 4 + BORDER);
    EXPECT_EQ(V(k->cx), 4);
    VuDestroyWindow(dlg);
}

TEST(Dialog, GridAlignsTheClientRectangle) {
    DialogSpine s;
    g_vu.sysValues[49] = 8;
    TItem d = Dialog({}, VU_DLGSTYLE_NOOWNERPOS);
    d.x = 6, d.y = 20;  // client left 12 moves to 16
    Bytes t = Build(d);
    VuHandle dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(V(W(dlg)->x), 16 - BORDER);
    VuDestroyWindow(dlg);
    d.style |= 0x10;  // no grid
    // Built again because the earlier bytes still carry the old style.
    t = Build(d);
    dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
    EXPECT_EQ(V(W(dlg)->x), 12 - BORDER);
    VuDestroyWindow(dlg);
}

TEST(Dialog, PlacedFromTheOwnersCornerAndHeldInsideTheScreen) {
    DialogSpine s;
    VuHandle app = s.Make(1, 300, 200, 200, 100);
    // inner is a child of app, 10 pixels in from its corner, so on the desktop its corner is at
    // 300 + 10 and 200 + 10.
    VuHandle inner = s.Make(app, 10, 10, 50, 50);
    TItem d = Dialog({});
    // 40 units are 320 / 4 = 80 pixels and 20 units are 320 / 8 = 40.
    d.x = 0, d.y = 0, d.cx = 40, d.cy = 20;  // 80 x 40 client
    Bytes t = Build(d);
    VuHandle dlg = VuCreateDialogFromTemplate(1, inner, nullptr, t.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    // The origin is the owner's lower-left corner on the desktop; the owner
    // becomes the owner's ancestor that is a child of the parent.
    EXPECT_EQ(V(W(dlg)->x), 310 - BORDER);
    EXPECT_EQ(V(W(dlg)->y), 210 - BORDER);
    EXPECT_EQ(V(W(dlg)->owner), W(app));
    VuDestroyWindow(dlg);

    // Partly off the right and top edges: moved back inside, keeping one
    // character width (8) and half a character height (8) from them.
    VuHandle far = s.Make(1, 600, 460, 10, 10);
    // From 600 a client of 80 pixels would reach 680, past the bound of 632; upward 460 + 40
    // passes the bound of 472.
    dlg = VuCreateDialogFromTemplate(1, far, nullptr, t.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(V(W(dlg)->x) + V(W(dlg)->cx), 640 - 8);
    EXPECT_EQ(V(W(dlg)->y) + V(W(dlg)->cy), 480 - 8);
    VuDestroyWindow(dlg);

    // Bigger than the screen: the left and top edges win.
    TItem big = Dialog({}, VU_DLGSTYLE_NOOWNERPOS);
    // 400 units are 800 pixels and 300 units are 600, more than the 640 by 480 screen holds.
    big.x = 0, big.y = 0, big.cx = 400, big.cy = 300;
    Bytes tb = Build(big);
    dlg = VuCreateDialogFromTemplate(1, far, nullptr, tb.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    // Correcting the right edge alone would push the left edge off the screen; the later left test
    // puts it back at the margin.
    EXPECT_EQ(V(W(dlg)->x), 8);
    // The same happens upward: the top edge is held at 472 and the bottom one hangs below the
    // screen.
    EXPECT_EQ(V(W(dlg)->y) + V(W(dlg)->cy), 480 - 8);
    VuDestroyWindow(dlg);
}

TEST(Dialog, PlacedAtThePointerWithStyle400) {
    DialogSpine s;
    g_mouse.rec.x = 100, g_mouse.rec.y = 120;
    TItem d = Dialog({}, VU_DLGSTYLE_ATPOINTER);
    // With both offsets at 0 the client corner lands on the pointer itself, and the frame starts
    // one border further out.
    d.x = 0, d.y = 0;
    Bytes t = Build(d);
    VuHandle dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(V(W(dlg)->x), 100 - BORDER);
    EXPECT_EQ(V(W(dlg)->y), 120 - BORDER);
    VuDestroyWindow(dlg);
}

TEST(Dialog, InitialFocusRules) {
    // A case gives the items and the focus id of a template, and in want the id of the item that
    // must end up with the focus.
    struct Case {
        const char* what;
        std::vector<TItem> kids;
        uint16_t focusId;
        uint16_t want;
    };
    TItem disabledTab = Entry(1, VU_STYLE_TABSTOP | VU_STYLE_DISABLED);
    TItem defButton = Button(4, "Def", VU_STYLE_TABSTOP | 0x400);
    // Differs from defButton in the disabled bit, which makes the search behind the push button
    // pass over it.
    TItem disabledDef = Button(5, "Off", VU_STYLE_TABSTOP | 0x400 | VU_STYLE_DISABLED);
    // Id 44 names no child, and the answer is the label 9 although it is no tab stop, because the
    // fallback takes the first child as it is. In the push button case the walk stops at 3, then
    // looks past the entry 2 and finds 4.
    std::vector<Case> cases = {
        {"focus id names a child", {Entry(1), Entry(2), Entry(3)}, 3, 3},
        {"focus id names no child: the first child", {Label(9, "x"), Entry(2)}, 44, 9},
        {"no id: the first enabled tab stop", {Label(9, "x"), disabledTab, Entry(2)}, 0xFFFF, 2},
        {"zero id counts as none", {Entry(7, 0), Entry(2)}, 0, 2},
        {"a push button gives way to the default after it",
         {Button(3, "A"), Entry(2), defButton},
         0xFFFF,
         4},
        {"but not to a disabled one", {Button(3, "A"), disabledDef}, 0xFFFF, 3},
    };
    for (auto& c : cases) {
        DialogSpine s;
        Bytes t = Build(Dialog(c.kids), c.focusId);
        VuHandle dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
        ASSERT_NE(dlg, 0u) << c.what;
        VuHandle f = VuQueryFocus(1);
        // Stops here on a zero handle, since the next line reads the window record behind it.
        ASSERT_NE(f, 0u) << c.what;
        EXPECT_EQ(V(W(f)->id), c.want) << c.what;
        VuDestroyWindow(dlg);
    }
}

TEST(Dialog, InitDialogAnsweringNonzeroKeepsTheFocusWhereItIs) {
    DialogSpine s;
    Bytes t = Build(Dialog({Entry(1), Entry(2)}));
    VuHandle app = s.Make(1, 0, 0, 10, 10);
    // The focus is put on a known window first, so that an unchanged focus can be told from one
    // that was taken away.
    VuSetFocus(1, app);
    VuHandle dlg = VuCreateDialogFromTemplate(
        1, 0,
        [](VuHandle w, uint32_t m, uint32_t p1, uint32_t p2) -> int32_t {
            // The nonzero answer is given without VuDefDlgProc seeing the message; other messages
            // take the default way.
            if (m == VM_INITDIALOG) return 1;
            return VuDefDlgProc(w, m, p1, p2);
        },
        t.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(VuQueryFocus(1), app);
    VuDestroyWindow(dlg);
}

TEST(Dialog, DefaultButtonRecordedAtCreation) {
    DialogSpine s;
    // Item 2 is a push button without the mark, so the search has to pass it and stop at 3, which
    // has style 0x400.
    Bytes t = Build(Dialog({Entry(1), Button(2, "A"), Button(3, "B", VU_STYLE_TABSTOP | 0x400)}));
    VuHandle dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(V(FD(dlg)->defaultButton), VuWindowFromId(dlg, 3));
    EXPECT_EQ(VuFindDefaultButton(dlg), VuWindowFromId(dlg, 3));
    VuDestroyWindow(dlg);
}

// ---- damaged templates ----

TEST(Dialog, DamagedTemplatesAreRefusedLeavingNoWindow) {
    DialogSpine s;
    TItem d = Dialog({Button(1, "~One"), Label(2, "Two")});
    d.ctl = Flags(1);
    const Bytes good = Build(d);
    // The undamaged bytes pass with their 3 records, so a refusal below comes from the damage done
    // to the copy.
    ASSERT_EQ(VuCheckDialogTemplate(good.data(), (uint32_t)good.size()), 3u);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    // The head takes 14 bytes and a record 30. Within a record the cases write the child count at
    // 2, the named-class flag at 4, the class at 6, the text offset at 10, the presentation
    // parameters at 26 and the control data at 28.
    const size_t dlgRec = 14, kid1 = 14 + 30, kid2 = 14 + 60;
    std::vector<Case> cases = {
        {"shorter than a head and a record", [](Bytes& b) { b.resize(40); }},
        {"a child count past the records", [&](Bytes& b) { Put16(b, dlgRec + 2, 3); }},
        {"a grandchild count past the records", [&](Bytes& b) { Put16(b, kid2 + 2, 1); }},
        {"a huge child count", [&](Bytes& b) { Put16(b, kid1 + 2, 0xFFFF); }},
        {"a text past the end", [&](Bytes& b) { Put16(b, kid1 + 10, (uint32_t)b.size()); }},
        {"a text running off the end",
         [&](Bytes& b) {
             // The text now starts on the last byte, which is then made a letter, so no zero is
             // found before the end.
             Put16(b, kid2 + 10, (uint32_t)b.size() - 1);
             b.back() = 'x';
         }},
        {"a title past the end", [&](Bytes& b) { Put16(b, dlgRec + 10, 0xFFF0); }},
        {"a class name past the end",
         [&](Bytes& b) {
             // Both fields are needed: without the flag at 4 the value at 6 would be taken as a
             // class number and not as an offset.
             Put16(b, kid1 + 4, 1);
             Put16(b, kid1 + 6, 0xFFF0);
         }},
        {"frame flags cut short", [&](Bytes& b) { Put16(b, dlgRec + 28, (uint32_t)b.size() - 2); }},
        {"control data past the end", [&](Bytes& b) { Put16(b, kid2 + 28, (uint32_t)b.size()); }},
        {"presentation parameters past the end",
         [&](Bytes& b) { Put16(b, kid1 + 26, (uint32_t)b.size() - 2); }},
        {"presentation parameters overrunning their bytes",
         [&](Bytes& b) {
             Bytes pp(4);
             Put32(pp, 0, 100);  // claims 100 bytes of entries
             Put16(b, kid1 + 26, (uint32_t)b.size());
             b.insert(b.end(), pp.begin(), pp.end());
         }},
        {"the size in the head beyond the bytes given", [&](Bytes& b) { b.resize(b.size() - 3); }},
    };
    int before = DialogSpine::Windows();
    for (auto& c : cases) {
        Bytes b = good;
        c.damage(b);
        // The first two bytes are the size in the head. Taking the smaller of that and the real
        // length keeps the check from reading beyond the vector when a case shortens it.
        uint32_t size = std::min<uint32_t>((uint32_t)b.size(), V(*(uint16_t*)b.data()));
        EXPECT_EQ(VuCheckDialogTemplate(b.data(), size), 0u) << c.what;
        // The same bytes go through the creating call, which has to give up before it makes a
        // window.
        EXPECT_EQ(VuCreateDialogFromBytes(1, 0, nullptr, b.data(), size, nullptr, nullptr), 0u)
            << c.what;
        EXPECT_EQ(DialogSpine::Windows(), before) << c.what;
    }
    EXPECT_TRUE(TraceLog().empty());  // not even the frame was made
}

TEST(Dialog, AChildThatCannotBeMadeDestroysTheDialog) {
    DialogSpine s;
    TItem bad;
    // The unknown class passes the template check, which looks at where the name lies and not at
    // whether such a class exists. Item 1 is already made when this one fails, so it has to go
    // with the dialog.
    bad.name = "NoSuchClass";
    Bytes t = Build(Dialog({Entry(1), bad, Entry(3)}));
    int before = DialogSpine::Windows();
    EXPECT_EQ(VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr), 0u);
    EXPECT_EQ(DialogSpine::Windows(), before);
}

TEST(Dialog, BadParentOrOwnerAndMissingTemplate) {
    DialogSpine s;
    Bytes t = Build(Dialog({}));
    EXPECT_EQ(VuCreateDialogFromTemplate(0x80000999u, 0, nullptr, t.data(), nullptr, nullptr), 0u);
    // Here the parent is good and the owner is what gets refused.
    EXPECT_EQ(VuCreateDialogFromTemplate(1, 3, nullptr, t.data(), nullptr, nullptr), 0u);
    // The parent is tested before the resource is asked for, so the null module plays no part
    // here.
    EXPECT_EQ(VuLoadDialog(0x80000999u, 0, nullptr, nullptr, 1, nullptr), 0u);
    // VuDialogBox turns the 0 of VuLoadDialog into 0xFFFF, which tells a dialog that could not be
    // made from one that ended with 0.
    EXPECT_EQ(VuDialogBox(1, 0x80000999u, nullptr, nullptr, 1, nullptr), 0xFFFFu);
    EXPECT_EQ(VuDialogBox(1, 0, nullptr, nullptr, 1, nullptr), 0xFFFFu);  // no template
    EXPECT_EQ(VuProcessDialog(0x80000999u), 0u);
}

// ---- navigation ----

struct Nav {
    // Declared first so that it is destroyed last, after the destructor below has destroyed the
    // dialog window.
    DialogSpine s;
    VuHandle dlg = 0;
    // Direct children by their id; items nested deeper are not entered.
    std::map<uint16_t, VuHandle> item;
    explicit Nav(std::vector<TItem> kids) {
        Bytes t = Build(Dialog(kids));
        dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
        for (VuHandle h : ChildrenOf(dlg)) item[V(W(h)->id)] = h;
    }
    ~Nav() { VuDestroyWindow(dlg); }
    // A from of 0 passes the dialog itself, which is not among its own items, so the walk begins
    // at the first child. The answer is the id of the item found, or 0 when there is none.
    uint16_t Enum(uint16_t from, uint32_t code) {
        VuHandle h = VuEnumDialogItem(dlg, from ? item[from] : dlg, code);
        return h ? W(h)->id : 0;
    }
};

TEST(Dialog, TabAndGroupNavigationTable) {
    const uint32_t T = VU_STYLE_TABSTOP, G = VU_STYLE_GROUP, D = VU_STYLE_DISABLED;
    TItem hiddenTab = Entry(4, T);
    // Keeps its tab stop but loses the visible bit, so it is found when all items count and passed
    // over otherwise.
    hiddenTab.style &= ~VU_STYLE_VISIBLE;
    // 1 entry (tab, group) | 2 radio (tab, group) 3 radio (disabled) 4 hidden
    // entry (tab) 5 static 6 radio | 7 push (tab, group) 8 push (tab, disabled)
    Nav n({Entry(1, T | G), Button(2, "r", T | G | 4), Button(3, "r", 4 | D), hiddenTab,
           Label(5, "s"), Button(6, "r", 4), Button(7, "p", T | G), Button(8, "q", T | D)});
    ASSERT_NE(n.dlg, 0u);
    struct Case {
        uint16_t from;
        uint32_t code;
        uint16_t want;
    };
    // Codes 0 to 7 are first, last, next and previous tab stop, then first, last, next and
    // previous in the group; 0x8000 on top makes hidden, disabled and static items count. From 2
    // with code 6 the group runs from 2 to 6, so the step passes 3, 4 and 5 and finds 6; from 6 it
    // wraps to 2.
    const std::vector<Case> cases = {
        {0, 0, 1},       // the first child is a tab stop
        {0, 1, 7},       // the last child is disabled: back to the previous tab stop
        {0, 0x8001, 8},  // unless disabled items count
        {1, 2, 2},      {2, 2, 7},      {7, 2, 1},       // tab from the last wraps to the first
        {1, 3, 7},      {2, 3, 1},      {2, 0x8002, 4},  // the hidden tab stop counts with 8000h
        {3, 4, 2},      {6, 4, 2},      {1, 4, 1},      {8, 4, 7}, {2, 5, 6},
        {7, 5, 8},      {1, 5, 1},      {2, 6, 6},       // 3 disabled, 4 hidden, 5 static skipped
        {6, 6, 2},                                       // wraps to the group's first
        {2, 7, 6},      {6, 7, 2},                       // backwards the same
        {2, 0x8006, 3}, {3, 0x8006, 4}, {4, 0x8006, 5},  // all items with 8000h
        {7, 6, 7},                                       // nothing else usable: the item itself
        {1, 6, 1},      {5, 9, 5},                       // a code above 7 answers the item
    };
    for (auto& c : cases)
        EXPECT_EQ(n.Enum(c.from, c.code), c.want) << "from " << c.from << " code " << c.code;
    // An item not in the dialog navigates from the first child.
    EXPECT_EQ(VuEnumDialogItem(n.dlg, 0, 2), n.item[2]);
}

TEST(Dialog, NavigationOfADialogWithoutChildren) {
    DialogSpine s;
    Bytes t = Build(Dialog({}));
    VuHandle dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
    // Code 8 would hand the item back in a dialog with children, but the test for an empty child
    // list comes first and answers 0.
    for (uint32_t code = 0; code < 9; code++) EXPECT_EQ(VuEnumDialogItem(dlg, dlg, code), 0u);
    EXPECT_EQ(VuSelectMnemonicItem(dlg, dlg, 'a'), 0u);
    EXPECT_EQ(VuFindDefaultButton(dlg), 0u);
    VuDestroyWindow(dlg);
}

TEST(Dialog, NestedItemsNavigateFromTheirTopItem) {
    DialogSpine s;
    TItem group;
    group.name = "Rec";
    group.id = 30;
    group.style = VU_STYLE_VISIBLE | VU_STYLE_TABSTOP;
    // Item 31 is a child of item 30 and not in the dialog's own child list, so a step from it has
    // to start at 30.
    group.kids = {Entry(31)};
    Bytes t = Build(Dialog({Entry(1), group, Entry(2)}));
    VuHandle dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
    VuHandle in = VuWindowFromId(VuWindowFromId(dlg, 30), 31);
    // topItemOf climbs from 31 to 30, whose neighbours in the list are 2 and 1.
    EXPECT_EQ(VuEnumDialogItem(dlg, in, 2), VuWindowFromId(dlg, 2));
    EXPECT_EQ(VuEnumDialogItem(dlg, in, 3), VuWindowFromId(dlg, 1));
    VuDestroyWindow(dlg);
}

// ---- mnemonics and focusing items ----

std::vector<Trace> SentOf(uint32_t msg) {
    // Matching entries stay in the order in which they were recorded.
    std::vector<Trace> out;
    for (auto& t : Sent())
        if (t.msg == msg) out.push_back(t);
    return out;
}

TEST(Dialog, MnemonicsUniqueClickSharedFocusOnly) {
    // Y belongs to one button, N to two, F to a label in front of an entry and O to a disabled
    // button, so each letter takes a different way through VuSelectMnemonicItem.
    Nav n({Entry(1), Button(2, "~Yes"), Button(3, "~No"), Button(4, "~Next"), Label(5, "~Field"),
           Entry(6), Button(7, "~Off", VU_STYLE_TABSTOP | VU_STYLE_DISABLED)});
    ASSERT_NE(n.dlg, 0u);
    // Drops what was recorded while the dialog was being made, so the counts below start from
    // zero.
    Sent().clear();
    // Unique: focused and clicked.
    EXPECT_EQ(VuSelectMnemonicItem(n.dlg, n.item[1], 'y'), n.item[2]);
    EXPECT_EQ(VuQueryFocus(1), n.item[2]);
    // Once 2 has the focus, a second search from it goes all the way round and comes back to 2,
    // which shows the letter to be unique and sends the click.
    ASSERT_EQ(SentOf(VM_BUTTONCLICK).size(), 1u);
    EXPECT_EQ(SentOf(VM_BUTTONCLICK)[0], (Trace{n.item[2], VM_BUTTONCLICK, 1, 0}));
    // Shared by 3 and 4: the first after the current item gets the focus,
    // nothing is clicked; from there the next one.
    Sent().clear();
    // The second search starts behind 3 and meets 4 first, so nothing is clicked.
    EXPECT_EQ(VuSelectMnemonicItem(n.dlg, n.item[1], 'N'), n.item[3]);
    EXPECT_EQ(VuQueryFocus(1), n.item[3]);
    EXPECT_EQ(VuSelectMnemonicItem(n.dlg, n.item[3], 'n'), n.item[4]);
    EXPECT_EQ(VuSelectMnemonicItem(n.dlg, n.item[4], 'n'), n.item[3]);  // wraps, itself last
    EXPECT_TRUE(SentOf(VM_BUTTONCLICK).empty());
    // A text hands on to the tab stop after it.
    EXPECT_EQ(VuSelectMnemonicItem(n.dlg, n.item[1], 'f'), n.item[6]);
    // The second search from 6 meets the label 5 and not 6, so the entry gets the focus without a
    // click.
    EXPECT_EQ(VuQueryFocus(1), n.item[6]);
    // A disabled item is answered but gets no focus.
    EXPECT_EQ(VuSelectMnemonicItem(n.dlg, n.item[1], 'o'), n.item[7]);
    // The focus is still where the label sent it.
    EXPECT_EQ(VuQueryFocus(1), n.item[6]);
    // No child takes the letter, so the search ends after one round with 0.
    EXPECT_EQ(VuSelectMnemonicItem(n.dlg, n.item[1], 'z'), 0u);
    // From the dialog the search starts at the first child.
    EXPECT_EQ(VuSelectMnemonicItem(n.dlg, n.dlg, 'n'), n.item[3]);
    EXPECT_TRUE(SentOf(VM_BUTTONCLICK).empty());
}

TEST(Dialog, FocusingARadioButtonClicksIt) {
    // Style 4 makes a radio button here; item 2 adds 0x2000, the bit that holds back the click.
    Nav n({Button(1, "r", VU_STYLE_TABSTOP | 4), Button(2, "r", 4 | 0x2000), Entry(3)});
    Sent().clear();
    EXPECT_EQ(VuFocusDialogItem(n.item[1]), 0x77u);  // the click's answer
    EXPECT_EQ(VuQueryFocus(1), n.item[1]);
    EXPECT_EQ(VuFocusDialogItem(n.item[2]), 0x06u);  // style 2000h: no click
    // Without a click the answer is the item's own dialog code.
    EXPECT_EQ(VuFocusDialogItem(n.item[3]), 0x01u);
    EXPECT_EQ(VuQueryFocus(1), n.item[3]);
    // Three focus moves were made, and item 1 alone was clicked.
    EXPECT_EQ(SentOf(VM_BUTTONCLICK).size(), 1u);
    EXPECT_EQ(VuFocusDialogItem(0x80000999u), 0u);
}

// ---- the default push button ----

TEST(Dialog, DefaultPushButtonFollowsTheFocus) {
    Nav n({Entry(1), Button(2, "Ok", VU_STYLE_TABSTOP | 0x400), Button(3, "Other"), Entry(4)});
    ASSERT_EQ(V(FD(n.dlg)->defaultButton), n.item[2]);
    auto isDefault = [&](uint16_t id) { return (W(n.item[id])->style & 0x400) != 0; };
    auto focusTo = [&](uint16_t id, uint16_t prev) {
        // Written directly instead of through VuSetFocus, so that the one call of
        // VuUpdateDefaultButton below is what moves the mark.
        g_vu.focusWindow = W(n.item[id]);
        VuHandle p = prev ? n.item[prev] : 0;
        uint32_t code = p ? (uint32_t)VuSendMessage(p, VM_QUERYDIALOGCODE, 0, 0) : 0;
        // Cleared after the previous item was asked for its code, so the list holds what the
        // update itself sends.
        Sent().clear();
        VuUpdateDefaultButton(n.dlg, p, code);
    };
    // Onto another push button: it takes the mark from the dialog's own.
    focusTo(3, 1);
    // Item 3 is a push button and the own button 2 holds the mark, so 2 is cleared first and 3 is
    // set after it.
    EXPECT_FALSE(isDefault(2));
    EXPECT_TRUE(isDefault(3));
    EXPECT_EQ(Sent(), (std::vector<Trace>{{n.item[2], VM_BUTTONSETDEFAULT, 0, 0},
                                          {n.item[3], VM_BUTTONSETDEFAULT, 1, 0}}));
    // Onto an entry field: the mark goes back to the dialog's own button.
    focusTo(4, 3);
    // The entry takes no mark itself: 3 held it as the previous item, so 3 is cleared and 2 is set
    // again.
    EXPECT_TRUE(isDefault(2));
    EXPECT_FALSE(isDefault(3));
    // Onto the entry again from another entry: the own button keeps it.
    focusTo(1, 4);
    // Button 2 is already marked, so the update returns before it sends anything.
    EXPECT_TRUE(Sent().empty());
    // Onto the default button itself: nothing.
    focusTo(2, 1);
    // Button 2 answers as the default already, which ends the update early.
    EXPECT_TRUE(Sent().empty());
    // The same window as before: nothing.
    focusTo(3, 3);
    EXPECT_TRUE(Sent().empty());
}

// The whole path: the focus layer's frame handling tells the dialog manager.
TEST(Dialog, FocusMovesTakeTheDefaultMarkThroughTheFocusLayer) {
    DialogSpine s;
    FrameFocus() = true;
    Bytes t = Build(
        Dialog({Entry(1), Button(2, "Ok", VU_STYLE_TABSTOP | 0x400), Button(3, "B"), Entry(4)},
               VU_STYLE_VISIBLE));
    VuHandle dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    auto isDefault = [&](uint16_t id) { return (W(VuWindowFromId(dlg, id))->style & 0x400) != 0; };
    ASSERT_EQ(VuQueryFocus(1), VuWindowFromId(dlg, 1));
    // VuUpdateDefaultButton is not called by the test here; the move has to reach it by way of
    // VuSetFocus.
    EXPECT_EQ(VuSetFocus(1, VuWindowFromId(dlg, 3)), 1);
    EXPECT_TRUE(isDefault(3));
    EXPECT_FALSE(isDefault(2));
    EXPECT_EQ(VuSetFocus(1, VuWindowFromId(dlg, 4)), 1);
    EXPECT_TRUE(isDefault(2));
    EXPECT_FALSE(isDefault(3));
    VuDestroyWindow(dlg);
}

// ---- dismissing and the modal loop ----

TEST(Dialog, DismissAnswersAndResults) {
    DialogSpine s;
    Bytes t = Build(Dialog({Entry(1)}, VU_STYLE_VISIBLE));
    VuHandle dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    // The result before a dismissal, which VuProcessDialog answers if the dialog is destroyed in
    // its loop.
    EXPECT_EQ(V(FD(dlg)->result), 1);
    EXPECT_EQ(VuDismissDialog(dlg, 42), 1);
    EXPECT_TRUE(FD(dlg)->flags & FRAME_DISMISSED);
    EXPECT_EQ(V(FD(dlg)->result), 42);
    EXPECT_FALSE(W(dlg)->style & VU_STYLE_VISIBLE);
    EXPECT_TRUE(VuWindowOf(dlg));  // hidden, not destroyed
    // A loop over a dismissed dialog answers its result at once.
    EXPECT_EQ(VuProcessDialog(dlg), 42u);
    VuHandle plain = s.Make(1, 0, 0, 10, 10);
    // plain has no frame data to hold a result, so the dismissal is refused with 0.
    EXPECT_EQ(VuDismissDialog(plain, 3), 0);
    EXPECT_EQ(VuDismissDialog(0x80000999u, 3), 0);
    VuDestroyWindow(dlg);
}

TEST(Dialog, DefDlgProcClosesWithTwoAndPassesTheRestToTheClass) {
    DialogSpine s;
    Bytes t = Build(Dialog({}));
    // Static because a lambda without captures is needed where a plain procedure is expected;
    // reset below since a static outlasts the test.
    static int subclassSaw;
    subclassSaw = 0;
    VuHandle dlg = VuCreateDialogFromTemplate(
        1, 0,
        [](VuHandle w, uint32_t m, uint32_t p1, uint32_t p2) -> int32_t {
            if (m == 0x9200) subclassSaw++;
            return VuDefDlgProc(w, m, p1, p2);
        },
        t.data(), nullptr, nullptr);
    // Drops the messages of creation, so that the first entry is the one sent below.
    TraceLog().clear();
    VuDefDlgProc(dlg, 0x9200, 5, 6);
    // Had VuDefDlgProc called the window's current procedure, the lambda would have run and called
    // it again without end.
    EXPECT_EQ(subclassSaw, 0);
    ASSERT_FALSE(TraceLog().empty());
    EXPECT_EQ(TraceLog()[0], (Trace{dlg, 0x9200, 5, 6}));  // the frame class's procedure
    // Goes through the lambda to VuDefDlgProc, which dismisses with 2.
    VuSendMessage(dlg, VM_CLOSE, 0, 0);
    EXPECT_TRUE(FD(dlg)->flags & FRAME_DISMISSED);
    EXPECT_EQ(V(FD(dlg)->result), 2);
    VuDestroyWindow(dlg);
}

TEST(Dialog, RepostProcPostsItsCopies) {
    DialogSpine s;
    Bytes t = Build(Dialog({}));
    VuHandle dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(V(W(dlg)->proc), VuRepostDlgProc);
    MessageRec m;
    // Empties the queue of what creation left, so the peeks below see what each send posts. The
    // bound of 20 ends the loop even if dispatching keeps posting.
    for (int i = 0; i < 20 && VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1); i++)
        VuDispatchMessage(&s.anchor, &m);
    struct Case {
        uint32_t msg, as;
    };
    // The first number is the one sent, the second the one it is posted under.
    const Case cases[] = {{7, 20}, {13, 21}, {15, 18}, {35, 17}, {43, 19}, {48, 22}};
    for (auto c : cases) {
        VuSendMessage(dlg, c.msg, 0x1234, 0x5678);
        // The filter from 16 to 23 takes in the posted numbers 17 to 22 and leaves other messages
        // in the queue.
        ASSERT_TRUE(VuPeekMessage(&s.anchor, &m, 0, 16, 23, 1)) << c.msg;
        EXPECT_EQ(m.window, dlg);
        EXPECT_EQ(m.msg, c.as);
        EXPECT_EQ(m.p1, 0x1234u);
        // Message 48 is posted with p2 cleared; the others keep both parameters.
        EXPECT_EQ(m.p2, c.msg == 48 ? 0u : 0x5678u);
    }
    VuSendMessage(dlg, 0x9200, 0, 0);  // others are not reposted
    EXPECT_FALSE(VuPeekMessage(&s.anchor, &m, 0, 16, 23, 1));
    // Receiving 17 validates the dialog.
    VuShowWindow(dlg, 1);
    Rect r;
    // Showing the window has left it something to paint; without that the check after the send
    // would prove nothing.
    EXPECT_TRUE(VuQueryUpdateRect(dlg, &r));
    VuSendMessage(dlg, 17, 0, 0);
    EXPECT_FALSE(VuQueryUpdateRect(dlg, &r));
    VuDestroyWindow(dlg);
}

// A dialog run in a modal loop with a script started from inside it.
uint32_t RunModal(VuHandle parent, VuHandle owner, const Bytes& t, std::function<void(VuHandle)> f,
                  VuHandle* made = nullptr) {
    // The script is set while this dialog is made and cleared before its loop runs, so a dialog
    // created later in a nested loop does not pick it up.
    OnStart() = std::move(f);
    VuHandle dlg = VuCreateDialogFromTemplate(parent, owner, nullptr, t.data(), nullptr, nullptr);
    OnStart() = nullptr;
    // Handed out before the loop, as the window is destroyed by the time of the return.
    if (made) *made = dlg;
    if (!dlg) return 0xFFFF;
    uint32_t r = VuProcessDialog(dlg);
    VuDestroyWindow(dlg);
    return r;
}

TEST(Dialog, HiddenTemplateShownWhenTheLoopFirstFindsTheQueueEmpty) {
    DialogSpine s;
    Bytes t = Build(Dialog({Entry(1)}));
    static std::vector<std::pair<uint32_t, int>> seen;  // message, visible
    seen.clear();
    OnFrameMessage() = [](VuHandle dlg, uint32_t msg) {
        if (msg != VM_PAINT && msg != 0x9101) return;
        // Notes whether the dialog could be seen at the moment the message reached it.
        seen.push_back({msg, VuIsWindowVisible(dlg)});
        // The first paint ends the loop, so the record stops there.
        if (msg == VM_PAINT) VuDismissDialog(dlg, 3);
    };
    uint32_t r = RunModal(1, 0, t, [](VuHandle dlg) {
        seen.push_back({MSG_START, VuIsWindowVisible(dlg)});
        // Leaves one more message waiting behind the start, which puts off the first showing by
        // another round.
        VuPostMessage(dlg, 0x9101, 0, 0);
    });
    OnFrameMessage() = nullptr;
    EXPECT_EQ(r, 3u);
    // Hidden while messages wait; shown (and painted) once none does.
    std::vector<std::pair<uint32_t, int>> want = {{MSG_START, 0}, {0x9101, 0}, {VM_PAINT, 1}};
    EXPECT_EQ(seen, want);
}

TEST(Dialog, ASystemCommandShowsTheDialogBeforeItIsDispatched) {
    DialogSpine s;
    Bytes t = Build(Dialog({Entry(1)}));
    static int visible;
    // -1 tells a command that did not arrive from one that arrived while the dialog was hidden.
    visible = -1;
    OnFrameMessage() = [](VuHandle dlg, uint32_t msg) {
        if (msg != VM_SYSCOMMAND) return;
        visible = VuIsWindowVisible(dlg);
        VuDismissDialog(dlg, 4);
    };
    uint32_t r =
        RunModal(1, 0, t, [](VuHandle dlg) { VuPostMessage(dlg, VM_SYSCOMMAND, 0x8011, 0); });
    OnFrameMessage() = nullptr;
    EXPECT_EQ(r, 4u);
    // The command was waiting before the queue first ran empty, so the dialog is visible here
    // because the loop treats VM_SYSCOMMAND apart.
    EXPECT_EQ(visible, 1);
}

TEST(Dialog, ModalLoopsNestTwoDeepDisablingTheirOwners) {
    DialogSpine s;
    VuHandle app = s.Make(1, 0, 0, 300, 300);
    // With this style the owner is neither used for the position nor swapped for an ancestor.
    Bytes t = Build(Dialog({Entry(1)}, VU_DLGSTYLE_NOOWNERPOS));
    // Statics let both nested scripts reach the values without captures.
    static VuHandle appH, outer;
    static int appEnabledInOuter, appEnabledInInner, outerEnabledInInner, outerEnabledAfter;
    static uint32_t innerResult;
    appH = app;
    uint32_t r = RunModal(1, app, t, [](VuHandle dlg) {
        outer = dlg;
        appEnabledInOuter = VuIsWindowEnabled(appH);
        Bytes inner = Build(Dialog({Entry(1)}, VU_DLGSTYLE_NOOWNERPOS));
        // The inner dialog has the outer one as its owner, so its loop disables outer while app is
        // still disabled by the outer loop.
        innerResult = RunModal(1, dlg, inner, [](VuHandle in) {
            appEnabledInInner = VuIsWindowEnabled(appH);
            outerEnabledInInner = VuIsWindowEnabled(outer);
            // p1 of the command comes back as the result of the loop, 7 here and 5 for the outer
            // dialog.
            VuPostMessage(in, VM_COMMAND, 7, 0);
        });
        // Read once the inner loop has returned: the dismissal has enabled this dialog again while
        // its own loop is still running.
        outerEnabledAfter = VuIsWindowEnabled(dlg);
        VuPostMessage(dlg, VM_COMMAND, 5, 0);
    });
    EXPECT_EQ(r, 5u);
    EXPECT_EQ(innerResult, 7u);
    EXPECT_EQ(appEnabledInOuter, 0);
    EXPECT_EQ(appEnabledInInner, 0);
    EXPECT_EQ(outerEnabledInInner, 0);
    EXPECT_EQ(outerEnabledAfter, 1);
    EXPECT_EQ(VuIsWindowEnabled(app), 1);
}

TEST(Dialog, AnOwnerDisabledBeforeTheLoopStaysDisabled) {
    DialogSpine s;
    VuHandle app = s.Make(1, 0, 0, 300, 300, VU_STYLE_VISIBLE | VU_STYLE_DISABLED);
    Bytes t = Build(Dialog({}, VU_DLGSTYLE_NOOWNERPOS));
    // The loop sets FRAME_OWNER_DISABLED when it finds the owner enabled, which is not so here,
    // and dismissal therefore has nothing to undo.
    uint32_t r = RunModal(1, app, t, [](VuHandle dlg) { VuPostMessage(dlg, VM_COMMAND, 9, 0); });
    EXPECT_EQ(r, 9u);
    EXPECT_EQ(VuIsWindowEnabled(app), 0);
}

TEST(Dialog, QuitDuringTheLoopEndsWithTwoAndIsPostedAgain) {
    DialogSpine s;
    VuHandle app = s.Make(1, 0, 0, 300, 300);
    Bytes t = Build(Dialog({}, VU_DLGSTYLE_NOOWNERPOS));
    // Posted to no window, with parameters that can be recognised when the message turns up again.
    uint32_t r = RunModal(1, app, t, [](VuHandle) { VuPostMessage(0, VM_QUIT, 11, 12); });
    EXPECT_EQ(r, 2u);
    EXPECT_EQ(VuIsWindowEnabled(app), 1);
    MessageRec m;
    // The loop took the quit off the queue and then posted it again, so it is still there for
    // whoever reads next.
    ASSERT_TRUE(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1));
    EXPECT_EQ(m.msg, VM_QUIT);
    EXPECT_EQ(m.p1, 11u);
    EXPECT_EQ(m.p2, 12u);
}

TEST(Dialog, ADialogDestroyedInItsLoopEndsItAndFreesTheOwner) {
    DialogSpine s;
    VuHandle app = s.Make(1, 0, 0, 300, 300);
    Bytes t = Build(Dialog({}, VU_DLGSTYLE_NOOWNERPOS));
    OnStart() = [](VuHandle dlg) {
        OnStart() = nullptr;
        VuDestroyWindow(dlg);
    };
    VuHandle dlg = VuCreateDialogFromTemplate(1, app, nullptr, t.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    // No dismissal wrote through resultDest, so the loop answers the value it read at the start.
    EXPECT_EQ(VuProcessDialog(dlg), 1u);  // the result it had
    EXPECT_FALSE(VuWindowOf(dlg));
    // Given back by the loop from its own disabledOwner, since no dismissal did it.
    EXPECT_EQ(VuIsWindowEnabled(app), 1);
}

TEST(Dialog, CancelModesAsksTheActiveAndTheFocusWindowOnce) {
    DialogSpine s;
    static uint32_t answer, seenFlags, seenQueue;
    static std::vector<VuHandle> asked;
    asked.clear();
    VuRegisterClass(
        &s.anchor, VuClassName("Mode"),
        [](VuHandle w, uint32_t m, uint32_t p1, uint32_t p2) -> int32_t {
            if (m == 90) {
                // Records the window and both parameters of message 90; answer then decides
                // whether it objects.
                asked.push_back(w);
                seenFlags = p1;
                seenQueue = p2;
                return (int32_t)answer;
            }
            return VuDefWindowProc(w, m, p1, p2);
        },
        0, 0);
    VuHandle menu = VuCreateWindow(1, VuClassName("Mode"), "", VU_STYLE_VISIBLE, 0, 0, 5, 5, 0,
                                   VU_HWND_TOP, 0, 0, 0);
    // The frame is noted in the same list, which makes the order of asking visible.
    OnFrameMessage() = [](VuHandle w, uint32_t m) {
        if (m == 90) asked.push_back(w);
    };
    Bytes t = Build(Dialog({}, VU_STYLE_VISIBLE));
    VuHandle frame = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
    // Marked active by hand, so that VuQueryActiveWindow finds the frame.
    FD(frame)->flags |= FRAME_ACTIVE;
    ASSERT_EQ(VuQueryActiveWindow(1), frame);
    // Active and focus the same: asked once.
    g_vu.focusWindow = W(frame);
    asked.clear();
    EXPECT_EQ(VuCancelModes(&s.anchor, 0x8001), 1);
    // The focus window equals the active one, so the second send is left out.
    EXPECT_EQ(asked, (std::vector<VuHandle>{frame}));
    // Different: both, the active window first; either one objecting refuses.
    g_vu.focusWindow = W(menu);
    asked.clear();
    answer = 0;
    EXPECT_EQ(VuCancelModes(&s.anchor, 0x8001), 1);
    EXPECT_EQ(asked, (std::vector<VuHandle>{frame, menu}));
    EXPECT_EQ(seenFlags, 0x8001u);
    EXPECT_EQ(seenQueue, (uint32_t)(uintptr_t)g_vu.currentQueue);
    answer = 1;
    asked.clear();
    // The frame has agreed and the focus window alone objects, which is enough to make the answer
    // 0.
    EXPECT_EQ(VuCancelModes(&s.anchor, 0x8001), 0);
    OnFrameMessage() = nullptr;
    VuDestroyWindow(frame);
}

TEST(Dialog, QueryWindowClassInfo) {
    DialogSpine s;
    VuHandle h = s.Make(1, 0, 0, 5, 5);
    ClassInfo ci{};
    EXPECT_EQ(VuQueryWindowClassInfo(h, &ci), 0u);
    EXPECT_EQ(ci.proc, RecordingProc);
    EXPECT_EQ(V(ci.dataBytes), 8);
    // A bad handle answers 4097 and leaves ci as it was.
    EXPECT_EQ(VuQueryWindowClassInfo(0x80000999u, &ci), 4097u);
}

}  // namespace
