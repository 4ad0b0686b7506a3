// The spin button and its arrows on the test display: numeric and text
// values (limits, wrap, set and query messages, notifications), the keys
// and the numeric filter, the lookup among many texts, master and servants,
// the arrows pressed and held with the PC's mouse, and their pictures.
#include <functional>
#include <map>

#include "ctl_spin.h"
#include "ctl_test_bench.h"
#include "vu_dos.h"

namespace {

constexpr uint32_t kVis = VU_STYLE_VISIBLE;
constexpr uint32_t kKeyUp = 22, kKeyDown = 24, kKeyPageUp = 17, kKeyPageDown = 18;
constexpr int32_t kImgW = 8, kImgH = 5;

// A stand-in entry field: keeps its text, reports changes to its owner and
// records the keys that reach it.
struct EntryState {
    std::map<VuHandle, std::string> text;
    // A key that the numeric filter refuses does not show up here, which is how the tests tell the
    // two cases apart.
    std::vector<uint32_t> keys;  // p2 of every VM_CHAR that arrived
    // The answer to message 0x141. Zero stands for the cursor at the start, and 2 << 16 | 2 for
    // the cursor after two characters.
    uint32_t selection = 0;
};
// One state for all entry fields, with the texts kept by window. SetUp replaces it, so no text or
// key is carried over from one test to the next.
EntryState& Entry() {
    static EntryState e;
    return e;
}
// Answers just what the spin button needs from an entry field. The text messages work on the map,
// and the limit and first-character messages are accepted without effect, so this entry does not
// cut a text to the limit.
int32_t EntryProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowParams* wp = (WindowParams*)(uintptr_t)p1;
    switch (msg) {
        case VM_SETPARAMS:
            if (wp->flags & VU_WPM_TEXT) {
                Entry().text[w].assign((const char*)(uintptr_t)wp->text, wp->textLength);
                VuHandle owner = VuQueryWindow(w, VU_QW_OWNER);
                // Code 4 is the change code that the spin button turns into SPINN_CHANGE. It is
                // sent for each text set, even an equal one, so a needless redisplay would show up
                // in the notices.
                VuSendMessage(owner, VM_CONTROLNOTIFY, 4u << 16 | VuWindowOf(w)->id, w);
            }
            return 1;
        case VM_QUERYPARAMS: {
            const std::string& t = Entry().text[w];
            if (wp->flags & VU_WPM_TEXT) {
                // Leaves room for the closing zero: a buffer of 8 takes at most 7 characters.
                uint32_t n = std::min<uint32_t>((uint32_t)t.size(), wp->textLength - 1);
                memcpy((char*)(uintptr_t)wp->text, t.data(), n);
                ((char*)(uintptr_t)wp->text)[n] = 0;
                wp->textLength = n;
            } else {
                wp->textLength = (uint32_t)t.size();
            }
            return 1;
        }
        // Reached only by keys that CtlSpinEntryProc has let through.
        case VM_CHAR: Entry().keys.push_back(p2); return 1;
        case 0x141: return (int32_t)Entry().selection;
        case 0x143:
        case 0x149: return 1;
        case VM_PAINT: {
            PresSpace* ps = VuBeginPaint(w, 0, 0);
            VuEndPaint(ps);
            return 0;
        }
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

// The owner of the spin buttons: records their notifications (id, code,
// window) and calls a hook on each.
struct Notice {
    uint32_t id, code;
    VuHandle from;
    // Lets the tests compare whole lists of notices, order included.
    bool operator==(const Notice& o) const {
        return id == o.id && code == o.code && from == o.from;
    }
};
// Prints the code in hexadecimal, the way ctl_spin.h writes it, when a comparison fails.
std::ostream& operator<<(std::ostream& o, const Notice& n) {
    return o << "{" << n.id << "," << std::hex << n.code << std::dec << "," << n.from << "}";
}
std::vector<Notice>& Notices() {
    static std::vector<Notice> v;
    return v;
}
std::function<void(const Notice&)>& OnNotice() {
    static std::function<void(const Notice&)> f;
    return f;
}
int32_t WatcherProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_CONTROLNOTIFY) {
        Notice n = {p1 & 0xFFFF, p1 >> 16, (VuHandle)p2};
        // Recorded before the hook runs, so a hook already finds its own notice in the list.
        Notices().push_back(n);
        if (OnNotice()) OnNotice()(n);
        return 0;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

// Time of the PC's DOS clock in milliseconds.
uint32_t DosMs() {
    DateTimeRec dt = {};
    VuGetDateTime(&dt);
    // Has steps of 10 ms at best and starts from 0 at midnight. 01:02:03.45 gives 3723450.
    return ((dt.hours * 60u + dt.minutes) * 60u + dt.seconds) * 1000u + dt.hundredths * 10u;
}

struct Spin : CtlBench {
    ResourceModule* images = nullptr;
    ResourceModule* saved = nullptr;
    VuHandle watcher = 0;

    void SetUp() override {
        CtlBench::SetUp();
        if (HasFatalFailure()) return;
        // Entry fields of the stand-in class, whichever class #6 there is.
        ClassInfo ci = {};
        if (VuQueryClassInfo(g_vu.anchor, VuClassId(6), &ci)) {
            for (ClassRec* c = g_vu.firstClass; c; c = c->next)
                if (c->name == VuClassId(6)) c->proc = EntryProc;
        } else {
            VuRegisterClass(g_vu.anchor, VuClassId(6), EntryProc, 0, 8);
        }
        Entry() = EntryState();
        Notices().clear();
        OnNotice() = nullptr;
        std::string bytes;
        // The widths alternate between 8 and 9, so the image of the upper half can be told from
        // that of the lower.
        for (uint16_t id = 101; id <= 104; id++)
            bytes += ResourceRecord(2, id, Bmp1(kImgW + (id - 101) % 2, kImgH));
        images = WriteModule("SPIN.RES", bytes);
        ASSERT_NE(images, nullptr);
        saved = g_vu.systemModule == systemModule ? systemModule : nullptr;
        g_vu.systemModule = images;
        VuRegisterClass(g_vu.anchor, VuClassName("Watcher"), WatcherProc, 0, 8);
        // Made as owner only. It is not the parent of the spin buttons, so what arrives here are
        // their notifications to the owner.
        watcher = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("Watcher"), "", 0, 0, 0, 1, 1, 0,
                                 VU_HWND_BOTTOM, 0, 0, 0);
        // Value 10 is the delay before the arrows repeat, in milliseconds.
        g_vu.sysValues[10] = 300;
        g_vu.sysValues[11] = 50;
        // Value 22 is the width of the arrows; the size checks below count on 14.
        g_vu.sysValues[22] = 14;
    }
    void TearDown() override {
        // Hooks hold references to locals of the test that has just ended, so they must go before
        // the windows, whose destruction may still send notifications.
        OnNotice() = nullptr;
        if (owner) VuDestroyWindow(owner);
        owner = 0;
        if (watcher) VuDestroyWindow(watcher);
        // The images are shared by all spin buttons and outlive them. They are freed here so that
        // the next test loads them from its own module.
        CtlSpinFreeImages();
        g_vu.systemModule = saved;
        if (images) VuFreeResourceModule(images);
        CtlBench::TearDown();
    }
    VuHandle MakeSpin(uint32_t style, uint32_t id = 5, const SpinCtlData* cd = nullptr,
                      int32_t x = 20, int32_t y = 20, int32_t cx = 80) {
        VuHandle h = VuCreateWindow(owner, VuClassId(32), "", kVis | style, x, y, cx, 20, watcher,
                                    VU_HWND_TOP, id, (void*)cd, 0);
        // Lets the first paint run, because the arrows get their place and size only in the spin
        // button's paint handling.
        Drain();
        return h;
    }
    static SpinData* D(VuHandle h) { return CtlSpinDataOf(h); }
    static std::string& Text(VuHandle spin) { return Entry().text[D(spin)->entry]; }
    static int32_t Send(VuHandle h, uint32_t msg, uint32_t p1 = 0, uint32_t p2 = 0) {
        return VuSendMessage(h, msg, p1, p2);
    }
    static int32_t Current(VuHandle h) { return D(h)->current; }
    // The flags of a virtual key; a release also carries the mark that the key was down before.
    static uint32_t Key(bool up) {
        return VU_KC_VIRTUALKEY | (up ? VU_KC_KEYUP | VU_KC_PREVDOWN : 0);
    }
    static size_t Beeps() {
        PcBeep b[16];
        return PcGetBeeps(b, 16);
    }
    // Hands out the codes since the last call and empties the list, so each step of a test sees
    // only its own.
    static std::vector<uint32_t> Codes() {
        std::vector<uint32_t> c;
        for (auto& n : Notices()) c.push_back(n.code);
        Notices().clear();
        return c;
    }
};

// Follows creation through to the first paint: the record's defaults, the children, and the split
// of the width of 80 into 66 for the entry and 14 for the arrows.
TEST_F(Spin, CreationMakesEntryAndArrowsAndSizesThem) {
    VuHandle s = MakeSpin(SPBS_MASTER | SPBS_NUMERIC);
    ASSERT_NE(s, 0u);
    SpinData* d = D(s);
    ASSERT_NE(d, nullptr);
    // A spin button with arrows is its own master, so its focus reports come back to itself.
    EXPECT_EQ(d->master, s);
    EXPECT_EQ(d->numberWidth, 11);
    EXPECT_EQ(d->multiplier, 1);
    EXPECT_EQ(d->textLimit, 255u);
    EXPECT_EQ(VuWindowOf(d->entry)->id, 1u);
    // 8 is the border, present because SPBS_NOBORDER is not set; 4 is set for each entry.
    EXPECT_EQ(VuWindowOf(d->entry)->style & 0xFFFF, 8u | 4u);
    ASSERT_NE(d->arrows, 0u);
    WindowRec* e = VuWindowOf(d->entry);
    WindowRec* a = VuWindowOf(d->arrows);
    WindowRec* w = VuWindowOf(s);
    EXPECT_EQ(e->cx, 80 - 14);
    EXPECT_EQ(a->x, e->cx);
    EXPECT_EQ(a->cx, 14);
    EXPECT_EQ(a->cy, e->cy);
    EXPECT_EQ(w->cy, e->cy);  // margin style: both baseline extent + x height
    // Without the master style there are no arrows and steps only notify.
    VuHandle plain = MakeSpin(SPBS_NOBORDER | 0x8, 6);
    EXPECT_EQ(D(plain)->arrows, 0u);
    EXPECT_EQ(VuWindowOf(D(plain)->entry)->style & 0xFFFF, 4u);
}

TEST_F(Spin, EntryStylesFollowTheSpinButtonsStyle) {
    // Each row is a style and the low half of the entry's style. 0xC is border plus the fixed bit
    // 4; the alignment rows add 2 for right and 1 for both bits together.
    const struct {
        uint32_t spin, entry;
    } cases[] = {
        {0, 0xC},
        {SPBS_ALIGNRIGHT, 0xE},
        {SPBS_ALIGNRIGHT | SPBS_ALIGNCENTRE, 0xD},
        {SPBS_ALIGNCENTRE, 0xC},
        {SPBS_READONLY, 0x2C},
        {SPBS_NOBORDER, 0x4},
        {SPBS_FASTSPIN, 0x10C},
    };
    uint32_t id = 10;
    for (auto& c : cases) {
        VuHandle s = MakeSpin(c.spin, id++);
        EXPECT_EQ(VuWindowOf(D(s)->entry)->style & 0xFFFF, c.entry) << std::hex << c.spin;
    }
}

// Also shows that a failed load leaves nothing behind: the second creation, with the images
// present, succeeds.
TEST_F(Spin, CreationWithoutTheImagesIsRefused) {
    g_vu.systemModule = saved;  // bitmaps 101 to 104 missing
    EXPECT_EQ(MakeSpin(SPBS_MASTER), 0u);
    g_vu.systemModule = images;
    EXPECT_NE(MakeSpin(SPBS_MASTER), 0u);
}

TEST_F(Spin, ControlDataSetsLimitsAndTextLimit) {
    // In the order of the fields: length 24, text limit 5, lower -3, upper 40, no master, no entry
    // data.
    SpinCtlData cd = {24, 5, -3, 40, 0, 0};
    VuHandle s = MakeSpin(SPBS_NUMERIC, 5, &cd);
    int32_t up = 0, lo = 0;
    EXPECT_EQ(Send(s, VM_SPINQUERYLIMITS, (uint32_t)(uintptr_t)&up, (uint32_t)(uintptr_t)&lo), 1);
    EXPECT_EQ(up, 40);
    EXPECT_EQ(lo, -3);
    EXPECT_EQ(D(s)->textLimit, 5u);
    // The width of a padded number follows the text limit while that is below 11.
    EXPECT_EQ(D(s)->numberWidth, 5);
    // A spin button without the master style names no master at creation.
    EXPECT_TRUE(D(s)->flags & SPIN_NOMASTER);
    // The limits need the numeric style; a length other than 24 is ignored.
    VuHandle t = MakeSpin(0, 6, &cd);
    // The same record without SPBS_NUMERIC: the limits are passed over, and the query finds no
    // range.
    EXPECT_EQ(Send(t, VM_SPINQUERYLIMITS, (uint32_t)(uintptr_t)&up, (uint32_t)(uintptr_t)&lo), 0);
    SpinCtlData bad = {20, 5, -3, 40, 0, 0};
    VuHandle u = MakeSpin(SPBS_NUMERIC, 7, &bad);
    EXPECT_EQ(D(u)->textLimit, 255u);
    EXPECT_FALSE(D(u)->flags & SPIN_RANGE);
}

// The message table of a numeric spin button: message in, answer, value
// and text afterwards.
TEST_F(Spin, NumericMessages) {
    // The rows build on one another, so their order matters. From 3, Up by 25 is 25 % 10 = 5 steps
    // and gives 8; Down by 10 on ten values is 0 steps.
    VuHandle s = MakeSpin(SPBS_MASTER | SPBS_NUMERIC);
    const struct {
        uint32_t msg, p1, p2;
        int32_t answer, current;
        const char* text;  // nullptr: not checked
    } steps[] = {
        {VM_SPINUP, 1, 0, 0, 0, nullptr},  // no range yet
        {VM_SPINSETCURRENTVALUE, 3, 0, 0, 0, nullptr},
        {VM_SPINSETLIMITS, 1, 10, 0, 0, nullptr},  // upper < lower
        {VM_SPINSETLIMITS, 10, 1, 1, 0, nullptr},
        {VM_SPINSETCURRENTVALUE, 8, 0, 1, 8, "8"},
        {VM_SPINUP, 5, 0, 1, 3, "3"},  // 9, 10, 1, 2, 3
        {VM_SPINUP, 25, 0, 1, 8, "8"},
        {VM_SPINSETCURRENTVALUE, 1, 0, 1, 1, "1"},
        {VM_SPINDOWN, 1, 0, 1, 10, "10"},
        {VM_SPINDOWN, 10, 0, 1, 10, "10"},  // a whole turn
        {VM_SPINSETCURRENTVALUE, 11, 0, 0, 10, "10"},
        {VM_SPINSETCURRENTVALUE, 0, 0, 0, 10, "10"},
        {VM_SPINSETLIMITSSHOW, 5, 2, 1, 5, "5"},  // the text 10 is kept inside
        {VM_SPINSETLIMITSSHOW, 1, 2, 0, 5, "5"},
        {VM_SPINSETMASTER, 0, 0, 1, 5, "5"},
    };
    for (auto& t : steps) {
        // For the limit messages the first parameter is the upper limit and the second the lower.
        EXPECT_EQ(Send(s, t.msg, t.p1, t.p2), t.answer) << std::hex << t.msg << " " << t.p1;
        if (t.text) {
            EXPECT_EQ(Current(s), t.current) << std::hex << t.msg;
            EXPECT_EQ(Text(s), t.text) << std::hex << t.msg;
        }
    }
}

// Limits that span all 32-bit integers make the number of values wrap to 0 in Step, which must
// then leave the step count as it is.
TEST_F(Spin, WrapAcrossTheWholeRangeOfIntegers) {
    VuHandle s = MakeSpin(SPBS_NUMERIC);
    EXPECT_EQ(Send(s, VM_SPINSETLIMITS, 0x7FFFFFFF, 0x80000000), 1);
    EXPECT_EQ(Send(s, VM_SPINSETCURRENTVALUE, 0x7FFFFFFF), 1);
    EXPECT_EQ(Send(s, VM_SPINUP, 1), 1);
    EXPECT_EQ(Current(s), INT32_MIN);
    EXPECT_EQ(Text(s), "-2147483648");
    // The first step down leaves the lowest integer for the highest, and the second goes one below
    // that.
    EXPECT_EQ(Send(s, VM_SPINDOWN, 2), 1);
    EXPECT_EQ(Current(s), INT32_MAX - 1);
}

// A plain model of the formatting: digits of the magnitude, zeros up to the
// width with the sign in the first of them, else the sign in front.
std::string Model(int64_t v, bool pad, int width) {
    // The 64-bit value lets the magnitude of INT32_MIN be formed without overflow.
    std::string digits = std::to_string(v < 0 ? -v : v);
    if (!pad) return (v < 0 ? "-" : "") + digits;
    int w = std::min(width, 11);
    std::string zeros = (int)digits.size() < w ? std::string(w - digits.size(), '0') : "";
    if (v < 0) {
        // No room for padding: the sign goes in front and the text may exceed the width, as -100
        // does at width 3.
        if (zeros.empty()) return "-" + digits;
        // The sign takes the place of the first zero, so -7 at width 5 is -0007 and keeps five
        // characters.
        zeros[0] = '-';
    }
    return zeros + digits;
}

TEST_F(Spin, FormattingWithAndWithoutPadding) {
    // The values cover zero, both signs, few and many digits, and the ends of the range where
    // negating could overflow. With five widths and both padding settings that makes 120
    // comparisons with the model.
    const int32_t values[] = {0,      5,          -5,        42,        -42,           99999,
                              -99999, 1234567890, INT32_MAX, INT32_MIN, INT32_MIN + 1, -1};
    for (int width : {0, 3, 5, 10, 11})
        for (bool pad : {false, true})
            for (int32_t v : values) {
                char out[16];
                CtlSpinFormat(v, pad ? SPBS_PADWITHZEROS : 0, width, out);
                EXPECT_EQ(std::string(out), Model(v, pad, width))
                    << v << " width " << width << " pad " << pad;
            }
    char out[16];
    CtlSpinFormat(-5, SPBS_PADWITHZEROS, 11, out);
    EXPECT_STREQ(out, "-0000000005");  // a minus sign, nine zeros and 5
}

TEST_F(Spin, Parsing) {
    // The rows fix the edges of the parser. A lone minus counts as the whole number 0, a value
    // beyond the range stops at its end, and leading zeros do not use up the digits. A leading
    // blank is not skipped.
    const struct {
        const char* text;
        int32_t value;
        int whole;
    } cases[] = {
        {"", 0, 0},
        {"0", 0, 1},
        {"-", 0, 1},
        {"007", 7, 1},
        {"-12", -12, 1},
        {"12a", 12, 0},
        {"2147483647", INT32_MAX, 1},
        {"4294967295", INT32_MAX, 1},
        {"99999999999", 1410065407, 0},  // ten digits, wrapped; the eleventh ends it
        {"-2147483648", INT32_MIN, 1},
        {"-2147483649", INT32_MIN, 1},
        {"-2147483647", -INT32_MAX, 1},
        {"-0000000000042", -42, 1},
        {" 5", 0, 0},
    };
    for (auto& c : cases) {
        // A value that the parser does not set, so a flag left untouched fails the comparison.
        int whole = -1;
        EXPECT_EQ(CtlSpinParse(c.text, &whole), c.value) << c.text;
        EXPECT_EQ(whole, c.whole) << c.text;
    }
}

// Texts set from outside stand for typing. Limits are 1 to 10 throughout, and each part goes on
// from the value that the one before left.
TEST_F(Spin, TypedValuesAndQueryModes) {
    VuHandle s = MakeSpin(SPBS_NUMERIC);
    Send(s, VM_SPINSETLIMITS, 10, 1);
    Send(s, VM_SPINSETCURRENTVALUE, 3);
    // Typed 42, then Up: the value becomes 10 without a step.
    VuSetWindowText(D(s)->entry, "42");
    EXPECT_EQ(Send(s, VM_SPINUP, 1), 1);
    EXPECT_EQ(Current(s), 10);
    EXPECT_EQ(Text(s), "10");
    VuSetWindowText(D(s)->entry, "4");
    EXPECT_EQ(Send(s, VM_SPINUP, 1), 1);
    // The typed 4 is taken over before the step, so the result is 5 and not 11 or 1.
    EXPECT_EQ(Current(s), 5);
    // Mode 1 restores a text that is not a number; mode 2 leaves it.
    VuSetWindowText(D(s)->entry, "abc");
    int32_t v = -1;
    EXPECT_EQ(Send(s, VM_SPINQUERYVALUE, (uint32_t)(uintptr_t)&v, 2u << 16), 0);
    EXPECT_EQ(Text(s), "abc");
    // The text is no number, so the value handed out is the current one.
    EXPECT_EQ(v, 5);
    EXPECT_EQ(Send(s, VM_SPINQUERYVALUE, (uint32_t)(uintptr_t)&v, 1u << 16), 0);
    EXPECT_EQ(Text(s), "5");
    // A whole number outside the limits is handed out as typed, except in
    // mode 1.
    VuSetWindowText(D(s)->entry, "77");
    EXPECT_EQ(Send(s, VM_SPINQUERYVALUE, (uint32_t)(uintptr_t)&v, 0), 0);
    EXPECT_EQ(v, 77);
    EXPECT_EQ(Text(s), "77");
    EXPECT_EQ(Send(s, VM_SPINQUERYVALUE, (uint32_t)(uintptr_t)&v, 1u << 16), 0);
    // Mode 1 puts the current value back and answers with it, so the 77 is gone.
    EXPECT_EQ(v, 5);
    // A valid text becomes current; size nonzero copies the text.
    VuSetWindowText(D(s)->entry, "0009");
    char buf[8] = "";
    EXPECT_EQ(Send(s, VM_SPINQUERYVALUE, (uint32_t)(uintptr_t)buf, sizeof buf), 1);
    EXPECT_EQ(Current(s), 9);
    // The buffer is filled after the valid text has been redisplayed, hence 9 without the zeros.
    EXPECT_STREQ(buf, "9");
}

TEST_F(Spin, TextLimitAndPadding) {
    VuHandle s = MakeSpin(SPBS_NUMERIC | SPBS_PADWITHZEROS);
    Send(s, VM_SPINSETLIMITS, 100000, -100);
    // Limits above 255 are refused as a whole, and the old limit stays.
    EXPECT_EQ(Send(s, VM_SPINSETTEXTLIMIT, 300), 0);
    EXPECT_EQ(D(s)->textLimit, 255u);
    EXPECT_EQ(Send(s, VM_SPINSETTEXTLIMIT, 5), 1);
    Send(s, VM_SPINSETCURRENTVALUE, 42);
    EXPECT_EQ(Text(s), "00042");
    Send(s, VM_SPINSETCURRENTVALUE, (uint32_t)-7);
    // The sign counts as one of the five places.
    EXPECT_EQ(Text(s), "-0007");
    Send(s, VM_SPINSETCURRENTVALUE, 100000);
    EXPECT_EQ(Text(s), "100000");
}

// Walks through the three texts with the same step messages as numbers use, the index taking the
// place of the value.
TEST_F(Spin, ArrayOfTexts) {
    VuHandle s = MakeSpin(SPBS_MASTER);
    const char* texts[] = {"Mon", "Tue", "Wed"};
    // Refused for the missing array; the next line is refused for the count of 0.
    EXPECT_EQ(Send(s, VM_SPINSETARRAY, 0, 3), 0);
    EXPECT_EQ(Send(s, VM_SPINSETARRAY, (uint32_t)(uintptr_t)texts, 0), 0);
    EXPECT_EQ(Send(s, VM_SPINSETARRAY, (uint32_t)(uintptr_t)texts, 3), 1);
    EXPECT_EQ(Text(s), "Mon");
    texts[0] = "changed";  // the items are copies
    // Down from the first text wraps to the last. From Wed, Up by 2 goes to Mon and then Tue; from
    // Mon, Up by 4 is 4 % 3 = 1 step.
    const struct {
        uint32_t msg, p1;
        int32_t answer;
        const char* text;
    } steps[] = {
        {VM_SPINDOWN, 1, 1, "Wed"},
        {VM_SPINUP, 2, 1, "Tue"},
        {VM_SPINSETCURRENTVALUE, 3, 0, "Tue"},
        {VM_SPINSETCURRENTVALUE, 0, 1, "Mon"},
        {VM_SPINUP, 4, 1, "Tue"},
    };
    for (auto& t : steps) {
        EXPECT_EQ(Send(s, t.msg, t.p1), t.answer) << std::hex << t.msg;
        EXPECT_EQ(Text(s), t.text) << std::hex << t.msg;
    }
    int32_t up = 0, lo = 0;
    // The limits 0 and 2 exist inside, but the query is for numeric ranges only.
    EXPECT_EQ(Send(s, VM_SPINQUERYLIMITS, (uint32_t)(uintptr_t)&up, (uint32_t)(uintptr_t)&lo), 0);
    // Typed in another case: found by the second, upper-cased pass.
    VuSetWindowText(D(s)->entry, "wed");
    int32_t v = -1;
    EXPECT_EQ(Send(s, VM_SPINQUERYVALUE, (uint32_t)(uintptr_t)&v, 0), 1);
    EXPECT_EQ(v, 2);
    VuSetWindowText(D(s)->entry, "Thu");
    EXPECT_EQ(Send(s, VM_SPINQUERYVALUE, (uint32_t)(uintptr_t)&v, 1u << 16), 0);
    // Thu is not in the array, so mode 1 brings back the text found just before.
    EXPECT_EQ(Text(s), "Wed");
}

// 150 texts in an order of their own, many of them told apart only by case
// or by the punctuation that lies between the upper and the lower case.
std::vector<std::string> ManyTexts() {
    std::vector<std::string> t;
    for (int i = 0; i < 150; i++) {
        // 37 and 150 have no common factor, so each number from 0 to 149 occurs once and no two
        // texts are equal. For i = 10 this gives 70, and with the rules below the text is [K70.
        std::string s = "k" + std::to_string((i * 37) % 150);
        if (i % 3 == 1) s[0] = 'K';
        if (i % 5 == 2) s = "_" + s;
        if (i % 7 == 3) s = "[" + s;
        t.push_back(s);
    }
    return t;
}

TEST_F(Spin, ManyTextsAreFoundThroughTheSortedIndex) {
    VuHandle s = MakeSpin(0);
    std::vector<std::string> texts = ManyTexts();
    std::vector<const char*> ptrs;
    for (auto& t : texts) ptrs.push_back(t.c_str());
    // 150 texts are above the limit of 100, so the spin button builds its index and the lookups go
    // through it.
    ASSERT_EQ(Send(s, VM_SPINSETARRAY, (uint32_t)(uintptr_t)ptrs.data(), 150), 1);
    SpinData* d = D(s);
    ASSERT_NE(d->sortedIndex, nullptr);
    // Neighbours in the index must be in the byte order of strcmp, the order a search by halving
    // depends on.
    for (uint32_t i = 1; i < 150; i++)
        EXPECT_LE(strcmp(d->items[d->sortedIndex[i - 1]], d->items[d->sortedIndex[i]]), 0) << i;
    // Every text is found exactly, and every upper-cased one by the second
    // pass, as a plain scan of the texts finds it.
    for (uint32_t i = 0; i < 150; i++) {
        EXPECT_EQ(CtlSpinLookup(d, texts[i].c_str(), 0), (int32_t)i) << texts[i];
        std::string upper = texts[i];
        for (char& c : upper) c = (char)toupper((unsigned char)c);
        // The expected answer comes from a plain scan: first an exact match, and only without one
        // the first text that is equal when upper-cased.
        int32_t expect = -1;
        for (uint32_t j = 0; j < 150 && expect < 0; j++)
            if (texts[j] == upper) expect = (int32_t)j;
        if (expect < 0)
            for (uint32_t j = 0; j < 150 && expect < 0; j++) {
                std::string u = texts[j];
                for (char& c : u) c = (char)toupper((unsigned char)c);
                if (u == upper) expect = (int32_t)j;
            }
        EXPECT_EQ(CtlSpinLookup(d, upper.c_str(), 0), expect) << upper;
        std::string lower = texts[i];
        for (char& c : lower) c = (char)tolower((unsigned char)c);
        // For the lower-cased form it is enough that some item is found; which one is not checked.
        EXPECT_GE(CtlSpinLookup(d, lower.c_str(), 0), 0) << lower;
    }
    // The edge case: typed equal to an item, the query answers its index.
    VuSetWindowText(d->entry, texts[97].c_str());
    int32_t v = -1;
    EXPECT_EQ(Send(s, VM_SPINQUERYVALUE, (uint32_t)(uintptr_t)&v, 0), 1);
    EXPECT_EQ(v, 97);
    EXPECT_EQ(CtlSpinLookup(d, "nothing", 0), -1);
}

TEST_F(Spin, RaisingTheTextLimitBringsBackTheWholeItem) {
    VuHandle s = MakeSpin(0);
    const char* texts[] = {"January", "February"};
    Send(s, VM_SPINSETARRAY, (uint32_t)(uintptr_t)texts, 2);
    Send(s, VM_SPINSETCURRENTVALUE, 1);
    Send(s, VM_SPINSETTEXTLIMIT, 3);
    EXPECT_EQ(D(s)->textLimit, 3u);
    Text(s) = "Feb";  // as the smaller limit cut it
    EXPECT_EQ(Send(s, VM_SPINSETTEXTLIMIT, 20), 1);
    EXPECT_EQ(Current(s), 1);
    EXPECT_EQ(Text(s), "February");
}

// The keys are sent to the spin button itself. SPINN_CHANGE comes before the arrow code because
// the step sets the new text before Key sends its own notification.
TEST_F(Spin, KeysStepAndNotify) {
    VuHandle s = MakeSpin(SPBS_MASTER | SPBS_NUMERIC);
    Send(s, VM_SPINSETLIMITS, 10, 1);
    Send(s, VM_SPINSETCURRENTVALUE, 5);
    Notices().clear();
    const struct {
        uint32_t vk;
        bool release;
        int32_t answer, current;
        std::vector<uint32_t> codes;
    } keys[] = {
        {kKeyUp, false, 1, 6, {SPINN_CHANGE, SPINN_UPARROW}},
        {kKeyUp, true, 1, 6, {SPINN_ENDSPIN}},
        {kKeyPageUp, false, 1, 7, {SPINN_CHANGE, SPINN_UPARROW}},
        {kKeyDown, false, 1, 6, {SPINN_CHANGE, SPINN_DOWNARROW}},
        {kKeyPageDown, false, 1, 5, {SPINN_CHANGE, SPINN_DOWNARROW}},
        {kKeyPageDown, true, 1, 5, {SPINN_ENDSPIN}},
        {30, false, 0, 5, {}},  // enter is not the spin button's
    };
    for (auto& k : keys) {
        // An answer of 0 is that of the default procedure, reached when Key declines the key.
        EXPECT_EQ(Send(s, VM_CHAR, Key(k.release), k.vk << 16), k.answer) << k.vk;
        EXPECT_EQ(Current(s), k.current) << k.vk;
        EXPECT_EQ(Codes(), k.codes) << k.vk;
    }
    // With shift the keys are not the spin button's either.
    EXPECT_EQ(Send(s, VM_CHAR, Key(false) | VU_KC_SHIFT, kKeyUp << 16), 0);
    EXPECT_EQ(Current(s), 5);
    // Without a master the keys only notify.
    Send(s, VM_SPINSETMASTER, 0);
    EXPECT_EQ(Send(s, VM_CHAR, Key(false), kKeyUp << 16), 1);
    EXPECT_EQ(Current(s), 5);
    // No SPINN_CHANGE here: without a step the text stays the same and is not written.
    EXPECT_EQ(Codes(), std::vector<uint32_t>{SPINN_UPARROW});
    Send(s, VM_SPINSETMASTER, s);
    // Naming a master again clears the flag, and the keys step as before.
    EXPECT_EQ(Send(s, VM_CHAR, Key(false), kKeyUp << 16), 1);
    EXPECT_EQ(Current(s), 6);
}

// Moves the timers' clock by hand, 2 seconds at a time, and sends one press after each move. From
// 1 the values are 1 + 2 = 3, 3 + 4 = 7 and 7 + 8 = 15.
TEST_F(Spin, FastSpinDoublesTheStepEveryTwoSeconds) {
    VuHandle s = MakeSpin(SPBS_NUMERIC | SPBS_FASTSPIN);
    Send(s, VM_SPINSETLIMITS, 1000, 0);
    Send(s, VM_SPINSETCURRENTVALUE, 0);
    Drain(0, 0xFFFFFFFF);  // the timers' clock runs from its first reading
    Send(s, VM_CHAR, Key(false), kKeyUp << 16);
    EXPECT_EQ(Current(s), 1);
    EXPECT_TRUE(D(s)->flags & SPIN_FASTTIMER);
    const int32_t expect[] = {3, 7, 15};  // steps of 2, 4, 8
    for (int32_t e : expect) {
        FakeTimeOfDay() += 2000;
        Drain(0, 0xFFFFFFFF);
        Send(s, VM_CHAR, Key(false), kKeyUp << 16);
        EXPECT_EQ(Current(s), e);
    }
    // The release stops the timer, so the 2 seconds added below must not double anything.
    Send(s, VM_CHAR, Key(true), kKeyUp << 16);
    EXPECT_EQ(D(s)->multiplier, 1);
    EXPECT_FALSE(D(s)->flags & SPIN_FASTTIMER);
    FakeTimeOfDay() += 2000;
    Drain(0, 0xFFFFFFFF);
    EXPECT_EQ(D(s)->multiplier, 1);
    // The doubling never overflows into a step of 0 or less.
    D(s)->multiplier = 0x40000000;
    Send(s, VM_TIMER, SPIN_FAST_TIMER);
    EXPECT_EQ(D(s)->multiplier, 1);
}

TEST_F(Spin, NumericFilter) {
    // Each row gives the lower limit, the key's flags and code, the text and cursor in the entry,
    // and then whether the key reaches the entry and whether the alarm sounds. The array column is
    // not read by the loop.
    const struct {
        int32_t lower;
        bool array;
        uint32_t flags, p2;
        const char* text;
        uint32_t selection;
        bool reaches, beeps;
    } cases[] = {
        {0, false, VU_KC_CHAR, '7', "", 0, true, false},
        {0, false, VU_KC_CHAR, 'x', "", 0, false, true},
        {0, false, VU_KC_CHAR | VU_KC_KEYUP, 'x', "", 0, false, false},  // no alarm on release
        {0, false, VU_KC_CHAR, '-', "", 0, false, true},
        {-5, false, VU_KC_CHAR, '-', "", 0, true, false},
        {-5, false, VU_KC_CHAR, '4', "-3", 0, false, true},  // before the minus sign
        {-5, false, VU_KC_CHAR, '4', "-3", 2u << 16 | 2, true, false},
        {0, false, VU_KC_VIRTUALKEY, 16u << 16 | ' ', "", 0, false, true},  // space
        {0, false, VU_KC_VIRTUALKEY, 5u << 16, "", 0, true, false},         // backspace
        {0, false, VU_KC_VIRTUALKEY, 11u << 16, "", 0, true, false},
        {0, false, VU_KC_CHAR | VU_KC_CTRL, 'c', "", 0, true, false},
    };
    uint32_t id = 20;
    for (auto& c : cases) {
        VuHandle s = MakeSpin(SPBS_NUMERIC, id++);
        Send(s, VM_SPINSETLIMITS, 100, (uint32_t)c.lower);
        // Written straight into the store, so no change report comes between the set-up and the
        // key.
        Text(s) = c.text;
        Entry().selection = c.selection;
        Entry().keys.clear();
        PcClearBeeps();
        VuSendMessage(D(s)->entry, VM_CHAR, c.flags, c.p2);
        EXPECT_EQ(Entry().keys.size(), c.reaches ? 1u : 0u) << id << " " << c.p2;
        EXPECT_EQ(Beeps() > 0, c.beeps) << id << " " << c.p2;
    }
}

// Read-only differs from the numeric filter: the alarm sounds, yet the key still reaches the
// entry.
TEST_F(Spin, ReadOnlyAndDeleteRelease) {
    VuHandle r = MakeSpin(SPBS_READONLY, 5);
    PcClearBeeps();
    Entry().keys.clear();
    VuSendMessage(D(r)->entry, VM_CHAR, VU_KC_CHAR, 'a');
    EXPECT_GT(Beeps(), 0u);
    EXPECT_EQ(Entry().keys.size(), 1u);
    EXPECT_EQ(Send(r, VM_QUERYCURSORPOINT), 0);
    VuHandle s = MakeSpin(0, 6);
    Notices().clear();
    VuSendMessage(D(s)->entry, VM_CHAR, VU_KC_VIRTUALKEY | VU_KC_KEYUP, 27u << 16);
    // The release of key 27 arrives as one change report, with the spin button's id and window in
    // place of the entry's.
    EXPECT_EQ(Notices(), (std::vector<Notice>{{6, SPINN_CHANGE, s}}));
}

// The servant sv names m as its master. Focus reports from its entry must go to the owner and also
// set or clear the servant in m's record, which the arrows of m read.
TEST_F(Spin, FocusGoesToTheEntryAndReachesTheMaster) {
    VuHandle m = MakeSpin(SPBS_MASTER | SPBS_NUMERIC, 5);
    VuHandle sv = MakeSpin(SPBS_NUMERIC, 6, nullptr, 20, 60);
    Send(m, VM_SPINSETLIMITS, 10, 0);
    Send(sv, VM_SPINSETLIMITS, 10, 0);
    EXPECT_EQ(Send(sv, VM_SPINSETMASTER, m), 1);
    EXPECT_EQ(D(sv)->master, m);
    Notices().clear();
    EXPECT_EQ(Send(sv, VM_SETFOCUS, 0, 1), 0);
    // The move to the entry is a posted message, so the focus is right only after the queue has
    // been worked off.
    Drain(0, 0xFFFFFFFF);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), D(sv)->entry);
    // Focus reports, as the entry field sends them.
    Notices().clear();
    // The high half is the entry's code, 2 for losing and 1 for getting the focus; the low half is
    // the entry's id 1.
    VuSendMessage(sv, VM_CONTROLNOTIFY, 2u << 16 | 1, D(sv)->entry);
    EXPECT_EQ(Notices(), (std::vector<Notice>{{6, SPINN_KILLFOCUS, sv}}));
    EXPECT_EQ(D(m)->servant, 0u);
    VuSendMessage(sv, VM_CONTROLNOTIFY, 1u << 16 | 1, D(sv)->entry);
    EXPECT_EQ(Notices().back(), (Notice{6, SPINN_SETFOCUS, sv}));
    EXPECT_EQ(D(m)->servant, sv);
}

