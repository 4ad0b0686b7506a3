// The multi-line edit control as a window of class #10 on the test display
// with the build's fonts: edits through its window procedure checked
// against a plain model of the text, the repaint after each edit against a
// full repaint pixel for pixel, selection by keys and by mouse with the
// auto-scroll timer on the virtual clock, the limits and their
// notifications, transfers and the clipboard file, and the message table.
#include <gtest/gtest.h>
#include <pc/pc.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gfx_draw.h"
#include "gfx_region.h"
#include "mle_test_fonts.h"
#include "test_display.h"
#include "vu_clipboard.h"
#include "vu_mouse.h"
#include "vu_mouse_fixture.h"
#include "vu_mouse_internal.h"
#include "vu_focus.h"
#include "vu_keyboard.h"
#include "vu_paint.h"
#include "vu_pos.h"
#include "vu_queue.h"
#include "vu_test_spine.h"
#include "vu_window.h"
#include "vu_words.h"
#include "vu_test_value.h"

namespace {

// One notification as the owner received it. For MLEN_OVERFLOW the p2 word is an address, so the
// record behind it is copied into overflow during the call; the tests look at it after the control
// has returned and then need nothing behind p2.
struct Note {
    uint16_t code;
    uint32_t p2;
    MleOverflowInfo overflow;
};

// OwnerProc is a plain function with no pointer to the fixture, so its results go through function
// statics. They outlive a test, which is why SetUp empties both containers, and Make empties the
// notes again once the control stands.
std::vector<Note>& Notes() {
    static std::vector<Note> n;
    return n;
}
// The owner's answer to a notification code (0 when not set).
std::map<uint16_t, int32_t>& Answers() {
    static std::map<uint16_t, int32_t> a;
    return a;
}

// Records each control notification and answers it from the Answers table, so a test sets an
// answer first and then sends the message that provokes the question. The high word of p1 is the
// code. Other messages take the default path.
int32_t OwnerProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_CONTROLNOTIFY) {
        Note n = {(uint16_t)(p1 >> 16), p2, {}};
        if (n.code == MLEN_OVERFLOW && p2) n.overflow = *(MleOverflowInfo*)(uintptr_t)p2;
        Notes().push_back(n);
        auto it = Answers().find(n.code);
        return it == Answers().end() ? 0 : it->second;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

// The control is 200 by 80 at (10, 20) directly on the desktop, so a window point becomes a screen
// point by adding kX and kY. It covers x 10 to 210 and y 20 to 100, inside the 320 by 120 desktop
// that SetUp makes.
enum { kX = 10, kY = 20, kCx = 200, kCy = 80 };

// Fixture for the control alone on the desktop. A test calls Make, changes the control through
// Send, Key, Type or Mouse, lets Drain do the outstanding painting, and then compares the text,
// the selection, the notes or the screen pixels.
struct Mle : ::testing::Test {
    BareSpine spine;
    MleFontBench b;
    VuHandle owner = 0, mle = 0;
    MleInstance* inst = nullptr;

    // The order matters here: fonts and scratch regions come before the first window, the classes
    // before VuCreateWindow names them, and the system values before Make creates a control under
    // them.
    void SetUp() override {
        ASSERT_EQ(b.Up(NIMBRO_FONT_DIR), 1);
        ASSERT_TRUE(b.Use("Helv", 16));
        VuCreateScratchRegions();
        VuSetWindowPos(VU_HWND_DESKTOP, 0, 0, 0, 320, 120, VU_POS_SIZE);
        ASSERT_EQ(CtlRegisterClasses(), 1);
        VuRegisterClass(&spine.anchor, VuClassName("Own"), OwnerProc, 0, 8);
        g_vu.sysValues[11] = 50;  // auto-repeat period
        g_vu.sysValues[48] = 1;   // a mouse
        g_vu.sysValues[59] = 1;   // insert mode
        g_vu.sysValues[13] = 880;
        g_vu.sysValues[16] = 1;
        owner = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("Own"), "", 0, 0, 0, 10, 10, 0,
                               VU_HWND_TOP, 0, 0, 0);
        Notes().clear();
        Answers().clear();
    }
    // Takes things down in the reverse direction: the control before its owner, both windows
    // before the queue, the fonts last. A test that destroys the control itself must set mle to 0
    // or make a new one, or the dead handle would be destroyed again here.
    void TearDown() override {
        if (mle) VuDestroyWindow(mle);
        if (owner) VuDestroyWindow(owner);
        if (spine.app) VuDestroyQueue(spine.app);
        spine.app = nullptr;
        VuFreeScratchRegions();
        b.Down();
    }

    // The control over text with the style bits; its font set to Helv 16.
    void Make(const std::string& text, uint32_t style, MleControlData* data = nullptr) {
        // Id 7 and owner are what the control's notifications go out with. The data argument
        // passes through as the control data and may stay null.
        mle = VuCreateWindow(VU_HWND_DESKTOP, VuClassId(10), text.c_str(), VU_STYLE_VISIBLE | style,
                             kX, kY, kCx, kCy, owner, VU_HWND_TOP, 7, data, nullptr);
        ASSERT_TRUE(mle);
        // The tests look straight into the control's instance, whose address is kept in the
        // window's extra bytes at offset 4. The pointer is good until the control is destroyed,
        // and each Make fetches it afresh.
        inst = (MleInstance*)VuQueryWindowPointer(mle, 4);
        ASSERT_TRUE(inst);
        ASSERT_TRUE(UseHelv(inst->ps));
        // The font, the background and the margins are set behind the control's back, so the
        // measurements are taken again and a size message with the same size follows to lay out
        // the text anew. Fixed margins of 4 keep the expected pixels independent of the defaults.
        inst->backColour = 0x000000;
        ASSERT_EQ(CtlMleFontMetrics(inst), 1);
        inst->hMargin = 4;
        inst->vMargin = 4;
        // The second parameter packs the width into the low word and the height into the high
        // word: 200 and 80 give 0x005000C8.
        VuSendMessage(mle, VM_SIZE, kCx, kCx | kCy << 16);
        VuInvalidateWindow(mle);
        Drain();
        ASSERT_FALSE(inst->state & MLE_ST_DRAWINGOFF);
        // Creation and the first paint may have notified the owner; the tests count from zero
        // after this.
        Notes().clear();
    }

    // Helv 16 as local font 1, white text in RGB colours.
    static bool UseHelv(PresSpace* ps) {
        // Static because the expected picture and the pointer fixture use it too, on their own
        // presentation spaces. Both sides of a pixel comparison must draw with the same font, or
        // they would differ for reasons that have nothing to do with the control.
        FontAttrs a = {};
        a.length = sizeof a;
        strcpy(a.face, "Helv");
        a.height = 16;
        // The average width is read from the installed font with this face and cell height,
        // passing over outline fonts, so the request describes a font that exists. Should two
        // entries match, the later one gives the width.
        for (uint16_t i = 0; i < g_font_table->count; i++) {
            const FontMetricsBlock& m = g_font_table->fonts[i].metrics;
            if (strcmp(m.face, "Helv") == 0 && m.cell_height == 16 &&
                !(m.def_flags & FONT_DEF_OUTLINE))
                a.avg_width = m.avg_width;
        }
        // The logical font must exist under id 1 before the character set can select id 1; the
        // short-circuit keeps that order and stops at the first call that fails.
        if (GfxCreateLogicalFont(ps, nullptr, 1, &a) != 2 || GfxSetCharSet(ps, 1) != 1)
            return false;
        ps->colour_mode = CT_MODE_RGB;
        ps->chars.colour = 0xFFFFFF;
        return true;
    }

    // Dispatches paint messages alone, since both ends of the message filter are VM_PAINT; timer
    // and mouse messages stay in the queue. The limit of 10000 ends the loop if a window keeps
    // asking for paint, so the test fails instead of hanging. Returns the number dispatched.
    int Drain() {
        MessageRec m;
        int n = 0;
        while (n < 10000 && VuPeekMessage(&spine.anchor, &m, 0, VM_PAINT, VM_PAINT, 1)) {
            VuDispatchMessage(&spine.anchor, &m);
            n++;
        }
        return n;
    }

    // Goes straight to the window procedure and returns its result. Painting that the message
    // leaves to a later paint message is not done until Drain runs.
    int32_t Send(uint32_t msg, uint32_t p1 = 0, uint32_t p2 = 0) {
        return VuSendMessage(mle, msg, p1, p2);
    }
    // A key: character ch and/or virtual key vk, flags as the keyboard gives.
    int32_t Key(uint16_t flags, uint16_t ch, uint16_t vk, uint32_t repeat = 1) {
        // The repeat count sits above the flags in the first parameter and the virtual key above
        // the character in the second. Three repeats of a key therefore add 0x00030000 to its
        // flags.
        return Send(VM_CHAR, flags | repeat << 16, ch | (uint32_t)vk << 16);
    }
    // Sends a string key by key, a line feed as the Enter key with character 13. The results are
    // combined with AND, so one refused key makes the whole answer 0; an empty string answers 1.
    int32_t Type(const std::string& s) {
        int32_t r = 1;
        // The loop variable is unsigned so that bytes from 0x80 up reach the control as 0x80 to
        // 0xFF and not sign-extended.
        for (unsigned char c : s) {
            if (c == '\n')
                r &= Key(VU_KC_VIRTUALKEY | VU_KC_CHAR, 13, VU_VK_NEWLINE);
            else
                r &= Key(VU_KC_CHAR | VU_KC_SCANCODE, c, 0);
        }
        return r;
    }
    int32_t VKey(uint16_t vk, uint16_t more = 0, uint32_t repeat = 1) {
        return Key(VU_KC_VIRTUALKEY | more, 0, vk, repeat);
    }
    // The whole text with LF line ends, through the export message.
    std::string Text() {
        // Switches the control to the LF format, exports piece by piece and switches back to
        // format 0. It also replaces the control's transfer buffer with one of its own, so a test
        // that exports or imports sets its buffer after the last call of Text, not before.
        std::vector<char> buf(70000);
        Send(VM_MLESETTRANSFERFORMAT, 1);
        Send(VM_MLESETIMPORTEXPORT, (uint32_t)(uintptr_t)buf.data(), 0xFFFF);
        int32_t off = 0, count = Send(VM_MLEQUERYTEXTLENGTH);
        std::string out;
        // The control moves off forward and reduces count as it exports; the loop depends on both.
        // A result of 0 or less ends it, so an export that is refused gives a short text and not
        // an endless loop.
        while (count > 0) {
            int32_t n = Send(VM_MLEEXPORT, (uint32_t)(uintptr_t)&off, (uint32_t)(uintptr_t)&count);
            if (n <= 0) break;
            out.append(buf.data(), (size_t)n);
        }
        Send(VM_MLESETTRANSFERFORMAT, 0);
        return out;
    }
    // The focus as a frame gives it to its control.
    void Focus() {
        // The test's owner does not act as a frame, so the focus message is also sent by hand. A
        // second parameter of 1 means the focus is gained; the tests send 0 for its loss.
        VuSetFocus(VU_HWND_DESKTOP, mle);
        Send(VM_SETFOCUS, owner, 1);
    }
    // Kind 0 packs both ends into one word, 1 is the lower end, 2 the upper end, 3 the fixed end
    // and 4 the cursor. With 3 to 12 selected, kind 0 gives 12 << 16 | 3.
    int32_t Sel(int kind) { return Send(VM_MLEQUERYSEL, (uint32_t)kind); }
    int Count(uint16_t code) {
        int n = 0;
        for (const Note& x : Notes()) n += x.code == code;
        return n;
    }
    // The control's text rectangle on the screen, as its pixels.
    std::vector<uint8_t> TextPixels() {
        // Window y runs upward while the frame buffer starts with the top row, so the row is
        // height - 1 - sy. On a display 120 rows high, window y 0 is screen y 20 and buffer row
        // 99. The result starts with the bottom row of the text rectangle.
        std::vector<uint8_t> out;
        const Rect& t = inst->textRect;
        for (int32_t y = t.bottom; y < t.top; y++)
            for (int32_t x = t.left; x < t.right; x++) {
                const int32_t sx = x + kX, sy = y + kY;
                out.push_back(
                    g_test_display
                        .fb[(size_t)(g_test_display.height - 1 - sy) * g_test_display.width + sx]);
            }
        return out;
    }
    // The control's whole window on the screen, as its pixels.
    std::vector<uint8_t> WindowPixels() {
        // The same walk over the whole window, border and margins included, from the bottom row
        // up. Mismatch turns an index back into window coordinates on that assumption.
        std::vector<uint8_t> out;
        WindowRec* w = VuWindowOf(mle);
        for (int32_t y = 0; y < w->cy; y++)
            for (int32_t x = 0; x < w->cx; x++) {
                const int32_t sx = x + kX, sy = y + kY;
                out.push_back(
                    g_test_display
                        .fb[(size_t)(g_test_display.height - 1 - sy) * g_test_display.width + sx]);
            }
        return out;
    }
    // "" when the window pictures agree, else how many pixels differ and
    // where the first one lies (window coordinates).
    std::string Mismatch(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
        if (got.size() != want.size()) return "sizes differ";
        const int32_t cx = VuWindowOf(mle)->cx;
        size_t n = 0, first = 0;
        // The count goes up at each difference, and the test n++ == 0 is true just for the first,
        // so first keeps the earliest index. With a width of 200, index 1030 is reported as 30,5.
        for (size_t i = 0; i < got.size(); i++)
            if (got[i] != want[i] && n++ == 0) first = i;
        if (!n) return "";
        return std::to_string(n) + " pixels differ, the first at " +
               std::to_string((int32_t)first % cx) + "," + std::to_string((int32_t)first / cx);
    }
    // What the whole window must show: the background, the border round the
    // window, and the visible rows as the font draws them, cut at the text
    // rectangle. Drawn through a presentation space of the test's own; the
    // screen is put back afterwards.
    std::vector<uint8_t> ExpectedWindow() {
        // The screen is saved first and put back at the end, so this function and WindowPixels can
        // be arguments of one call, whichever the compiler evaluates first.
        const std::vector<uint8_t> saved = g_test_display.fb;
        PresSpace* ps = VuGetPresSpace(mle);
        EXPECT_TRUE(ps && UseHelv(ps));
        if (!ps) return {};
        WindowRec* w = VuWindowOf(mle);
        const Rect all = {0, 0, w->cx, w->cy};
        // Background and border are drawn before the clip region is set, as they reach outside the
        // text rectangle; the text after it is cut there.
        GfxFillRect(ps, &all, inst->backColour);
        GfxDrawBorder(ps, &all, 1, 1, -19, inst->backColour, BDR_OUTLINE_RAISED);
        const uint32_t clip = GfxCreateRegion(ps, 1, &inst->textRect);
        GfxSetClipRegion(ps, clip, nullptr);
        // y is the baseline of a row. With a text rectangle from 4 to 76, a line height of 16 and
        // a descender of 3, it starts at 63 and runs through 47, 31 and 15 to -1. That last row
        // still shows its upper part; at -17, below 4 - 16, the loop ends.
        int32_t y = inst->textRect.top - inst->lineHeight + inst->descender;
        for (MleRow* r = inst->topRow; y > inst->textRect.bottom - inst->lineHeight; r = r->next) {
            // A row knows its line by number, so the line is looked up from the front for each
            // row. The last line and the last row link to themselves instead of to null, which is
            // what ends this search and the outer loop.
            MleLine* l = inst->firstLine;
            while (l->number != r->line && l->next != l) l = l->next;
            // A line's length counts its end as one character, which must not be drawn. A line of
            // length 20 wrapped into rows of 12 and 8 draws 12 characters and then 7.
            const int32_t n = r->length - (r->start + r->length == l->length ? 1 : 0);
            Point at = {inst->textRect.left - inst->hscroll, y};
            if (n > 0) GfxDrawCharStringAt(ps, &at, n, l->text + r->start);
            y -= inst->lineHeight;
            if (r->next == r) break;
        }
        const std::vector<uint8_t> want = WindowPixels();
        // The region is taken out of the presentation space before it is destroyed, and the space
        // is released after that. The paint test counts live blocks and would see anything left
        // behind.
        GfxSetClipRegion(ps, 0, nullptr);
        GfxDestroyRegion(ps, clip);
        VuReleasePresSpace(ps);
        g_test_display.fb = saved;
        return want;
    }
    // Fills the display with a value of its own first, so a pixel the repaint misses stands out.
    // That wipes the screen, so a picture of the incremental painting must be taken before the
    // call. Afterwards the screen is freshly painted, and the next step starts from a good
    // picture.
    std::vector<uint8_t> FullRepaint() {
        g_test_display.Clear(0xEE);
        inst->repaintAll = 1;
        VuInvalidateWindow(mle);
        Drain();
        return TextPixels();
    }
    // Window coordinates may be negative, for a pointer below or left of the control. Each is cut
    // to 16 bits before packing, or the sign of x would flood the half that holds y: 20 and -20
    // give 0xFFEC0014.
    void Mouse(uint32_t msg, int32_t x, int32_t y) {
        Send(msg, (uint32_t)(uint16_t)x | (uint32_t)(uint16_t)y << 16, 0);
    }
};

