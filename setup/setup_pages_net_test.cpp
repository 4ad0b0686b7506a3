// The network pages (LAN 508, dial-up 509 with its confirmation 514, modem
// 510, dictionary directory 511), driven by the PC's keys and mouse on the
// real window system, with the setup's own module; the address check; the
// dictionary step against files on drive C.
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "ctl_spin.h"
#include "setup_test_fixture.h"
#include "test_picture.h"

namespace setuptest {
namespace {

// The rows fix separate limits: exactly four groups, one to three digits in a group, a value of at
// most 255, and nothing but digits and the dots between. A parser that went by the value alone
// would let 0010 through. An empty text passes, so a field left blank is not refused by this
// check; whether it may be blank is decided elsewhere, as in the dial-up page's account check.
TEST(SetupCheckAddress, AcceptsFourGroupsBelow256AndNothingElse) {
    const struct {
        const char* text;
        int valid;
    } kCases[] = {
        {"", 1},
        {"192.168.1.10", 1},
        {"0.0.0.0", 1},
        {"255.255.255.255", 1},
        {"010.001.000.009", 1},  // 15 characters, leading zeros
        {"192.168.1", 0},        // three groups
        {"256.1.1.1", 0},
        {"1.2.3.4.5", 0},
        {"1234.1.1.1", 0},
        {"1.2.3.4.", 0},
        {".1.2.3.4", 0},
        {"1..2.3", 0},
        {"1.2.3.4 ", 0},
        {" 1.2.3.4", 0},
        {"1.2.3.a", 0},
        {"1.2.-3.4", 0},
        {"0010.1.1.1", 0},       // four digits, though the value is small
        {"1.2.3.4\x81\x42", 0},  // a double-byte character after the fourth group
    };
    // The text is added to the message because one line checks every row, and the line alone would
    // not tell which of them failed.
    for (const auto& c : kCases) EXPECT_EQ(SetupCheckAddress(c.text), c.valid) << c.text;
}

// The Part's texts as the host's converter makes them from UTF-8.
std::string BadAddressText() { return Sjis("IP アドレスの形式が正しくありません。"); }
std::string IncompleteText() {
    return Sjis("ユーザーID、パスワード、電話番号、DNSサーバー1をすべて入力してください");
}
std::string WrongPasswordText() { return Sjis("正しいパスワードを入力してください。"); }

// Adds helpers for pages with entry fields to SetupPages. The helpers that press, click, type or
// answer only queue steps in the driver; the steps run while RunNet runs the page. A test
// therefore writes down its whole session first, and a variable handed to a step holds its result
// only once RunNet has returned.
struct NetPages : SetupPages {
    // Runs a page as the main window runs it and answers what it posted,
    // 0 none.
    // Every step queued must have run but the last left ones.
    uint32_t RunNet(uint32_t page, size_t left = 0) {
        // The sink keeps the pages of earlier runs too, so the count taken here is what tells
        // whether this run posted one. Looking at the last entry alone would return an old page
        // after a Cancel.
        const size_t before = TheSink().pages.size();
        SetupRunPage(page);
        Drain();
        // Steps left over mean that the page ended sooner than the script expected or that a
        // dialog it waits for did not come up; the first one's dialog number points to the spot. A
        // test that wants this passes the number of steps as left.
        EXPECT_EQ(driver.steps.size(), left)
            << "steps left, the first on "
            << (driver.steps.empty() ? 0 : driver.steps.front().dialog);
        // Several tests call RunNet in a loop, and a step still queued here would be there for the
        // next page run.
        driver.steps.clear();
        const Sink& s = TheSink();
        return s.pages.size() > before ? s.pages.back() : 0;
    }
    // Next is item 1 as the first field is: the push button of that id.
    void ClickNext(uint32_t page) { driver.Press(page, 1); }
    // Focuses an item with the mouse and types text into it (after what it
    // holds), in pieces the keyboard buffer takes.
    void TypeInto(uint32_t page, uint32_t item, const std::string& text) {
        // The click puts the caret where the mouse hits, so End has to follow it; the text then
        // goes behind what the field holds, and ".jp" typed after "example.net" gives
        // "example.net.jp".
        driver.Click(page, item);
        driver.Keys(page, {KEY_END});
        for (size_t at = 0; at < text.size(); at += 15)
            driver.Keys(page, Keys(text.substr(at, 15)));
    }
    void Erase(uint32_t page, uint32_t item, size_t n) {
        driver.Click(page, item);
        driver.Keys(page, {KEY_END});
        // The last round sends just the rest: 20 characters would go as 15 and then 5 keys.
        for (size_t at = 0; at < n; at += 15)
            driver.Keys(page, std::vector<uint16_t>(std::min<size_t>(15, n - at), KEY_BACKSPACE));
    }
    // The question's text and title are noted and it is answered No (the
    // second button).
    void AnswerNo(std::string* text, std::string* title) { driver.Answer(text, title, 1); }
    // The message box's text is noted and it is answered OK; then
    // the page's focus is noted.
    void ExpectBox(uint32_t page, std::string* text, uint32_t* focusAfter) {
        // The answer is queued before the look at the focus, so the focus is read when the box is
        // gone and the page is in front again.
        driver.Answer(text, nullptr);
        // The step runs long after this helper has returned, so it takes both parameters by value.
        // The variable behind focusAfter belongs to the caller and must live until RunNet is back.
        driver.On(page, [page, focusAfter](VuHandle d) {
            *focusAfter = 0;
            // The focus comes as a window handle, so it is turned into an item number by comparing
            // it with the window of each id from 1 to 39. The highest item these tests use is 22.
            // If no item matches, the result stays 0.
            VuHandle f = VuQueryFocus(VU_HWND_DESKTOP);
            for (uint32_t id = 1; id < 40; id++)
                if (VuWindowFromId(d, id) == f) *focusAfter = id;
            (void)page;
        });
    }
};

// The length is given, so zero bytes do not end the copy; whole structures can be compared this
// way, including what lies behind the end of a string in its array.
std::string Bytes(const void* p, size_t n) { return std::string((const char*)p, n); }

// A snapshot of the three global records, taken at the spot where the object is made; Records() ==
// before then compares the present state with it. It works on bytes, so a change in a field the
// test does not name shows too. g_Setup is not part of it, which is why exitCode and backFrom511
// are checked on their own.
struct Records {
    std::string paths, state, values;
    Records()
        : paths(Bytes(&g_SetupPaths, sizeof g_SetupPaths)),
          state(Bytes(&g_SetupState, sizeof g_SetupState)),
          values(Bytes(&g_SetupValues, sizeof g_SetupValues)) {}
    bool operator==(const Records& o) const {
        return paths == o.paths && state == o.state && values == o.values;
    }
};

// ---- Page 508 ----

TEST_F(NetPages, LanShowsTheValuesAndNextStoresEverySixAfterTheChecks) {
    Start();
    // A reference to the global record, not a copy, so the checks after the run see what the page
    // stored.
    SetupBrowserValues& v = g_SetupValues;
    strcpy(v.ipaddress, "10.0.0.2");
    strcpy(v.dnsaddress1, "10.0.0.53");
    strcpy(v.domainname, "example.net");
    std::vector<std::string> shown;
    driver.On(SETUP_PAGE_LAN, [&](VuHandle d) {
        // The order follows the expected list below: own address, first and second DNS server,
        // gateway, subnet mask and, last, the domain name in item 9. This step is queued first, so
        // it sees the fields before any typing.
        for (uint32_t id : {1, 3, 5, 7, 11, 9}) shown.push_back(ItemText(d, id));
        EXPECT_TRUE(Focused(d, 1));
    });
    // TypeInto appends, so the 8 characters of the old address have to go first. Item 3 is left
    // alone and must come out as it went in.
    Erase(SETUP_PAGE_LAN, 1, 8);
    TypeInto(SETUP_PAGE_LAN, 1, "192.168.1.10");
    TypeInto(SETUP_PAGE_LAN, 5, "192.168.1.2");
    TypeInto(SETUP_PAGE_LAN, 7, "192.168.1.1");
    TypeInto(SETUP_PAGE_LAN, 11, "255.255.255.0");
    TypeInto(SETUP_PAGE_LAN, 9, ".jp");
    driver.Keys(SETUP_PAGE_LAN, {KEY_ENTER});
    // No dictionary on drive C and none chosen: the directory page.
    EXPECT_EQ(RunNet(SETUP_PAGE_LAN), (uint32_t)SETUP_PAGE_DICTIONARY);
    EXPECT_EQ(shown,
              (std::vector<std::string>{"10.0.0.2", "10.0.0.53", "", "", "", "example.net"}));
    EXPECT_STREQ(v.ipaddress, "192.168.1.10");
    EXPECT_STREQ(v.dnsaddress1, "10.0.0.53");
    EXPECT_STREQ(v.dnsaddress2, "192.168.1.2");
    EXPECT_STREQ(v.gwaddress1, "192.168.1.1");
    EXPECT_STREQ(v.subnetmask, "255.255.255.0");
    EXPECT_STREQ(v.domainname, "example.net.jp");
    // Next leaves this page's number for the directory page, whose Back leads there. The unary
    // plus hands over a copy of the value, as EXPECT_EQ takes its arguments by reference.
    EXPECT_EQ(+g_Setup.backFrom511, (uint32_t)SETUP_PAGE_LAN);
}

TEST_F(NetPages, LanRefusesEachBadAddressInTurnAndStoresNothingUntilAllPass) {
    Start();
    // Bad in 3 and 11: the check goes 1, 3, 5, 7, 11, so 3 is named first.
    TypeInto(SETUP_PAGE_LAN, 1, "192.168.1.10");
    // This one fails on a value above 255, the one in item 11 on a missing fourth group.
    TypeInto(SETUP_PAGE_LAN, 3, "256.1.1.1");
    TypeInto(SETUP_PAGE_LAN, 11, "255.255.0");
    TypeInto(SETUP_PAGE_LAN, 9, "lan.example");
    // The steps above are only queued at this point, so this holds the state from before the page
    // opened.
    const Records before;
    std::string first, second;
    uint32_t focus1 = 0, focus2 = 0;
    bool unchanged1 = false, unchanged2 = false;
    driver.Keys(SETUP_PAGE_LAN, {KEY_ENTER});
    ExpectBox(SETUP_PAGE_LAN, &first, &focus1);
    // The comparison has to happen inside a step, while the page is up after the refusal. After
    // the run it would be too late, since the last Next has stored everything by then.
    driver.On(SETUP_PAGE_LAN, [&](VuHandle) { unchanged1 = Records() == before; });
    Erase(SETUP_PAGE_LAN, 3, 9);
    TypeInto(SETUP_PAGE_LAN, 3, "10.1.1.1");
    driver.Keys(SETUP_PAGE_LAN, {KEY_ENTER});
    ExpectBox(SETUP_PAGE_LAN, &second, &focus2);
    driver.On(SETUP_PAGE_LAN, [&](VuHandle) { unchanged2 = Records() == before; });
    TypeInto(SETUP_PAGE_LAN, 11, ".0");
    driver.Keys(SETUP_PAGE_LAN, {KEY_ENTER});
    EXPECT_EQ(RunNet(SETUP_PAGE_LAN), (uint32_t)SETUP_PAGE_DICTIONARY);
    EXPECT_EQ(first, BadAddressText());
    EXPECT_EQ(second, BadAddressText());
    EXPECT_EQ(focus1, 3u);
    EXPECT_EQ(focus2, 11u);
    EXPECT_TRUE(unchanged1) << "an address was stored before a later one failed";
    EXPECT_TRUE(unchanged2);
    EXPECT_STREQ(g_SetupValues.ipaddress, "192.168.1.10");
    EXPECT_STREQ(g_SetupValues.dnsaddress1, "10.1.1.1");
    EXPECT_STREQ(g_SetupValues.subnetmask, "255.255.0.0");
    EXPECT_STREQ(g_SetupValues.domainname, "lan.example");
}

TEST_F(NetPages, AddressFieldsTakeFifteenCharacters) {
    Start();
    std::string held;
    // One character more than the longest address; the field has to drop the final 1 while it is
    // typed.
    TypeInto(SETUP_PAGE_LAN, 1, "255.255.255.2551");
    driver.On(SETUP_PAGE_LAN, [&](VuHandle d) { held = ItemText(d, 1); });
    // Leaving by Back keeps the address checks of Next out of this test.
    driver.Click(SETUP_PAGE_LAN, 13);
    EXPECT_EQ(RunNet(SETUP_PAGE_LAN), (uint32_t)SETUP_PAGE_CONNECTION);
    EXPECT_EQ(held, "255.255.255.255");
}

// ---- What every network page shares: help, Back, Cancel ----

TEST_F(NetPages, EveryPageAsksForItsHelpGoesBackAndCancelsWithoutAChange) {
    // The typed column names an item that takes text: 1 on three of the pages, but 5 on the modem
    // page, where 1, 3 and 7 are spin fields.
    const struct {
        uint32_t page, backItem, backTo, helpItem, helpId, typed;
    } kPages[] = {
        {SETUP_PAGE_LAN, 13, SETUP_PAGE_CONNECTION, 14, 554, 1},
        {SETUP_PAGE_DIALUP, 21, SETUP_PAGE_CONNECTION, 22, 555, 1},
        {SETUP_PAGE_MODEM, 9, SETUP_PAGE_DIALUP, 10, 556, 5},
        {SETUP_PAGE_DICTIONARY, 3, SETUP_PAGE_MODEM, 4, 557, 1},
    };
    Start();
    // The directory page has no fixed page to go back to, so the value its row expects is set
    // here.
    g_Setup.backFrom511 = SETUP_PAGE_MODEM;
    const std::string drive = DriveListing();
    for (const auto& c : kPages) {
        SCOPED_TRACE(c.page);
        // A new sink for each row, so that the help ids and the quit counted below belong to this
        // page alone.
        TheSink() = Sink{};
        const Records before;
        // Help by F1 and by the button, then Back after a change: nothing
        // stored.
        driver.Keys(c.page, {KEY_F1});
        driver.Click(c.page, c.helpItem);
        TypeInto(c.page, c.typed, "12");
        driver.Click(c.page, c.backItem);
        EXPECT_EQ(RunNet(c.page), c.backTo);
        EXPECT_EQ(Posted().helps, (std::vector<uint32_t>{c.helpId, c.helpId}));
        EXPECT_TRUE(Records() == before);
        // Cancel answered No keeps the page; Yes ends the run.
        std::string question, title;
        // The page is run a second time, again with a change, since Cancel has to drop what was
        // typed just as Back does.
        TypeInto(c.page, c.typed, "34");
        driver.Click(c.page, 2);
        AnswerNo(&question, &title);
        // This key finds the page only because No has kept it up. Had the page gone, the steps
        // from here on would be left over and RunNet would report them.
        driver.Keys(c.page, {KEY_ESC});
        driver.Answer(nullptr, nullptr);
        EXPECT_EQ(RunNet(c.page), 0u);
        EXPECT_EQ(question, Sjis("インストール／構成を終了します。よろしいですか?"));
        EXPECT_EQ(title, Sjis("終了"));
        EXPECT_EQ(Posted().quits, 1);
        EXPECT_EQ(+g_Setup.exitCode, 1u);
        EXPECT_TRUE(Records() == before);
        // The exit code lies outside both the sink and Records. Left at 1, it would make the next
        // row's check pass without that page having set it.
        g_Setup.exitCode = 0;
    }
    EXPECT_EQ(DriveListing(), drive);
}

// ---- Page 509 and its confirmation 514 ----

void FillAccount(const char* password) {
    // Fills the four entries the account check wants, so that a test can vary the password alone.
    // The page shows them when it opens, so they have to be in place before RunNet.
    SetupBrowserValues& v = g_SetupValues;
    strcpy(v.dialuserid, "user");
    strcpy(v.dialpasswd, password);
    strcpy(v.dialphoneno, "0123");
    strcpy(v.dnsaddress1, "10.0.0.53");
}

TEST_F(NetPages, DialUpWantsTheWholeAccountOrNoneAndFocusesTheFirstMissing) {
    // The focus column is the first empty one of user 1, password 3, phone number 5 and DNS server
    // 7. In the last row only the password is there, and the user is named although two later
    // entries are missing too.
    const struct {
        const char* user;
        const char* password;
        const char* phone;
        const char* dns;
        uint32_t focus;
    } kCases[] = {
        {"", "", "0123", "", 1},  // only the phone number
        {"user", "", "0123", "10.0.0.53", 3},
        {"user", "pw", "", "10.0.0.53", 5},
        {"user", "pw", "0123", "", 7},
        {"", "pw", "", "", 1},
    };
    Start();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.focus);
        // The fields start out empty in each round because the round before ended with Back, and
        // the last check of the loop makes sure that nothing was stored.
        const Records before;
        const struct {
            uint32_t item;
            const char* text;
        } typed[] = {{1, c.user}, {3, c.password}, {5, c.phone}, {7, c.dns}};
        // A column that is empty queues no steps at all, so its field stays as the page opened it.
        for (const auto& t : typed)
            if (t.text[0]) TypeInto(SETUP_PAGE_DIALUP, t.item, t.text);
        std::string text;
        uint32_t focus = 0;
        driver.Keys(SETUP_PAGE_DIALUP, {KEY_ENTER});
        ExpectBox(SETUP_PAGE_DIALUP, &text, &focus);
        // The refusal keeps the page up, so something else has to end the run.
        driver.Click(SETUP_PAGE_DIALUP, 21);
        EXPECT_EQ(RunNet(SETUP_PAGE_DIALUP), (uint32_t)SETUP_PAGE_CONNECTION);
        EXPECT_EQ(text, IncompleteText());
        EXPECT_EQ(focus, c.focus);
        EXPECT_TRUE(Records() == before);
    }
}