// Adds the mouse to the fixture. It needs the graphics mode set first, and it is shut down before
// the windows and images go.
struct SpinMouse : Spin {
    void SetUp() override {
        Spin::SetUp();
        // An ASSERT in the base SetUp leaves only that function, so the failure has to be asked
        // for here.
        if (HasFatalFailure()) return;
        SetGraphicsMode();
        ASSERT_EQ(VuMouseSetUp(640, 480), 2);
    }
    void TearDown() override {
        VuMouseShutDown();
        Spin::TearDown();
    }
    int Pump() { return Drain(0, 0xFFFFFFFF); }
    // A point of the arrow window, in screen coordinates.
    static Point At(VuHandle arrows, int32_t x, int32_t y) {
        WindowRec* w = VuWindowOf(arrows);
        // Screen rectangles count from the bottom, like the window's own coordinates, so the
        // offsets are simply added.
        return {w->screen.left + x, w->screen.bottom + y};
    }
};

TEST_F(SpinMouse, ClickOnTheUpperHalf) {
    VuHandle s = MakeSpin(SPBS_MASTER | SPBS_NUMERIC);
    Send(s, VM_SPINSETLIMITS, 10, 0);
    Send(s, VM_SPINSETCURRENTVALUE, 4);
    Notices().clear();
    VuHandle a = D(s)->arrows;
    // Two rows below the top, well inside the upper half.
    Point p = At(a, 5, VuWindowOf(a)->cy - 2);
    HostMouse(p.x, p.y, 1);
    Pump();
    EXPECT_EQ(Current(s), 5);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), D(s)->entry);
    // Checked while the button is still down. The timer's clock has not moved, so no repeat has
    // started.
    EXPECT_TRUE(D(s)->flags & SPIN_UPPRESSED);
    HostMouse(p.x, p.y, 0);
    Pump();
    std::vector<uint32_t> codes;
    for (auto& n : Notices())
        if (n.code != SPINN_CHANGE && n.code != SPINN_SETFOCUS) codes.push_back(n.code);
    EXPECT_EQ(codes, (std::vector<uint32_t>{SPINN_UPARROW, SPINN_ENDSPIN}));
    EXPECT_EQ(Current(s), 5);
    EXPECT_FALSE(D(s)->flags & (SPIN_UPPRESSED | SPIN_UPDRAWN));
}