// ---- painting ----

// A plain model of the text beside the control: every edit applied to both.
TEST_F(Mle, IncrementalRepaintEqualsFullRepaintAfterRandomEdits) {
    for (int seed = 1; seed <= 60; seed++) {
        SCOPED_TRACE(seed);
        // The seed fixes the sequence, and rng() is reduced with % instead of a library
        // distribution, so a failing seed and step can be run again anywhere. Odd seeds wrap
        // words, even ones do not.
        std::mt19937 rng(seed);
        const bool wrap = seed % 2;
        std::string model = "The quick brown fox\njumps over the lazy dog.\n\nEnd of it";
        Make(model, wrap ? MLS_WORDWRAP : 0);
        for (int step = 0; step < 40; step++) {
            SCOPED_TRACE(step);
            // Read before the edit, because the control moves its cursor and drops its selection
            // while handling it. The model is changed from these earlier values.
            const int32_t s0 = Sel(1), s1 = Sel(2);
            int32_t cur = Sel(4);
            const int op = (int)(rng() % 10);
            SCOPED_TRACE("op " + std::to_string(op) + " at " + std::to_string(cur));
            // Typing, deleting and inserting replace a selection first.
            auto dropSel = [&] {
                // Without a selection both ends equal the cursor, so this erases nothing and
                // leaves cur where it was. The callers need no separate case for it.
                model.erase((size_t)s0, (size_t)(s1 - s0));
                cur = s0;
            };
            if (op <= 2) {
                const char* words[] = {"a", "word ", "longerwordhere ", "x y z ", "\n"};
                const std::string w = words[rng() % 5];
                // The first character typed replaces a selection and the rest follow it, which
                // comes to the same text as erasing the selection and inserting the whole word at
                // its start.
                Type(w);
                dropSel();
                model.insert((size_t)cur, w);
            } else if (op == 3 && (cur > 0 || s1 > s0)) {
                VKey(VU_VK_BACKSPACE);
                if (s1 > s0)
                    dropSel();
                else
                    model.erase((size_t)cur - 1, 1);
            } else if (op == 4 && (cur < (int32_t)model.size() || s1 > s0)) {
                VKey(VU_VK_DELETE);
                if (s1 > s0)
                    dropSel();
                else
                    model.erase((size_t)cur, 1);
            } else if (op == 5) {
                // The modulus is one more than the length, so that the end of the text can be
                // chosen too. The first offset may be the larger, which gives a selection made
                // backwards; hence the minimum and the absolute difference below.
                const int32_t a = (int32_t)(rng() % (model.size() + 1));
                const int32_t c = (int32_t)(rng() % (model.size() + 1));
                Send(VM_MLESETSEL, (uint32_t)a, (uint32_t)c);
                // Half of the selections are left standing, so that later steps type, delete or
                // insert over them.
                if (rng() % 2) {
                    Send(VM_MLECLEAR);
                    model.erase((size_t)std::min(a, c), (size_t)std::abs(a - c));
                }
            } else if (op == 6) {
                Send(VM_VSCROLL, 0, (uint32_t)(1 + rng() % 2) << 16);
            } else if (op == 7) {
                // Takes one of four consecutive virtual keys starting with VU_VK_LEFT. A movement
                // changes no text, so the model stays as it is.
                VKey((uint16_t)(VU_VK_LEFT + rng() % 4));
            } else if (op == 8) {
                Send(VM_MLEINSERT, (uint32_t)(uintptr_t) "pasted\ntwo lines ");
                dropSel();
                model.insert((size_t)cur, "pasted\ntwo lines ");
            } else {
                // Besides op 9, a Backspace at the start of the text and a Delete at its end
                // without a selection come here, as their conditions above fail. The model then
                // needs no case for keys that delete nothing.
                Send(VM_HSCROLL, 0, (uint32_t)(1 + rng() % 2) << 16);
            }
            Drain();
            ASSERT_EQ(Text(), model);
            // The order is essential: the incremental picture first, since FullRepaint clears the
            // display.
            const std::vector<uint8_t> incremental = TextPixels();
            const std::vector<uint8_t> full = FullRepaint();
            if (incremental != full) {
                const int32_t w = inst->textRect.right - inst->textRect.left;
                fprintf(stderr, "rows %d top %d bottom %d lh %d tr %d %d\n", inst->rowCount,
                        inst->topRow->number, inst->bottomRow->number, inst->lineHeight,
                        inst->textRect.bottom, inst->textRect.top);
                // Prints the two pictures line by line under each other, incremental above full,
                // beginning with the bottom row. It has to happen before the assertion, which
                // leaves the test.
                for (size_t i = 0; i < full.size(); i += (size_t)w) {
                    std::string a, c;
                    for (int32_t x = 0; x < w; x++) {
                        a += incremental[i + (size_t)x] ? '#' : '.';
                        c += full[i + (size_t)x] ? '#' : '.';
                    }
                    fprintf(stderr, "%3d %s\n%3d %s\n", (int)(i / (size_t)w), a.c_str(),
                            (int)(i / (size_t)w), c.c_str());
                }
            }
            ASSERT_EQ(incremental, full) << "model: " << model;
        }
        // The handle is set to 0 so that TearDown does not destroy this control a second time.
        VuDestroyWindow(mle);
        mle = 0;
    }
}