TEST_F(NetPages, DialUpRefusesABadAddressBeforeTheAccountCheck) {
    Start();
    TypeInto(SETUP_PAGE_DIALUP, 5, "0123");  // incomplete too, but checked later
    // Five groups, so the address check refuses it.
    TypeInto(SETUP_PAGE_DIALUP, 15, "1.2.3.4.5");
    std::string text;
    uint32_t focus = 0;
    driver.Keys(SETUP_PAGE_DIALUP, {KEY_ENTER});
    ExpectBox(SETUP_PAGE_DIALUP, &text, &focus);
    driver.Click(SETUP_PAGE_DIALUP, 21);
    const Records before;
    EXPECT_EQ(RunNet(SETUP_PAGE_DIALUP), (uint32_t)SETUP_PAGE_CONNECTION);
    // The text tells which check came first: with the account check in front, this would be the
    // text about incomplete entries and the focus would be on item 1.
    EXPECT_EQ(text, BadAddressText());
    EXPECT_EQ(focus, 15u);
    EXPECT_TRUE(Records() == before);
}

TEST_F(NetPages, DialUpWithThePasswordUnchangedSkipsTheConfirmation) {
    Start();
    FillAccount("secret1");
    std::string shown;
    driver.On(SETUP_PAGE_DIALUP, [&](VuHandle d) { shown = ItemText(d, 3); });
    // A change outside the account, so that the test can see Next store it although no
    // confirmation came up.
    TypeInto(SETUP_PAGE_DIALUP, 17, "255.0.0.0");
    driver.Keys(SETUP_PAGE_DIALUP, {KEY_ENTER});
    // Left over unless the confirmation comes up.
    driver.Click(SETUP_PAGE_PASSWORD, 3);
    // The 2 are the steps of the click queued for the confirmation page, which must not open. If
    // it did, they would be used up and the count would not match.
    EXPECT_EQ(RunNet(SETUP_PAGE_DIALUP, 2), (uint32_t)SETUP_PAGE_MODEM);
    EXPECT_EQ(shown, "secret1");  // in clear, as typed
    EXPECT_STREQ(g_SetupValues.subnetmask, "255.0.0.0");
    EXPECT_STREQ(g_SetupValues.dialpasswd, "secret1");
}