// Row h itself belongs to the down arrow and h + 1 to the up arrow, so the value goes from 4 to 3
// and back to 4.
TEST_F(SpinMouse, TheMiddleRowIsTheDownArrow) {
    VuHandle s = MakeSpin(SPBS_MASTER | SPBS_NUMERIC);
    Send(s, VM_SPINSETLIMITS, 10, 0);
    Send(s, VM_SPINSETCURRENTVALUE, 4);
    VuHandle a = D(s)->arrows;
    int32_t h = VuWindowOf(a)->cy / 2;
    // Mouse messages carry y in the high half and x in the low half.
    Send(a, VM_MOUSE1DOWN, (uint32_t)h << 16 | 3);
    EXPECT_EQ(Current(s), 3);
    Send(a, VM_MOUSE1UP, (uint32_t)h << 16 | 3);
    Send(a, VM_MOUSE1DOWN, (uint32_t)(h + 1) << 16 | 3);
    EXPECT_EQ(Current(s), 4);
    Send(a, VM_MOUSE1UP, (uint32_t)(h + 1) << 16 | 3);
    VuSetCapture(VU_HWND_DESKTOP, 0);
}

// Holds the lower half: one step at the press, the first repeat after the
// first delay, then steps every 25 ms until the release, which the repeat
// loop itself must let into the queue.
TEST_F(SpinMouse, HoldingRepeatsUntilTheRelease) {
    VuHandle s = MakeSpin(SPBS_MASTER | SPBS_NUMERIC);
    Send(s, VM_SPINSETLIMITS, 100000, 0);
    Send(s, VM_SPINSETCURRENTVALUE, 50000);
    VuHandle a = D(s)->arrows;
    Point p = At(a, 5, 1);
    std::vector<uint32_t> stepTimes;
    uint32_t start = 0;
    size_t releasedAt = 0;
    OnNotice() = [&](const Notice& n) {
        if (n.code != SPINN_DOWNARROW) return;
        stepTimes.push_back(DosMs());
        // A second after the press the button goes up: only the repeat
        // loop's own polling can bring that release in.
        if (!releasedAt && stepTimes.size() > 1 && DosMs() - start >= 1000) {
            // The PC's mouse counts rows from the top, hence 479 - y.
            PcTestMouse(p.x, 479 - p.y, 640, 480, 0);
            releasedAt = stepTimes.size();
        }
    };
    start = DosMs();
    HostMouse(p.x, p.y, 1);
    Pump();
    ASSERT_EQ(stepTimes.size(), 1u);
    EXPECT_EQ(Current(s), 49999);
    // The first repeat waits for the first delay on the timers' clock.
    FakeTimeOfDay() += 299;
    Pump();
    EXPECT_EQ(stepTimes.size(), 1u);
    FakeTimeOfDay() += 1;
    // Only the timers' clock was moved by hand, not the DOS clock that the hook reads. Shifting
    // start makes up for the 300 ms.
    start -= 300;  // the delay, counted as passed
    Pump();        // the repeat runs here and ends at the release
    ASSERT_GT(stepTimes.size(), 5u);
    // The release ends the repeat at the next turn of the loop.
    EXPECT_EQ(stepTimes.size(), releasedAt);
    // The release comes 1000 ms after start, of which 300 were the delay; that leaves 700 ms of
    // repeating, less 60 ms of tolerance.
    EXPECT_GE(stepTimes.back() - stepTimes[1], 700u - 60u);
    for (size_t i = 2; i < stepTimes.size(); i++)
        EXPECT_GE(stepTimes[i] - stepTimes[i - 1], 25u) << i;
    // Without SPBS_FASTSPIN each notice stands for one step of 1.
    EXPECT_EQ(Current(s), 50000 - (int32_t)stepTimes.size());
    EXPECT_EQ(Notices().back().code, SPINN_ENDSPIN);
    EXPECT_FALSE(D(s)->flags & SPIN_DOWNPRESSED);
    EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), 0u);
}

