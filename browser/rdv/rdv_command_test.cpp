// The qrra: commands through a real page: the viewer's toolbar pressed with
// the PC's mouse, and what the remote host receives, in order.
#include "rdv_toolbar_fixture.h"

const int g_StubDialUp = 0;

namespace {

using Commands = RdvToolbarTest;

typedef std::vector<std::string> Events;

// Every key command of each keyboard, the colour and smoothing commands and
// Ctrl+Alt+Del, pressed in turn on one page: the host receives the key
// events (flags, code) and bytes in the order pressed.
TEST_F(Commands, ToolbarButtonsSendTheirBytesInOrder) {
    struct Row {
        const char* keyboard;
        const char* before;
        std::vector<const char*> pressed;
        Events expected;
    } rows[] = {
        {"ZEK",
         "",
         {"qrra://kanji/", "qrra://hanzen/", "qrra://muhenkan/", "qrra://henkan/"},
         {"key 0x48 11", "key 0x09 11", "key 0x08 11", "key 0x09 11", "key 0x08 13", "key 0x09 13",
          "key 0x08 12", "key 0x09 12"}},
        {"JP",
         "",
         {"qrra://kanji/", "qrra://kana/", "qrra://nfer/", "qrra://xfer/"},
         {"key 0x28 15", "key 0x09 15", "key 0x08 30", "key 0x09 30", "key 0x08 16", "key 0x09 16",
          "key 0x08 15", "key 0x09 15"}},
        // The toolbar of this keyboard has no kanji key: the page's own
        // button sends it. Smoothing starts off and toggles.
        {"ZEK101",
         "<form action=\"qrra://kanji/\"><input type=submit value=K></form>",
         {"qrra://kanji/", "qrra://antialias/", "qrra://antialias/", "qrra://256/",
          "qrra://ctrlaltdel/"},
         {"key 0x48 11", "key 0x09 11", "byte 87", "byte 71", "byte 23", "key 0x68 127",
          "key 0x09 127"}},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keyboard);
        ++n;
        // A page of its own each time: none comes from the cache.
        Open({{"Keyboard", row.keyboard}}, row.before, "keyCoral" + std::to_string(n) + ".html");
        for (const char* url : row.pressed) Press(url);
        EXPECT_EQ(WaitInput(n, row.expected.size()), row.expected);
        EXPECT_TRUE(DocViewerActive(g_TopFrame));
        EXPECT_EQ(g_LoadStatus, LS_DONE);
    }
    EXPECT_TRUE(boxes.empty());
}

// A qrra: URL that matches no row, or any command without a running
// viewer, sends nothing and shows no page: the load ends as "nothing to
// display" and the page, its history and its connection stay.
TEST_F(Commands, UnknownCommandsAndCommandsWithoutAViewerSendNothing) {
    Open({});
    const std::string entries = Entries();
    const std::string url = g_TopFrame->url;
    for (const char* unknown :
         {"qrra://nothing/", "qrra://KANJI/", "qrra://256", "qrra://2567/", "qrra:", "qrra://"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(Navigate(unknown), LOAD_SAVED);
        EXPECT_TRUE(DocViewerActive(g_TopFrame));
        EXPECT_EQ(std::string(g_TopFrame->url), url);
    }
    EXPECT_EQ(Entries(), entries);
    // A known prefix with more after it is the command: it is the first
    // and only thing the host receives.
    EXPECT_EQ(Navigate("qrra://256/?more"), LOAD_SAVED);
    EXPECT_EQ(WaitInput(1, 1), (Events{"byte 23"}));
    // Ended: the buttons still on the page send nothing.
    Press("qrra://disconnect/");
    ASSERT_TRUE(WaitClosed(1).ok);
    boxes.clear();
    titles.clear();
    for (const char* url : {"qrra://256/", "qrra://kanji/", "qrra://magnify/", "qrra://file/"})
        EXPECT_EQ(Navigate(url), LOAD_SAVED) << url;
    Press("qrra://ctrlaltdel/");
    EXPECT_EQ(Input(Record(1)), (Events{"byte 23", "disconnect", "closed"}));
    EXPECT_EQ(Connections(), 1);
    EXPECT_EQ(FileRecord(1).count, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Entries(), entries);
    // A page without a viewer: the same.
    Page("plain.html", "<p>no viewer</p>");
    Navigate(Url("plain.html"));
    EXPECT_EQ(Navigate("qrra://256/"), LOAD_SAVED);
    EXPECT_EQ(Connections(), 1);
    EXPECT_EQ(FileRecord(1).count, 0);
}

// The disconnect button ends the connection with the closing message.
TEST_F(Commands, DisconnectEndsTheConnectionWithItsMessage) {
    Open({});
    Press("qrra://disconnect/");
    EXPECT_FALSE(DocViewerActive(g_TopFrame));
    const RdvRecord r = WaitClosed(1);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(Input(r), (Events{"disconnect", "closed"}));
    EXPECT_EQ(boxes, (Events{Message(RDV_MSG_ENDED)}));
    EXPECT_EQ(titles, (Events{Message(RDV_MSG_TITLE)}));
    EXPECT_EQ(ViewerTimers(), 0);
    EXPECT_EQ((int)Viewer()->connection, -1);
}

// Magnify and reduce send their byte, then the page is loaded again and
// its viewer connects afresh; the reload ends the old connection without
// a message and adds no history entry.
TEST_F(Commands, ScaleCommandsReloadThePageAndConnectAgain) {
    Open({});
    const std::string entries = Entries();
    const struct {
        const char* url;
        const char* byte;
    } steps[] = {{"qrra://magnify/", "byte 55"}, {"qrra://reduce/", "byte 39"}};
    int n = 1;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.url);
        Press(step.url);
        const RdvRecord old = WaitClosed(n);
        ASSERT_TRUE(old.ok);
        EXPECT_EQ(Input(old), (Events{step.byte, "disconnect", "closed"}));
        ++n;
        EXPECT_EQ(Connections(), n);
        const RdvRecord now = Record(n);
        ASSERT_FALSE(now.events.empty());
        EXPECT_EQ(now.events.front(), "offer 2 80");
        EXPECT_TRUE(DocViewerActive(g_TopFrame));
        EXPECT_EQ(ViewerTimers(), 2);
        EXPECT_EQ(Entries(), entries);
        // The reloaded page's toolbar is the one pressed next.
        ASSERT_NE(Button("qrra://reduce/"), nullptr);
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(g_LoadStatus, LS_DONE);
}

