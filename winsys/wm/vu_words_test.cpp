// Window words, window text through a class that keeps it, and presentation
// parameters with their inheritance and notifications.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "font.h"
#include "gfx_dc.h"
#include "test_display.h"
#include "vu_paint.h"
#include "vu_test_spine.h"
#include "vu_test_value.h"

namespace {

// Exercises window words, window text and presentation parameters through real windows, and where
// it matters reads the window record or its data bytes to confirm what a call did. Each test
// builds a spine first, which makes the queue, classes and windows its calls need. Window
// procedures are plain functions, so what they observe goes into shared logs: the texts and
// parameter records of the text class, and the trace log that the notification tests read. Those
// logs outlive a single call, so a test empties them just before the step it measures. The font
// test also swaps a global font table and must put it back.
enum { kPlainBytes = 12 };

// Gives one window of each addressing scheme: a class of 12 data bytes where an index is the byte
// offset itself, and a frame class where indexes from 4 up go through the frame table.
struct WordSpine : BareSpine {
    VuHandle plain = 0, frame = 0;
    WordSpine() {
        VuRegisterClass(&anchor, VuClassName("Plain"), RecordingProc, 0, kPlainBytes);
        VuRegisterClass(&anchor, VuClassName("Frm"), RecordingProc, VU_CLASS_FRAME,
                        VU_FRAME_WINDOW_BYTES);
        plain =
            VuCreateWindow(1, VuClassName("Plain"), "", 0, 0, 0, 10, 10, 0, VU_HWND_TOP, 0, 0, 0);
        frame = VuCreateWindow(1, VuClassName("Frm"), "", 0, 0, 0, 10, 10, 0, VU_HWND_TOP, 0, 0, 0);
    }
};

// Must be negative, so that it can't be mistaken for a real offset, which starts at 0.
const int kRefused = -100;

// Where a window word lands: a byte offset in the window data, or kRefused.
struct WordCase {
    // Holds the class name; the test compares it with "Frm" to pick the window.
    const char* kind;
    int32_t index;
    // Counted in bits, 16 or 32; the test divides by 8 for the bytes expected to change.
    int width;
    int32_t offset;
};

// The rows sit on the edges of the checks. In the 12-byte class a 32-bit word at 8 ends at exactly
// 12 and fits, while one at 9 would end at 13 and is refused; index 3 shows that no alignment is
// asked. Negative indexes with width 16 are refused because record fields other than the id are
// 32-bit only. In the frame class, indexes 0 and 2 lie below the remapped range and stay as they
// are, 8 maps to 4, and 9 or 26 are refused because the frame table doesn't list them.
const WordCase kDataWords[] = {
    {"Plain", 0, 16, 0},
    {"Plain", 0, 32, 0},
    {"Plain", 10, 16, 10},
    {"Plain", 11, 16, kRefused},
    {"Plain", 8, 32, 8},
    {"Plain", 9, 32, kRefused},
    {"Plain", 12, 16, kRefused},
    {"Plain", 3, 32, 3},
    {"Plain", 1000, 32, kRefused},
    {"Plain", -2, 16, kRefused},
    {"Plain", -3, 16, kRefused},
    {"Plain", -4, 16, kRefused},
    {"Plain", -8, 16, kRefused},
    {"Plain", -5, 32, kRefused},
    {"Plain", -6, 32, kRefused},
    {"Plain", -7, 32, kRefused},
    {"Plain", -9, 32, kRefused},
    {"Plain", -9, 16, kRefused},
    // Frame classes: the frame's data starts 4 bytes into the window data.
    {"Frm", 0, 32, 0},
    {"Frm", 2, 16, 2},
    {"Frm", 8, 16, 4},
    {"Frm", 8, 32, 4},
    {"Frm", 10, 32, 8},
    {"Frm", 10, 16, 8},
    {"Frm", 12, 32, 16},
    {"Frm", 14, 32, 20},
    {"Frm", 16, 32, 24},
    {"Frm", 18, 32, 28},
    {"Frm", 20, 32, 32},
    {"Frm", 22, 32, 36},
    {"Frm", 24, 32, 40},
    {"Frm", 64, 32, 84},
    {"Frm", 72, 32, 96},
    {"Frm", 76, 32, 100},
    {"Frm", 80, 32, 104},
    {"Frm", 80, 16, 104},
    {"Frm", 4, 32, kRefused},
    {"Frm", 6, 16, kRefused},
    {"Frm", 9, 16, kRefused},
    {"Frm", 26, 32, kRefused},
    {"Frm", 120, 32, kRefused},
    {"Frm", 123, 16, kRefused},
    {"Frm", 124, 16, kRefused},
    {"Frm", 200, 32, kRefused},
    {"Frm", -5, 32, kRefused},
};

}  // namespace