// A bordered control painted again and again, scrolled both ways in
// between: after every paint the whole window shows its border and its text
// cut at the text rectangle, and no paint leaves a region or any other block
// of the graphics engine behind.
TEST_F(Mle, EveryPaintKeepsTheBorderAndTheTextOutOfTheMargins) {
    // Twelve long lines are more than 200 by 80 can show either way, so both kinds of scrolling
    // have somewhere to go.
    std::string text;
    for (int i = 0; i < 12; i++)
        text += "Line " + std::to_string(i) + " runs on past the right edge\n";
    Make(text, MLS_BORDER);
    // The text rectangle must start beyond the one-pixel border. Otherwise there would be no
    // margin for stray text to appear in, and the test would prove little.
    ASSERT_GT(V(inst->textRect.left), 1);
    ASSERT_GT(V(inst->textRect.bottom), 1);
    // Taken after Make has painted once, so blocks the control keeps for its lifetime belong to
    // the base. Each later paint must come back to this number.
    const uint32_t live = GfxLiveBlocks();
    const Rect part = {0, 0, kCx / 2, kCy / 2};
    // The steps build on each other: the scroll position one leaves behind is where the next one
    // paints. The first does nothing and so checks the paint made by Make. For the scroll messages
    // the high word of the second parameter is the command, 2 for a line and 4 for a page onward.
    struct Step {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"the first paint", [] {}},
        {"the whole window again", [&] { VuInvalidateWindow(mle); }},
        {"a line right", [&] { Send(VM_HSCROLL, 0, 2u << 16); }},
        {"a line down", [&] { Send(VM_VSCROLL, 0, 2u << 16); }},
        {"a corner", [&] { VuInvalidateRect(mle, &part, 0); }},
        {"a page right", [&] { Send(VM_HSCROLL, 0, 4u << 16); }},
        {"a page down", [&] { Send(VM_VSCROLL, 0, 4u << 16); }},
        {"the whole window after the scrolls", [&] { VuInvalidateWindow(mle); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        Drain();
        EXPECT_EQ(Mismatch(WindowPixels(), ExpectedWindow()), "");
        EXPECT_EQ(GfxLiveBlocks(), live) << "a block outlived the paint";
    }
    // Shows that the scrolling took place; if it had been ignored, the pictures would agree
    // without testing a scrolled view.
    EXPECT_GT(V(inst->hscroll), 0);
    EXPECT_GT(V(inst->topRow->number), 0);
}

TEST_F(Mle, TypingThatWrapsMovesTheRowsBelowAndDeletingTheTopRowRepaintsAll) {
    Make("aaaa bbbb cccc dddd eeee\nsecond\nthird\nfourth\nfifth\nsixth", MLS_WORDWRAP);
    const int32_t rows = Send(VM_MLEQUERYROWCOUNT);
    // x lies three pixels inside the right edge, where the test expects no letters, so that a mark
    // there disturbs no text.
    const int32_t lh = inst->lineHeight, x = inst->textRect.right - 3;
    // A mark in the blank end of the second row: a block transfer moves it,
    // a repaint would wipe it.
    auto pixel = [&](int32_t wx, int32_t wy) -> uint8_t& {
        // Returns a reference into the frame buffer, so the same lambda plants a mark and reads it
        // back. It takes window coordinates.
        return g_test_display
            .fb[(size_t)(g_test_display.height - 1 - (wy + kY)) * g_test_display.width +
                (size_t)(wx + kX)];
    };
    // The middle of the second row: with a top of 76 and a line height of 16 that row spans 44 to
    // 60, and y is 52.
    const int32_t y = inst->textRect.top - 2 * lh + lh / 2;
    pixel(x, y) = 0x77;
    // Offset 24 is the end of the first line, just before its line feed, so the typed words
    // lengthen that line and push the others down.
    Send(VM_MLESETSEL, 24, 24);
    Type(" ffffffffffffffff gggg");
    const int32_t added = Send(VM_MLEQUERYROWCOUNT) - rows;
    ASSERT_GT(added, 0);
    // Read before any Drain, so it tells what the keys did by themselves. The mark must have gone
    // down by one line height for each added row.
    EXPECT_EQ(pixel(x, y - added * lh), 0x77) << "the rows below moved down by the new rows";
    // The mark is not part of the text and has to go before the comparison, as a full repaint
    // would not draw it.
    pixel(x, y - added * lh) = 0;
    EXPECT_EQ(TextPixels(), FullRepaint());
    // The top row deleted: the whole text rectangle is painted again.
    Send(VM_VSCROLL, 0, 2u << 16);
    Drain();
    // The first visible character after scrolling one row. Deleting from 0 to three characters
    // past it takes the top row away along with what lies above it.
    const int32_t top = Send(VM_MLEQUERYFIRSTCHAR);
    // A mark near the bottom: had the control moved pixels instead of painting them, a byte of
    // 0x77 would survive somewhere in the text rectangle.
    pixel(x, inst->textRect.bottom + 1) = 0x77;
    Send(VM_MLESETSEL, 0, (uint32_t)(top + 3));
    Send(VM_MLECLEAR);
    Drain();
    const std::vector<uint8_t> after = TextPixels();
    EXPECT_EQ(std::count(after.begin(), after.end(), 0x77), 0) << "nothing was moved";
    EXPECT_EQ(after, FullRepaint());
}

// ---- editing ----

TEST_F(Mle, TypingInsertAndOvertype) {
    Make("abc\ndef", 0);
    Type("XY");
    EXPECT_EQ(Text(), "XYabc\ndef");
    VKey(VU_VK_INSERT);  // overtype
    Type("12");
    EXPECT_EQ(Text(), "XY12c\ndef");
    // The 3 replaces the c; the 4 then stands at the line end and is inserted, since overtyping
    // must not eat the line feed.
    Type("34");  // at the line end it types like insert
    EXPECT_EQ(Text(), "XY1234\ndef");
    VKey(VU_VK_INSERT);
    Type("\n");
    EXPECT_EQ(Text(), "XY1234\n\ndef");
    EXPECT_EQ(Sel(4), 7) << "Enter puts the cursor at the new line's start";
    // Offsets 2 to 4 cover the characters 12, so one q takes the place of both.
    Send(VM_MLESETSEL, 2, 4);
    Type("q");
    EXPECT_EQ(Text(), "XYq34\n\ndef") << "typing replaces the selection";
    Send(VM_MLESETSEL, 0, 2);
    VKey(VU_VK_RIGHT, VU_KC_SHIFT);  // extends to 3
    EXPECT_EQ(Sel(2), 3);
    Type("Z");
    EXPECT_EQ(Text(), "Z34\n\ndef") << "the first character after a key replaces the selection";
    EXPECT_GE(Count(MLEN_CHANGED), 1);
    EXPECT_EQ(Send(VM_MLEQUERYMODIFIED), 1);
}

TEST_F(Mle, BackspaceAndDeleteAcrossLineEndsAndDoubleByteCharacters) {
    // Offsets and lengths count bytes, so each of these characters takes two. The second byte of
    // the last one, 0x7B, is an ordinary character when it stands alone, so the control has to
    // recognise the pair by its first byte.
    const std::string kanji = "\x93\xFA\x96\x7B";  // two double-byte characters
    Make("ab\n" + kanji + "c\nd", 0);
    Send(VM_MLESETSEL, 3, 3);  // start of line 1
    VKey(VU_VK_BACKSPACE);
    EXPECT_EQ(Text(), "ab" + kanji + "c\nd");
    VKey(VU_VK_DELETE);
    EXPECT_EQ(Text(),
              "ab\x96\x7B"
              "c\nd")
        << "a double-byte character goes whole";
    // The cursor stood at 2, after ab, and one step right passes both bytes to reach 4. The
    // Backspace that follows removes both again.
    VKey(VU_VK_RIGHT);
    EXPECT_EQ(Sel(4), 4);
    VKey(VU_VK_BACKSPACE);
    EXPECT_EQ(Text(), "abc\nd");
    VKey(VU_VK_END);
    VKey(VU_VK_DELETE);
    EXPECT_EQ(Text(), "abcd") << "Delete at a line end joins the lines";
    VKey(VU_VK_END, VU_KC_CTRL);
    VKey(VU_VK_DELETE);  // nothing after the last character
    EXPECT_EQ(Text(), "abcd");
    VKey(VU_VK_HOME, VU_KC_CTRL);
    VKey(VU_VK_BACKSPACE);
    EXPECT_EQ(Text(), "abcd");
}

TEST_F(Mle, MovementKeysAndShiftSelection) {
    // The offsets used below: the first row ends at 10, the second runs from 11 to 13, the third
    // from 14 to 29.
    Make("first line\nab\nthird line here", 0);
    PcClearBeeps();
    g_vu.sysValues[6] = 1;
    VKey(VU_VK_LEFT, VU_KC_SHIFT);  // at the start: a beep, the selection kept
    EXPECT_EQ(Sel(0), 0);
    VKey(VU_VK_UP);
    // Room for four beeps, so that one beep too many would show in the count.
    PcBeep beeps[4];
    EXPECT_EQ(PcGetBeeps(beeps, 4), 2u) << "Shift+Left at the start and Up from the first row";
    g_vu.sysValues[6] = 0;
    VKey(VU_VK_END);
    EXPECT_EQ(Sel(4), 10);
    VKey(VU_VK_DOWN);
    EXPECT_EQ(Sel(4), 13) << "the short row ends before the remembered x";
    VKey(VU_VK_DOWN);
    EXPECT_GE(Sel(4), 14 + 9) << "the remembered x is kept across rows";
    // From the start, Ctrl+Right passes "first " and lands on 6. Three repeats with Shift then
    // move the cursor to 9 while the fixed end stays at 6.
    VKey(VU_VK_HOME, VU_KC_CTRL);
    VKey(VU_VK_RIGHT, VU_KC_CTRL);
    EXPECT_EQ(Sel(4), 6) << "Ctrl+Right goes to the next word";
    VKey(VU_VK_RIGHT, VU_KC_SHIFT, 3);
    EXPECT_EQ(Sel(3), 6);
    EXPECT_EQ(Sel(4), 9);
    VKey(VU_VK_END, VU_KC_SHIFT | VU_KC_CTRL);
    EXPECT_EQ(Sel(2), 29);
    // The word "here" begins 11 characters into the third row: 14 + 11 is 25.
    VKey(VU_VK_LEFT, VU_KC_CTRL);
    EXPECT_EQ(Sel(4), 25);
}

TEST_F(Mle, TabIsSwallowedByAWideTabOrLeftToTheDialog) {
    Make("x", 0);
    // With a tab nearly as wide as the text rectangle the key is reported as taken, yet nothing is
    // inserted. With a width of 8 the same key puts a tab into the text.
    inst->tabWidth = (uint16_t)(inst->textRect.right - 7);
    EXPECT_EQ(Key(VU_KC_VIRTUALKEY | VU_KC_CHAR, 9, VU_VK_TAB), 1);
    EXPECT_EQ(Text(), "x");
    inst->tabWidth = 8;
    Key(VU_KC_VIRTUALKEY | VU_KC_CHAR, 9, VU_VK_TAB);
    EXPECT_EQ(Text(), "\tx");
    VuDestroyWindow(mle);
    Make("x", MLS_IGNORETAB);
    // The answer 0 says that the control did not take the key, which leaves it for the dialog to
    // use.
    EXPECT_EQ(Key(VU_KC_VIRTUALKEY | VU_KC_CHAR, 9, VU_VK_TAB), 0);
    EXPECT_EQ(Text(), "x");
    EXPECT_EQ(Send(VM_QUERYDIALOGCODE), 0x400);
}

TEST_F(Mle, WordWrapChangedWhileEditing) {
    Make("one two three four five six seven eight nine ten eleven twelve", 0);
    // Without word wrap a line is one row, however far it runs past the right edge.
    EXPECT_EQ(Send(VM_MLEQUERYROWCOUNT), 1);
    EXPECT_EQ(Send(VM_MLESETWORDWRAP, 1), 1);
    Drain();
    const int32_t rows = Send(VM_MLEQUERYROWCOUNT);
    EXPECT_GT(rows, 1);
    VKey(VU_VK_END, VU_KC_CTRL);
    Type(" thirteen fourteen fifteen sixteen");
    EXPECT_GT(Send(VM_MLEQUERYROWCOUNT), rows);
    EXPECT_EQ(TextPixels(), FullRepaint());
    EXPECT_EQ(Send(VM_MLESETWORDWRAP, 0), 1);
    Drain();
    EXPECT_EQ(Send(VM_MLEQUERYROWCOUNT), 1);
    Type("!");
    EXPECT_EQ(Text(),
              "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
              "fifteen sixteen!");
    EXPECT_EQ(TextPixels(), FullRepaint());
}

TEST_F(Mle, TextLimitAndItsNotifications) {
    Make("abcd", 0);
    // The text has 4 characters, so a limit of 3 is exceeded by 1, and that excess is the answer.
    // The query after it gives -1, no limit, which shows that nothing was changed.
    EXPECT_EQ(Send(VM_MLESETTEXTLIMIT, 3), 1) << "the excess; the old limit stays";
    EXPECT_EQ(Send(VM_MLEQUERYTEXTLIMIT), -1);
    EXPECT_EQ(Send(VM_MLESETTEXTLIMIT, 4), 0) << "a limit equal to the length is taken";
    VKey(VU_VK_END);
    Type("e");
    EXPECT_EQ(Text(), "abcd");
    ASSERT_EQ(Count(MLEN_LIMITEXCESS), 1);
    EXPECT_EQ(V(Notes().back().p2), 1u);
    // Enter at the limit: an overflow record, nothing typed.
    Notes().clear();
    Type("\n");
    ASSERT_EQ(Count(MLEN_OVERFLOW), 1);
    EXPECT_EQ(V(Notes()[0].overflow.errors), (uint32_t)MLE_OVF_TEXTLIMIT);
    // The owner accepts the excess: the key goes in once, not again and again.
    Answers()[MLEN_LIMITEXCESS] = 1;
    Notes().clear();
    EXPECT_EQ(Key(VU_KC_CHAR | VU_KC_SCANCODE, 'f', 0, 5), 1);
    EXPECT_EQ(Text(), "abcdf") << "a repeat count is ignored with limits active";
    EXPECT_EQ(Count(MLEN_LIMITEXCESS), 2) << "once before, once after the edit";
    // Non-interactive: the insertion is refused with an overflow record.
    Answers().clear();
    Notes().clear();
    EXPECT_EQ(Send(VM_MLEINSERT, (uint32_t)(uintptr_t) "xyz"), 0);
    EXPECT_EQ(Text(), "abcdf");
    ASSERT_EQ(Count(MLEN_OVERFLOW), 1);
    EXPECT_EQ(V(Notes()[0].overflow.errors), (uint32_t)MLE_OVF_TEXTLIMIT);
}

// ---- mouse ----

TEST_F(Mle, MouseDragSelectsAndScrollsOnTimerOneUntilReleased) {
    std::string text;
    for (int i = 0; i < 30; i++) text += "row " + std::to_string(i) + "\n";
    Make(text, 0);
    const int32_t lh = inst->lineHeight, top = inst->textRect.top;
    // The middle of the first row; the move after it goes to the middle of the second. Row 0 with
    // its line feed has 6 characters, so the selection then ends at 6.
    Mouse(VM_MOUSE1DOWN, inst->textRect.left + 1, top - lh / 2);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), mle);
    EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), mle);
    Mouse(VM_MOUSEMOVE, inst->textRect.left + 1, top - lh - lh / 2);
    EXPECT_EQ(Sel(1), 0);
    EXPECT_EQ(Sel(2), 6) << "the drag selects to the row under the pointer";
    EXPECT_EQ(Send(VM_MLEQUERYFIRSTCHAR), 0);
    // Below the window: timer 1 runs and every tick scrolls at the pointer.
    g_mouse.rec.x = kX + 20;
    g_mouse.rec.y = 0;
    Mouse(VM_MOUSEMOVE, 20, -kY);
    const int32_t first = V(inst->topRow->number);
    std::vector<int32_t> tops;
    for (int tick = 0; tick < 4; tick++) {
        // The clock moves 120 units, more than the auto-repeat period of 50, yet the test expects
        // one row for each pass of the loop and not one for each period that went by.
        FakeTimeOfDay() += 120;
        MessageRec m;
        while (VuPeekMessage(&spine.anchor, &m, 0, 0, 0, 1)) VuDispatchMessage(&spine.anchor, &m);
        tops.push_back(V(inst->topRow->number));
    }
    // The first tick may fall in the next clock step; then one row a tick.
    EXPECT_GE(tops[0], first);
    for (int i = 1; i < 4; i++) EXPECT_EQ(tops[i], tops[i - 1] + 1) << i;
    Mouse(VM_MOUSE1UP, 20, -kY);
    EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), 0u);
    const int32_t stopped = tops.back();
    // After the button is released a long wait must scroll nothing, which shows that the timer has
    // stopped.
    FakeTimeOfDay() += 500;
    MessageRec m;
    while (VuPeekMessage(&spine.anchor, &m, 0, 0, 0, 1)) VuDispatchMessage(&spine.anchor, &m);
    EXPECT_EQ(V(inst->topRow->number), stopped);
    EXPECT_EQ(Sel(1), 0);
    EXPECT_GT(Sel(2), 6);
}

