// The settings dialogs in the whole browser: each run from its command and
// answered with the PC's keys and mouse while it is up; OK writes the
// settings, which the Save-settings command puts into the profile byte for
// byte; Cancel leaves everything; the cache-size fields, the restart
// notice, the time-zone list, the signature, the password fields and the
// fields' limits; and the three dialogs' pictures.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "br_frame.h"
#include "br_msg.h"
#include "br_program_fixture.h"
#include "br_settings.h"
#include "br_setdlg_internal.h"
#include "br_settings_io.h"
#include "ctl.h"
#include "glyphaid.h"
#include "test_picture.h"
#include "vu.h"

// Checks the dialogs from the user's side and from the program's side at once. A test boots a PC
// with a chosen profile, queues steps in the fixture's driver, and then calls Run, which issues
// the command that opens the dialog. Queuing does nothing by itself: the steps, and the
// expectations inside them, are carried out while the dialog is up. Expectations after Run look at
// g_Settings, the flag bytes and the files once the dialog has closed. Because a test may call Run
// several times on one running browser, a later round starts from the settings the earlier one
// left.
const int g_StubDialUp = 0;

using namespace brtest;

namespace {

// Dialog ids that driver steps name to say which window they are meant for. The commands opening
// them are 1102 for kGeneral, 1103 for kMail and 1104 for kDial; kBox is the message box that can
// follow the general dialog's OK.
enum : uint32_t { kGeneral = 610, kMail = 620, kDial = 630, kBox = 65500 };

// Reads the style bits of a control inside the dialog, which the tests use to tell a password
// field from a plain one without looking at its picture.
uint32_t Style(VuHandle d, uint32_t id) {
    return VuQueryWindowWord32(VuWindowFromId(d, id), VU_QWL_STYLE);
}

// The text of the signature's multi-line edit, exported as OK exports it.
std::string MleText(VuHandle mle) {
    // The first message returns the length of the text in its exported form, so the buffer is
    // sized for the line ends as they will be written, and a zero or negative answer ends in an
    // empty string.
    const int32_t n = VuSendMessage(mle, 0x1C8, 0, (uint32_t)-1);
    std::string text((size_t)(n > 0 ? n : 0), '\0');
    if (n <= 0) return "";
    int32_t at = 0, count = n;
    // The edit is given the buffer and its size first; the export that follows names just the
    // start and the count, both passed by address.
    VuSendMessage(mle, 0x1C2, (uint32_t)(uintptr_t)&text[0], (uint32_t)n);
    const int32_t got =
        VuSendMessage(mle, 0x1C4, (uint32_t)(uintptr_t)&at, (uint32_t)(uintptr_t)&count);
    // Takes the buffer away from the edit again, since the string it points into belongs to this
    // function and the dialog lives on after the return.
    VuSendMessage(mle, 0x1C2, 0, 0);
    // Trusts the count the export returned over the length asked for earlier, so a shorter export
    // leaves no trailing zero bytes to upset a comparison.
    text.resize((size_t)(got > 0 ? got : 0));
    return text;
}

// Makes a null setting compare as an empty one; building a std::string straight from a null
// pointer is undefined.
std::string Str(const char* s) { return s ? s : ""; }

// Fixture that joins the running browser to a queue of user actions. It shares its name with the
// global settings structure, so inside the tests that structure has to be written ::Settings.
struct Settings : Program {
    DialogDriver driver;

    // The driver is stopped before the base class takes the program down, so no leftover step can
    // act on windows that are being destroyed.
    void TearDown() override {
        driver.Stop();
        Program::TearDown();
    }