// Runs each row as a set followed by a query on the same window, so a row covers the result code,
// the bytes touched and the value read back.
TEST(WindowWords, DataWordsLandWhereTheTableSays) {
    WordSpine s;
    for (const WordCase& c : kDataWords) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.index << " x" << c.width);
        VuHandle h = std::string(c.kind) == "Frm" ? s.frame : s.plain;
        WindowRec* w = VuLookupHandle(h);
        uint32_t bytes = w->cls->dataBytes;
        uint8_t* data = VuWindowData(w);
        // Refilled for each row, so a byte left by an earlier row can't pass for a write of this
        // one. None of the bytes of the test value is 0xAA, so a missing write shows as clearly as
        // a stray one.
        memset(data, 0xAA, bytes);
        const uint32_t value = 0x87654321u;
        int ok = c.width == 16 ? VuSetWindowWord16(h, c.index, value)
                               : VuSetWindowWord32(h, c.index, value);
        std::vector<uint8_t> want(bytes, 0xAA);
        if (c.offset != kRefused) {
            // Builds the expected bytes low byte first: a 32-bit word becomes 21 43 65 87, a
            // 16-bit one just 21 43, since the setter drops the high half.
            for (int i = 0; i < c.width / 8; i++)
                want[(size_t)c.offset + i] = (uint8_t)(value >> (8 * i));
        }
        EXPECT_EQ(ok, c.offset != kRefused);
        // Comparing the whole data area also catches writes beside the word, and proves that a
        // refused set changed nothing.
        EXPECT_EQ(std::vector<uint8_t>(data, data + bytes), want);
        uint32_t got =
            c.width == 16 ? VuQueryWindowWord16(h, c.index) : VuQueryWindowWord32(h, c.index);
        // The stored value is not zero in either half, so an answer of 0 can only mean a refusal
        // here.
        EXPECT_EQ(got, c.offset == kRefused ? 0u : c.width == 16 ? 0x4321u : value);
    }
}

// Covers the negative indexes, comparing the setters with the record's own fields so that a set
// and a query wrong in the same way would still be caught.
TEST(WindowWords, RecordFields) {
    WordSpine s;
    WindowRec* w = VuLookupHandle(s.plain);
    int x = 0;
    EXPECT_EQ(VuSetWindowPointer(s.plain, VU_QWP_DATA, &x), 1);
    EXPECT_EQ(V(w->data), (void*)&x);
    EXPECT_EQ(VuQueryWindowPointer(s.plain, VU_QWP_DATA), (void*)&x);

    // The top bit is set to show that the value makes the round trip without being cut or changed
    // by sign.
    EXPECT_EQ(VuSetWindowWord32(s.plain, VU_QWL_STYLE, 0x80000005u), 1);
    EXPECT_EQ(V(w->style), 0x80000005u);
    EXPECT_EQ(VuQueryWindowWord32(s.plain, VU_QWL_STYLE), 0x80000005u);
    EXPECT_EQ(VuSetWindowWord16(s.plain, VU_QWL_STYLE, 1), 0);  // 16-bit style: refused
    EXPECT_EQ(V(w->style), 0x80000005u);

    EXPECT_EQ(VuQueryWindowPointer(s.plain, VU_QWP_PROC), (void*)RecordingProc);
    EXPECT_EQ(VuQueryWindowWord32(s.plain, VU_QWL_QUEUE), (uint32_t)(uintptr_t)s.app);

    // The id is 16 bits wide either way, widened without sign.
    EXPECT_EQ(VuSetWindowWord32(s.plain, VU_QWS_ID, 0x1FFFFu), 1);
    EXPECT_EQ(V(w->id), 0xFFFFu);
    EXPECT_EQ(VuQueryWindowWord16(s.plain, VU_QWS_ID), 0xFFFFu);
    EXPECT_EQ(VuQueryWindowWord32(s.plain, VU_QWS_ID), 0xFFFFu);
    // The 16-bit setter masks its value first, so 0x12345 is stored as 0x2345 and the call still
    // succeeds: excess high bits are dropped, not refused.
    EXPECT_EQ(VuSetWindowWord16(s.plain, VU_QWS_ID, 0x12345u), 1);
    EXPECT_EQ(V(w->id), 0x2345u);

    // Indexes -5 and -6 lie between the known fields, so the lookup finds no field: a query gives
    // 0 and a set reports failure.
    EXPECT_EQ(VuQueryWindowWord32(s.plain, -5), 0u);
    EXPECT_EQ(VuSetWindowWord32(s.plain, -6, 1), 0);
    // The 16-bit value reads back widened without sign.
    VuSetWindowWord16(s.plain, 0, 0xFFFF);
    EXPECT_EQ(VuQueryWindowWord16(s.plain, 0), 0xFFFFu);
}