TEST_F(Mle, MarginClickGoesToTheOwner) {
    Make("text", 0);
    Answers()[MLEN_MARGINCLICK] = 1;
    // x 1 lies left of the text rectangle, whose margin is 4. The owner's answer of 1 keeps the
    // control from starting a selection by mouse.
    Mouse(VM_MOUSE1DOWN, 1, kCy / 2);
    ASSERT_EQ(Count(MLEN_MARGINCLICK), 1);
    EXPECT_FALSE(inst->state & MLE_ST_MOUSESEL) << "the owner took the click";
}

// ---- transfers ----

TEST_F(Mle, ExportInPiecesAndImportAcrossCalls) {
    Make("ab\ncd", 0);
    char buf[8];
    Send(VM_MLESETIMPORTEXPORT, (uint32_t)(uintptr_t)buf, 4);
    int32_t off = 0, count = 5;
    // Format 0 writes a line end as two bytes while the text counts it as one character: 4 bytes
    // go out and off moves by 3.
    EXPECT_EQ(Send(VM_MLEEXPORT, (uint32_t)(uintptr_t)&off, (uint32_t)(uintptr_t)&count), 4);
    EXPECT_EQ(std::string(buf, 4), "ab\r\n");
    EXPECT_EQ(off, 3);
    EXPECT_EQ(Send(VM_MLEEXPORT, (uint32_t)(uintptr_t)&off, (uint32_t)(uintptr_t)&count), 2);
    EXPECT_EQ(std::string(buf, 2), "cd");
    // A 3-byte buffer ends before the pair.
    Send(VM_MLESETIMPORTEXPORT, (uint32_t)(uintptr_t)buf, 3);
    off = 0, count = 5;
    // The buffer would have one byte left after ab, but a CR LF pair is not split between two
    // calls, so 2 bytes come out and off stops before the line end.
    EXPECT_EQ(Send(VM_MLEEXPORT, (uint32_t)(uintptr_t)&off, (uint32_t)(uintptr_t)&count), 2);
    EXPECT_EQ(off, 2);
    EXPECT_EQ(Send(VM_MLEQUERYLENGTH, 0, (uint32_t)-1), 6) << "the line end counts 2";
    Send(VM_MLESETTRANSFERFORMAT, 1);
    EXPECT_EQ(Send(VM_MLEQUERYLENGTH, 0, (uint32_t)-1), 5);
    Send(VM_MLESETTRANSFERFORMAT, 0);
    // The row length is asked for by a character offset: the first row exports ab and the pair, 4
    // bytes, and the row at offset 3 exports cd, 2 bytes.
    EXPECT_EQ(Send(VM_MLEQUERYEXPORTROWLENGTH, 0), 4);
    EXPECT_EQ(Send(VM_MLEQUERYEXPORTROWLENGTH, 3), 2);
}