// The press steps by 1 to 101. The first turn of the repeat doubles the multiplier to 2, which
// then holds for 200 turns, so 103, 105 and 107 follow.
TEST_F(SpinMouse, FastSpinRepeatsInSteps) {
    VuHandle s = MakeSpin(SPBS_MASTER | SPBS_NUMERIC | SPBS_FASTSPIN);
    Send(s, VM_SPINSETLIMITS, 100000, 0);
    Send(s, VM_SPINSETCURRENTVALUE, 100);
    VuHandle a = D(s)->arrows;
    std::vector<int32_t> values;
    OnNotice() = [&](const Notice& n) {
        if (n.code != SPINN_UPARROW) return;
        values.push_back(Current(s));
        // The posted release is seen by the loop's peek before a fifth step. It stays queued until
        // Pump delivers it, and that sets the multiplier back to 1.
        if (values.size() == 4) VuPostMessage(a, VM_MOUSE1UP, 0, 0);
    };
    Send(a, VM_MOUSE1DOWN, (uint32_t)(VuWindowOf(a)->cy - 1) << 16);
    // Sent directly, which skips the wait for the first delay.
    Send(a, VM_TIMER, SPIN_ARROW_TIMER);
    EXPECT_EQ(values, (std::vector<int32_t>{101, 103, 105, 107}));
    Pump();
    EXPECT_EQ(D(s)->multiplier, 1);
}