// A host gone away: the command's send fails and the connection ends with
// the closing message, once; a scale command whose byte did not go loads
// nothing again.
TEST_F(Commands, AFailedSendEndsTheConnection) {
    Open({});
    host.Close(1);
    ASSERT_TRUE(WaitClosed(1).ok);
    // The first send to a connection the host has closed may still go out:
    // the host's answer to it makes the next one fail.
    Press("qrra://256/");
    if (DocViewerActive(g_TopFrame)) Press("qrra://magnify/");
    EXPECT_FALSE(DocViewerActive(g_TopFrame));
    EXPECT_EQ((int)Viewer()->connection, -1);
    EXPECT_EQ(boxes, (Events{Message(RDV_MSG_ENDED)}));
    EXPECT_EQ(titles, (Events{Message(RDV_MSG_TITLE)}));
    EXPECT_EQ(Connections(), 1);
    EXPECT_EQ(ViewerTimers(), 0);
    EXPECT_EQ(g_LoadStatus, LS_DONE);
}

// A host that reset the connection: the scale command's byte cannot go, so
// the page is not loaded again and the viewer does not connect again.
TEST_F(Commands, AScaleCommandWhoseByteDidNotGoLoadsNothing) {
    RdvScenario s = Small();
    s.reset = true;
    Open({}, "", "keyCoral.html", s);
    const std::string url = g_TopFrame->url;
    const std::string entries = Entries();
    host.Close(1);
    ASSERT_TRUE(WaitClosed(1).ok);
    Navigate("qrra://magnify/");
    EXPECT_FALSE(DocViewerActive(g_TopFrame));
    EXPECT_EQ(boxes, (Events{Message(RDV_MSG_ENDED)}));
    EXPECT_EQ(std::string(g_TopFrame->url), url);
    EXPECT_EQ(Entries(), entries);
    EXPECT_EQ(Connections(), 1);
    EXPECT_NE(g_LoadStatus, LS_LOADING);
    EXPECT_EQ(ViewerTimers(), 0);
}

// A scale command reloads the page, the viewer connects again, and the
// page then left gives back every block.
void MagnifyThenLeave(RdvToolbarTest& t) {
    t.Page("away.html", "<p>away</p>");
    t.Open({});
    t.Press("qrra://magnify/");
    ASSERT_TRUE(DocViewerActive(g_TopFrame));
    EXPECT_EQ(RdvToolbarTest::Connections(), 2);
    EXPECT_EQ(t.Navigate(t.Url("away.html")), LOAD_DONE);
    EXPECT_TRUE(RdvTest::WaitClosed(2).ok);
}

TEST(CommandHeap, AScaleCommandGivesBackEveryBlock) {
    EXPECT_TRUE(RdvHeapSettlesOn<RdvToolbarTest>(MagnifyThenLeave));
}

}  // namespace