TEST_F(Mle, ImportTable) {
    // Each case sends its pieces in separate import calls. A CR that ends one piece and an LF that
    // begins the next must make one line end. In format 1 the LF alone ends a line and a CR stays
    // an ordinary character.
    struct Case {
        const char* before;
        uint16_t format;
        std::vector<std::string> pieces;
        int32_t at;
        const char* after;  // LF line ends
        int32_t lines;      // rows, word wrap being off
    } cases[] = {
        {"abc", 0, {"x\r\ny"}, 0, "x\nyabc", 2},
        {"ab", 0, {"\r", "\nb"}, 1, "a\nbb", 2},
        {"ab", 1, {"x\ry"}, 2, "abx\ry", 1},
        {"ab", 1, {"1\n2\n"}, 1, "a1\n2\nb", 3},
        {"ab", 0, {"\x93"}, 0, "ab", 1},  // only a lead byte: nothing
        {"ab", 2, {"zz"}, 0, "ab", 1},    // no import in the CR format
        // A lead byte before a line end is a character of its own: the line
        // end stays one.
        {"ab", 0, {"x\x82\r\ny"}, 2, "abx\x82\ny", 2},
        {"ab", 0, {"1\r\nx\x93\r\n2"}, 0, "1\nx\x93\n2ab", 3},
        {"ab", 1, {"x\x93\ny\x93\nz"}, 0, "x\x93\ny\x93\nzab", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before + std::string(" <- ") + c.pieces[0]);
        Make(c.before, 0);
        // The control moves this offset on with each import, so the following piece continues
        // behind the one before.
        int32_t at = c.at;
        for (const std::string& p : c.pieces) {
            std::string copy = p;
            Send(VM_MLESETTRANSFERFORMAT, c.format);
            Send(VM_MLESETIMPORTEXPORT, (uint32_t)(uintptr_t)copy.data(), (uint32_t)copy.size());
            Send(VM_MLEIMPORT, (uint32_t)(uintptr_t)&at, (uint32_t)copy.size());
        }
        Send(VM_MLESETTRANSFERFORMAT, 0);
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(Send(VM_MLEQUERYROWCOUNT), c.lines);
        VuDestroyWindow(mle);
        mle = 0;
    }
}