TEST_F(NetPages, DialUpWithANewPasswordStoresItOnlyOnceConfirmed) {
    Start();
    FillAccount("old");
    Erase(SETUP_PAGE_DIALUP, 3, 3);
    TypeInto(SETUP_PAGE_DIALUP, 3, "new2");
    TypeInto(SETUP_PAGE_DIALUP, 19, "dial.example");
    ClickNext(SETUP_PAGE_DIALUP);
    // A wrong confirmation, then an empty one, are refused.
    std::string wrong, empty;
    uint32_t focus = 0;
    bool unchanged = false;
    const Records before;
    // "new" is the beginning of "new2", so a comparison that stopped at the end of the shorter
    // text would wrongly accept it.
    TypeInto(SETUP_PAGE_PASSWORD, 2, "new");
    driver.Keys(SETUP_PAGE_PASSWORD, {KEY_ENTER});
    ExpectBox(SETUP_PAGE_PASSWORD, &wrong, &focus);
    Erase(SETUP_PAGE_PASSWORD, 2, 3);
    driver.Keys(SETUP_PAGE_PASSWORD, {KEY_ENTER});
    // The box's text is enough for the second refusal; the focus was already noted after the
    // first.
    driver.Answer(&empty, nullptr);
    // The dial-up page has passed its checks by now, yet nothing of it may be in the records while
    // the confirmation is up, neither the password nor "dial.example". Both are looked for after
    // the run.
    driver.On(SETUP_PAGE_PASSWORD, [&](VuHandle) { unchanged = Records() == before; });
    TypeInto(SETUP_PAGE_PASSWORD, 2, "new2");
    driver.Keys(SETUP_PAGE_PASSWORD, {KEY_ENTER});
    EXPECT_EQ(RunNet(SETUP_PAGE_DIALUP), (uint32_t)SETUP_PAGE_MODEM);
    EXPECT_EQ(wrong, WrongPasswordText());
    EXPECT_EQ(empty, WrongPasswordText());
    EXPECT_EQ(focus, 2u);
    EXPECT_TRUE(unchanged);
    EXPECT_STREQ(g_SetupValues.dialpasswd, "new2");
    EXPECT_STREQ(g_SetupValues.domainname, "dial.example");
}