TEST_F(SpinMouse, ArrowsStepTheServantAndANoMasterTargetOnlyHearsOfIt) {
    VuHandle m = MakeSpin(SPBS_MASTER | SPBS_NUMERIC, 5);
    VuHandle sv = MakeSpin(SPBS_NUMERIC, 6, nullptr, 20, 60);
    Send(m, VM_SPINSETLIMITS, 10, 0);
    Send(sv, VM_SPINSETLIMITS, 10, 0);
    Send(sv, VM_SPINSETCURRENTVALUE, 2);
    Send(m, VM_SPINSETCURRENTVALUE, 7);
    Send(sv, VM_SPINSETMASTER, m);
    VuSetFocus(VU_HWND_DESKTOP, D(sv)->entry);
    VuSendMessage(sv, VM_CONTROLNOTIFY, 1u << 16 | 1, D(sv)->entry);
    ASSERT_EQ(D(m)->servant, sv);
    VuHandle a = D(m)->arrows;
    uint32_t top = (uint32_t)(VuWindowOf(a)->cy - 1) << 16;
    Send(a, VM_MOUSE1DOWN, top);
    Send(a, VM_MOUSE1UP, top);
    // The arrows belong to m, but the step goes to the servant and m keeps its 7.
    EXPECT_EQ(Current(sv), 3);
    EXPECT_EQ(Current(m), 7);
    // Takes the master away from sv but leaves it the servant in m's record. The arrows therefore
    // still pick it, and its owner is told, but its value stays at 3.
    Send(sv, VM_SPINSETMASTER, 0);
    Notices().clear();
    Send(a, VM_MOUSE1DOWN, top);
    Send(a, VM_MOUSE1UP, top);
    EXPECT_EQ(Current(sv), 3);
    EXPECT_EQ(Notices(), (std::vector<Notice>{{6, SPINN_UPARROW, sv}, {6, SPINN_ENDSPIN, sv}}));
}