TEST_F(Mle, SelectedTextKeepsToTheBuffer) {
    Make("abc\ndef", 0);
    Send(VM_MLESETSEL, 1, 6);
    // Offsets 1 to 6 are bc, the line end and de; with the line end as two bytes and the closing
    // zero that makes 7.
    EXPECT_EQ(Send(VM_MLEQUERYSELTEXT, 0, 0), 7) << "without a buffer: the size it takes";
    char buf[16];
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(Send(VM_MLEQUERYSELTEXT, (uint32_t)(uintptr_t)buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "bc\r\nde");
    memset(buf, '#', sizeof buf);
    // bc and the zero take 3 of the 4 bytes. The pair would need two more and is left out whole.
    EXPECT_EQ(Send(VM_MLEQUERYSELTEXT, (uint32_t)(uintptr_t)buf, 4), 3);
    EXPECT_STREQ(buf, "bc") << "the CR LF pair does not fit with the zero";
    EXPECT_EQ(buf[4], '#') << "nothing past the caller's buffer";
}

TEST_F(Mle, ClipboardCopyCutAndPasteThroughTheClipboardFile) {
    Make("ab\ncd\nef", 0);
    // Reads the clipboard file byte by byte, closing zero included, and gives a marker text if
    // there is no such file. That tells an untouched clipboard from one that holds an empty text.
    auto clip = [] {
        DOS_FILE* f = dos_fopen("MVU.CLP", "rb");
        if (!f) return std::string("<none>");
        std::string s;
        int c;
        while ((c = dos_fgetc(f)) != -1) s += (char)c;
        dos_fclose(f);
        return s;
    };
    EXPECT_EQ(Send(VM_MLECOPY), 0) << "an empty selection";
    EXPECT_EQ(clip(), "<none>") << "leaves the clipboard untouched";
    Send(VM_MLESETSEL, 1, 7);
    // The selection b, cd, e with two line ends of two bytes each comes to 8. The file holds a
    // zero after them, so the expected string is built with an explicit length of 9; without it
    // the string would end at the zero.
    EXPECT_EQ(Send(VM_MLECOPY), 8);
    EXPECT_EQ(clip(), std::string("b\r\ncd\r\ne\0", 9));
    EXPECT_EQ(Send(VM_MLECUT), 8);
    EXPECT_EQ(Text(), "af");
    VKey(VU_VK_END, VU_KC_CTRL);
    EXPECT_EQ(Key(VU_KC_VIRTUALKEY | VU_KC_SHIFT, 0, VU_VK_INSERT), 1);  // Shift+Insert pastes
    EXPECT_EQ(Text(), "afb\ncd\ne");
    // Ctrl+C and Ctrl+X reach the same commands.
    Send(VM_MLESETSEL, 0, 2);
    Key(VU_KC_CHAR | VU_KC_CTRL, 'c', 0);
    EXPECT_EQ(clip(), std::string("af\0", 3));
    Key(VU_KC_CHAR | VU_KC_CTRL, 'x', 0);
    EXPECT_EQ(Text(), "b\ncd\ne");
    Key(VU_KC_CHAR | VU_KC_CTRL, 'v', 0);
    EXPECT_EQ(Text(), "afb\ncd\ne");
    // An empty clipboard: the paste fails with its notification.
    VuOpenClipboard(&spine.anchor);
    VuEmptyClipboard(&spine.anchor);
    VuCloseClipboard(&spine.anchor);
    Notes().clear();
    EXPECT_EQ(Send(VM_MLEPASTE), 0);
    ASSERT_EQ(Count(MLEN_CLIPBOARDFAIL), 1);
    EXPECT_EQ(V(Notes()[0].p2), 2u);
}

// ---- messages ----

TEST_F(Mle, MessageTable) {
    Make("line one\nline two", 0);
    // The rows run in order on one control and depend on each other: a set message answers with
    // the value before it, and queries see what earlier rows left. Insert a new row with care for
    // the state around it.
    struct Row {
        uint32_t msg, p1, p2;
        int32_t want;
    } rows[] = {
        {VM_MLEQUERYTEXTLENGTH, 0, 0, 17},
        {VM_MLEQUERYROWCOUNT, 0, 0, 2},
        {VM_MLEROWSTART, 1, 0, 9},
        {VM_MLEROWOFOFFSET, 12, 0, 1},
        {VM_MLEQUERYROWLENGTH, 2, 0, 7},
        {VM_MLEQUERYROWLENGTH, 12, 0, 5},
        {VM_MLEQUERYWORDWRAP, 0, 0, 0},
        {VM_MLEQUERYTABWIDTH, 1, 0, 0},
        {VM_MLESETTABWIDTH, 40, 1, 0},
        {VM_MLESETTABWIDTH, 40, 0, 40},
        {VM_MLEQUERYTABWIDTH, 0, 0, 40},
        {VM_MLEQUERYREADONLY, 0, 0, 0},
        {VM_MLESETREADONLY, 1, 0, 0},
        {VM_MLESETREADONLY, 0, 0, 32},
        {VM_MLEQUERYMODIFIED, 0, 0, 0},
        {VM_MLESETMODIFIED, 1, 0, 0},
        {VM_MLESETMODIFIED, 0, 0, 1},
        {VM_MLESETTRANSFERFORMAT, 1, 0, 0},
        {VM_MLESETTRANSFERFORMAT, 0, 0, 1},
        {VM_MLESETSEL, 3, 12, 1},
        {VM_MLEQUERYSEL, 0, 0, 12 << 16 | 3},
        {VM_MLEQUERYSEL, 1, 0, 3},
        {VM_MLEQUERYSEL, 2, 0, 12},
        {VM_MLEQUERYSEL, 3, 0, 3},
        {VM_MLEQUERYSEL, 4, 0, 12},
        {VM_MLEQUERYSEL, 5, 0, 0},
        {VM_MLEQUERYBACKCOLOR, 0, 0, 0},
        {0x1C5, 0, 0, 0},
        {VM_MLEDELETE, 0, 5, 5},
        {VM_MLEQUERYTEXTLENGTH, 0, 0, 12},
        {VM_MLEDISABLEREFRESH, 0, 0, 1},
        {VM_MLESETSEL, 0, 3, 1},
        {VM_MLECLEAR, 0, 0, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.msg);
        EXPECT_EQ(Send(r.msg, r.p1, r.p2), r.want);
    }
    EXPECT_FALSE(inst->state & MLE_ST_DRAWINGOFF) << "a clear that deletes turns drawing on";
    // The deletion removes "line " and leaves 12 characters of 17. Selecting 0 to 3 and clearing
    // then takes "one" away, and the line feed stays at the front.
    EXPECT_EQ(Text(), "\nline two");
}

TEST_F(Mle, NotificationsTable) {
    Make("some text\nmore", 0);
    // The notes are emptied before each step and compared as a whole list, so an additional
    // notification or a different order fails too. The focus comes first and goes last; the steps
    // between run with it.
    struct Step {
        std::function<void(Mle&)> act;
        std::vector<uint16_t> codes;
    } steps[] = {
        {[](Mle& t) { t.Focus(); }, {MLEN_FOCUSIN}},
        {[](Mle& t) { t.Type("x"); }, {MLEN_CHANGED}},
        {[](Mle& t) {
             t.Send(VM_VSCROLL, 0, 2u << 16);
             t.Drain();
         },
         {MLEN_TOPROW}},
        {[](Mle& t) { t.Send(VM_MLESETMODIFIED, 1); }, {MLEN_CHANGED}},
        {[](Mle& t) { t.Send(VM_SETFOCUS, t.owner, 0); }, {MLEN_FOCUSOUT}},
    };
    for (Step& s : steps) {
        Notes().clear();
        s.act(*this);
        std::vector<uint16_t> got;
        for (const Note& n : Notes()) got.push_back(n.code);
        EXPECT_EQ(got, s.codes);
    }
}

TEST_F(Mle, QueryCursorPoint) {
    Make("abc\ndef", 0);
    // Filled with values that cannot be the answer, so a match below shows that the control wrote
    // the point.
    int32_t pt[4] = {-5, -5, 9, 9};
    EXPECT_EQ(Send(VM_QUERYCURSORPOINT, (uint32_t)(uintptr_t)pt), 0) << "without the focus";
    Focus();
    Send(VM_MLESETSEL, 5, 5);
    EXPECT_EQ(Send(VM_QUERYCURSORPOINT, (uint32_t)(uintptr_t)pt), 1);
    MlePosition p = inst->cursor;
    Point want;
    CtlMlePositionPoint(inst, &p, &want);
    EXPECT_EQ(pt[0], want.x);
    EXPECT_EQ(pt[1], want.y);
    // Offset 5 is in the second row, whose baseline is two line heights below the top plus the
    // descender.
    EXPECT_EQ(pt[1], inst->textRect.top - 2 * inst->lineHeight + inst->descender);
    Send(VM_MLESETREADONLY, 1);
    EXPECT_EQ(Send(VM_QUERYCURSORPOINT, (uint32_t)(uintptr_t)pt), 0) << "read-only";
}

TEST_F(Mle, SelectionOffsetsAbove65535ReportFFFF) {
    Make("", 0);
    std::string chunk;
    // 600 lines of 100 characters make 60000, and two such imports make the 120000 checked below.
    for (int i = 0; i < 600; i++) chunk += std::string(99, 'a') + "\n";
    int32_t at = 0;
    for (int i = 0; i < 2; i++) {
        std::string copy = chunk;
        Send(VM_MLESETIMPORTEXPORT, (uint32_t)(uintptr_t)copy.data(), (uint32_t)copy.size());
        Send(VM_MLESETTRANSFERFORMAT, 1);
        ASSERT_GT(Send(VM_MLEIMPORT, (uint32_t)(uintptr_t)&at, (uint32_t)copy.size()), 0);
    }
    ASSERT_EQ(Send(VM_MLEQUERYTEXTLENGTH), 120000);
    Send(VM_MLESETSEL, 100, 70000);
    // The two ends share one word, 16 bits each. 70000 does not fit into its half and is reported
    // as 0xFFFF, while 100 still is exact; the single queries give the full values.
    EXPECT_EQ((uint32_t)Sel(0), 0xFFFFu << 16 | 100);
    EXPECT_EQ(Sel(2), 70000);
}

TEST_F(Mle, ReadOnlyRefusesEditsButMoves) {
    Make("abc", MLS_READONLY);
    EXPECT_EQ(Type("x"), 0);
    EXPECT_EQ(VKey(VU_VK_DELETE), 0);
    // Movement still counts as a key taken. Only changes to the text are refused with 0.
    EXPECT_EQ(VKey(VU_VK_RIGHT), 1);
    EXPECT_EQ(Sel(4), 1);
    EXPECT_EQ(Text(), "abc");
}

}  // namespace

namespace {

TEST_F(Mle, FormatSizeAndTabWidthRefusedWhenTheTextOverflows) {
    Make("a\nb\nc\nd", 0);
    const int32_t lh = inst->lineHeight;
    // Four rows need four line heights, and two are offered, so the excess is 2 * lh. The control
    // writes the excess over the caller's array, which is why it is filled anew before the second
    // attempt.
    int32_t size[2] = {500, 2 * lh};
    Notes().clear();
    EXPECT_EQ(Send(VM_MLESETFORMATSIZE, (uint32_t)(uintptr_t)size, MLE_FMT_VERTCHECK), 0);
    EXPECT_EQ(size[0], 0);
    EXPECT_EQ(size[1], 2 * lh) << "the vertical excess";
    int32_t got[2] = {0, 0};
    // Starts with a value other than the expected 0, so that the query must have stored its
    // answer.
    uint32_t flags = 9;
    Send(VM_MLEQUERYFORMATSIZE, (uint32_t)(uintptr_t)got, (uint32_t)(uintptr_t)&flags);
    EXPECT_EQ(flags, 0u) << "the old flags stay";
    size[0] = 500;
    size[1] = 10 * lh;
    EXPECT_EQ(Send(VM_MLESETFORMATSIZE, (uint32_t)(uintptr_t)size, MLE_FMT_VERTCHECK), 1);
    Send(VM_MLEQUERYFORMATSIZE, (uint32_t)(uintptr_t)got, (uint32_t)(uintptr_t)&flags);
    EXPECT_EQ(got[1], 10 * lh);
    EXPECT_EQ(flags, (uint32_t)MLE_FMT_VERTCHECK);
    // Typing past the format height asks the owner, who refuses: a beep, the
    // line stays.
    VKey(VU_VK_END, VU_KC_CTRL);
    // The format has room for ten rows and the text has four. Six of the seven Enters fill it, and
    // the seventh asks for more.
    Type("\n\n\n\n\n\n\n");
    EXPECT_GE(Count(MLEN_HEIGHTEXCESS), 1);
    EXPECT_EQ(Send(VM_MLEQUERYTABWIDTH), V((int32_t)inst->tabWidth));
}

}  // namespace

// ---- the text cursor ----

// In a control a little less than two rows high, the row after Enter shows
// only in part, and typing on it scrolls the view down to it: the paint this
// calls at once comes in the middle of the key. The cursor's image must leave the
// screen before every change of its pixels, so that only the one at the
// cursor stays, and none once the focus goes.
TEST_F(Mle, OneRowControlLeavesOnlyTheCursorsOwnImageAfterScrolling) {
    Make("", 0);
    const int32_t lh = inst->lineHeight;
    // The margins are added on top, so the text rectangle itself is three pixels short of two
    // rows. The assertion below depends on this.
    VuSetWindowPos(mle, 0, kX, kY, kCx, 2 * lh - 3 + 2 * inst->vMargin, VU_POS_SIZE);
    Drain();
    ASSERT_EQ(inst->textRect.top - inst->textRect.bottom, 2 * lh - 3);
    Focus();
    Drain();
    for (const char* keys : {"Hello world", "\n", "s", "e"}) {
        Type(keys);
        Drain();
        Text();  // as an owner that reads the text after each change
    }
    ASSERT_EQ(Text(), "Hello world\nse");
    // Packed fields are compared through copies.
    const MleRow* top = inst->topRow;
    // The first row's link backwards leads to itself, so a different row above proves that the
    // view has scrolled.
    const MleRow* above = top->prev;
    ASSERT_NE(top, above) << "the view scrolled to the second row";
    Point at;
    CtlMlePositionPoint(inst, &inst->cursor, &at);
    const std::vector<uint8_t> shown = TextPixels();
    // Taking the focus away removes the cursor, so the pixels that differ between the two pictures
    // are the cursor's alone.
    Send(VM_SETFOCUS, owner, 0);
    const std::vector<uint8_t> hidden = TextPixels();
    const int32_t width = inst->textRect.right - inst->textRect.left;
    std::vector<int32_t> columns;
    for (size_t i = 0; i < shown.size(); i++)
        if (shown[i] != hidden[i]) {
            // The position within the row plus the left edge gives the window column. Columns are
            // gathered without repeats: a cursor one pixel wide leaves exactly one, and a
            // forgotten image elsewhere would add another.
            const int32_t x = inst->textRect.left + (int32_t)i % width;
            if (std::find(columns.begin(), columns.end(), x) == columns.end()) columns.push_back(x);
        }
    EXPECT_EQ(columns, std::vector<int32_t>{at.x}) << "one image, at the cursor";
    EXPECT_EQ(hidden, FullRepaint()) << "no image left behind";
}

