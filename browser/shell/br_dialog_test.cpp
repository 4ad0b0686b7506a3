// The dialog runner and the user name and password dialog on a test PC with
// the window system up: dialog 201 from the compiled dialog module, keys
// typed through the keyboard BIOS, the entry fields' limits, and centring.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include <pc/dosrt.h>
#include <pc/pc.h>
#include <pc/pctest.h>

#include "br_msg.h"
#include "br_settings.h"
#include "ctl.h"
#include "vu.h"
#include "vu_pos.h"

namespace {

// Scan codes of the letters a..z and the digits 1..9, 0.
const uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Each word holds the scan code in the high byte and the character in the low one, the way the
// keyboard BIOS stores a key: Tab is scan code 0x0F with character 9.
const uint16_t kTab = 0x0F09, kEnter = 0x1C0D, kEsc = 0x011B;

// 'a' gives 0x1E61 and '1' gives 0x0231. The zero key lies after 9 on the keyboard, so it can't
// come from the digit formula and has its own word. A character outside a-z and 0-9 fails the test
// and returns 0.
uint16_t KeyWord(char c) {
    if (c >= 'a' && c <= 'z') return (uint16_t)(kLetterScan[c - 'a'] << 8 | (uint8_t)c);
    if (c >= '1' && c <= '9') return (uint16_t)((c - '1' + 2) << 8 | (uint8_t)c);
    if (c == '0') return 0x0B30;
    ADD_FAILURE() << "no key for " << c;
    return 0;
}

// Key words into the BIOS keyboard buffer, as the keyboard would store them.
void Type(const std::vector<uint16_t>& words) {
    // The offsets below count from the BIOS data area at 0x400: head pointer at 0x1A, tail at
    // 0x1C, buffer start and end at 0x80 and 0x82.
    const uint32_t bda = 0x400;
    const uint16_t start = PcPeek16(bda + 0x80), end = PcPeek16(bda + 0x82);
    uint16_t tail = PcPeek16(bda + 0x1C);
    for (uint16_t w : words) {
        // The buffer is a ring in which head equal to tail means empty. One slot therefore stays
        // unused, and a tail that would step onto the head is reported as full.
        uint16_t next = (uint16_t)(tail + 2 >= end ? start : tail + 2);
        ASSERT_NE(next, PcPeek16(bda + 0x1A)) << "keyboard buffer full";
        PcPoke16(bda + tail, w);
        tail = next;
    }
    // The tail is published once, after the words are in place. When the buffer fills up midway,
    // the assertion returns before this and none of the new keys become visible.
    PcPoke16(bda + 0x1C, tail);
}

std::vector<uint16_t> Keys(const std::string& text) {
    std::vector<uint16_t> out;
    for (char c : text) out.push_back(KeyWord(c));
    return out;
}

// What the test does once the dialog is up. Keys read from the keyboard
// reach the window that has the focus then, so the keys for the password
// field are typed once it has the focus.
std::vector<uint16_t> g_keys, g_passwordKeys;
// A plain function pointer, so the lambdas given to it can capture nothing and anything they share
// with a test goes through globals.
void (*g_onInit)(VuHandle dialog);
VuHandle g_dialog;

// Wraps the real dialog procedure and returns its answer unchanged. The real one runs first, so
// that the keys and the hook meet a dialog whose initialisation is already done.
int32_t TestDlgProc(VuHandle d, uint32_t msg, uint32_t p1, uint32_t p2) {
    const int32_t r = BrUserPasswordDlgProc(d, msg, p1, p2);
    if (msg == VM_INITDIALOG) {
        g_dialog = d;
        if (!g_keys.empty()) Type(g_keys);
        if (g_onInit) g_onInit(d);
    }
    // The first parameter carries the notification code in its high half and the control's id, 7
    // for the password field, in its low half.
    if (msg == VM_CONTROLNOTIFY && p1 == (ENTRYN_SETFOCUS << 16 | 7) && !g_passwordKeys.empty()) {
        Type(g_passwordKeys);
        // Emptied after use, so a second focus change doesn't type the password again.
        g_passwordKeys.clear();
    }
    return r;
}

struct PasswordDialog : ::testing::Test {
    PcTestConfig cfg{};
    PcTestMachine* pc = nullptr;
    AnchorBlock* anchor = nullptr;
    QueueRec* queue = nullptr;
    char dir[4] = "D:\\";