TEST_F(NetPages, TheConfirmationsBackReturnsToTheDialUpPageWithNothingStored) {
    Start();
    TypeInto(SETUP_PAGE_DIALUP, 1, "user");
    TypeInto(SETUP_PAGE_DIALUP, 3, "pw");
    TypeInto(SETUP_PAGE_DIALUP, 5, "0123");
    TypeInto(SETUP_PAGE_DIALUP, 7, "10.0.0.53");
    driver.Keys(SETUP_PAGE_DIALUP, {KEY_ENTER});
    driver.Click(SETUP_PAGE_PASSWORD, 3);
    bool focusOnPassword = false;
    // Queued behind the confirmation's steps, so it runs when the dial-up page is in front again.
    // The focus is expected on the password, not on the first field.
    driver.On(SETUP_PAGE_DIALUP, [&](VuHandle d) { focusOnPassword = Focused(d, 3); });
    driver.Click(SETUP_PAGE_DIALUP, 21);
    const Records before;
    EXPECT_EQ(RunNet(SETUP_PAGE_DIALUP), (uint32_t)SETUP_PAGE_CONNECTION);
    EXPECT_TRUE(focusOnPassword);
    EXPECT_TRUE(Records() == before);
}

// True when a readable and writable memory area of the process other than
// the stack (the heap, anonymous areas: the PC's memory among them) holds
// the bytes, outside the one range given.
bool MemoryHolds(const char* bytes, size_t n, const void* skip, size_t skipSize) {
    // Linux describes each mapped area of the process in one line of this file, with its address
    // range and its permissions first.
    FILE* maps = fopen("/proc/self/maps", "r");
    if (!maps) {
        // The caller expects false, so true is the answer that fails; a map that cannot be read
        // must not pass for a search that found nothing.
        ADD_FAILURE() << "no /proc/self/maps";
        return true;
    }
    char line[512];
    bool found = false;
    const char* s0 = (const char*)skip;
    while (!found && fgets(line, sizeof line, maps)) {
        unsigned long lo = 0, hi = 0;
        char perms[8] = "";
        int path = 0;
        if (sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &lo, &hi, perms, &path) < 3) continue;
        const char* name = line + path;
        const bool anonymous = !path || name[0] == '\n' || !strncmp(name, "[heap]", 6);
        if (perms[0] != 'r' || perms[1] != 'w' || !anonymous) continue;
        // One area can hold the bytes more than once, so a hit inside the skipped range does not
        // end the search; it goes on one byte behind the start of that hit.
        for (const char* p = (const char*)lo; !found;) {
            const char* end = (const char*)hi;
            const char* at = (const char*)memmem(p, (size_t)(end - p), bytes, n);
            if (!at) break;
            // A hit is judged by where it begins. One that begins in the skipped range is the copy
            // the caller allows.
            if (at >= s0 && at < s0 + skipSize)
                p = at + 1;
            else
                found = true;
        }
    }
    fclose(maps);
    return found;
}

