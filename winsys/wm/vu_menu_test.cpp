// Menus: templates of both versions built and queried through the item
// messages, damaged templates refused, menus loaded from a module the
// resource compiler made, and the item-message edge cases.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <pc/pctest.h>

#include "gfx_bitmap.h"
#include "rc.h"
#include "vu_menu.h"
#include "vu_profile.h"
#include "vu_resource.h"
#include "vu_test_menu.h"
#include "vu_test_spine.h"
#include "vu_test_value.h"

namespace {

struct MenuSpine : BareSpine {
    MenuSpine() {
        VuRegisterClass(&anchor, VuClassId(4), VuTestMenuProc, 0x2000014, 8);
        g_vu.sysValues[26] = g_vu.sysValues[27] = 1;
        g_vu.sysValues[30] = 22;
    }
    ~MenuSpine() {
        // Menus go before the classes do.
        while (g_vu.desktop->topChild) VuDestroyWindow(g_vu.desktop->topChild->handle);
        while (g_vu.objectWindow->topChild) VuDestroyWindow(g_vu.objectWindow->topChild->handle);
    }
    static int ObjectChildren() {
        int n = 0;
        for (WindowRec* c = g_vu.objectWindow->topChild; c; c = c->nextSibling) n++;
        return n;
    }
};

using namespace vu_test_menu;

// File, Edit (with a cascade two levels down), Help.
std::vector<Node> Sample() {
    return {T("~File", 1, 1, 0, {T("~Open\tCtrl+O", 101), T("", 0, 4), T("E~xit", 102, 1, 0x4000)}),
            T("~Edit", 2, 1, 0,
              {T("~Copy", 201, 1, 0x2000),
               T("~More", 202, 1, 0, {T("Deep", 301, 1, 0, {T("Deeper", 401)})})}),
            T("~Help", 3, 0x201)};
}

VuHandle Create(const std::vector<uint8_t>& tmpl, uint32_t style = 9, VuHandle owner = 0) {
    return VuCreateWindow(1, VuClassId(4), 0, style, 0, 0, 200, 30, owner, VU_HWND_BOTTOM, 0x8005,
                          (void*)tmpl.data(), 0);
}

int32_t Send(VuHandle w, uint32_t msg, uint32_t p1 = 0, uint32_t p2 = 0) {
    return VuSendToRec(VuWindowOf(w), msg, p1, p2);
}
uint32_t P(const void* p) { return (uint32_t)(uintptr_t)p; }

std::string TextOf(VuHandle m, uint32_t id, uint32_t size = 64) {
    char buf[80];
    memset(buf, 0x55, sizeof buf);
    int32_t n = Send(m, VM_MENUQUERYITEMTEXT, id | size << 16, P(buf));
    return std::string(buf, (size_t)(n < 0 ? 0 : n));
}

}  // namespace