    void SetUp() override {
        // Index 3 is drive D:, the drive that the resource path in the settings file and nimbrodir
        // both name.
        cfg.drives[3] = NIMBRO_MODULE_DIR;
        pc = new PcTestMachine(&cfg);
        ASSERT_TRUE(pc->ok);
        DOS_FILE* f = dos_fopen("C:\\MICROVU.INI", "wb");
        ASSERT_NE(f, nullptr);
        dos_fputs(
            "[VU_ControlPanel]\r\nVideoDriver=VGA\r\nCodePage=850\r\nCountry=US\r\n"
            "ResourcePath=D:\\\r\nFontPath=D:\\\r\nKeyboardDelay=0\r\nKeyboardRate=0\r\n",
            f);
        dos_fclose(f);
        anchor = VuInitialize(0);
        ASSERT_NE(anchor, nullptr);
        queue = VuCreateQueue(anchor, 20);
        ASSERT_NE(queue, nullptr);
        memset(&g_Settings, 0, sizeof g_Settings);
        g_Settings.nimbrodir = dir;
        ASSERT_EQ(BrLoadMessageTable(), 1);
        ASSERT_EQ(BrLoadDialogModule(), 1);
        // These globals outlive a test, so what the previous one left has to go.
        g_keys.clear();
        g_passwordKeys.clear();
        g_onInit = nullptr;
        g_dialog = 0;
    }
    // Undoes SetUp in reverse order, with the machine last because the rest runs on it. It also
    // runs after an assertion failed in SetUp, hence the checks on queue and anchor.
    void TearDown() override {
        BrFreeDialogModule();
        BrFreeMessageTable();
        if (queue) VuDestroyQueue(queue);
        if (anchor) VuTerminate(anchor);
        delete pc;
    }
    // Runs dialog 201 into a 300-byte buffer whose tail shows any overrun.
    uint32_t Run(std::string* credentials) {
        char buffer[300];
        // The longest answer is 127 + 1 + 127 = 255 characters with its terminator at index 255,
        // so bytes 256 to 299 must still be 'Z' afterwards.
        memset(buffer, 'Z', sizeof buffer);
        const uint32_t r = BrRunDialog(VU_HWND_DESKTOP, VU_HWND_DESKTOP, TestDlgProc, 201, buffer);
        // A bounded search, since a cancelled dialog need not have written a terminator; the
        // caller then gets an empty string.
        const char* nul = (const char*)memchr(buffer, 0, sizeof buffer);
        if (r == 1) {
            EXPECT_NE(nul, nullptr);
            if (nul) {
                EXPECT_LE(nul - buffer, 255);
            }
        }
        for (size_t i = 256; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 'Z') << i;
        if (credentials) *credentials = nul ? std::string(buffer, (size_t)(nul - buffer)) : "";
        return r;
    }
};

TEST_F(PasswordDialog, TypedUserAndPasswordGiveUserColonPassword) {
    g_keys = Keys("user");
    g_keys.push_back(kTab);
    // Kept out of the first batch: TestDlgProc types these when the Tab has moved the focus to
    // field 7. Typed together with the user name, they could be read while field 6 still had it.
    g_passwordKeys = Keys("pw12");
    g_passwordKeys.push_back(kEnter);
    g_onInit = [](VuHandle d) {
        char text[128];
        VuQueryWindowText(d, sizeof text, text);
        EXPECT_STREQ(text, "User name and password");
        VuQueryDialogItemText(d, 1, sizeof text, text);
        EXPECT_STREQ(text, "OK");
        VuQueryDialogItemText(d, 2, sizeof text, text);
        EXPECT_STREQ(text, "Cancel");
        VuQueryDialogItemText(d, 5, sizeof text, text);
        EXPECT_STREQ(text, "~Password:");
        // The password field never shows what is typed.
        EXPECT_TRUE(VuQueryWindowWord32(VuWindowFromId(d, 7), VU_QWL_STYLE) & ENTRYS_UNREADABLE);
        EXPECT_FALSE(VuQueryWindowWord32(VuWindowFromId(d, 6), VU_QWL_STYLE) & ENTRYS_UNREADABLE);
    };
    std::string got;
    EXPECT_EQ(Run(&got), 1u);
    EXPECT_EQ(got, "user:pw12");
    EXPECT_NE(g_dialog, 0u);
}

TEST_F(PasswordDialog, EmptyFieldsGiveAColon) {
    // Enter alone confirms the dialog, and the separator is written even between two empty texts.
    g_keys = {kEnter};
    std::string got;
    EXPECT_EQ(Run(&got), 1u);
    EXPECT_EQ(got, ":");
}

// Cancels in two ways, by the Esc key after some typing and by the command of button 2; both must
// answer 0.
TEST_F(PasswordDialog, CancelAnswersZero) {
    g_keys = Keys("abc");
    g_keys.push_back(kEsc);
    EXPECT_EQ(Run(nullptr), 0u);
    // Without this the second run would type the Esc again and end without needing the posted
    // command.
    g_keys.clear();
    // Posted rather than sent, so the command waits in the queue until the initialisation message
    // has been handled.
    g_onInit = [](VuHandle d) { VuPostMessage(d, VM_COMMAND, 2, 0); };
    EXPECT_EQ(Run(nullptr), 0u);
}

TEST_F(PasswordDialog, FieldsTakeAt127Characters) {
    // 200 characters typed into each field keep 127.
    g_onInit = [](VuHandle d) {
        // The characters go straight to each field, which needs no focus and avoids the BIOS
        // buffer, too small for 200 keys.
        for (uint32_t id : {6u, 7u}) {
            VuHandle field = VuWindowFromId(d, id);
            for (int i = 0; i < 200; ++i)
                VuSendMessage(field, VM_CHAR, VU_KC_CHAR, (uint32_t)(id == 6 ? 'u' : 'p'));
        }
        VuPostMessage(d, VM_COMMAND, 1, 0);
    };
    std::string got;
    EXPECT_EQ(Run(&got), 1u);
    // 255 characters, the most that Run accepts.
    EXPECT_EQ(got, std::string(127, 'u') + ":" + std::string(127, 'p'));
    // Longer texts set from outside the keyboard are cut at 127 in the buffer.
    g_onInit = [](VuHandle d) {
        const std::string u(300, 'a'), p(300, 'b');
        VuSetDialogItemText(d, 6, u.c_str());
        VuSetDialogItemText(d, 7, p.c_str());
        VuPostMessage(d, VM_COMMAND, 1, 0);
    };
    EXPECT_EQ(Run(&got), 1u);
    EXPECT_EQ(got, std::string(127, 'a') + ":" + std::string(127, 'b'));
}

TEST_F(PasswordDialog, CentredOnTheScreen) {
    g_onInit = [](VuHandle d) {
        PositionRec p;
        ASSERT_EQ(VuQueryWindowPos(d, &p), 1);
        // The expected place is worked out from the size the dialog really has, on a 640 by 480
        // screen.
        EXPECT_EQ(p.x, (640 - p.cx) / 2);
        EXPECT_EQ(p.y, (480 - p.cy) / 2);
        // Ends the dialog; otherwise Run would wait for input that never comes.
        VuPostMessage(d, VM_COMMAND, 2, 0);
    };
    EXPECT_EQ(Run(nullptr), 0u);
}

// Windows larger than the screen give negative differences, where division and an arithmetic shift
// part ways: for a width of 645, -5 / 2 is -2 while a shift would give -3.
TEST_F(PasswordDialog, CentringTruncatesTowardZero) {
    VuRegisterClass(anchor, VuClassName("Plain"), VuDefWindowProc, 0, 0);
    struct {
        int32_t cx, cy, x, y;
    } cases[] = {
        {101, 51, 269, 214},  // 539 / 2, 429 / 2
        {640, 480, 0, 0},
        {641, 483, 0, -1},  // -1 / 2 is 0, -3 / 2 is -1
        {645, 481, -2, 0},
    };
    for (const auto& c : cases) {
        // The start position 5, 7 matches none of the expected ones, so a window that was not
        // moved fails in each case.
        VuHandle w = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("Plain"), "", 0, 5, 7, c.cx, c.cy,
                                    0, VU_HWND_TOP, 0, nullptr, nullptr);
        ASSERT_NE(w, 0u);
        BrCenterWindow(w);
        PositionRec p;
        VuQueryWindowPos(w, &p);
        EXPECT_EQ(p.x, c.x) << c.cx;
        EXPECT_EQ(p.y, c.y) << c.cy;
        EXPECT_EQ(p.cx, c.cx);
        EXPECT_EQ(p.cy, c.cy);
        VuDestroyWindow(w);
    }
}

// With the module gone the answer is 0xFFFF, distinct from OK (1) and Cancel (0). The hook fails
// the test if the dialog procedure is ever initialised, and no buffer is needed.
TEST_F(PasswordDialog, NoDialogModuleAnswersFFFF) {
    BrFreeDialogModule();
    g_onInit = [](VuHandle) { ADD_FAILURE() << "the dialog ran"; };
    EXPECT_EQ(BrRunDialog(VU_HWND_DESKTOP, VU_HWND_DESKTOP, TestDlgProc, 201, nullptr), 0xFFFFu);
}

}  // namespace