TEST_F(NetPages, TheDialUpPasswordLeavesNoCopyBehindHoweverThePageEnds) {
    // Typed in pieces a string object keeps in itself (never in the heap).
    const char* const kPieces[] = {"qzxv7wk3pm9rty2", "hjc5nb8df4gl6sa", "1uoei0qwrt"};
    // The pieces have 15, 15 and 10 characters, so the 40 of them and the closing zero just fill
    // the array.
    char password[41] = "";
    for (const char* p : kPieces) strcat(password, p);
    // The last 20 of the 40 characters run across the join of the second and third piece, so one
    // piece lying somewhere by itself is no match.
    const char* tail = password + 20;  // past what a freed block's links overwrite
    enum Ending { kConfirmed, kBack, kCancelled, kQuit };
    // Every ending gets its own Start and TearDown, so that no run sees what another one left.
    for (Ending e : {kConfirmed, kBack, kCancelled, kQuit}) {
        SCOPED_TRACE(e);
        Start();
        TypeInto(SETUP_PAGE_DIALUP, 1, "user");
        for (const char* p : kPieces) TypeInto(SETUP_PAGE_DIALUP, 3, p);
        TypeInto(SETUP_PAGE_DIALUP, 5, "0123");
        TypeInto(SETUP_PAGE_DIALUP, 7, "10.0.0.53");
        if (e == kConfirmed) {
            driver.Keys(SETUP_PAGE_DIALUP, {KEY_ENTER});
            for (const char* p : kPieces) TypeInto(SETUP_PAGE_PASSWORD, 2, p);
            driver.Keys(SETUP_PAGE_PASSWORD, {KEY_ENTER});
        } else if (e == kBack) {
            driver.Click(SETUP_PAGE_DIALUP, 21);
        } else if (e == kCancelled) {
            driver.Click(SETUP_PAGE_DIALUP, 2);
            driver.Answer(nullptr, nullptr);
        } else {
            // The program quits while the page is up: the page is destroyed
            // without any of its buttons.
            driver.On(SETUP_PAGE_DIALUP, [](VuHandle d) { VuPostMessage(d, VM_QUIT, 0, 0); });
        }
        // The page returned depends on the ending and is not looked at; RunNet still makes sure
        // that every step was used.
        RunNet(SETUP_PAGE_DIALUP);
        // Only the confirmed ending may store the password. The record it goes to is then the one
        // place left out of the search.
        EXPECT_EQ(strcmp(g_SetupValues.dialpasswd, e == kConfirmed ? password : ""), 0);
        EXPECT_FALSE(MemoryHolds(tail, strlen(tail), g_SetupValues.dialpasswd,
                                 sizeof g_SetupValues.dialpasswd));
        // Called by hand so that the next round can call Start again. The framework calls it once
        // more after the test, so it has to bear a second call.
        TearDown();
    }
}