// ---- the mouse pointer while typing ----

namespace {

// A function static, because the window procedure below has no access to the fixture. SetUp fills
// it and TearDown clears it before another test can see a destroyed pointer.
BitmapRec*& TestPointer() {
    static BitmapRec* p;
    return p;
}

// A frame over the whole screen holding the control: it passes the focus
// on as frames do, keeps the test's pointer over itself and chooses it for
// the control.
int32_t PointerFrameProc(VuHandle w, uint32_t m, uint32_t p1, uint32_t p2) {
    WindowRec* r = VuWindowOf(w);
    FrameData* fd = r ? VuFrameDataOf(r) : nullptr;
    switch (m) {
        // Answered here and not passed on, so the default procedure has no chance to set another
        // pointer over the frame.
        case VM_MOUSEMOVE: return 1;
        case VM_QUERYCONTROLPOINTER: return (int32_t)(uintptr_t)TestPointer();
        case VM_FOCUSNOTIFY:
            if (!fd) break;
            return VuFrameFocusChange(w, p1,
                                      (VuHandle*)((uint8_t*)fd + offsetof(FrameData, focusChild)),
                                      fd, p2 >> 16, p2 & 0xFFFF);
        case VM_ACTIVATE:
            if (!fd) break;
            // The low word tells whether the frame becomes active. The state is kept in the
            // frame's flags, where the focus handling can find it.
            if (p1 & 0xFFFF)
                fd->flags |= FRAME_ACTIVE;
            else
                fd->flags &= (uint16_t)~FRAME_ACTIVE;
            return 0;
        case VM_CHAINQUERY: return (int32_t)VuQueryChainWindow(w, p1 & 0xFFFF, p2);
    }
    return VuDefWindowProc(w, m, p1, p2);
}

// Screen places (y upward): over the text, over the control's left margin,
// and over the frame beside the control.
enum { kOverTextX = kX + 50, kOverTextY = kY + 40, kBlink = 500 };
const Point kOverText = {kOverTextX, kOverTextY};
// Window x 1 is inside the left margin of 4, so it is over the control but not over its text.
const Point kOverMargin = {kX + 1, kOverTextY};
// The control ends at x 210 and this point is at 260, over the frame that covers the 320 pixels of
// the screen.
const Point kBeside = {kX + kCx + 50, kOverTextY};

// BIOS key words.
enum : uint16_t { kKeyA = 0x1E61, kKeyB = 0x3062, kKeyLeft = 0x4B00, kKeyF1 = 0x3B00 };

// The control in a frame on a test PC whose mouse driver moves the pointer
// on the test display, keys through the BIOS keyboard buffer.
struct MlePointer : ::testing::Test {
    BareSpine spine;
    MleFontBench b;
    VuHandle frame = 0, mle = 0;
    MleInstance* inst = nullptr;
    PointerArt art = TestArt(3, 36);
    BitmapRec* pointer = nullptr;

    void SetUp() override {
        ASSERT_EQ(b.Up(NIMBRO_FONT_DIR), 1);
        VuWireLayers();  // drawing takes the pointer off where it draws
        VuCreateScratchRegions();
        VuSetWindowPos(VU_HWND_DESKTOP, 0, 0, 0, 320, 120, VU_POS_SIZE);
        ASSERT_EQ(CtlRegisterClasses(), 1);
        g_vu.sysValues[1] = 500;
        g_vu.sysValues[2] = g_vu.sysValues[3] = 4;
        g_vu.sysValues[9] = kBlink;  // the text cursor's blink
        g_vu.sysValues[11] = 50;
        g_vu.sysValues[48] = 1;
        g_vu.sysValues[59] = 1;
        VuRegisterClass(&spine.anchor, VuClassName("PtrFrm"), PointerFrameProc, VU_CLASS_FRAME,
                        VU_FRAME_WINDOW_BYTES);
        frame = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("PtrFrm"), "", VU_STYLE_VISIBLE, 0, 0,
                               320, 120, 0, VU_HWND_TOP, 0, 0, 0);
        // The frame has to exist before the mouse does, as the pointer's moves go to the window
        // below it. The mouse in turn needs graphics mode to be set.
        ASSERT_TRUE(frame);
        SetGraphicsMode();
        ASSERT_EQ(VuMouseSetUp(320, 120), 2);
        const std::string bytes = PointerResourceBytes(art);
        pointer = VuPointerFromResource((const uint8_t*)bytes.data(), (uint32_t)bytes.size());
        ASSERT_TRUE(pointer);
        // The frame's procedure hands out this pointer for the control, so it must be stored
        // before the first mouse message is pumped.
        TestPointer() = pointer;
        VuSetPointer(VU_HWND_DESKTOP, pointer);
        VuShowPointer(VU_HWND_DESKTOP, 1);
        Pump();
    }
    void TearDown() override {
        if (mle) VuDestroyWindow(mle);
        if (frame) VuDestroyWindow(frame);
        // The mouse is shut down and the pointer deselected before the pointer is destroyed, so
        // nothing can draw from it afterwards.
        VuMouseShutDown();
        VuSetPointer(VU_HWND_DESKTOP, nullptr);
        if (pointer) VuDestroyPointer(pointer);
        TestPointer() = nullptr;
        DriverBusyFlag = 0;
        if (spine.app) VuDestroyQueue(spine.app);
        spine.app = nullptr;
        VuFreeScratchRegions();
        VuUnwireLayers();
        b.Down();
    }

    // The control over text in Helv 16, with the focus; the mouse's
    // presence as system value 48 tells it at its creation.
    void Make(const std::string& text, uint32_t style = 0) {
        // Here the frame is both parent and owner, so focus changes and the question for the
        // control's pointer go to PointerFrameProc.
        mle = VuCreateWindow(frame, VuClassId(10), text.c_str(), VU_STYLE_VISIBLE | style, kX, kY,
                             kCx, kCy, frame, VU_HWND_TOP, 7, nullptr, nullptr);
        ASSERT_TRUE(mle);
        inst = (MleInstance*)VuQueryWindowPointer(mle, 4);
        ASSERT_TRUE(inst && Mle::UseHelv(inst->ps));
        inst->backColour = 0x000000;
        ASSERT_EQ(CtlMleFontMetrics(inst), 1);
        inst->hMargin = inst->vMargin = 4;
        VuSendMessage(mle, VM_SIZE, kCx, kCx | kCy << 16);
        VuInvalidateWindow(mle);
        Pump();
        VuSetFocus(VU_HWND_DESKTOP, mle);
        Pump();
        // The tests depend on real focus, for keys arrive through the queue and not by direct
        // messages.
        ASSERT_TRUE(inst->state & MLE_ST_FOCUS);
    }
    // Unlike Drain this has no filter and dispatches paint, keys, mouse and timers alike. The
    // limit ends it if messages keep coming.
    void Pump() {
        MessageRec m;
        for (int n = 0; n < 5000 && VuPeekMessage(&spine.anchor, &m, 0, 0, 0, 1); n++)
            VuDispatchMessage(&spine.anchor, &m);
    }
    void Key(uint16_t word) {
        // BIOS interrupt 16h, function 05h, puts a key word into the keyboard buffer. The scan
        // code is in the high byte and the character in the low one: 0x1E61 is scan code 0x1E with
        // the letter a. Keys without a character have 0 there.
        PcRegs r{};
        r.ah = 0x05;
        r.cx = word;
        PcInt86(0x16, &r);
        Pump();
    }
    void MoveTo(Point p, unsigned buttons = 0) {
        // The mouse driver counts y downward from the top, the screen places here upward, so 60
        // becomes 59 on a height of 120.
        PcTestMouse(p.x, 119 - p.y, 320, 120, buttons);
        PcPoll();
        Pump();
    }
    void Tick(uint32_t ms) {
        // Advances the virtual clock in steps of 10 and pumps after each, so a timer is handled
        // close to its due time instead of after one large jump.
        for (uint32_t t = 0; t < ms; t += 10) {
            FakeTimeOfDay() += 10;
            Pump();
        }
    }
    // System value 44 counts how often the pointer is hidden; it is on the screen at 0. Hides add
    // up, so one show does not undo two hides.
    int32_t HideCount() { return VuQuerySysValue(&spine.anchor, 44); }
    // The whole text; the selection is put back.
    std::string Text() {
        std::vector<char> buf(256);
        // The fixed end and the cursor are saved, not the lower and upper end, so that a selection
        // made backwards comes back in its direction.
        const int32_t a = VuSendMessage(mle, VM_MLEQUERYSEL, 3, 0);
        const int32_t c = VuSendMessage(mle, VM_MLEQUERYSEL, 4, 0);
        VuSendMessage(mle, VM_MLESETSEL, 0, 0xFFFF);
        const int32_t n = VuSendMessage(mle, VM_MLEQUERYSELTEXT, (uint32_t)(uintptr_t)buf.data(),
                                        (uint32_t)buf.size());
        VuSendMessage(mle, VM_MLESETSEL, (uint32_t)a, (uint32_t)c);
        // The length includes the closing zero, which is taken off. The buffer of 256 is enough
        // for the short texts used here.
        return n > 0 ? std::string(buf.data(), (size_t)n - 1) : "";
    }