// Writes through the frame structure and reads through the word indexes, which ties the index
// table to the real layout. A field moved in the structure without a matching change in the table
// fails here.
TEST(WindowWords, FrameWordsReachTheFrameData) {
    WordSpine s;
    WindowRec* w = VuLookupHandle(s.frame);
    // The test never sets this pointer, so it also checks that creating a window of a frame class
    // fills it in.
    FrameData* fd = (FrameData*)VuQueryWindowPointer(s.frame, VU_QWP_DATA);
    ASSERT_EQ((void*)fd, (void*)(VuWindowData(w) + VU_FRAME_DATA_OFFSET));
    fd->flags = 0x1234;
    fd->result = -7;
    fd->focusChild = 0x80000123u;
    EXPECT_EQ(VuQueryWindowWord16(s.frame, 8), 0x1234u);
    EXPECT_EQ((int32_t)VuQueryWindowWord32(s.frame, 10), -7);
    EXPECT_EQ(VuQueryWindowWord32(s.frame, 24), 0x80000123u);
    // Index 6 falls in the remapped range but has no table entry, so both query and set are
    // refused, although bytes exist at that offset.
    EXPECT_EQ(VuQueryWindowWord16(s.frame, 6), 0u);
    EXPECT_EQ(VuSetWindowWord16(s.frame, 6, 1), 0);
}

// The indexes used are good ones for a real window, so the zeros can only come from the handle
// lookup failing before the index is looked at.
TEST(WindowWords, BadHandlesAndMarkersAnswerZero) {
    WordSpine s;
    for (VuHandle h : {0u, 3u, 4u, 0x80000FF0u}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(VuSetWindowWord16(h, 0, 1), 0);
        EXPECT_EQ(VuSetWindowWord32(h, VU_QWL_STYLE, 1), 0);
        EXPECT_EQ(VuSetWindowPointer(h, VU_QWP_DATA, &s), 0);
        EXPECT_EQ(VuQueryWindowWord16(h, VU_QWS_ID), 0u);
        EXPECT_EQ(VuQueryWindowWord32(h, VU_QWL_STYLE), 0u);
        EXPECT_EQ(VuQueryWindowPointer(h, VU_QWP_PROC), nullptr);
    }
}

// ---- window text ----