// ---- Page 510 ----

std::string SpinText(VuHandle d, uint32_t item) {
    char text[32] = "";
    VuSendItemMessage(d, item, VM_SPINQUERYVALUE, (uint32_t)(uintptr_t)text, sizeof text);
    return text;
}

TEST_F(NetPages, ModemShowsTheStoredChoicesAndStoresTheNewOnes) {
    // The dialling kinds in the Japanese texts on code page 932, in
    // English on a single-byte code page.
    const struct {
        const char* country;
        std::string pulse, tone;
    } kCountries[] = {
        {"US", "Pulse", "Tone"},
        {"JP", Sjis("パルス"), Sjis("トーン")},
    };
    for (const auto& c : kCountries) {
        SCOPED_TRACE(c.country);
        Start(c.country);
        SetupState& s = g_SetupState;
        s.port = 2;
        s.rate = 57600;
        strcpy(s.dial, "ATDP");
        strcpy(s.init, "ATZ");
        std::vector<std::string> shown, changed;
        // Makes a step that appends the page's four texts to the list given, so the same reading
        // serves before and after the changes. The list is held by pointer and has to live until
        // RunNet returns.
        auto note = [](std::vector<std::string>* out) {
            return [out](VuHandle d) {
                // The spin fields come first and the entry field after them, so the lists below
                // read port, rate, dialling kind and initial command.
                for (uint32_t id : {1, 3, 7}) out->push_back(SpinText(d, id));
                out->push_back(ItemText(d, 5));
            };
        };
        driver.On(SETUP_PAGE_MODEM, note(&shown));
        // Port 2 -> 3, 57600 -> 115200, pulse -> tone.
        for (uint32_t id : {1, 3, 7}) {
            driver.Click(SETUP_PAGE_MODEM, id);
            driver.Keys(SETUP_PAGE_MODEM, {KEY_UP});
        }
        TypeInto(SETUP_PAGE_MODEM, 5, "M1");
        driver.On(SETUP_PAGE_MODEM, note(&changed));
        ClickNext(SETUP_PAGE_MODEM);
        EXPECT_EQ(RunNet(SETUP_PAGE_MODEM), (uint32_t)SETUP_PAGE_DICTIONARY);
        EXPECT_EQ(shown, (std::vector<std::string>{"COM2", "57600", c.pulse, "ATZ"}));
        EXPECT_EQ(changed, (std::vector<std::string>{"COM3", "115200", c.tone, "ATZM1"}));
        // The record does not hold the texts shown: "COM3" is stored as the number 3, and the
        // dialling kind as ATDT whichever language the page named it in.
        EXPECT_EQ(+s.port, 3u);
        EXPECT_EQ(+s.rate, 115200u);
        EXPECT_STREQ(s.dial, "ATDT");
        EXPECT_STREQ(s.init, "ATZM1");
        EXPECT_EQ(+g_Setup.backFrom511, (uint32_t)SETUP_PAGE_MODEM);
        TearDown();
    }
}