TEST(MenuTemplates, BothVersionsAnswerTheItemMessages) {
    struct Row {
        uint32_t msg, p1, p2;
        int32_t answer;
    };
    for (int version : {0, 1}) {
        SCOPED_TRACE(version);
        MenuSpine s;
        std::vector<uint8_t> t = Template(Sample(), version);
        VuHandle m = Create(t);
        ASSERT_NE(m, 0u);
        EXPECT_EQ(VuWindowOf(m)->style & 0xFFFF, 9u);
        const Row rows[] = {
            {VM_MENUQUERYITEMCOUNT, 0, 0, 3},
            {VM_MENUITEMIDFROMPOS, 2, 0, 3},
            {VM_MENUITEMIDFROMPOS, 3, 0, -1},
            {VM_MENUITEMPOSFROMID, 2, 0, 1},
            {VM_MENUITEMPOSFROMID, 101, 0, -1},  // only here without the high word
            {VM_MENUITEMPOSFROMID, 101 | 0x10000, 0, 0},
            {VM_MENUITEMPOSFROMID, 102 | 0x10000, 0, 2},
            {VM_MENUQUERYITEMATTR, 102 | 0x10000, 0xFFFF, 0x4000},
            {VM_MENUQUERYITEMATTR, 201 | 0x10000, 0x2000, 0x2000},
            {VM_MENUQUERYITEMATTR, 201 | 0x10000, 0x4000, 0},
            {VM_MENUQUERYITEMATTR, 999 | 0x10000, 0xFFFF, 0},
            {VM_MENUQUERYITEMTEXTLENGTH, 1, 0, 5},
            {VM_MENUQUERYITEMTEXTLENGTH, 101, 0, 12},  // always searches the submenus
            {VM_MENUQUERYITEMATTRAT, 2, 0xFFFF, 0},
            {VM_MENUQUERYITEMTEXTLENGTHAT, 0, 0, 5},
            {VM_MENUQUERYITEMTEXTLENGTHAT, 7, 0, 0},
        };
        for (const Row& r : rows)
            EXPECT_EQ(Send(m, r.msg, r.p1, r.p2), V(r.answer)) << r.msg << " " << r.p1;
        EXPECT_EQ(TextOf(m, 1), "~File");
        EXPECT_EQ(TextOf(m, 101), "~Open\tCtrl+O");
        MenuItem it = {};
        ASSERT_EQ(Send(m, VM_MENUQUERYITEM, 1, P(&it)), 1);
        EXPECT_EQ(V(it.position), 0);
        EXPECT_EQ(V(it.style), 0x11);
        EXPECT_NE(VuWindowOf(it.submenu), nullptr);
        // The submenu is hidden under the object window, owned by the bar.
        WindowRec* sub = VuWindowOf(it.submenu);
        EXPECT_EQ(V(sub->parent), V(g_vu.objectWindow));
        EXPECT_EQ(V(sub->owner), VuWindowOf(m));
        EXPECT_EQ(sub->style & ~0x02000000u, 0x14000000u);  // the class adds 2000000h
        EXPECT_EQ(V(sub->id), 1);
        ASSERT_EQ(Send(m, VM_MENUQUERYITEM, 102 | 0x10000, P(&it)), 1);
        EXPECT_EQ(V(it.position), 2);
        EXPECT_EQ(V(it.attribute), 0x4000);
        ASSERT_EQ(Send(it.submenu ? it.submenu : m, VM_MENUQUERYITEMCOUNT), 3);
        ASSERT_EQ(Send(m, VM_MENUQUERYITEMAT, 1, P(&it)), 1);
        MenuItem sep = {};
        ASSERT_EQ(Send(VuWindowFromId(VU_HWND_OBJECT, 1), VM_MENUQUERYITEMAT, 1, P(&sep)), 1);
        EXPECT_EQ(V(sep.style), 4);  // a separator is no text
        // The help item kept 200h and its text bit.
        ASSERT_EQ(Send(m, VM_MENUQUERYITEM, 3, P(&it)), 1);
        EXPECT_EQ(V(it.style), 0x201);
        // Six menus in all: the bar, File, Edit, More, Deep.
        EXPECT_EQ(MenuSpine::ObjectChildren(), 4);
        VuDestroyWindow(m);
        EXPECT_EQ(MenuSpine::ObjectChildren(), 0);
    }
}

TEST(MenuTemplates, ItemStylesAreNormalised) {
    MenuSpine s;
    // No kind bit: text. Separator and owner-drawn lose the text bit and carry no text.
    std::vector<uint8_t> t = Template({T("plain", 1, 0), T("", 2, 0x5), T("", 3, 0x9)}, 0);
    VuHandle m = Create(t, 0);
    ASSERT_NE(m, 0u);
    const uint16_t want[3] = {1, 4, 8};
    for (int i = 0; i < 3; i++) {
        MenuItem it = {};
        ASSERT_EQ(Send(m, VM_MENUQUERYITEMAT, (uint32_t)i, P(&it)), 1);
        EXPECT_EQ(V(it.style), want[i]) << i;
    }
    EXPECT_EQ(TextOf(m, 1), "plain");
    EXPECT_EQ(Send(m, VM_MENUQUERYITEMTEXTLENGTH, 2), 0);
}