    // Plays the queued steps against the dialog that the command opens. The queue must be filled
    // beforehand and must be empty when Command returns: a step left over means its dialog never
    // came up or closed too early. Leftovers are reported and then dropped, so they cannot disturb
    // the next Run of the same test.
    void Run(uint32_t command) {
        driver.Start();
        Command(command);
        EXPECT_TRUE(driver.steps.empty())
            << driver.steps.size() << " steps left, the first for dialog "
            << (driver.steps.empty() ? 0 : driver.steps.front().dialog);
        driver.steps.clear();
    }
    // Replaces an entry field's text as the user does: the field clicked,
    // its text deleted with End and Backspace, the new text typed.
    void TypeInto(uint32_t dialog, uint32_t item, const std::string& text) {
        // The click gives the field the focus that the deleting and typing steps rely on. The text
        // goes in pieces of 12 characters, one step each: "proxy.example:3128" has 18 and becomes
        // a step of 12 and one of 6.
        driver.Click(dialog, item);
        Clear(dialog, item);
        for (size_t at = 0; at < text.size(); at += 12)
            driver.Keys(dialog, Keys(text.substr(at, 12)));
    }
    void Clear(uint32_t dialog, uint32_t item) { driver.steps.push_back(ClearStep(dialog, item)); }
    // Deletes what the field holds, 13 characters a step, until it is empty.
    DialogStep ClearStep(uint32_t dialog, uint32_t item) {
        // The length is read when the step runs, not when it is queued, so it reflects what the
        // field holds at that moment. A field of 20 characters takes a step of 13 deletions, one
        // of 7, and a last one that finds nothing and stops. The chain ends only because Backspace
        // shortens the text; used on a field that refuses deletion it would queue itself again
        // without end.
        return {dialog, [this, dialog, item](VuHandle d) {
                    const int32_t n = VuQueryWindowTextLength(ItemWindow(d, item));
                    if (n <= 0) return;
                    std::vector<uint16_t> keys = {KEY_END};
                    for (int32_t i = 0; i < n && i < 13; i++) keys.push_back(KEY_BACKSPACE);
                    Type(keys);
                    // The follow-up goes to the front of the queue, ahead of the typing steps that
                    // TypeInto has already added at the back; placed behind them, it would delete
                    // the new text.
                    driver.steps.push_front(ClearStep(dialog, item));
                }};
    }
};

// ---- general settings ----

TEST_F(Settings, GeneralShowsTheSettingsAndOkWritesThemIntoTheProfile) {
    // The starting values are picked so that the clicks below turn each switch over. The two cache
    // sizes differ from the ones typed later, which is what brings up the restart notice.
    Start(
        "proxyserver=old:8080\r\nhomepage=about:\r\nanchorunderline=off\r\n"
        "imageinhibit=on\r\nanimatedindicator=on\r\njavascript=off\r\njs_ns30=on\r\n"
        "quorra=on\r\nmemorycachesize=300\r\ndiskcachesize=0\r\n");
    driver.On(kGeneral, [](VuHandle d) {
        EXPECT_EQ(WindowText(d), "General settings");
        EXPECT_EQ(ItemText(d, 600), "HTTP proxy:");
        EXPECT_EQ(ItemText(d, 605), "Disk cache:");
        EXPECT_EQ(ItemText(d, 606), "KB");
        EXPECT_EQ(ItemText(d, 614), "Underline links");
        EXPECT_EQ(ItemText(d, 637), "Navigator 3.0 compatible");
        EXPECT_EQ(ItemText(d, 1), "OK");
        EXPECT_EQ(ItemText(d, 2), "Cancel");
        EXPECT_EQ(ItemText(d, 611), "old:8080");
        EXPECT_EQ(ItemText(d, 612), "");
        EXPECT_EQ(ItemText(d, 613), "about:");
        EXPECT_EQ(ItemText(d, 618), "300");
        EXPECT_EQ(ItemText(d, 619), "0");
        EXPECT_FALSE(Checked(d, 614));
        // This box states the opposite of its setting: imageinhibit=on shows as unchecked, and
        // checking it must clear SF1_IMAGEINHIBIT.
        EXPECT_FALSE(Checked(d, 615)) << "images are inhibited";
        EXPECT_TRUE(Checked(d, 638));
        EXPECT_FALSE(Checked(d, 616));
        // A disabled switch still shows its stored value: js_ns30=on stays checked although
        // javascript=off greys it out.
        EXPECT_TRUE(Checked(d, 637));
        EXPECT_FALSE(Enabled(d, 637)) << "no scripts: the compatibility switch is off limits";
        EXPECT_TRUE(Checked(d, 617));
    });
    TypeInto(kGeneral, 611, "proxy.example:3128");
    TypeInto(kGeneral, 612, "socks.example");
    TypeInto(kGeneral, 613, "http://home.example/");
    // Box 616 has to be clicked before 637, because the compatibility switch accepts a click only
    // once scripts are on. That is why 637 is missing from this list and gets its own click after
    // the check that it is enabled.
    for (uint32_t box : {614u, 615u, 638u, 616u, 617u}) driver.Click(kGeneral, box);
    driver.On(kGeneral, [](VuHandle d) {
        EXPECT_TRUE(Enabled(d, 637)) << "scripts on: the switch is offered";
    });
    driver.Click(kGeneral, 637);
    TypeInto(kGeneral, 618, "450");
    TypeInto(kGeneral, 619, "2048");
    driver.Click(kGeneral, 1);
    // The cache sizes changed: the notice of the next start.
    driver.On(kBox, [](VuHandle box) {
        // The box appears after OK has been clicked in the general dialog, so its step is queued
        // behind that click. Enter dismisses it; without this step nobody would answer the box.
        EXPECT_EQ(WindowText(box), "Settings");
        EXPECT_EQ(ItemText(box, 9906), BrGetMessageText(125));
        Type({KEY_ENTER});
    });
    Run(1102);
    // The global qualifier is needed, since plain Settings names the fixture here.
    const ::Settings& s = g_Settings;
    EXPECT_EQ(Str(s.proxyserver), "proxy.example:3128");
    EXPECT_EQ(Str(s.socksserver), "socks.example");
    EXPECT_EQ(Str(s.homepage), "http://home.example/");
    EXPECT_TRUE(s.anchorunderline);
    EXPECT_FALSE(g_SettingFlags1 & SF1_IMAGEINHIBIT);
    EXPECT_FALSE(g_SettingFlags1 & SF1_ANIMATEDINDICATOR);
    EXPECT_TRUE(g_SettingFlags2 & SF2_JAVASCRIPT);
    EXPECT_FALSE(g_SettingFlags2 & SF2_JS_NS30);
    EXPECT_FALSE(s.quorra);
    EXPECT_EQ(s.memorycachesize, 450);
    EXPECT_EQ(s.diskcachesize, 2048);
    // OK changes the settings in memory; this command is what carries them to the profile. The
    // whole file is compared, so a key that moves, vanishes or changes its default fails the test
    // as well as a wrong value.
    Command(1105);
    EXPECT_EQ(pc.Profile(),
              "[Nimbro]\r\n"
              "nimbrodir=D:\\NIMBRO\r\n"
              "proxyserver=proxy.example:3128\r\n"
              "homepage=http://home.example/\r\n"
              "anchorunderline=on\r\n"
              "imageinhibit=off\r\n"
              "animatedindicator=off\r\n"
              "javascript=on\r\n"
              "js_ns30=off\r\n"
              "quorra=off\r\n"
              "memorycachesize=450\r\n"
              "diskcachesize=2048\r\n"
              "socksserver=socks.example\r\n"
              "smtpserver=\r\n"
              "timezone=\r\n"
              "mailaddress=\r\n"
              "serverdelete=off\r\n"
              "localsave=off\r\n"
              "mailfolder=\r\n"
              "maxmail=100\r\n"
              "pop3server=\r\n"
              "pop3userid=\r\n"
              "pop3passwd=\r\n"
              "dialuserid=\r\n"
              "dialpasswd=\r\n"
              "dialphoneno=\r\n"
              "dnsaddress1=\r\n"
              "dnsaddress2=\r\n"
              "gwaddress1=\r\n"
              "gwaddress2=\r\n"
              "ipaddress=\r\n"
              "subnetmask=\r\n"
              "domainname=\r\n"
              "keyboard=on\r\n"
              "hsize=4,3,6,5,7,7,7,0,0,0,0,0,0,0,0,0\r\n"
              "help=\r\n"
              "quicklist=\r\n"
              "mono=off\r\n"
              "maxconnection=4\r\n"
              "encoding=0\r\n"
              "drawinterval=2\r\n"
              "historysize=50\r\n"
              "[Print]\r\n"
              "PrintURL=on\r\n"
              "PrintPage=on\r\n"
              "[Modem]\r\n"
              "CommPort=1\r\n"
              "Bps=38400\r\n"
              "IOAddr=3f8\r\n"
              "IRQ=4\r\n"
              "ConnectTimeout=60\r\n"
              "InitTimeout=4\r\n"
              "HangupTimeout=10\r\n"
              "Init=\"ATZ\"\r\n"
              "OK=\"OK\"\r\n"
              "Dial=\"ATDT\"\r\n"
              "Connect=\"CONNECT\"\r\n"
              "Escape=\"~+++~\"\r\n"
              "Hangup=\"~ATH~\"\r\n"
              "DCDAlwaysOn=0\r\n");
}

TEST_F(Settings, CancelAfterTogglingTheScriptBoxTwiceChangesNothing) {
    Start("javascript=off\r\nproxyserver=keep\r\nmemorycachesize=300\r\n");
    // Taken before the dialog opens, so the later comparison shows that neither the script box's
    // round trip nor the typed text touched the file.
    const std::string before = pc.Profile();
    // Two clicks bring the box back to its first state, and the compatibility switch must follow
    // both times: enabled after the first click, disabled after the second.
    driver.Click(kGeneral, 616);
    driver.On(kGeneral, [](VuHandle d) {
        EXPECT_TRUE(Checked(d, 616));
        EXPECT_TRUE(Enabled(d, 637));
    });
    driver.Click(kGeneral, 616);
    driver.On(kGeneral, [](VuHandle d) {
        EXPECT_FALSE(Checked(d, 616));
        EXPECT_FALSE(Enabled(d, 637));
    });
    TypeInto(kGeneral, 611, "other");
    TypeInto(kGeneral, 618, "999");
    driver.Keys(kGeneral, {KEY_ESC});
    PcClearBeeps();
    Run(1102);
    EXPECT_FALSE(g_SettingFlags2 & SF2_JAVASCRIPT);
    EXPECT_EQ(Str(g_Settings.proxyserver), "keep");
    EXPECT_EQ(g_Settings.memorycachesize, 300);
    EXPECT_EQ(pc.Profile(), before) << "nothing is written";
    // The same with the Cancel button, after every box was clicked.
    for (uint32_t box : {614u, 615u, 638u, 616u, 637u, 617u}) driver.Click(kGeneral, box);
    driver.Click(kGeneral, 2);
    // The clicks above are still waiting in the queue at this point, so these copies hold the
    // values from before the dialog, although they stand below the clicks in the text.
    const uint8_t flags1 = g_SettingFlags1, flags2 = g_SettingFlags2;
    const uint8_t underline = g_Settings.anchorunderline, viewer = g_Settings.quorra;
    Run(1102);
    EXPECT_EQ(g_SettingFlags1, flags1);
    EXPECT_EQ(g_SettingFlags2, flags2);
    EXPECT_EQ(g_Settings.anchorunderline, underline);
    EXPECT_EQ(g_Settings.quorra, viewer);
}

TEST_F(Settings, CacheSizeFieldsRefuseLettersWithABeepAndTakeCursorKeys) {
    Start("memorycachesize=300\r\ndiskcachesize=0\r\n");
    driver.Click(kGeneral, 618);
    driver.Keys(kGeneral, {KEY_END});
    // Earlier beeps are wiped inside a step, right before the letter is typed, so that the count
    // checked next belongs to that letter alone.
    driver.On(kGeneral, [](VuHandle) { PcClearBeeps(); });
    driver.Keys(kGeneral, Keys("a"));
    driver.On(kGeneral, [](VuHandle d) {
        EXPECT_EQ(Beeps880(), 1u);
        EXPECT_EQ(ItemText(d, 618), "300");
    });
    // Left and Home move the cursor: the digits go in where it stands.
    driver.Keys(kGeneral, {KEY_LEFT});
    // With the cursor marked by |, the field goes from 30|0 to 307|0, then Home and the 1 give
    // 1|3070. Backspace removes the 1, Right moves to 3|070, and the last Backspace leaves 070. A
    // cursor key that was swallowed or refused would give another result.
    driver.Keys(kGeneral, Keys("7"));
    driver.Keys(kGeneral, {KEY_HOME});
    driver.Keys(kGeneral, Keys("1"));
    driver.Keys(kGeneral, {KEY_BACKSPACE, KEY_RIGHT, KEY_BACKSPACE});
    driver.On(kGeneral, [](VuHandle d) { EXPECT_EQ(ItemText(d, 618), "070"); });
    driver.Click(kGeneral, 619);
    driver.Keys(kGeneral, {KEY_END});
    driver.On(kGeneral, [](VuHandle) { PcClearBeeps(); });
    // The two refused characters beep and the digit after them is still taken, so one refusal does
    // not spoil the rest of the input: 0 becomes 05.
    driver.Keys(kGeneral, Keys("x-5"));
    driver.On(kGeneral, [](VuHandle d) {
        EXPECT_EQ(Beeps880(), 2u) << "x and -";
        EXPECT_EQ(ItemText(d, 619), "05");
    });
    // Five digits at most.
    driver.Keys(kGeneral, Keys("123456"));
    driver.On(kGeneral, [](VuHandle d) { EXPECT_EQ(ItemText(d, 619), "05123"); });
    driver.Keys(kGeneral, {KEY_ESC});
    Run(1102);
    // The dialog was left with Esc while the field showed 070, so the old size must survive.
    EXPECT_EQ(g_Settings.memorycachesize, 300);
}

TEST_F(Settings, TheRestartNoticeComesOnlyWhenACacheSizeChanged) {
    // The cases share one running browser and build on each other. Typing 300 is no change because
    // the setting is still 300 at that point; 301 then differs from it, and 10 differs from the
    // disk size of 0.
    struct Case {
        uint32_t item;
        const char* text;
        bool notice;
    } cases[] = {
        {611, "proxy:80", false},
        {618, "300", false},  // the same size typed again
        {618, "301", true},
        {619, "10", true},
    };
    Start("memorycachesize=300\r\ndiskcachesize=0\r\n");
    for (const Case& c : cases) {
        bool shown = false;
        TypeInto(kGeneral, c.item, c.text);
        driver.Keys(kGeneral, {KEY_ENTER});
        // The answer to the box is queued just for the cases that expect it, and the flag records
        // that it really ran. Capturing the flag by reference works because Run finishes within
        // the same pass of the loop.
        if (c.notice) {
            driver.On(kBox, [&shown](VuHandle) {
                shown = true;
                Type({KEY_ENTER});
            });
        }
        Run(1102);
        EXPECT_EQ(shown, c.notice) << c.item << " " << c.text;
        // A notice not asked for would still be up.
        EXPECT_EQ(VuQueryActiveWindow(VU_HWND_DESKTOP), g_BrMain.frame) << c.text;
    }
    EXPECT_EQ(g_Settings.memorycachesize, 301);
    EXPECT_EQ(g_Settings.diskcachesize, 10);
}

// Links are drawn underlined once the box is checked: the page paints
// again at once, and again without them when it is cleared.
TEST_F(Settings, UnderliningLinksPaintsThePageAgain) {
    // The browser is started by hand here, since the page file must be on the disk before the
    // program is told to open it.
    ASSERT_TRUE(pc.Boot("anchorunderline=off\r\n", "US", false));
    TestWriteFile(pc.dir + "/LINK.HTM", "<a href=\"X.HTM\">a link to follow</a>");
    ASSERT_TRUE(BrStartProgram("file:///C:\\LINK.HTM"));
    started = true;
    Drain();
    VuHandle page = g_TopFrame->pageWindow;
    int w = 0, h = 0;
    // The pointer is moved off the page and the waiting messages are handled before a picture is
    // taken; otherwise the pointer or an unfinished repaint could make two equal pages differ.
    MouseAway();
    Drain();
    const std::vector<uint32_t> plain = Shot(page, &w, &h);
    driver.Click(kGeneral, 614);
    driver.Keys(kGeneral, {KEY_ENTER});
    Run(1102);
    MouseAway();
    Drain();
    const std::vector<uint32_t> underlined = Shot(page, &w, &h);
    EXPECT_NE(underlined, plain);
    // Cancel leaves the page as it is.
    driver.Click(kGeneral, 614);
    driver.Keys(kGeneral, {KEY_ESC});
    Run(1102);
    MouseAway();
    Drain();
    EXPECT_EQ(Shot(page, &w, &h), underlined);
    // The cancelled click left the setting on, so this click clears the box. The page must then
    // match the first picture pixel for pixel, which also shows that no remains of the lines are
    // left behind.
    driver.Click(kGeneral, 614);
    driver.Keys(kGeneral, {KEY_ENTER});
    Run(1102);
    MouseAway();
    Drain();
    EXPECT_EQ(Shot(page, &w, &h), plain);
}

// ---- mail settings ----

TEST_F(Settings, MailShowsTheAccountAndOkWritesItWithThePasswordScrambled) {
    // Booted without starting the program, because the mail folder and its signature file have to
    // exist before the browser reads its settings.
    ASSERT_TRUE(
        pc.Boot("pop3server=pop.old\r\npop3userid=me\r\nserverdelete=on\r\n"
                "timezone=+0900\r\nmailfolder=C:\\MAIL\r\n",
                "US", false));
    ASSERT_EQ(mkdir((pc.dir + "/MAIL").c_str(), 0755), 0);
    TestWriteFile(pc.dir + "/MAIL/sign.txt", "Line one\r\nLine two\r\n");
    ASSERT_TRUE(BrStartProgram(nullptr));
    started = true;
    Drain();
    driver.On(kMail, [](VuHandle d) {
        EXPECT_EQ(WindowText(d), "Mail settings");
        EXPECT_EQ(ItemText(d, 607), "Mail account");
        EXPECT_EQ(ItemText(d, 627), "Leave messages on the server");
        EXPECT_EQ(ItemText(d, 621), "pop.old");
        EXPECT_EQ(ItemText(d, 622), "me");
        // The box says "leave" while the setting says "delete", so serverdelete=on appears
        // unchecked and the click further down turns the setting off.
        EXPECT_FALSE(Checked(d, 627)) << "messages are deleted on the server";
        // The password field never shows what it holds.
        EXPECT_TRUE(Style(d, 623) & ENTRYS_UNREADABLE);
        EXPECT_FALSE(Style(d, 622) & ENTRYS_UNREADABLE);
        VuHandle zone = VuWindowFromId(d, 626);
        EXPECT_EQ(VuSendMessage(zone, VM_LISTQUERYCOUNT, 0, 0), 30);
        // The zone from the profile is looked up in the list of 30: +0900 is entry 25, counted
        // from zero. Item 667 is the entry field inside the combo box and shows the same text.
        EXPECT_EQ(VuSendMessage(zone, VM_LISTQUERYSELECTION, (uint32_t)-1, 0), 25);
        EXPECT_EQ(WindowText(VuWindowFromId(zone, 667)), "+0900");
        EXPECT_EQ(MleText(VuWindowFromId(d, 628)), "Line one\r\nLine two\r\n");
    });
    TypeInto(kMail, 621, "pop.example");
    TypeInto(kMail, 623, "secret+pw");
    TypeInto(kMail, 624, "smtp.example");
    TypeInto(kMail, 625, "me@example");
    driver.Click(kMail, 627);
    // The signature: a line typed at its end.
    driver.Click(kMail, 628);
    driver.On(kMail, [](VuHandle d) {
        // The click put the cursor wherever the pointer hit the text. Both ends of the selection
        // are set far beyond the text here, so "bye" is added behind the last line and replaces
        // nothing.
        VuSendMessage(VuWindowFromId(d, 628), 0x1CA, 0x7FFFFFFF, 0x7FFFFFFF);
    });
    driver.Keys(kMail, Keys("bye"));
    driver.Click(kMail, 1);
    Run(1103);
    const ::Settings& s = g_Settings;
    EXPECT_EQ(Str(s.pop3server), "pop.example");
    EXPECT_EQ(Str(s.pop3userid), "me");
    EXPECT_EQ(Str(s.pop3passwd), "secret+pw") << "held plain";
    EXPECT_EQ(Str(s.smtpserver), "smtp.example");
    EXPECT_EQ(Str(s.mailaddress), "me@example");
    EXPECT_EQ(Str(s.timezone), "+0900");
    EXPECT_FALSE(g_SettingFlags1 & SF1_SERVERDELETE);
    EXPECT_EQ(Str(s.signature), "Line one\r\nLine two\r\nbye");
    Command(1105);
    const std::string profile = pc.Profile();
    // Searches the whole file for the start of the password, so a plain copy under another key
    // would be caught too.
    EXPECT_EQ(profile.find("secret"), std::string::npos) << "never written plain";
    // The keys the profile had keep their places; the others follow in the
    // order they are written.
    EXPECT_EQ(profile,
              "[Nimbro]\r\nnimbrodir=D:\\NIMBRO\r\npop3server=pop.example\r\npop3userid=me\r\n"
              "serverdelete=off\r\ntimezone=+0900\r\nmailfolder=C:\\MAIL\r\nproxyserver=\r\n"
              "socksserver=\r\nhomepage=\r\nsmtpserver=smtp.example\r\n"
              "mailaddress=me@example\r\nlocalsave=off\r\nmaxmail=100\r\n"
              "pop3passwd=olxOyUQR^\r\ndialuserid=\r\ndialpasswd=\r\ndialphoneno=\r\n"
              "dnsaddress1=\r\ndnsaddress2=\r\ngwaddress1=\r\ngwaddress2=\r\nipaddress=\r\n"
              "subnetmask=\r\ndomainname=\r\nkeyboard=on\r\nimageinhibit=off\r\n"
              "javascript=off\r\njs_ns30=off\r\nhsize=4,3,6,5,7,7,7,0,0,0,0,0,0,0,0,0\r\n"
              "help=\r\nquicklist=\r\nmono=off\r\nanimatedindicator=on\r\nmaxconnection=4\r\n"
              "encoding=0\r\ndrawinterval=2\r\nhistorysize=50\r\nmemorycachesize=300\r\n"
              "diskcachesize=0\r\nanchorunderline=off\r\nquorra=on\r\n[Print]\r\n"
              "PrintURL=on\r\nPrintPage=on\r\n[Modem]\r\nCommPort=1\r\nBps=38400\r\n"
              "IOAddr=3f8\r\nIRQ=4\r\nConnectTimeout=60\r\nInitTimeout=4\r\n"
              "HangupTimeout=10\r\nInit=\"ATZ\"\r\nOK=\"OK\"\r\nDial=\"ATDT\"\r\n"
              "Connect=\"CONNECT\"\r\nEscape=\"~+++~\"\r\nHangup=\"~ATH~\"\r\n"
              "DCDAlwaysOn=0\r\n");
    EXPECT_EQ(profile.find("secret"), std::string::npos) << "never written plain";
    // The signature file holds what was typed, as it was typed.
    EXPECT_EQ(TestReadFile(pc.dir + "/MAIL/SIGN.TXT"), "Line one\r\nLine two\r\nbye");
    // What was written reads back as what was typed.
    CfgFreeSettings();
    // The settings were freed just before, so the password compared next can come from nowhere but
    // the saved text. This checks the scrambling and its reversal against each other, while the
    // literal profile above fixes the scrambled form itself.
    ASSERT_TRUE(CfgReadSettingsFromText(profile.data(), profile.size()));
    EXPECT_EQ(Str(g_Settings.pop3passwd), "secret+pw");
}

TEST_F(Settings, ATimeZoneOutsideTheListSelectsNoneAndOkTakesTheComboText) {
    Start("timezone=+0845\r\n");
    driver.On(kMail, [](VuHandle d) {
        VuHandle zone = VuWindowFromId(d, 626);
        // No entry is selected, yet the entry field shows the unlisted zone. OK must therefore
        // read the text and not the selection, or +0845 would be lost by merely opening and
        // confirming the dialog.
        EXPECT_EQ(VuSendMessage(zone, VM_LISTQUERYSELECTION, (uint32_t)-1, 0), -1);
        EXPECT_EQ(WindowText(VuWindowFromId(zone, 667)), "+0845");
    });
    driver.Keys(kMail, {KEY_ENTER});
    Run(1103);
    EXPECT_EQ(Str(g_Settings.timezone), "+0845") << "kept as the combo box shows it";
    // Typed over with one of the list: that one is chosen and taken.
    TypeInto(kMail, 626, "-0330");
    driver.On(kMail, [](VuHandle d) {
        // Typing a listed zone moves the selection to it without a click in the list; -0330 is
        // entry 9, counted from zero.
        EXPECT_EQ(VuSendMessage(VuWindowFromId(d, 626), VM_LISTQUERYSELECTION, (uint32_t)-1, 0), 9);
    });
    driver.Keys(kMail, {KEY_ENTER});
    Run(1103);
    EXPECT_EQ(Str(g_Settings.timezone), "-0330");
}

TEST_F(Settings, MailCancelChangesNothing) {
    Start("pop3server=pop.old\r\ntimezone=+0100\r\n");
    // Puts in a signature that came from no file, so its survival shows that Cancel does not take
    // the edit's text. The settings own this string, so the old one is freed and the new one is an
    // allocated copy, not a literal.
    VuFree(g_Settings.signature);
    g_Settings.signature = BrDupText("held");
    TypeInto(kMail, 621, "changed");
    driver.Click(kMail, 627);
    driver.Click(kMail, 628);
    driver.Keys(kMail, Keys("more"));
    driver.Click(kMail, 2);
    // Read before Run, while the click on the server box is still queued, so it is the state
    // Cancel has to preserve.
    const uint8_t flags = g_SettingFlags1;
    Run(1103);
    EXPECT_EQ(Str(g_Settings.pop3server), "pop.old");
    EXPECT_EQ(Str(g_Settings.signature), "held");
    EXPECT_EQ(g_SettingFlags1, flags);
}

// ---- dial-up settings ----

TEST_F(Settings, DialUpFieldsAreTakenAndThePasswordWrittenScrambled) {
    // Only two of the fields start with a value; the others start empty, so the test covers both
    // replacing a text and filling in a new one.
    Start("dialuserid=olduser\r\ndnsaddress1=10.0.0.1\r\n");
    driver.On(kDial, [](VuHandle d) {
        EXPECT_EQ(WindowText(d), "Dial-up settings");
        EXPECT_EQ(ItemText(d, 602), "Phone number:");
        EXPECT_EQ(ItemText(d, 631), "olduser");
        EXPECT_EQ(ItemText(d, 634), "10.0.0.1");
        EXPECT_TRUE(Style(d, 632) & ENTRYS_UNREADABLE);
        EXPECT_FALSE(Style(d, 631) & ENTRYS_UNREADABLE);
    });
    TypeInto(kDial, 631, "dialer");
    TypeInto(kDial, 632, "pass");
    TypeInto(kDial, 633, "0123456789");
    TypeInto(kDial, 634, "192.168.1.1");
    TypeInto(kDial, 635, "192.168.1.2");
    TypeInto(kDial, 636, "isp.example");
    driver.Keys(kDial, {KEY_ENTER});
    Run(1104);
    EXPECT_EQ(Str(g_Settings.dialuserid), "dialer");
    EXPECT_EQ(Str(g_Settings.dialpasswd), "pass");
    EXPECT_EQ(Str(g_Settings.dialphoneno), "0123456789");
    EXPECT_EQ(Str(g_Settings.dnsaddress1), "192.168.1.1");
    EXPECT_EQ(Str(g_Settings.dnsaddress2), "192.168.1.2");
    EXPECT_EQ(Str(g_Settings.domainname), "isp.example");
    Command(1105);
    const std::string profile = pc.Profile();
    for (const char* line : {"\r\ndialuserid=dialer\r\n", "\r\ndialpasswd=rphN\r\n",
                             "\r\ndialphoneno=0123456789\r\n", "\r\ndnsaddress1=192.168.1.1\r\n",
                             "\r\ndnsaddress2=192.168.1.2\r\n", "\r\ndomainname=isp.example\r\n"})
        EXPECT_NE(profile.find(line), std::string::npos) << line << profile;
    // Looks for the plain password as the value of any key, not just dialpasswd.
    EXPECT_EQ(profile.find("=pass\r\n"), std::string::npos) << "never written plain";
    // Cancel leaves them.
    TypeInto(kDial, 631, "other");
    driver.Keys(kDial, {KEY_ESC});
    Run(1104);
    EXPECT_EQ(Str(g_Settings.dialuserid), "dialer");
}

// ---- the fields' limits ----

// What the user types or pastes into a field can never be longer than its
// setting keeps: the settings' sizes of the profile (254 bytes, 31 for an
// address, 9 for the time zone).
TEST_F(Settings, FieldsTakeNoMoreThanTheirSettingsKeep) {
    Start();
    const std::string longText(300, 'p');
    // The text is set by a call, the way a paste would bring it in at one stroke, so the limit
    // must hold without key-by-key checking. 300 characters go in and 254 come out. The caches are
    // untouched, so no notice has to be answered.
    driver.On(kGeneral, [&](VuHandle d) {
        VuSetDialogItemText(d, 611, longText.c_str());
        VuSendItemMessage(d, 1, VM_BUTTONCLICK, 1, 0);
    });
    Run(1102);
    EXPECT_EQ(Str(g_Settings.proxyserver), std::string(254, 'p'));
    // Typed one by one into an address field: 31 kept.
    for (int i = 0; i < 3; i++) driver.Keys(kDial, {KEY_TAB});  // to the first name server
    // Three times 12 characters make 36 for a field that keeps 31: two whole groups are 24, and 7
    // characters of the third still fit.
    for (int i = 0; i < 3; i++) driver.Keys(kDial, Keys("1234567890.."));
    driver.On(kDial, [&](VuHandle d) {
        VuSetDialogItemText(d, 635, longText.c_str());
        VuSetDialogItemText(d, 636, longText.c_str());
    });
    driver.Keys(kDial, {KEY_ENTER});
    Run(1104);
    EXPECT_EQ(Str(g_Settings.dnsaddress1), "1234567890..1234567890..1234567");
    EXPECT_EQ(Str(g_Settings.dnsaddress2), std::string(31, 'p'));
    EXPECT_EQ(Str(g_Settings.domainname), std::string(254, 'p'));
    driver.On(kMail, [&](VuHandle d) {
        // The limit also has to hold for the entry field inside the combo box: of the 12
        // characters given, the first 9 remain, the sign included.
        VuSetWindowText(VuWindowFromId(VuWindowFromId(d, 626), 667), "+12345678901");
        VuSendItemMessage(d, 1, VM_BUTTONCLICK, 1, 0);
    });
    Run(1103);
    EXPECT_EQ(Str(g_Settings.timezone), "+12345678");
}

// Under code page 932 a double-byte character that would cross the limit
// is left out whole.
TEST_F(Settings, AJapaneseTextIsCutOnAWholeCharacter) {
    Start("", "JP");
    // After 253 letters one byte is left below the limit of 254. The kana needs two, and cutting
    // by bytes would keep its first half alone. The expected result is 253 letters: the b behind
    // it does not move up into the free byte.
    const std::string text = std::string(253, 'a') + "\x82\xA0" + "b";
    driver.On(kGeneral, [&](VuHandle d) {
        VuSetDialogItemText(d, 611, text.c_str());
        VuSendItemMessage(d, 1, VM_BUTTONCLICK, 1, 0);
    });
    Run(1102);
    EXPECT_EQ(Str(g_Settings.proxyserver), std::string(253, 'a'));
}

// The signature file holds Shift-JIS as typed; the browser holds it in
// ISO-2022-JP for mail. The edit shows it as typed; unchanged, the file is
// left as it was; changed, it holds what was typed.
TEST_F(Settings, AJapaneseSignatureIsEditedAsTypedAndItsFileKeptWhenUnchanged) {
    ASSERT_TRUE(pc.Boot("mailfolder=C:\\MAIL\r\n", "JP", false));
    ASSERT_EQ(mkdir((pc.dir + "/MAIL").c_str(), 0755), 0);
    const std::string typed = "\x82\xA0\x82\xA2\r\n";  // two kana
    TestWriteFile(pc.dir + "/MAIL/sign.txt", typed);
    ASSERT_TRUE(BrStartProgram(nullptr));
    started = true;
    Drain();
    // The same two kana in the mail form: one escape sequence switches to the two-byte set, 82A0
    // and 82A2 become 2422 and 2424, and a second one returns to ASCII before the line end.
    const std::string held = "\x1B$B$\"$$\x1B(B\r\n";
    ASSERT_EQ(Str(g_Settings.signature), held);
    driver.On(kMail, [&](VuHandle d) { EXPECT_EQ(MleText(VuWindowFromId(d, 628)), typed); });
    // OK with the signature untouched. The text makes the trip from the held form to the edit and
    // back, and must arrive unchanged, or the next save would take it for an edit.
    driver.Keys(kMail, {KEY_ENTER});
    Run(1103);
    EXPECT_EQ(Str(g_Settings.signature), held);
    Command(1105);
    EXPECT_EQ(TestReadFile(pc.dir + "/MAIL/sign.txt"), typed) << "the file is not rewritten";
    driver.Click(kMail, 628);
    driver.On(kMail, [](VuHandle d) {
        VuSendMessage(VuWindowFromId(d, 628), 0x1CA, 0x7FFFFFFF, 0x7FFFFFFF);
    });
    driver.Keys(kMail, Keys("x"));
    driver.Click(kMail, 1);
    Run(1103);
    // The x follows the return to ASCII, so it is added as it stands, with no new escape sequence;
    // the file gets the same x behind the Shift-JIS bytes.
    EXPECT_EQ(Str(g_Settings.signature), held + "x");
    Command(1105);
    EXPECT_EQ(TestReadFile(pc.dir + "/MAIL/SIGN.TXT"), typed + "x");
}

// ---- pictures ----

// Both dialog modules, each with its message module: the Japanese one in
// the fonts of the ready drive with Glyph Aid resident, as AUTOEXEC.BAT
// starts it. The pointer waits in a corner of the screen.
TEST_F(Settings, ThePicturesOfTheThreeDialogs) {
    for (const char* country : {"US", "JP"}) {
        SCOPED_TRACE(country);
        // Each country gets a PC of its own instead of the fixture's, because the country decides
        // at boot which modules and fonts are used.
        BrowserPc one;
        ASSERT_TRUE(
            one.Boot("proxyserver=proxy.example:8080\r\nhomepage=about:\r\n"
                     "animatedindicator=on\r\npop3server=pop.example\r\n"
                     "pop3userid=me\r\npop3passwd=hidden\r\ntimezone=+0900\r\n"
                     "dialuserid=dialer\r\ndialpasswd=hidden\r\n"
                     "dialphoneno=0123456789\r\n",
                     country, false));
        // This has to come after the boot and before the browser starts, so that the glyphs are
        // available when its first window is drawn.
        if (!strcmp(country, "JP")) {
            ASSERT_NE(GaSetUp(false), 0);
        }
        ASSERT_TRUE(BrStartProgram(nullptr));
        Drain();
        MouseAway();
        Drain();
        for (const auto& d : std::vector<std::pair<uint32_t, uint32_t>>{
                 {kGeneral, 1102}, {kMail, 1103}, {kDial, 1104}}) {
            // Gives names such as setdlg-610-us-vga.png; strcmp is nonzero for a country other
            // than JP, hence the order of the two endings.
            const std::string name = "setdlg-" + std::to_string(d.first) + "-" +
                                     (strcmp(country, "JP") ? "us" : "jp") + "-vga.png";
            // The picture is taken before Esc is typed, while the dialog is still up, and Esc
            // keeps the settings as booted for the next dialog. The name is captured by value so
            // that the queued step holds its own copy.
            driver.On(d.first, [name](VuHandle dialog) {
                int w = 0, h = 0;
                const std::vector<uint32_t> got = Shot(dialog, &w, &h);
                EXPECT_TRUE(TestMatchesPicture(got, w, h, NIMBRO_PAGE_DATA, name));
                Type({KEY_ESC});
            });
            Run(d.second);
        }
        // Repeats the order of TearDown for this inner PC: first the driver, then the program,
        // before the next country boots.
        driver.Stop();
        BrEndProgram();
    }
}

}  // namespace