// ---- Page 511 and the dictionary step ----

TEST_F(NetPages, DictionaryPageAsksBeforeGoingOnWithoutADirectory) {
    Start();
    std::string question, title;
    uint32_t focus = 0;
    driver.Keys(SETUP_PAGE_DICTIONARY, {KEY_ENTER});
    AnswerNo(&question, &title);
    // Runs after the No, which shows that the page is still there and has the focus back in the
    // directory field.
    driver.On(SETUP_PAGE_DICTIONARY, [&](VuHandle d) { focus = Focused(d, 1) ? 1 : 0; });
    // Nothing was typed in between, so the same question comes again; this time it is answered
    // Yes.
    driver.Keys(SETUP_PAGE_DICTIONARY, {KEY_ENTER});
    driver.Answer(nullptr, nullptr);
    EXPECT_EQ(RunNet(SETUP_PAGE_DICTIONARY), (uint32_t)SETUP_PAGE_FONTS);
    EXPECT_EQ(question, Sjis("辞書ファイルのディレクトリーが指定されていません。よろしいですか?"));
    EXPECT_EQ(title, Sjis("確認"));
    EXPECT_EQ(focus, 1u);
    EXPECT_STREQ(g_SetupState.dictDir, "");
    // A directory typed goes on without a question.
    TypeInto(SETUP_PAGE_DICTIONARY, 1, "D:\\DICT");
    // No answer is queued here, so a question would find nobody to close it.
    driver.Keys(SETUP_PAGE_DICTIONARY, {KEY_ENTER});
    EXPECT_EQ(RunNet(SETUP_PAGE_DICTIONARY), (uint32_t)SETUP_PAGE_FONTS);
    EXPECT_STREQ(g_SetupState.dictDir, "D:\\DICT");
}

TEST_F(NetPages, DictionaryBackGoesWhereTheWayCameFrom) {
    Start();
    for (uint32_t from : {SETUP_PAGE_LAN, SETUP_PAGE_MODEM}) {
        // The click is the same in both rounds, so the page reached can differ only through this
        // field.
        g_Setup.backFrom511 = from;
        driver.Click(SETUP_PAGE_DICTIONARY, 3);
        EXPECT_EQ(RunNet(SETUP_PAGE_DICTIONARY), from);
    }
}