TEST(MenuTemplates, DamagedTemplatesAreRefusedAndLeaveNothing) {
    std::vector<uint8_t> good = Template(Sample(), 1);
    struct Damage {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Damage> cases;
    auto with = [&](const char* what, auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        cases.push_back({what, b});
    };
    with("count beyond the items", [](std::vector<uint8_t>& b) { b[8] = 9; });
    with("huge count", [](std::vector<uint8_t>& b) { b[8] = b[9] = 0xFF; });
    with("version 2", [](std::vector<uint8_t>& b) { b[2] = 2; });
    with("total size cuts the last text", [](std::vector<uint8_t>& b) {
        b[0] = (uint8_t)(b.size() - 3);
        b[1] = (uint8_t)((b.size() - 3) >> 8);
    });
    with("presentation parameters outside", [](std::vector<uint8_t>& b) { b[10] = 0xF0; });
    with("nested count too large", [](std::vector<uint8_t>& b) { b[12 + 6 + 6 + 8] = 40; });
    with("nested version 7", [](std::vector<uint8_t>& b) { b[12 + 6 + 6 + 2] = 7; });
    with("submenu flag on the last item", [](std::vector<uint8_t>& b) {
        size_t last = b.size() - 12;  // style of "~Help"
        b[last] |= 0x10;
    });
    with("header only", [](std::vector<uint8_t>& b) {
        b.resize(6);
        b[0] = 6;
    });
    {
        // A presentation-parameter block whose entry runs past its count.
        std::vector<uint8_t> b = good;
        size_t at = b.size();
        const uint8_t block[] = {12, 0, 0, 0, 15, 0, 0, 0, 40, 0, 0, 0, 'x', 'y', 'z', 'w'};
        b.insert(b.end(), block, block + sizeof block);
        b[0] = (uint8_t)b.size();
        b[1] = (uint8_t)(b.size() >> 8);
        b[10] = (uint8_t)at;
        b[11] = (uint8_t)(at >> 8);
        cases.push_back({"presentation parameter entry too long", b});
    }
    MenuSpine s;
    ASSERT_NE(Create(good), 0u);
    while (g_vu.desktop->topChild) VuDestroyWindow(g_vu.desktop->topChild->handle);
    EXPECT_EQ(MenuSpine::ObjectChildren(), 0);
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        EXPECT_FALSE(VuMenuCheckTemplate(d.bytes.data(), (uint32_t)d.bytes.size()));
        EXPECT_EQ(Create(d.bytes), 0u);
        EXPECT_EQ(MenuSpine::ObjectChildren(), 0);
        EXPECT_EQ(V(g_vu.desktop->topChild), nullptr);
    }
}

TEST(MenuTemplates, MenuStylesAboveFhAreRefused) {
    MenuSpine s;
    std::vector<uint8_t> t = Template({T("a", 1)}, 0);
    EXPECT_EQ(Create(t, 0x20), 0u);
    EXPECT_EQ(Create(t, 0x10), 0u);
    VuHandle bar = Create(t, 1);
    ASSERT_NE(bar, 0u);
    EXPECT_EQ(VuWindowOf(bar)->style & 0xFFFF, 9u);  // a bar becomes a root
    VuHandle empty = VuCreateWindow(1, VuClassId(4), 0, 0, 0, 0, 0, 0, 0, VU_HWND_TOP, 7, 0, 0);
    ASSERT_NE(empty, 0u);
    EXPECT_EQ(Send(empty, VM_MENUQUERYITEMCOUNT), 0);
}

TEST(MenuItems, InsertPositionsAndMnemonicText) {
    MenuSpine s;
    VuHandle m = VuCreateWindow(1, VuClassId(4), 0, 0, 0, 0, 0, 0, 0, VU_HWND_TOP, 7, 0, 0);
    MenuItem it = {-1, 1, 0, 10, 0, 0};
    EXPECT_EQ(Send(m, VM_MENUINSERTITEM, P(&it), P("One")), 0);
    it.position = 1;  // count: appends
    it.id = 11;
    EXPECT_EQ(Send(m, VM_MENUINSERTITEM, P(&it), P("E~xit")), 1);
    it.position = 3;  // count + 1
    EXPECT_EQ(Send(m, VM_MENUINSERTITEM, P(&it), P("bad")), -1);
    it.position = -2;
    EXPECT_EQ(Send(m, VM_MENUINSERTITEM, P(&it), P("bad")), -1);
    EXPECT_EQ(Send(m, VM_MENUQUERYITEMCOUNT), 2);
    EXPECT_EQ(TextOf(m, 11), "E~xit");
    EXPECT_EQ(Send(m, VM_MENUQUERYITEMTEXTLENGTH, 11), 5);
    MenuData* md = VuMenuDataOf(VuWindowOf(m));
    EXPECT_STREQ(VuMenuEntryText(md, 1), "Exit");
    EXPECT_EQ(V(VuMenuEntry(md, 1)->mnemonicPos), 1);
    it.position = 0;
    it.id = 12;
    EXPECT_EQ(Send(m, VM_MENUINSERTITEM, P(&it), P("First")), 0);
    EXPECT_EQ(Send(m, VM_MENUITEMIDFROMPOS, 0), 12);
    EXPECT_EQ(Send(m, VM_MENUITEMIDFROMPOS, 2), 11);
    // A text item's handle is dropped.
    it.position = -1;
    it.id = 13;
    it.handle = 0x1234;
    Send(m, VM_MENUINSERTITEM, P(&it), P("h"));
    MenuItem q = {};
    Send(m, VM_MENUQUERYITEM, 13, P(&q));
    EXPECT_EQ(V(q.handle), 0u);
}