    // The picture s with the pointer's opaque pixels, its hot spot on p.
    std::vector<uint8_t> Overlay(const std::vector<uint8_t>& s, Point p) {
        std::vector<uint8_t> out = s;
        const int32_t w = g_test_display.width, h = g_test_display.height;
        for (int32_t j = 0; j < art.h; j++)
            for (int32_t i = 0; i < art.w; i++) {
                // Art rows count upward like screen y, and the pixel at the hot spot falls on p.
                // Pixels beyond the screen and transparent ones are passed over.
                const int32_t sx = p.x - art.hx + i, sy = p.y - art.hy + j;
                if (sx < 0 || sy < 0 || sx >= w || sy >= h || art.clear(i, j)) continue;
                out[(size_t)(h - 1 - sy) * w + sx] = g_disp_pointer_colours[art.colour(i, j) & 15];
            }
        return out;
    }
    // The whole screen is what lies under the pointer with the pointer at p.
    ::testing::AssertionResult ShowsPointerAt(Point p) {
        // Must start from a count of 0, because the check hides the pointer once and shows it
        // again; with an earlier hide outstanding the second call would not bring it back.
        if (HideCount() != 0) return ::testing::AssertionFailure() << "the pointer is hidden";
        const std::vector<uint8_t> shown = g_test_display.fb;
        VuShowPointer(VU_HWND_DESKTOP, 0);
        const std::vector<uint8_t> under = g_test_display.fb;
        VuShowPointer(VU_HWND_DESKTOP, 1);
        // Three conditions: the picture is the background with the pointer laid over it, the
        // pointer changed something at all, and hiding and showing it gave the same picture again.
        if (shown == Overlay(under, p) && shown != under && g_test_display.fb == shown)
            return ::testing::AssertionSuccess();
        const std::vector<uint8_t> want = Overlay(under, p);
        size_t n = 0, first = 0;
        for (size_t i = 0; i < want.size(); i++)
            if (want[i] != shown[i] && n++ == 0) first = i;
        return ::testing::AssertionFailure()
               << "the picture lacks the pointer at " << p.x << "," << p.y << ": " << n
               << " pixels differ, the first at " << first % g_test_display.width << ","
               << (g_test_display.height - 1 - (int32_t)(first / g_test_display.width))
               << (shown == under ? "; nothing drawn" : "")
               << (VuQueryPointer(VU_HWND_DESKTOP) != pointer ? "; another pointer" : "");
    }
    // None of the pointer's pixels is on the screen at p.
    ::testing::AssertionResult ShowsNoPointerAt(Point p) {
        // If laying the pointer over the screen changes nothing, it is already there. This reads
        // the pixels alone and leaves the hide count as it was.
        if (Overlay(g_test_display.fb, p) != g_test_display.fb)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the pointer is drawn at " << p.x << "," << p.y;
    }
};

TEST_F(MlePointer, TypingOverTheTextHidesThePointerUntilTheMouseMoves) {
    Make("hello");
    MoveTo(kOverText);
    ASSERT_EQ(HideCount(), 0);
    ASSERT_TRUE(ShowsPointerAt(kOverText));
    Key(kKeyA);
    EXPECT_EQ(Text(), "ahello");
    EXPECT_EQ(HideCount(), 1) << "typed over the text: hidden";
    EXPECT_TRUE(ShowsNoPointerAt(kOverText));
    Key(kKeyB);
    // A second hide would raise the count to 2, and the single show on the next mouse move would
    // then leave the pointer invisible.
    EXPECT_EQ(HideCount(), 1) << "hidden once, however many keys follow";
    EXPECT_TRUE(ShowsNoPointerAt(kOverText));
    Point at;
    ASSERT_EQ(VuQueryPointerPos(VU_HWND_DESKTOP, &at), 1);
    EXPECT_EQ(at.x, kOverText.x);
    EXPECT_EQ(at.y, kOverText.y);

    const Point moved = {kOverText.x + 10, kOverText.y - 3};
    MoveTo(moved);
    EXPECT_EQ(HideCount(), 0) << "a move over the control shows it";
    EXPECT_TRUE(ShowsPointerAt(moved));
    EXPECT_EQ(Text(), "abhello");

    // A press shows it as well.
    Key(kKeyA);
    ASSERT_EQ(HideCount(), 1);
    // The place is the same as before and just the button changes, so it is the press that brings
    // the pointer back.
    MoveTo(moved, 1);
    EXPECT_EQ(HideCount(), 0) << "a press shows it";
    MoveTo(moved, 0);
    EXPECT_TRUE(ShowsPointerAt(moved));
}

TEST_F(MlePointer, OnlyKeysTheControlTakesWithThePointerOverTheTextHideIt) {
    struct Case {
        const char* name;
        uint32_t style;
        Point at;
        uint16_t key;
        int32_t hidden;
    } cases[] = {
        {"a character over the text", 0, kOverText, kKeyA, 1},
        {"a movement key over the text", 0, kOverText, kKeyLeft, 1},
        {"a character over the left margin", 0, kOverMargin, kKeyA, 0},
        {"a character with the pointer beside the control", 0, kBeside, kKeyA, 0},
        {"a key the control passes on", 0, kOverText, kKeyF1, 0},
        {"a character refused by a read-only control", MLS_READONLY, kOverText, kKeyA, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make("text", c.style);
        MoveTo(c.at);
        ASSERT_EQ(HideCount(), 0);
        Key(c.key);
        EXPECT_EQ(HideCount(), c.hidden);
        if (c.hidden)
            EXPECT_TRUE(ShowsNoPointerAt(c.at));
        else
            EXPECT_TRUE(ShowsPointerAt(c.at));
        // Each case begins with a new control and a visible pointer. What a case left hidden is
        // shown again, or the count would carry over and fail the next case's first assertion.
        VuDestroyWindow(mle);
        mle = 0;
        while (HideCount() > 0) VuShowPointer(VU_HWND_DESKTOP, 1);
        Pump();
    }
}

TEST_F(MlePointer, TheBlinkTimerShowsThePointerOnceItIsAwayFromTheText) {
    Make("hello");
    MoveTo(kOverText);
    Key(kKeyA);
    ASSERT_EQ(HideCount(), 1);
    // The timer ticks several times with the pointer still over the text, and none of these ticks
    // may show it.
    Tick(3 * kBlink);
    EXPECT_EQ(HideCount(), 1) << "still over the text";
    MoveTo(kBeside);
    EXPECT_EQ(HideCount(), 1) << "the move went to the frame";
    EXPECT_TRUE(ShowsNoPointerAt(kBeside));
    Tick(kBlink);
    EXPECT_EQ(HideCount(), 0) << "the control's next timer shows it";
    EXPECT_TRUE(ShowsPointerAt(kBeside));
}

// What becomes of a pointer hidden by typing, of a shown one and of one the
// program keeps hidden, when the mouse moves over the control, the control
// loses the focus, ends or ticks away from the text. Without a mouse
// (system value 48 at the control's creation) focus loss and the end do not
// show it, and the end hides a shown pointer.
TEST_F(MlePointer, MouseFocusLossDestructionAndTimersUndoOnlyTheTypingHide) {
    enum Action { kMove, kFocusLoss, kDestroy, kTimerAway };
    struct Case {
        const char* name;
        int32_t mouse;
        bool programHide;  // the program hid the pointer beforehand
        bool typed;
        Action action;
        int32_t after;
    } cases[] = {
        {"a move over the text", 1, false, true, kMove, 0},
        {"the focus goes to the frame", 1, false, true, kFocusLoss, 0},
        {"the control is destroyed", 1, false, true, kDestroy, 0},
        {"a timer tick with the pointer away from the text", 1, false, true, kTimerAway, 0},
        {"destroyed while shown: stays shown", 1, false, false, kDestroy, 0},
        {"hidden by the program: a move leaves it", 1, true, true, kMove, 1},
        {"hidden by the program: the focus loss leaves it", 1, true, true, kFocusLoss, 1},
        {"hidden by the program: the end leaves it", 1, true, true, kDestroy, 1},
        {"hidden by the program: a timer leaves it", 1, true, true, kTimerAway, 1},
        {"no mouse: the focus loss leaves it hidden", 0, false, true, kFocusLoss, 1},
        {"no mouse: a timer away from the text shows it", 0, false, true, kTimerAway, 0},
        {"no mouse: destroyed while shown, it is hidden", 0, false, false, kDestroy, 1},
        {"no mouse: destroyed after typing, hidden once", 0, false, true, kDestroy, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before Make, because the control notes the presence of a mouse when it is created.
        g_vu.sysValues[48] = c.mouse;
        Make("hello");
        MoveTo(kOverText);
        ASSERT_EQ(HideCount(), 0);
        // The program's own hide makes the count 1 before any typing. The control must then add no
        // hide, so that the count stays 1, and later must not take away a hide it did not make.
        if (c.programHide) VuShowPointer(VU_HWND_DESKTOP, 0);
        if (c.typed) {
            Key(kKeyA);
            ASSERT_EQ(HideCount(), 1) << "hidden once";
        }
        Point where = kOverText;
        switch (c.action) {
            case kMove:
                where = {kOverText.x + 5, kOverText.y + 2};
                MoveTo(where);
                break;
            case kFocusLoss:
                VuSetFocus(VU_HWND_DESKTOP, frame);
                Pump();
                EXPECT_FALSE(inst->state & MLE_ST_FOCUS);
                break;
            case kDestroy:
                VuDestroyWindow(mle);
                mle = 0;
                Pump();
                break;
            case kTimerAway:
                // The control moves away and the mouse stays still. The new left edge is 210 while
                // the pointer is at 60, so the timer finds it off the text without a mouse message
                // having reached the control.
                VuSetWindowPos(mle, 0, kX + kCx, kY, kCx, kCy, VU_POS_MOVE);
                Tick(kBlink);
                break;
        }
        EXPECT_EQ(HideCount(), c.after);
        // The place is still the one over the text except after the move, so the picture is
        // checked where the pointer really stands.
        if (c.after == 0)
            EXPECT_TRUE(ShowsPointerAt(where));
        else
            EXPECT_TRUE(ShowsNoPointerAt(where));
        if (mle) VuDestroyWindow(mle);
        mle = 0;
        while (HideCount() > 0) VuShowPointer(VU_HWND_DESKTOP, 1);
        Pump();
    }
}

}  // namespace