TEST_F(NetPages, DictionaryStepAsksOnlyWhenNoDirectoryAndNoDictionaryOnC) {
    // A known directory settles the matter without any file. Otherwise a dictionary has to be
    // found in the root of drive C or in DOS; NOTES.TXT shows that just some file there is not
    // enough.
    const struct {
        const char* dir;   // the dictionary directory already known
        const char* file;  // a file put on drive C ("" none)
        uint32_t next;
    } kCases[] = {
        {"", "", SETUP_PAGE_DICTIONARY},
        {"D:\\DICT", "", SETUP_PAGE_FONTS},
        {"", "NOTES.TXT", SETUP_PAGE_DICTIONARY},
        {"", "$ZEKBASE.DCT", SETUP_PAGE_FONTS},
        {"", "DOS/ZEKSMALL.DCT", SETUP_PAGE_FONTS},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        Start();
        strcpy(g_SetupState.dictDir, c.dir);
        if (c.file[0]) {
            const std::string root = PcTestDrivePath(2);
            // Made before the file, since fopen creates no directories and "DOS/ZEKSMALL.DCT"
            // could not be opened otherwise.
            mkdir((root + "/DOS").c_str(), 0755);
            FILE* f = fopen((root + "/" + c.file).c_str(), "wb");
            ASSERT_NE(f, nullptr);
            fputs("dictionary", f);
            fclose(f);
        }
        const size_t before = Posted().pages.size();
        // No page is run here. The step only posts where to go, so its result is read from the
        // sink and not through RunNet.
        SetupDictionaryStep();
        Drain();
        // Exactly one page may be posted. The assertion also stops the test before back() could be
        // called on an empty list.
        ASSERT_EQ(Posted().pages.size(), before + 1);
        EXPECT_EQ(Posted().pages.back(), c.next);
        TearDown();
    }
}

// ---- Pictures ----

// Each page whole, frame included, in both modules, with the focus moved
// by keys to a button (an entry field's caret blinks by the host's clock).
TEST_F(NetPages, EveryPageLooksAsDrawnInBothModules) {
    const struct {
        uint32_t page, tabs, back;
    } kPages[] = {
        {SETUP_PAGE_LAN, 6, 13},
        {SETUP_PAGE_DIALUP, 9, 21},
        {SETUP_PAGE_MODEM, 4, 9},
        {SETUP_PAGE_DICTIONARY, 1, 3},
    };
    for (const char* country : {"US", "JP"}) {
        SCOPED_TRACE(country);
        Start(country);
        // These values appear in the pictures, so changing one here calls for new reference
        // pictures.
        strcpy(g_SetupValues.ipaddress, "192.168.1.10");
        strcpy(g_SetupValues.domainname, "example.net");
        strcpy(g_SetupValues.dialuserid, "user");
        g_SetupState.port = 2;
        g_SetupState.rate = 38400;
        strcpy(g_SetupState.dial, "ATDT");
        strcpy(g_SetupState.init, "ATZ");
        strcpy(g_SetupState.dictDir, "C:\\DICT");
        // Makes the step that takes the picture. Page and country are held by value, as the step
        // runs after this call is over, and both go into the file name, as in "net-508-US.png".
        auto shoot = [country](uint32_t page) {
            return [country, page](VuHandle d) {
                int w = 0, h = 0;
                const std::vector<uint32_t> got = Shot(d, &w, &h);
                EXPECT_TRUE(
                    TestMatchesPicture(got, w, h, NIMBRO_SETUP_DATA,
                                       "net-" + std::to_string(page) + "-" + country + ".png"));
            };
        };
        for (const auto& c : kPages) {
            SCOPED_TRACE(c.page);
            for (uint32_t i = 0; i < c.tabs; i++) driver.Keys(c.page, {KEY_TAB});
            driver.On(c.page, shoot(c.page));
            driver.Keys(c.page, {KEY_ENTER});  // the focused button: Back
            EXPECT_EQ(RunNet(c.page), c.page == SETUP_PAGE_DICTIONARY ? (uint32_t)SETUP_PAGE_LAN
                                      : c.page == SETUP_PAGE_MODEM
                                          ? (uint32_t)SETUP_PAGE_DIALUP
                                          : (uint32_t)SETUP_PAGE_CONNECTION);
        }
        // The confirmation over the dial-up page.
        TypeInto(SETUP_PAGE_DIALUP, 3, "pw");
        // The user is already in the record, so password, phone number and DNS server complete the
        // account and Enter brings up the confirmation.
        TypeInto(SETUP_PAGE_DIALUP, 5, "0123");
        TypeInto(SETUP_PAGE_DIALUP, 7, "10.0.0.53");
        driver.Keys(SETUP_PAGE_DIALUP, {KEY_ENTER});
        driver.Keys(SETUP_PAGE_PASSWORD, {KEY_TAB});
        // Typing into the dial-up page used the mouse, unlike the pages above, which were worked
        // by keys alone. The pointer is moved off in a step before the one that takes the picture.
        driver.On(SETUP_PAGE_PASSWORD, [](VuHandle) { MouseAway(); });
        driver.On(SETUP_PAGE_PASSWORD, shoot(SETUP_PAGE_PASSWORD));
        driver.Click(SETUP_PAGE_PASSWORD, 3);
        // Back in the confirmation only returns to the dial-up page, which needs its own Back to
        // end the run.
        driver.Click(SETUP_PAGE_DIALUP, 21);
        EXPECT_EQ(RunNet(SETUP_PAGE_DIALUP), (uint32_t)SETUP_PAGE_CONNECTION);
        TearDown();
    }
}

}  // namespace
}  // namespace setuptest