TEST(MenuItems, TextQueriesAreCutAtWholeCharactersAndMarkers) {
    MenuSpine s;
    VuHandle m = VuCreateWindow(1, VuClassId(4), 0, 0, 0, 0, 0, 0, 0, VU_HWND_TOP, 7, 0, 0);
    MenuItem it = {-1, 1, 0, 5, 0, 0};
    Send(m, VM_MENUINSERTITEM, P(&it), P("E~xit"));
    it.id = 6;
    Send(m, VM_MENUINSERTITEM, P(&it),
         P("\x1E"
           "A\x1F"
           "Bpple"));
    struct Row {
        uint32_t id, size;
        const char* want;
    };
    const Row rows[] = {
        {5, 1, ""},
        {5, 2, "E"},
        {5, 3, "E"},  // "~x" does not fit: the marker goes too
        {5, 4, "E~x"},
        {5, 6, "E~xit"},
        {5, 99, "E~xit"},
        {6, 4, ""},
        {6, 5,
         "\x1E"
         "A\x1F"
         "B"},
        {6, 8,
         "\x1E"
         "A\x1F"
         "Bppl"},
        {6, 99,
         "\x1E"
         "A\x1F"
         "Bpple"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(TextOf(m, r.id, r.size), V(r.want)) << r.id << " " << r.size;
    char buf[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(Send(m, VM_MENUQUERYITEMTEXT, 5, P(buf)), 0);  // size 0: untouched
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(Send(m, VM_MENUQUERYITEMTEXTLENGTH, 6), 8);
    MenuData* md = VuMenuDataOf(VuWindowOf(m));
    EXPECT_STREQ(VuMenuEntryText(md, 1), "Apple");
    // System value 66: the first escape character is shown at the mnemonic.
    EXPECT_EQ(Send(m, VM_MENUSETITEMTEXT, 6,
                   P("\x1E"
                     "Q\x1F"
                     "Rzz")),
              1);
    EXPECT_STREQ(VuMenuEntryText(md, 1), "Qzz");
    Send(m, VM_SYSVALUECHANGE, 60, 70);
    EXPECT_STREQ(VuMenuEntryText(md, 1), "Qzz");
    EXPECT_EQ(V(VuMenuEntry(md, 1)->textWidth), -1);
}

TEST(MenuItems, ChangingItemsAndAttributes) {
    MenuSpine s;
    std::vector<uint8_t> t = Template(Sample(), 0);
    VuHandle m = Create(t);
    struct Row {
        uint32_t mask, values;
        uint16_t want;
    };
    // Item 201 starts checked (2000h).
    const Row rows[] = {{0x4000, 0x4000, 0x6000},
                        {0x2000, 0, 0x4000},
                        {0xFFFF, 0x8020, 0x8020},
                        {0x0020, 0xFFFF, 0x8020},
                        {0, 0xFFFF, 0x8020}};
    for (const Row& r : rows) {
        EXPECT_EQ(Send(m, VM_MENUSETITEMATTR, 201 | 0x10000, r.mask | r.values << 16), 1);
        EXPECT_EQ(Send(m, VM_MENUQUERYITEMATTR, 201 | 0x10000, 0xFFFF), V(r.want));
    }
    EXPECT_EQ(Send(m, VM_MENUSETITEMATTR, 201, 0xFFFF), 0);  // not here without the high word
    // Setting an item keeps its text and mnemonic.
    MenuItem it = {0, 1, 0x1000, 77, 0, 0};
    EXPECT_EQ(Send(m, VM_MENUSETITEM, 3, P(&it)), 1);
    EXPECT_EQ(TextOf(m, 77), "~Help");
    EXPECT_EQ(Send(m, VM_MENUQUERYITEMATTR, 77, 0xFFFF), 0x1000);
    // A text set anew.
    EXPECT_EQ(Send(m, VM_MENUSETITEMTEXTAT, 2, P("He~lp me")), 1);
    EXPECT_EQ(TextOf(m, 77), "He~lp me");
    // Handles only for bitmap and owner-drawn items.
    EXPECT_EQ(Send(m, VM_MENUSETITEMHANDLE, 77, 5), 0);
    EXPECT_EQ(Send(m, VM_MENUSETCHECKBITMAP, 201 | 0x10000, 0x44), 1);
    EXPECT_EQ(Send(m, VM_MENUSETCHECKBITMAP, 999 | 0x10000, 0x44), 0);
}

TEST(MenuItems, SettingAnItemNormalisesItsStyle) {
    MenuSpine s;
    VuHandle m = VuCreateWindow(1, VuClassId(4), 0, 0, 0, 0, 0, 0, 0, VU_HWND_TOP, 7, 0, 0);
    MenuItem it = {-1, MIS_TEXT, 0, 10, 0, 0};
    ASSERT_EQ(Send(m, VM_MENUINSERTITEM, P(&it), P("Item")), 0);
    struct Row {
        uint16_t style, want;
    } rows[] = {
        {0, MIS_TEXT},                                     // no kind: text
        {MIS_HELP, MIS_HELP | MIS_TEXT},                   // still no kind
        {MIS_TEXT | MIS_BITMAP, MIS_BITMAP},               // a bitmap has no text
        {MIS_TEXT | MIS_SEPARATOR, MIS_SEPARATOR},         //
        {MIS_TEXT | MIS_OWNERDRAW, MIS_OWNERDRAW},         //
        {MIS_BUTTONSEPARATOR, MIS_BUTTONSEPARATOR},        // a kind of its own
        {MIS_TEXT | MIS_SUBMENU, MIS_TEXT},                // no submenu window given
        {MIS_BITMAP | MIS_BREAK, MIS_BITMAP | MIS_BREAK},  //
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.style);
        MenuItem set = {0, r.style, 0, 10, 0, 0};
        ASSERT_EQ(Send(m, VM_MENUSETITEM, 10, P(&set)), 1);
        MenuItem q = {};
        ASSERT_EQ(Send(m, VM_MENUQUERYITEM, 10, P(&q)), 1);
        EXPECT_EQ(V(q.style), r.want);
    }
}

TEST(MenuItems, SettingAnItemTakesOverTheNewSubmenuAndLetsTheOldOneGo) {
    MenuSpine s;
    std::vector<uint8_t> t = Template(Sample(), 0);
    VuHandle m = Create(t);
    MenuItem file = {};
    ASSERT_EQ(Send(m, VM_MENUQUERYITEM, 1, P(&file)), 1);
    const VuHandle old = file.submenu;
    ASSERT_NE(VuWindowOf(old), nullptr);
    // A bar of its own, shown on the desktop, becomes File's submenu.
    std::vector<uint8_t> other = Template({T("Alpha", 71), T("Beta", 72)}, 0);
    VuHandle fresh = Create(other, 9 | VU_STYLE_VISIBLE);
    ASSERT_NE(fresh, 0u);
    MenuItem set = {0, MIS_TEXT, 0, 1, fresh, 0};
    ASSERT_EQ(Send(m, VM_MENUSETITEM, 1, P(&set)), 1);
    MenuItem q = {};
    ASSERT_EQ(Send(m, VM_MENUQUERYITEM, 1, P(&q)), 1);
    EXPECT_EQ(V(q.submenu), fresh);
    EXPECT_EQ(V(q.style), MIS_TEXT | MIS_SUBMENU);
    WindowRec* sw = VuWindowOf(fresh);
    EXPECT_EQ(V(sw->owner), VuWindowOf(m));
    EXPECT_EQ(V(sw->parent), V(g_vu.objectWindow));
    EXPECT_EQ(sw->style & ~0x02000000u, 0x14000000u) << "hidden, no bar, no root";
    EXPECT_EQ(Send(m, VM_MENUITEMPOSFROMID, 72 | 0x10000), 1) << "found through the item";
    // The old submenu is no longer this menu's, and lives on.
    ASSERT_NE(VuWindowOf(old), nullptr);
    EXPECT_EQ(V(VuWindowOf(old)->owner), nullptr);
    EXPECT_EQ(Send(m, VM_MENUITEMPOSFROMID, 101 | 0x10000), -1);
    // The same submenu set again stays taken; none at all lets it go too.
    ASSERT_EQ(Send(m, VM_MENUSETITEM, 1, P(&set)), 1);
    EXPECT_EQ(V(VuWindowOf(fresh)->owner), VuWindowOf(m));
    MenuItem none = {0, MIS_TEXT | MIS_SUBMENU, 0, 1, 0, 0};
    ASSERT_EQ(Send(m, VM_MENUSETITEM, 1, P(&none)), 1);
    ASSERT_EQ(Send(m, VM_MENUQUERYITEM, 1, P(&q)), 1);
    EXPECT_EQ(V(q.submenu), 0u);
    EXPECT_EQ(V(q.style), MIS_TEXT);
    ASSERT_NE(VuWindowOf(fresh), nullptr);
    EXPECT_EQ(V(VuWindowOf(fresh)->owner), nullptr);
    // Only what the menu still owns goes with it.
    ASSERT_EQ(Send(m, VM_MENUSETITEM, 1, P(&set)), 1);
    VuDestroyWindow(m);
    EXPECT_EQ(VuWindowOf(fresh), nullptr);
    EXPECT_NE(VuWindowOf(old), nullptr);
}

TEST(MenuItems, AnItemThatChangesKindKeepsNoText) {
    MenuSpine s;
    VuHandle m = VuCreateWindow(1, VuClassId(4), 0, 0, 0, 0, 0, 0, 0, VU_HWND_TOP, 7, 0, 0);
    MenuItem it = {-1, MIS_TEXT, 0, 10, 0, 0};
    ASSERT_EQ(Send(m, VM_MENUINSERTITEM, P(&it), P("~Open")), 0);
    MenuData* md = VuMenuDataOf(VuWindowOf(m));
    for (uint16_t kind : {MIS_SEPARATOR, MIS_BITMAP, MIS_OWNERDRAW, MIS_BUTTONSEPARATOR}) {
        SCOPED_TRACE(kind);
        MenuItem text = {0, MIS_TEXT, 0, 10, 0, 0};
        ASSERT_EQ(Send(m, VM_MENUSETITEMTEXT, 10, P("~Open")), 1);
        ASSERT_EQ(TextOf(m, 10), "~Open");
        MenuItem other = {0, kind, 0, 10, 0, 0x5678};
        ASSERT_EQ(Send(m, VM_MENUSETITEM, 10, P(&other)), 1);
        EXPECT_STREQ(VuMenuEntryText(md, 0), "");
        EXPECT_EQ(V(VuMenuEntry(md, 0)->mnemonicPos), -1);
        // Back to text: there is no text to keep.
        ASSERT_EQ(Send(m, VM_MENUSETITEM, 10, P(&text)), 1);
        EXPECT_EQ(TextOf(m, 10), "");
        EXPECT_EQ(Send(m, VM_MENUQUERYITEMTEXTLENGTH, 10), 0);
    }
}

TEST(MenuItems, DeleteDestroysAndRemoveKeepsTheSubmenu) {
    MenuSpine s;
    std::vector<uint8_t> t = Template(Sample(), 0);
    VuHandle m = Create(t);
    MenuItem file = {}, edit = {};
    Send(m, VM_MENUQUERYITEM, 1, P(&file));
    Send(m, VM_MENUQUERYITEM, 2, P(&edit));
    EXPECT_EQ(Send(m, VM_MENUREMOVEITEM, 1), 2);
    ASSERT_NE(VuWindowOf(file.submenu), nullptr);
    EXPECT_EQ(V(VuWindowOf(file.submenu)->owner), nullptr);
    EXPECT_EQ(Send(m, VM_MENUDELETEITEM, 2), 1);
    EXPECT_EQ(VuWindowOf(edit.submenu), nullptr);
    EXPECT_EQ(Send(m, VM_MENUDELETEITEM, 999), 1);  // missing: the count
    // Deleting the last item of a submenu leaves it empty.
    EXPECT_EQ(Send(file.submenu, VM_MENUDELETEITEMAT, 2), 2);
    EXPECT_EQ(Send(file.submenu, VM_MENUDELETEITEMAT, 1), 1);
    EXPECT_EQ(Send(file.submenu, VM_MENUDELETEITEMAT, 0), 0);
    EXPECT_EQ(Send(file.submenu, VM_MENUQUERYITEMCOUNT), 0);
    EXPECT_EQ(Send(file.submenu, VM_MENUITEMIDFROMPOS, 0), -1);
    // The removed submenu may be inserted into another menu: it is adopted.
    MenuItem it = {-1, 1, 0, 50, file.submenu, 0};
    EXPECT_EQ(Send(m, VM_MENUINSERTITEM, P(&it), P("Again")), 1);
    EXPECT_EQ(V(VuWindowOf(file.submenu)->owner), VuWindowOf(m));
    MenuItem q = {};
    Send(m, VM_MENUQUERYITEM, 50, P(&q));
    EXPECT_EQ(V(q.style), 0x11);
    VuDestroyWindow(m);
    EXPECT_EQ(VuWindowOf(file.submenu), nullptr);
}

// After a change a shown pull-down is resized with its top edge kept; a
// frame's menu bar asks its owner to re-form the frame.
TEST(MenuItems, ChangesResizeAShownMenu) {
    MenuSpine s;
    VuHandle pd = VuCreateWindow(1, VuClassId(4), 0, VU_STYLE_VISIBLE, 50, 300, 10, 10, 0,
                                 VU_HWND_TOP, 7, 0, 0);
    MenuItem it = {-1, 1, 0, 1, 0, 0};
    Send(pd, VM_MENUINSERTITEM, P(&it), P("Alpha"));
    WindowRec* w = VuWindowOf(pd);
    int32_t top = w->y + w->cy, h1 = w->cy;
    EXPECT_GT(V(w->cx), 10);
    Send(pd, VM_MENUINSERTITEM, P(&it), P("Beta"));
    EXPECT_GT(V(w->cy), h1);
    EXPECT_EQ(w->y + w->cy, top);
    VuHandle owner = s.Make(1, 0, 0, 300, 200);
    VuHandle bar = VuCreateWindow(owner, VuClassId(4), 0, VU_STYLE_VISIBLE | 9, 0, 0, 300, 20,
                                  owner, VU_HWND_TOP, 0x8005, 0, 0);
    TraceLog().clear();
    Send(bar, VM_MENUINSERTITEM, P(&it), P("File"));
    bool asked = false;
    for (const Trace& t : TraceLog())
        asked |= t.window == owner && t.msg == VM_REFORMATFRAME && t.p1 == 4;
    EXPECT_TRUE(asked);
}

TEST(MenuItems, PositionFromIdTwoLevelsDownNamesTheSubmenu) {
    MenuSpine s;
    std::vector<uint8_t> t = Template(Sample(), 0);
    VuHandle m = Create(t);
    VuHandle holder = 0;
    EXPECT_EQ(Send(m, VM_MENUITEMPOSFROMID, 401 | 0x10000, P(&holder)), 0);
    ASSERT_NE(holder, 0u);
    // "Deeper" lives in the submenu of "Deep", which lives in "More"'s.
    EXPECT_EQ(Send(holder, VM_MENUITEMIDFROMPOS, 0), 401);
    WindowRec* deep = VuWindowOf(holder);
    EXPECT_EQ(V(deep->id), 301);
    EXPECT_EQ(V(deep->owner->id), 202);
    Rect r;
    EXPECT_EQ((VuHandle)Send(m, VM_MENUQUERYITEMRECT, 401 | 0x10000, P(&r)), holder);
    EXPECT_EQ(Send(m, VM_MENUQUERYITEMRECT, 401, P(&r)), 0);
}

// ---- on a test PC: VuLoadMenu from a module of the resource compiler ----

namespace {

struct PcMenus : MenuSpine {
    PcTestMachine pc;
    ResourceModule* module = nullptr;
    PcMenus() {
        VuAllocTransferBuffer();
        VuWireLayers();
        std::string src =
            "BITMAP 20 \"images/check.png\" MONO\n"
            "MENU 10 { ITEM \"~File\" 1 { ITEM \"~Open\" 101 SEPARATOR ITEM \"E~xit\" 102 ATTR "
            "0x4000 }\n"
            "  BITMAPITEM 20 2  BITMAPITEM 21 3  ITEM \"~Help\" 4 STYLE 0x200 }\n"
            "MENU 11 VERSION 1 { ITEM \"One\" 1 ITEM \"Two\" 2 { ITEM \"Three\" 3 } }\n";
        std::vector<uint8_t> res;
        std::string error;
        EXPECT_TRUE(RcCompile(std::vector<uint8_t>(src.begin(), src.end()), "menus.rc",
                              NIMBRO_SOURCE_DIR "/data/mvu/", &res, &error))
            << error;
        // Two damaged menus: 13 is cut before its last text's zero (its total
        // size still names the whole), 14 counts more items than it holds.
        std::vector<uint8_t> t = Template({T("~File", 1, 1, 0, {T("Open", 101)}), T("x", 2)}, 0);
        auto add = [&](uint16_t id, std::vector<uint8_t> data) {
            const uint8_t head[12] = {0xFF,
                                      3,
                                      0,
                                      0xFF,
                                      (uint8_t)id,
                                      (uint8_t)(id >> 8),
                                      0,
                                      0,
                                      (uint8_t)data.size(),
                                      (uint8_t)(data.size() >> 8),
                                      0,
                                      0};
            res.insert(res.end(), head, head + 12);
            res.insert(res.end(), data.begin(), data.end());
        };
        std::vector<uint8_t> big(t.begin(), t.end() - 1);
        add(13, big);
        std::vector<uint8_t> many = t;
        many[8] = 3;
        add(14, many);
        add(15, t);
        std::string path = std::string(PcTestDrivePath(2)) + "/MENUS.RES";
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(res.data(), 1, res.size(), f);
        fclose(f);
        EXPECT_EQ(VuLoadResourceModule(nullptr, 0, "C:\\MENUS", &module), 0u);
    }
    ~PcMenus() {
        while (g_vu.desktop->topChild) VuDestroyWindow(g_vu.desktop->topChild->handle);
        while (g_vu.objectWindow->topChild) VuDestroyWindow(g_vu.objectWindow->topChild->handle);
        if (module) VuFreeResourceModule(module);
        VuFreeTransferBuffer();
        VuUnwireLayers();
    }
};

}  // namespace

TEST(MenuLoading, LoadsABarWithBitmapsFromTheModule) {
    PcMenus s;
    ASSERT_TRUE(s.pc.ok);
    ASSERT_NE(s.module, nullptr);
    VuHandle owner = s.Make(1, 0, 0, 300, 200);
    VuHandle m = VuLoadMenu(owner, s.module, 10);
    ASSERT_NE(m, 0u);
    WindowRec* w = VuWindowOf(m);
    EXPECT_EQ(V(w->parent), VuWindowOf(owner));
    EXPECT_EQ(V(w->owner), VuWindowOf(owner));
    EXPECT_EQ(V(w->id), 0x8005);
    EXPECT_EQ(w->style & ~0x02000000u, 9u);
    EXPECT_EQ(Send(m, VM_MENUQUERYITEMCOUNT), 4);
    EXPECT_EQ(TextOf(m, 102), "E~xit");
    MenuData* md = VuMenuDataOf(w);
    MenuItemEntry* bm = VuMenuEntry(md, 1);
    ASSERT_NE(V(bm->handle), 0u);
    EXPECT_EQ(((BitmapRec*)(uintptr_t)bm->handle)->info.width, 10);  // check.png
    EXPECT_EQ(bm->flags & MIF_OWNS_BITMAP, MIF_OWNS_BITMAP);
    // A "#" bitmap missing from the module leaves the item without one.
    EXPECT_EQ(V(VuMenuEntry(md, 2)->handle), 0u);
    // Querying the item hands the bitmap over: deleting it leaves it alone.
    MenuItem it = {};
    ASSERT_EQ(Send(m, VM_MENUQUERYITEM, 2, P(&it)), 1);
    EXPECT_EQ(V(it.handle), V(bm->handle));
    EXPECT_EQ(bm->flags & MIF_OWNS_BITMAP, 0);
    EXPECT_EQ(Send(m, VM_MENUDELETEITEM, 2), 3);
    BitmapRec* kept = (BitmapRec*)(uintptr_t)it.handle;
    EXPECT_EQ(V(kept->info.width), 10);
    EXPECT_EQ(GfxDeleteBitmap(kept), 1);

    VuHandle v1 = VuLoadMenu(owner, s.module, 11);
    ASSERT_NE(v1, 0u);
    EXPECT_EQ(TextOf(v1, 3), "Three");
    EXPECT_EQ(VuLoadMenu(owner, s.module, 12), 0u);  // no such menu
    int before = MenuSpine::ObjectChildren();
    EXPECT_EQ(VuLoadMenu(owner, s.module, 13), 0u);
    EXPECT_EQ(VuLoadMenu(owner, s.module, 14), 0u);
    EXPECT_EQ(MenuSpine::ObjectChildren(), before);
    VuHandle plain = VuLoadMenu(owner, s.module, 15);
    ASSERT_NE(plain, 0u);
    EXPECT_EQ(TextOf(plain, 101 | 0x10000), "Open");
    // A bitmap the menu loaded and still owns goes when its handle is replaced.
    VuHandle again = VuLoadMenu(owner, s.module, 10);
    MenuItemEntry* owned = VuMenuEntry(VuMenuDataOf(VuWindowOf(again)), 1);
    ASSERT_EQ(owned->flags & MIF_OWNS_BITMAP, MIF_OWNS_BITMAP);
    EXPECT_EQ(Send(again, VM_MENUSETITEMHANDLE, 2, 0), 1);
    EXPECT_EQ(V(owned->handle), 0u);
    EXPECT_EQ(owned->flags & MIF_OWNS_BITMAP, 0);
    EXPECT_EQ(VuLoadMenu(99999, s.module, 10), 0u);
}