namespace {

// Keyed by window, because one procedure serves all windows of its class. It lasts from test to
// test, so the spine clears it before making windows.
std::map<VuHandle, std::string>& Texts() {
    static std::map<VuHandle, std::string> t;
    return t;
}
// Holds copies taken on arrival, before the procedure writes its answer into the record. A test
// therefore sees what was asked, for example the buffer size, and not the length sent back.
std::vector<WindowParams>& ParamsSeen() {
    static std::vector<WindowParams> p;
    return p;
}

// Keeps its text and answers the parameter messages as a careless class
// would: it trusts the buffer size, so a size of 0 would let it copy the
// whole text (size - 1 wraps round).
int32_t TextProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    // The first message parameter carries the address of the caller's record, so changes made
    // through it are the answer.
    WindowParams* wp = (WindowParams*)(uintptr_t)p1;
    if (msg == VM_SETPARAMS) {
        ParamsSeen().push_back(*wp);
        if (wp->flags & VU_WPM_TEXT)
            Texts()[w] = wp->text ? std::string((const char*)(uintptr_t)wp->text, wp->textLength)
                                  : std::string();
        return 1;
    }
    if (msg == VM_QUERYPARAMS) {
        ParamsSeen().push_back(*wp);
        const std::string& t = Texts()[w];
        // Must be a separate request from the text itself: the text branch reads the same field as
        // the buffer size, which this line has just overwritten.
        if (wp->flags & VU_WPM_TEXTLENGTH) wp->textLength = (uint32_t)t.size();
        if (wp->flags & VU_WPM_TEXT) {
            // On entry the length field is the buffer size, and one byte is kept for the zero.
            // With "Hello" and size 4, n is min(5, 3) = 3, so "Hel" is copied and the zero goes to
            // out[3].
            uint32_t n = std::min<uint32_t>((uint32_t)t.size(), wp->textLength - 1);
            char* out = (char*)(uintptr_t)wp->text;
            memcpy(out, t.data(), n);
            out[n] = 0;
            // On return the same field holds the characters copied, without the zero; this is the
            // count the text query hands back.
            wp->textLength = n;
        }
        return 1;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

// Item 7 keeps text and item 8 leaves the parameter messages to the default procedure, which lets
// the tests compare an answering class with a silent one. The logs are cleared before the windows
// are made, since entries from an earlier test would upset the counts.
struct TextSpine : BareSpine {
    VuHandle dialog = 0, item = 0, mute = 0;
    TextSpine() {
        Texts().clear();
        ParamsSeen().clear();
        VuRegisterClass(&anchor, VuClassName("Txt"), TextProc, 0, 0);
        dialog = Make(1, 0, 0, 100, 100);
        item = VuCreateWindow(dialog, VuClassName("Txt"), "", 0, 0, 0, 10, 10, 0, VU_HWND_TOP, 7, 0,
                              0);
        mute = Make(dialog, 0, 0, 10, 10, 0, 8);  // answers as the default procedure
    }
};

}  // namespace

TEST(WindowText, SetAndQueryThroughTheClass) {
    TextSpine s;
    EXPECT_EQ(VuSetWindowText(s.item, "Hello"), 1);
    // Exactly one record also means that creating the item sent its class no parameter message;
    // otherwise the index 0 used below would point at the wrong one.
    ASSERT_EQ(ParamsSeen().size(), 1u);
    EXPECT_EQ(ParamsSeen()[0].flags, VU_WPM_TEXT);
    EXPECT_EQ(ParamsSeen()[0].textLength, 5u);
    EXPECT_EQ(VuQueryWindowTextLength(s.item), 5);
    EXPECT_EQ(ParamsSeen().back().flags, VU_WPM_TEXTLENGTH);

    char buf[16];
    EXPECT_EQ(VuQueryWindowText(s.item, sizeof buf, buf), 5);
    EXPECT_STREQ(buf, "Hello");
    EXPECT_EQ(ParamsSeen().back().flags, VU_WPM_TEXT);
    EXPECT_EQ(ParamsSeen().back().textLength, (uint32_t)sizeof buf);
    // The class cuts at size - 1.
    EXPECT_EQ(VuQueryWindowText(s.item, 4, buf), 3);
    EXPECT_STREQ(buf, "Hel");
    // A one-byte buffer has room for the zero alone: min(5, 0) copies nothing, and the result is
    // an empty string, not a failure to write.
    EXPECT_EQ(VuQueryWindowText(s.item, 1, buf), 0);
    EXPECT_STREQ(buf, "");

    // No text is the empty text.
    EXPECT_EQ(VuSetWindowText(s.item, nullptr), 1);
    EXPECT_EQ(ParamsSeen().back().textLength, 0u);
    EXPECT_EQ(VuQueryWindowTextLength(s.item), 0);
}

// A size of 0 or less has to be stopped before the message is sent, because the class here would
// overrun the buffer. Taken as unsigned, -3 would look like a huge size.
TEST(WindowText, ABufferOfSizeZeroIsNeverWritten) {
    TextSpine s;
    VuSetWindowText(s.item, "Hello");
    size_t asked = ParamsSeen().size();
    char buf[8];
    memset(buf, 'X', sizeof buf);
    EXPECT_EQ(VuQueryWindowText(s.item, 0, buf), 0);
    EXPECT_EQ(VuQueryWindowText(s.item, -3, buf), 0);
    EXPECT_EQ(VuQueryDialogItemText(s.dialog, 7, 0, buf), 0);
    // The buffer has no terminating zero, so it is compared by explicit length.
    EXPECT_EQ(std::string(buf, sizeof buf), std::string(sizeof buf, 'X'));
    EXPECT_EQ(ParamsSeen().size(), asked);  // the class was not asked
    // With no buffer the class would write through a null pointer, so this size of 8 must not
    // reach it either.
    EXPECT_EQ(VuQueryWindowText(s.item, 8, nullptr), 0);
}

TEST(WindowText, AClassThatDoesNotAnswerLeavesTheBufferEmpty) {
    TextSpine s;
    char buf[8];
    memset(buf, 'X', sizeof buf);
    // The buffer starts full of 'X' and the class writes nothing, so the zero checked next must
    // come from the query function itself.
    EXPECT_EQ(VuQueryWindowText(s.mute, sizeof buf, buf), 0);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(VuQueryWindowTextLength(s.mute), 0);
    EXPECT_EQ(VuSetWindowText(s.mute, "x"), 0);
    // A bad window: the same.
    memset(buf, 'X', sizeof buf);
    EXPECT_EQ(VuQueryWindowText(0x80000FF0u, sizeof buf, buf), 0);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(VuSetWindowText(0x80000FF0u, "x"), 0);
}

TEST(WindowText, DialogItemsByTheirIds) {
    TextSpine s;
    EXPECT_EQ(VuSetDialogItemText(s.dialog, 7, "OK"), 1);
    EXPECT_EQ(Texts()[s.item], "OK");
    char buf[8];
    EXPECT_EQ(VuQueryDialogItemText(s.dialog, 7, sizeof buf, buf), 2);
    EXPECT_STREQ(buf, "OK");
    // The id's low 16 bits name the item.
    EXPECT_EQ(VuQueryDialogItemText(s.dialog, 0x10007, sizeof buf, buf), 2);
    // The dialog has only items 7 and 8, so 9 finds no window: the set fails, and the query below
    // still empties the buffer.
    EXPECT_EQ(VuSetDialogItemText(s.dialog, 9, "no"), 0);
    memset(buf, 'X', sizeof buf);
    EXPECT_EQ(VuQueryDialogItemText(s.dialog, 9, sizeof buf, buf), 0);
    EXPECT_EQ(buf[0], 0);
}

// ---- presentation parameters ----

namespace {

// A block made the plain way: byte count, then {id, length, data} entries.
struct Block {
    // The four zero bytes are the count, so a fresh Block is already a well-formed empty one.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(4, 0);
    // Recomputes the count from the real size each time: adding 4 bytes of data to an empty block
    // gives 8 + 4 = 12. It overwrites a count forced earlier, so Count has to be called last.
    Block& Add(uint32_t id, const std::string& data) {
        Put(id);
        Put((uint32_t)data.size());
        bytes.insert(bytes.end(), data.begin(), data.end());
        uint32_t n = (uint32_t)bytes.size() - 4;
        memcpy(bytes.data(), &n, 4);
        return *this;
    }
    Block& Count(uint32_t n) {
        memcpy(bytes.data(), &n, 4);
        return *this;
    }
    void Put(uint32_t v) {
        for (int i = 0; i < 4; i++) bytes.push_back((uint8_t)(v >> (8 * i)));
    }
    // The pointer is good only until the next Add, which may move the bytes.
    void* data() { return bytes.data(); }
};

// An alternate id of 0 stands for none, and the main id is then passed twice. The result is cut at
// 32 bytes, and its length comes from the return value since the data carries no terminator.
std::string Query(VuHandle w, uint32_t id, uint32_t options = 0, uint32_t alt = 0,
                  uint32_t* found = nullptr) {
    char buf[32];
    int32_t n = VuQueryPresParam(w, id, alt ? alt : id, found, sizeof buf, buf, options);
    return std::string(buf, (size_t)n);
}

// The window's own block as {id, data} pairs, in order.
std::vector<std::pair<uint32_t, std::string>> Entries(VuHandle h) {
    std::vector<std::pair<uint32_t, std::string>> out;
    // Reads the record directly, because a query shows neither the order of entries nor
    // duplicates.
    const uint8_t* b = (const uint8_t*)VuLookupHandle(h)->presParams;
    if (!b) return out;
    uint32_t count;
    memcpy(&count, b, 4);
    // The count leaves out its own 4 bytes, hence the end at 4 + count. Entries are packed, so
    // after a 2-byte value the next head starts at 14; the fields are copied out and not read
    // through a cast.
    for (uint32_t at = 4; at < 4 + count;) {
        uint32_t id, len;
        memcpy(&id, b + at, 4);
        memcpy(&len, b + at + 4, 4);
        out.push_back({id, std::string((const char*)b + at + 8, len)});
        at += 8 + len;
    }
    return out;
}

// Also checks the parameters of each notification logged, so one left over from a call with
// another id fails the test. Clear the trace log before the call under test.
std::vector<VuHandle> Notified(uint32_t id) {
    std::vector<VuHandle> out;
    for (auto& t : TraceLog())
        if (t.msg == VM_PRESPARAMCHANGED) {
            EXPECT_EQ(t.p1, id);
            EXPECT_EQ(t.p2, 0u);
            out.push_back(t.window);
        }
    return out;
}

}  // namespace

TEST(PresParams, SetReplacesTheOwnEntryAndQueryCopiesAtMostTheBuffer) {
    BareSpine s;
    VuHandle w = s.Make(1, 0, 0, 10, 10);
    EXPECT_EQ(VuSetPresParam(w, 3, 4, "abcd"), 1);
    EXPECT_EQ(VuSetPresParam(w, 4, 2, "xy"), 1);
    EXPECT_EQ(VuSetPresParam(w, 5, 0, nullptr), 1);
    EXPECT_EQ(VuSetPresParam(w, 3, 3, "new"), 1);
    using E = std::vector<std::pair<uint32_t, std::string>>;
    // The replaced entry 3 has moved to the end: setting removes the old entry and appends the new
    // one.
    EXPECT_EQ(Entries(w), (E{{4, "xy"}, {5, ""}, {3, "new"}}));
    EXPECT_EQ(Query(w, 3), "new");
    char buf[2];
    // One byte of "xy" fits, and the result is the number copied, not the full length.
    EXPECT_EQ(VuQueryPresParam(w, 4, 4, nullptr, 1, buf, 0), 1);
    EXPECT_EQ(buf[0], 'x');
    uint32_t found = 0;
    EXPECT_EQ(Query(w, 9, 0, 4, &found), "xy");  // by the alternate id
    EXPECT_EQ(found, 4u);
    EXPECT_EQ(Query(w, 9), "");
    EXPECT_EQ(VuSetPresParam(0x80000FF0u, 3, 1, "a"), 0);
    EXPECT_EQ(VuSetPresParam(w, 3, 4, nullptr), 0);  // bytes promised, none given
    EXPECT_EQ(VuQueryPresParam(0x80000FF0u, 3, 3, nullptr, 4, buf, 0), 0);
}

TEST(PresParams, InheritedThroughOwnersNotParents) {
    BareSpine s;
    VuHandle parent = s.Make(1, 0, 0, 100, 100);
    VuSetPresParam(parent, 3, 3, "red");
    VuHandle child = s.Make(parent, 0, 0, 10, 10);  // no owner
    VuHandle owned = s.Make(parent, 0, 0, 10, 10, VU_STYLE_VISIBLE, 0, 3, parent);
    VuHandle self = s.Make(parent, 0, 0, 10, 10);
    VuSetOwner(self, self);  // its own owner: the search goes on with its parent
    // The value is two owners away, at the parent of the window's owner, so the search has to
    // follow more than one link.
    VuHandle far = s.Make(1, 0, 0, 10, 10, VU_STYLE_VISIBLE, 0, 3, owned);  // through a chain
    EXPECT_EQ(Query(child, 3), "");
    EXPECT_EQ(Query(owned, 3), "red");
    EXPECT_EQ(Query(self, 3), "red");
    EXPECT_EQ(Query(far, 3), "red");
    EXPECT_EQ(Query(owned, 3, VU_QPF_NOINHERIT), "");
    // The nearest one wins.
    VuSetPresParam(owned, 3, 4, "blue");
    EXPECT_EQ(Query(far, 3), "blue");
    // A ring of owners ends the search.
    VuHandle a = s.Make(1, 0, 0, 10, 10), b = s.Make(1, 0, 0, 10, 10);
    VuSetOwner(a, b);
    VuSetOwner(b, a);
    // Neither window of the ring has the value, so a search that didn't notice the ring would
    // never return.
    EXPECT_EQ(Query(a, 3), "");
}

TEST(PresParams, NotificationOrder) {
    BareSpine s;
    auto make = [&](VuHandle parent, VuHandle owner) {
        // Placing each new window at the bottom makes z-order equal creation order, which the
        // expected list relies on.
        return s.Make(parent, 0, 0, 10, 10, VU_STYLE_VISIBLE, 0, VU_HWND_BOTTOM, owner);
    };
    // At the desktop, in z-order: w, s1 (owned by w), s2 (owned by s1), u
    // (owned by w, with its own value), x (not owned).
    VuHandle w = make(1, 0);
    VuHandle s1 = make(1, w), s2 = make(1, s1), u = make(1, w), x = make(1, 0);
    VuSetPresParam(u, 3, 1, "u");
    // w's children: c1 (owned by w) with g (owned by c1), c2 (not owned).
    VuHandle c1 = make(w, w), c2 = make(w, 0), g = make(c1, c1);
    // Under the object window: m (owned by w), n (not owned).
    VuHandle m = make(2, w), n = make(2, 0);
    (void)x, (void)c2, (void)n, (void)s2;
    TraceLog().clear();
    VuSetPresParam(w, 3, 1, "w");
    // Windows under the object window come first, then w's own tree with children before parents
    // (g, c1, w), then the windows owned by w at the desktop. s2 is reached through s1. u is left
    // out because its own value hides the change, and x, c2 and n because they have no owner to
    // inherit from.
    EXPECT_EQ(Notified(3), (std::vector<VuHandle>{m, g, c1, w, s1, s2}));
}

// The changed window is itself a child of the object window, so it could be met both there and as
// the target; the list must hold it once.
TEST(PresParams, AWindowUnderTheObjectWindowIsToldOnce) {
    BareSpine s;
    VuHandle menu = s.Make(2, 0, 0, 10, 10);
    VuHandle sub = s.Make(2, 0, 0, 10, 10, VU_STYLE_VISIBLE, 0, VU_HWND_BOTTOM, menu);
    TraceLog().clear();
    VuSetPresParam(menu, 4, 1, "x");
    EXPECT_EQ(Notified(4), (std::vector<VuHandle>{menu, sub}));
}

TEST(PresParams, ANotifiedWindowMayDestroyOthers) {
    BareSpine s;
    // Static because the procedure is a lambda without captures, which is what lets it serve as a
    // plain function pointer.
    static VuHandle victim;
    VuRegisterClass(
        &s.anchor, VuClassName("Killer"),
        [](VuHandle h, uint32_t m, uint32_t p1, uint32_t p2) -> int32_t {
            TraceLog().push_back({h, m, p1, p2});
            if (m == VM_PRESPARAMCHANGED) VuDestroyWindow(victim);
            return VuDefWindowProc(h, m, p1, p2);
        },
        0, 0);
    VuHandle w = s.Make(1, 0, 0, 10, 10);
    VuHandle k =
        VuCreateWindow(1, VuClassName("Killer"), "", 0, 0, 0, 1, 1, w, VU_HWND_BOTTOM, 0, 0, 0);
    // Made last and at the bottom, so its turn comes after the killer's. By then it is gone, and
    // the walk must go on without sending to it.
    victim = s.Make(1, 0, 0, 10, 10, VU_STYLE_VISIBLE, 0, VU_HWND_BOTTOM, w);
    TraceLog().clear();
    EXPECT_EQ(VuSetPresParam(w, 3, 1, "a"), 1);
    EXPECT_EQ(Notified(3), (std::vector<VuHandle>{w, k}));
}

TEST(PresParams, CreationCopiesTheBlock) {
    BareSpine s;
    Block b;
    b.Add(3, "abc").Add(15, "10.Helv");
    VuHandle w =
        VuCreateWindow(1, VuClassName("Rec"), "", 0, 0, 0, 5, 5, 0, VU_HWND_TOP, 0, 0, b.data());
    ASSERT_NE(w, 0u);
    memset(b.bytes.data(), 0, b.bytes.size());  // the caller's block is its own again
    EXPECT_EQ(Query(w, 15), "10.Helv");
    EXPECT_EQ(Query(w, 3), "abc");
    // An empty block is no block.
    Block empty;
    VuHandle e = VuCreateWindow(1, VuClassName("Rec"), "", 0, 0, 0, 5, 5, 0, VU_HWND_TOP, 0, 0,
                                empty.data());
    EXPECT_EQ(V(VuLookupHandle(e)->presParams), nullptr);
}

TEST(PresParams, BlocksWhoseCountDisagreesWithTheirEntriesAreRefused) {
    BareSpine s;
    struct Bad {
        const char* what;
        Block block;
    };
    // Each entry takes 8 bytes plus its data. "abcd" needs 12 but the count says 11; two entries
    // of 10 with a count of 15 leave 5 bytes for the second head; a count of 11 after one entry of
    // 10 leaves a stray byte. The blocks are copied into the list before the temporaries they were
    // built from end.
    std::vector<Bad> bad = {
        {"entry data past the count", Block().Add(3, "abcd").Count(8 + 3)},
        {"entry head cut by the count", Block().Add(3, "ab").Add(4, "cd").Count(10 + 5)},
        {"count one past the entries", Block().Add(3, "ab").Count(11)},
        {"length wrapping round", Block().Add(3, "").Add(0xFFFFFFF8u, "")},
    };
    // The last entry's length says 0xFFFFFFFF bytes: 8 + that wraps to 7.
    {
        Block& wrap = bad.back().block;
        uint32_t huge = 0xFFFFFFFFu;
        // Offset 16 is the second entry's length: 4 for the count, 8 for the empty first entry, 4
        // for the id.
        memcpy(wrap.bytes.data() + 4 + 8 + 4, &huge, 4);
    }
    for (Bad& c : bad) {
        SCOPED_TRACE(c.what);
        // The limit passed is 64 bytes larger than the block, so the refusal has to come from the
        // count and entries, not from the limit.
        EXPECT_EQ(VuCheckPresParams(c.block.data(), (uint32_t)c.block.bytes.size() + 64), 0u);
        VuHandle w = VuCreateWindow(1, VuClassName("Rec"), "", 0, 0, 0, 5, 5, 0, VU_HWND_TOP, 0, 0,
                                    c.block.data());
        ASSERT_NE(w, 0u);  // the window is made, without the block
        EXPECT_EQ(V(VuLookupHandle(w)->presParams), nullptr);
        // Gives the window a value of its own, so the refused set below can be shown to leave it
        // in place. The log is cleared afterwards because this set sends its own notification.
        VuSetPresParam(w, 7, 1, "k");
        TraceLog().clear();
        EXPECT_EQ(VuSetPresParamBlock(VuLookupHandle(w), c.block.data()), 0);
        EXPECT_EQ(Query(w, 7), "k");  // the window's own block stays
        EXPECT_TRUE(Notified(0).empty());
    }
    // A good block fits exactly the bytes it says; one byte less is refused.
    Block good;
    good.Add(3, "abc");
    uint32_t size = (uint32_t)good.bytes.size();
    // The check returns the size of the whole block, count included: 4 + 8 + 3 = 15. A limit of 14
    // is refused, and so is 3, which can't even hold the count.
    EXPECT_EQ(VuCheckPresParams(good.data(), size), size);
    EXPECT_EQ(VuCheckPresParams(good.data(), size - 1), 0u);
    EXPECT_EQ(VuCheckPresParams(good.data(), 3), 0u);
    EXPECT_EQ(VuCheckPresParams(nullptr, 100), 0u);
    EXPECT_EQ(VuCheckPresParams(Block().data(), 4), 4u);
}

TEST(PresParams, SettingAnIdGivenTwiceInABlockReplacesBoth) {
    BareSpine s;
    Block b;
    b.Add(4, "ab").Add(5, "x").Add(4, "cd");
    VuHandle w =
        VuCreateWindow(1, VuClassName("Rec"), "", 0, 0, 0, 5, 5, 0, VU_HWND_TOP, 0, 0, b.data());
    EXPECT_EQ(Query(w, 4), "ab");  // the first one counts
    EXPECT_EQ(VuSetPresParam(w, 4, 3, "new"), 1);
    EXPECT_EQ(Query(w, 4), "new");
    using E = std::vector<std::pair<uint32_t, std::string>>;
    EXPECT_EQ(Entries(w), (E{{5, "x"}, {4, "new"}}));
}

TEST(PresParams, SettingAWholeBlockReplacesItAndTellsWithIdZero) {
    BareSpine s;
    VuHandle w = s.Make(1, 0, 0, 10, 10);
    VuHandle owned = s.Make(1, 0, 0, 10, 10, VU_STYLE_VISIBLE, 0, VU_HWND_BOTTOM, w);
    VuSetPresParam(w, 3, 1, "a");
    Block b;
    b.Add(4, "bb");
    TraceLog().clear();
    EXPECT_EQ(VuSetPresParamBlock(VuLookupHandle(w), b.data()), 1);
    using E = std::vector<std::pair<uint32_t, std::string>>;
    EXPECT_EQ(Entries(w), (E{{4, "bb"}}));
    EXPECT_EQ(Notified(0), (std::vector<VuHandle>{w, owned}));
    // A null block succeeds and drops the window's block, where a malformed one is refused and
    // leaves it.
    EXPECT_EQ(VuSetPresParamBlock(VuLookupHandle(w), nullptr), 1);
    EXPECT_EQ(V(VuLookupHandle(w)->presParams), nullptr);
}

TEST(PresParams, TheFontParameterGivesPaintingItsFont) {
    BareSpine s;
    TestDisplayInstall(160, 120, 8);
    // The table's records follow its head, so the storage is sized for three of them and starts
    // zeroed.
    std::vector<uint8_t> block(sizeof(FontTable) + 3 * sizeof(FontRec));
    FontTable* t = (FontTable*)block.data();
    const char* faces[] = {"System", "Helv", "Helv"};
    // In tenths of a point: "12.Helv" has to match 120 at index 2, while 100 at index 1 has the
    // right face but the wrong size.
    const int16_t sizes[] = {100, 100, 120};
    for (int i = 0; i < 3; i++) {
        strcpy(t->fonts[i].metrics.face, faces[i]);
        t->fonts[i].metrics.point_size = sizes[i];
    }
    t->count = 3;
    FontTable* saved = g_font_table;
    g_font_table = t;

    VuHandle owner = s.Make(1, 0, 0, 50, 50);
    VuHandle w = s.Make(1, 0, 0, 50, 50, VU_STYLE_VISIBLE, 0, VU_HWND_TOP, owner);
    VuHandle plain = s.Make(1, 0, 0, 50, 50);
    // Set on the owner alone, so w gets its font by inheritance. The length of 7 leaves out the
    // zero, so the text must be read by its length.
    VuSetPresParam(owner, VU_PP_FONTNAMESIZE, 7, "12.Helv");  // no terminating zero
    auto fontOf = [](PresSpace* ps) {
        uint16_t e[4];
        memcpy(e, ps->font_ids, 8);  // count, then local id 0's {id, flags, index}
        EXPECT_EQ(e[1], 0u);
        return e[3];
    };
    int32_t xres = 0, yres = 0;
    GfxQueryDeviceCaps(VuQueryWindowDC(w), CAPS_FONT_HRES, 1, &xres);
    GfxQueryDeviceCaps(VuQueryWindowDC(w), CAPS_FONT_VRES, 1, &yres);
    // With a resolution of 0 the expected cell sizes would be 0 as well and prove nothing.
    ASSERT_GT(xres, 0);

    PresSpace* ps = VuGetPresSpace(w);
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(fontOf(ps), 2u);
    // Points to pixels in 16.16 fixed point, at 72 points to the inch: at 96 dots per inch, 12
    // points give 16 pixels, or 16 * 65536. The LL keeps the product in 64 bits.
    EXPECT_EQ(ps->chars.cell_width, (int32_t)(12LL * 65536 * xres / 72));
    EXPECT_EQ(ps->chars.cell_height, (int32_t)(12LL * 65536 * yres / 72));
    VuReleasePresSpace(ps);

    // Painting is a second way to get a presentation space, and it has to choose the same font.
    VuInvalidateRect(w, nullptr, 0);
    ps = VuBeginPaint(w, nullptr, nullptr);
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(fontOf(ps), 2u);
    VuEndPaint(ps);

    // No parameter, an unknown face or no face at all: the default font.
    ps = VuGetPresSpace(plain);
    EXPECT_EQ(fontOf(ps), 0u);
    EXPECT_EQ(ps->chars.cell_width, 16 << 16);
    VuReleasePresSpace(ps);
    // Only "10..Helv" finds a font, index 1: the extra dot doesn't spoil the face name. These
    // texts are set with their terminating zero, so both forms are covered.
    for (const char* text : {"12.Courier", "12.", "12", "10..Helv"}) {
        SCOPED_TRACE(text);
        VuSetPresParam(owner, VU_PP_FONTNAMESIZE, (uint32_t)strlen(text) + 1, text);
        ps = VuGetPresSpace(w);
        EXPECT_EQ(fontOf(ps), std::string(text) == "10..Helv" ? 1u : 0u);
        VuReleasePresSpace(ps);
    }
    // The table lives in this test's local storage, so the global must stop pointing at it before
    // the test returns.
    g_font_table = saved;
    // The queue is destroyed while the display is still installed, and the pointer is cleared so
    // the spine doesn't keep one to a destroyed queue.
    VuDestroyQueue(s.app);
    s.app = nullptr;
    TestDisplayRemove();
}