// The arrows' picture: the face colour, each half's image centred, moved
// one dot right and down while pressed.
TEST_F(Spin, ArrowPictures) {
    VuHandle s = MakeSpin(SPBS_MASTER | SPBS_NUMERIC, 5, nullptr, 20, 20, 80);
    Send(s, VM_SPINSETLIMITS, 10, 0);
    VuHandle a = D(s)->arrows;
    Drain();
    WindowRec* w = VuWindowOf(a);
    int32_t cx = w->cx, cy = w->cy, h = cy / 2;
    // The same division as in the arrows' code: for an odd height both halves contain the middle
    // row.
    const Rect halves[2] = {{0, h, cx, cy}, {0, 0, cx, cy - h}};
    // Compares the screen with the pattern of the image. The two colours are read from the
    // picture, not assumed: the first dot gives the set colour and the first clear dot the other.
    auto check = [&](int half, bool pressed) {
        const Rect& b = halves[half];
        // The image of the lower half is one dot wider.
        int32_t iw = kImgW + half;
        int32_t x = b.left + (b.right - b.left - iw) / 2 + (pressed ? 1 : 0);
        int32_t y = b.bottom + (b.top - b.bottom - kImgH) / 2 + 1 - (pressed ? 1 : 0);
        uint8_t set = At(w->screen.left + x, w->screen.bottom + y), clear = 0;
        bool seenClear = false;
        int wrong = 0;
        for (int32_t j = 0; j < kImgH; j++)
            for (int32_t i = 0; i < iw; i++) {
                uint8_t c = At(w->screen.left + x + i, w->screen.bottom + y + j);
                if (BitmapDot(i, j)) {
                    wrong += c != set;
                } else if (!seenClear) {
                    clear = c;
                    seenClear = true;
                } else {
                    wrong += c != clear;
                }
            }
        EXPECT_EQ(wrong, 0) << "half " << half << " pressed " << pressed;
        EXPECT_NE(set, clear);
        // Outside the button, right of it: the face colour.
        EXPECT_EQ(At(w->screen.left + cx - 1, w->screen.bottom + b.bottom + 1), SysIndex(-34));
    };
    check(0, false);
    check(1, false);
    // Only the pressed half may move; the other is checked in its old place.
    Send(a, VM_MOUSE1DOWN, (uint32_t)(cy - 1) << 16);
    Drain();
    check(0, true);
    check(1, false);
    Send(a, VM_MOUSE1UP, 0);
    Drain();
    check(0, false);
    Send(a, VM_MOUSE1DOWN, 0);
    Drain();
    check(1, true);
    Send(a, VM_MOUSE1UP, 0);
    Drain();
    check(1, false);
}

// Destroys the spin button in its fullest state: both children, an array of texts and a running
// timer, which the key press has started.
TEST_F(Spin, DestroyFreesEverything) {
    VuHandle s = MakeSpin(SPBS_MASTER | SPBS_FASTSPIN);
    const char* texts[] = {"a", "b"};
    Send(s, VM_SPINSETARRAY, (uint32_t)(uintptr_t)texts, 2);
    VuHandle e = D(s)->entry, a = D(s)->arrows;
    Send(s, VM_CHAR, Key(false), kKeyUp << 16);
    EXPECT_EQ(VuDestroyWindow(s), 1);
    EXPECT_EQ(VuWindowOf(e), nullptr);
    EXPECT_EQ(VuWindowOf(a), nullptr);
    MessageRec m;
    // 5 seconds are more than two periods of the timer, so a timer left behind would put a message
    // in the queue.
    FakeTimeOfDay() += 5000;
    EXPECT_EQ(VuPeekMessage(g_vu.anchor, &m, 0, VM_TIMER, VM_TIMER, 1), 0);
}

}  // namespace
