// The file transfer through a real page: the viewer's file button pressed
// with the PC's mouse opens the second connection to the host, shows the
// host's transfer page in the top frame and keeps the connection alive
// with timer 702 while a page of the viewer is shown.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "rdv_toolbar_fixture.h"

const int g_StubDialUp = 0;

namespace {

// A transfer host of its own on 127.0.0.1 at a free port: it sends one
// byte to the connection that comes and keeps what it receives until the
// connection ends.
struct TransferListener {
    int fd = -1, port = 0, peer = -1;
    int wake[2] = {-1, -1};
    std::thread thread;
    std::mutex m;
    std::condition_variable cv;
    std::string got;
    bool accepted = false, ended = false;

    TransferListener() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd < 0 || bind(fd, (sockaddr*)&a, sizeof a) || listen(fd, 2) ||
            getsockname(fd, (sockaddr*)&a, &n) || pipe(wake))
            return;
        port = ntohs(a.sin_port);
        thread = std::thread([this] { Serve(); });
    }
    ~TransferListener() {
        if (wake[1] >= 0 && write(wake[1], "x", 1) != 1) {}
        {
            std::lock_guard<std::mutex> l(m);
            if (peer >= 0) shutdown(peer, SHUT_RDWR);
        }
        if (thread.joinable()) thread.join();
        for (int f : {fd, peer, wake[0], wake[1]})
            if (f >= 0) close(f);
    }
    void Serve() {
        pollfd p[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
        int c = -1;
        if (poll(p, 2, 30000) > 0 && (p[0].revents & POLLIN)) c = accept(fd, nullptr, nullptr);
        {
            std::lock_guard<std::mutex> l(m);
            peer = c;
            accepted = c >= 0;
            ended = c < 0;
        }
        cv.notify_all();
        if (c < 0) return;
        if (send(c, "\x01", 1, MSG_NOSIGNAL) != 1) {}
        char b[256];
        for (;;) {
            const ssize_t n = recv(c, b, sizeof b, 0);
            std::lock_guard<std::mutex> l(m);
            if (n <= 0) {
                ended = true;
                cv.notify_all();
                return;
            }
            got.append(b, (size_t)n);
            cv.notify_all();
        }
    }
    // Waits until the bytes received number at least n, or the connection
    // ended (without a connection: at once after the time).
    std::string WaitBytes(size_t n) {
        std::unique_lock<std::mutex> l(m);
        cv.wait_for(l, std::chrono::seconds(10), [&] { return got.size() >= n || ended; });
        return got;
    }
    bool WaitEnded() {
        std::unique_lock<std::mutex> l(m);
        return cv.wait_for(l, std::chrono::seconds(10), [&] { return ended; });
    }
};

struct Transfer : RdvToolbarTest {
    static RdvRecord FileWait(int n, int events, bool closed = false) {
        return host.Wait(n, events, closed, 0, "file");
    }
    static int FileConnections() { return FileRecord(1).count; }
    // The status texts the page posted to the main window since the last
    // call, freed as the main window frees them.
    std::vector<std::string> StatusTexts() {
        std::vector<std::string> out;
        MessageRec m;
        while (VuPeekMessage(v.s.anchor, &m, v.client, VM_BRSTATUSTEXT, VM_BRSTATUSTEXT, 1)) {
            char* text = (char*)(uintptr_t)m.p1;
            out.push_back(text ? text : "(null)");
            VuFree(text);
        }
        return out;
    }
    // Every byte the transfer connection received is a 0.
    static bool AllZero(const RdvRecord& r) {
        for (size_t i = 1; i < r.events.size(); ++i)
            if (r.events[i] != "byte 0" && r.events[i] != "closed") return false;
        return r.events.size() >= 1 && r.events[0] == "open";
    }
    // The viewer page on the host with its transfer page beside it; the
    // file button pressed.
    void OpenTransfer(const RdvScenario& s = Small(),
                      const std::string& update = "<p>keyCoral transfer page</p>") {
        HostPage("update.html", update);
        Open({}, "", "keyCoral.html", s);
        Press("qrra://file/");
    }
    // Timer 702 until the frame's transfer is no longer open (a send to a
    // host that has closed may still go out once).
    void TickUntilClosed(Frame* f = g_TopFrame) {
        for (int i = 0; i < 10 && f->fileTransferOpen; ++i) Tick(RDV_TIMER_FILE, f);
    }
};

// The second connection: the host's byte answered with 0, a first keep-
// alive at once, the transfer page in the top frame, one 0 per tick of
// timer 702; when the host ends it the timer stops and the socket closes.
TEST_F(Transfer, OpensBesideTheViewerAndKeepsAliveUntilTheHostEndsIt) {
    const int sockets = RdvOpenSockets();
    OpenTransfer();
    RdvRecord f = FileWait(1, 3);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(std::vector<std::string>(f.events.begin(), f.events.begin() + 3),
              (std::vector<std::string>{"open", "byte 0", "byte 0"}));
    EXPECT_EQ(std::string(g_TopFrame->url), HostUrl("update.html"));
    EXPECT_TRUE(g_TopFrame->fileTransferOpen);
    // The viewer's own connection ended as its page was left, the transfer
    // lives on.
    EXPECT_TRUE(WaitClosed(1).ok);
    EXPECT_FALSE(DocViewerActive(g_TopFrame));
    EXPECT_EQ(ViewerTimers(), 1);
    for (int i = 0; i < 2; ++i) {
        const size_t before = FileRecord(1).events.size();
        Tick(RDV_TIMER_FILE);
        f = FileWait(1, (int)before + 1);
        ASSERT_TRUE(f.ok);
    }
    EXPECT_TRUE(AllZero(f));
    EXPECT_EQ(FileConnections(), 1);
    host.Close(1, "file");
    ASSERT_TRUE(FileWait(1, 0, true).ok);
    TickUntilClosed();
    EXPECT_FALSE(g_TopFrame->fileTransferOpen);
    EXPECT_EQ((int)g_TopFrame->fileTransferSocket, -1);
    EXPECT_EQ(ViewerTimers(), 0);
    EXPECT_EQ(RdvOpenSockets(), sockets);
    EXPECT_TRUE(boxes.empty());
}

// With the short handshake there is no second connection: the transfer
// page is shown all the same, and no timer is left. A transfer that fails
// to open (the host ends it before its byte, or nothing listens at the
// port after the viewer's) loads no page: the viewer runs on.
TEST_F(Transfer, WithoutTheConnectionTheTransferPageComesOnlyWhenNoneWasTried) {
    struct Row {
        const char* name;
        bool version2, refuse;
        const char* controlPort;  // none: the viewer's own
        int fileConnections;
        bool pageComes;
    } rows[] = {{"qrraversion2", true, false, nullptr, 0, true},
                {"refused", false, true, nullptr, 1, false},
                {"nothing listening", false, false, "30000", 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.Reset();
        const int sockets = RdvOpenSockets();
        g_Settings.qrraversion2 = row.version2;
        RdvScenario s = Small();
        s.fileRefuse = row.refuse;
        HostPage("update.html", std::string("<p>keyCoral ") + row.name + "</p>");
        std::vector<std::pair<std::string, std::string>> params;
        if (row.controlPort) params.push_back({"ControlPort", row.controlPort});
        Open(params, "", "keyCoral.html", s);
        Press("qrra://file/");
        EXPECT_EQ(FileConnections(), row.fileConnections);
        if (row.fileConnections) {
            EXPECT_TRUE(FileWait(1, 0, true).ok);
        }
        EXPECT_FALSE(g_TopFrame->fileTransferOpen);
        EXPECT_EQ((int)g_TopFrame->fileTransferSocket, -1);
        if (row.pageComes) {
            EXPECT_EQ(std::string(g_TopFrame->url), HostUrl("update.html"));
            EXPECT_EQ(ViewerTimers(), 0);
            EXPECT_TRUE(WaitClosed(1).ok);
            EXPECT_EQ(RdvOpenSockets(), sockets);
        } else {
            EXPECT_EQ(std::string(g_TopFrame->url), HostUrl("keyCoral.html"));
            EXPECT_TRUE(DocViewerActive(g_TopFrame));
            EXPECT_EQ(ViewerTimers(), 2);              // the viewer's own, no keep-alive
            EXPECT_EQ(RdvOpenSockets(), sockets + 1);  // the viewer's own
            EXPECT_FALSE(Record(1).closed);
            RdvDisconnect(g_TopFrame, 0);
            EXPECT_TRUE(WaitClosed(1).ok);
            EXPECT_EQ(RdvOpenSockets(), sockets);
        }
    }
    EXPECT_TRUE(boxes.empty());
}

// A transfer host that never sends its byte: the wait for it lasts until
// the user gives it up; then nothing of the transfer is left and no page
// is loaded.
int g_receivingPolls;
int GiveUpTheThirdWait(int code) {
    if (code == PC_RECEIVING && ++g_receivingPolls >= 3) return 0;
    return NavRecordProgress(code);
}

TEST_F(Transfer, AHostThatNeverSendsItsByteIsGivenUp) {
    const int sockets = RdvOpenSockets();
    RdvScenario s = Small();
    s.fileByte = "";
    HostPage("update.html", "<p>keyCoral transfer page</p>");
    Open({}, "", "keyCoral.html", s);
    g_receivingPolls = 0;
    g_ProgressCallback = GiveUpTheThirdWait;
    Navigate("qrra://file/");
    g_ProgressCallback = NavRecordProgress;
    EXPECT_EQ(g_receivingPolls, 3);
    EXPECT_EQ(FileConnections(), 1);
    EXPECT_TRUE(FileWait(1, 0, true).ok);
    EXPECT_FALSE(g_TopFrame->fileTransferOpen);
    EXPECT_EQ((int)g_TopFrame->fileTransferSocket, -1);
    EXPECT_EQ(std::string(g_TopFrame->url), HostUrl("keyCoral.html"));
    EXPECT_TRUE(DocViewerActive(g_TopFrame));
    EXPECT_EQ(ViewerTimers(), 2);              // the viewer's own, no keep-alive
    EXPECT_EQ(RdvOpenSockets(), sockets + 1);  // the viewer's own
    EXPECT_TRUE(boxes.empty());
}

// The transfer goes to the viewer element's own host, the page's, at the
// viewer's port (ControlPort) + 1, though the screen came from the host
// `qrraforcehost` names; the transfer page is resolved against the viewer
// page's URL.
TEST_F(Transfer, GoesToTheElementsOwnHostAtThePortAfterItsOwn) {
    TransferListener listener;
    ASSERT_GT(listener.port, 0);
    VuFree(g_Settings.qrraforcehost);
    g_Settings.qrraforcehost = PageHeapText(host.address.c_str());
    Scenario(Small());
    Page("keyCoral.html", "<html><body>" +
                              Applet({{"ControlPort", std::to_string(listener.port - 1)}}) +
                              "</body></html>");
    Page("update.html", "<p>keyCoral transfer page</p>");
    Navigate(Url("keyCoral.html"));
    ASSERT_TRUE(DocViewerActive(g_TopFrame));
    EXPECT_EQ(Record(1).count, 1);
    Press("qrra://file/");
    // The answer to the byte and the first keep-alive.
    EXPECT_EQ(listener.WaitBytes(2), std::string(2, '\0'));
    EXPECT_EQ(std::string(g_TopFrame->url), Url("update.html"));
    const std::vector<std::string> asked = Requests();
    EXPECT_NE(std::find(asked.begin(), asked.end(), "/update.html"), asked.end());
    EXPECT_EQ(FileConnections(), 0);
    Tick(RDV_TIMER_FILE);
    EXPECT_EQ(listener.WaitBytes(3).substr(0, 3), std::string(3, '\0'));
    // A page without the viewer's code word ends it at the next tick.
    Page("plain.html", "<p>plain</p>");
    Navigate(Url("plain.html"));
    EXPECT_FALSE(g_TopFrame->fileTransferOpen);
    Tick(RDV_TIMER_FILE);
    EXPECT_TRUE(listener.WaitEnded());
    EXPECT_EQ(ViewerTimers(), 0);
    EXPECT_EQ((int)g_TopFrame->fileTransferSocket, -1);
}

// Pages that name the viewer's code word keep the transfer; the first
// complete page without it has the next tick close it.
TEST_F(Transfer, APageWithoutTheCodeWordEndsIt) {
    OpenTransfer();
    ASSERT_TRUE(FileWait(1, 3).ok);
    Navigate(HostPage("other.html", "<p>still a keyCoral page</p>"));
    EXPECT_TRUE(g_TopFrame->fileTransferOpen);
    const size_t before = FileRecord(1).events.size();
    Tick(RDV_TIMER_FILE);
    EXPECT_TRUE(FileWait(1, (int)before + 1).ok);
    Navigate(HostPage("plain.html", "<p>plain</p>"));
    EXPECT_FALSE(g_TopFrame->fileTransferOpen);
    Tick(RDV_TIMER_FILE);
    const RdvRecord f = FileWait(1, 0, true);
    EXPECT_TRUE(f.ok);
    EXPECT_TRUE(AllZero(f));
    EXPECT_EQ(ViewerTimers(), 0);
    EXPECT_EQ((int)g_TopFrame->fileTransferSocket, -1);
}

// A new viewer connection in the frame closes its open transfer first.
TEST_F(Transfer, ANewViewerConnectionClosesTheTransfer) {
    OpenTransfer();
    ASSERT_TRUE(FileWait(1, 3).ok);
    // The new page names the code word: only the new connection ends the
    // transfer.
    Navigate(ViewerPage(Applet() + "<!-- keyCoral -->", "keyCoral2.html"));
    ASSERT_TRUE(DocViewerActive(g_TopFrame));
    EXPECT_EQ(Record(2).count, 2);
    EXPECT_TRUE(FileWait(1, 0, true).ok);
    EXPECT_FALSE(g_TopFrame->fileTransferOpen);
    EXPECT_EQ((int)g_TopFrame->fileTransferSocket, -1);
    EXPECT_EQ(ViewerTimers(), 2);
    // A second transfer opens as the first did.
    Press("qrra://file/");
    EXPECT_TRUE(FileWait(2, 3).ok);
    EXPECT_TRUE(g_TopFrame->fileTransferOpen);
    EXPECT_EQ(ViewerTimers(), 1);
}

// The session's end closes a transfer the viewer left open.
TEST_F(Transfer, TheSessionsEndClosesIt) {
    const int sockets = RdvOpenSockets();
    OpenTransfer();
    ASSERT_TRUE(FileWait(1, 3).ok);
    ASSERT_TRUE(WaitClosed(1).ok);
    EXPECT_EQ(RdvOpenSockets(), sockets + 1);
    EXPECT_TRUE(DocEndSession());
    EXPECT_TRUE(FileWait(1, 0, true).ok);
    EXPECT_EQ(RdvOpenSockets(), sockets);
    EXPECT_TRUE(boxes.empty());
}

// A viewer in a frame of a frameset: the transfer page is the one beside
// the viewer's page, shown in the top frame; the transfer is the top
// frame's, so it outlives the frameset the page replaced.
TEST_F(Transfer, FromAFrameThePageBesideTheViewersFillsTheTopFrame) {
    Scenario(Small());
    mkdir((host.dir + "/sub").c_str(), 0755);
    HostPage("sub/keyCoral.html", "<html><body>" + Applet() + "</body></html>");
    HostPage("sub/update.html",
             "<p>keyCoral transfer page</p><a href=\"report.txt\"><img src=\"report.gif\" "
             "alt=\"Report of the day\" width=40 height=40></a>");
    HostPage("update.html", "<p>the wrong one</p>");
    HostPage("side.html", "<p>side</p>");
    Navigate(HostPage("frames.html",
                      "<frameset cols=\"70%,30%\"><frame name=view src=\"sub/keyCoral.html\">"
                      "<frame name=side src=\"side.html\"></frameset>"));
    ASSERT_TRUE(g_TopFrame->firstChild);
    Frame* view = g_TopFrame->firstChild;
    ASSERT_TRUE(DocViewerActive(view));
    Press("qrra://file/", view);
    EXPECT_EQ(std::string(g_TopFrame->url), HostUrl("sub/update.html"));
    EXPECT_FALSE(g_TopFrame->firstChild);
    RdvRecord f = FileWait(1, 3);
    EXPECT_TRUE(f.ok);
    EXPECT_FALSE(f.closed);
    EXPECT_TRUE(g_TopFrame->fileTransferOpen);
    EXPECT_TRUE(WaitClosed(1).ok);
    EXPECT_EQ(ViewerTimers(g_TopFrame), 1);
    const size_t before = FileRecord(1).events.size();
    Tick(RDV_TIMER_FILE);
    f = FileWait(1, (int)before + 1);
    EXPECT_TRUE(f.ok);
    EXPECT_TRUE(AllZero(f));
    // The transfer page's image tells its caption in the status line.
    const LayoutElement* image = g_TopFrame->elements;
    while (image && LeKind(image) != LEK_IMAGE) image = image->next;
    ASSERT_NE(image, nullptr);
    const Rect r = LayoutElementRect(image, g_TopFrame);
    VuSendMessage(g_TopFrame->pageWindow, VM_MOUSEMOVE, (uint32_t)(1 << 16) | 1u, 0);
    StatusTexts();
    VuSendMessage(g_TopFrame->pageWindow, VM_MOUSEMOVE,
                  (uint32_t)((r.bottom + r.top) / 2 << 16) | (uint32_t)((r.left + r.right) / 2), 0);
    EXPECT_EQ(StatusTexts(), std::vector<std::string>{"Report of the day"});
    // A page without the code word ends it.
    Navigate(HostPage("plain.html", "<p>plain</p>"));
    Tick(RDV_TIMER_FILE);
    EXPECT_TRUE(FileWait(1, 0, true).ok);
    EXPECT_EQ(ViewerTimers(g_TopFrame), 0);
    EXPECT_EQ((int)g_TopFrame->fileTransferSocket, -1);
}

// A file offered by the transfer page is downloaded through the save
// dialog to drive C, byte for byte; the transfer stays open meanwhile.
TEST_F(Transfer, AFileFromTheTransferPageIsSavedToDriveC) {
    std::string data;
    for (int i = 0; i < 70000; ++i) data += (char)(i * 7 + (i >> 8));
    PcTestWriteFile(host.dir + "/data.bin", data);
    OpenTransfer(Small(), "<p>keyCoral transfer page: <a href=\"data.bin\">the file</a></p>");
    ASSERT_TRUE(FileWait(1, 3).ok);
    LayoutElement* link = nullptr;
    for (LayoutElement* e = g_TopFrame->elements; e && !link; e = e->next)
        if (LeKind(e) == LEK_LINK_TEXT) link = e;
    const std::string saved = std::string(PcTestDrivePath(2)) + "/GOT.BIN";
    unlink(saved.c_str());
    fileNames.push_back("C:\\GOT.BIN");
    ClickElement(link);
    EXPECT_TRUE(fileNames.empty()) << "the save dialog came";
    EXPECT_TRUE(PcTestReadFile(saved) == data);
    EXPECT_EQ(std::string(g_TopFrame->url), HostUrl("update.html"));
    EXPECT_TRUE(g_TopFrame->fileTransferOpen);
    EXPECT_EQ(ViewerTimers(), 1);
    EXPECT_TRUE(boxes.empty());
}

// Nothing of a transfer outlives it: one opened and ended by the host, one
// refused.
void OpenedThenEndedByTheHost(Transfer& t) {
    t.OpenTransfer();
    ASSERT_TRUE(Transfer::FileWait(1, 3).ok);
    RdvTest::host.Close(1, "file");
    ASSERT_TRUE(Transfer::FileWait(1, 0, true).ok);
    t.TickUntilClosed();
    EXPECT_FALSE(g_TopFrame->fileTransferOpen);
    EXPECT_EQ(t.ViewerTimers(), 0);
}
void Refused(Transfer& t) {
    RdvScenario s = RdvToolbarTest::Small();
    s.fileRefuse = true;
    t.OpenTransfer(s);
    EXPECT_TRUE(Transfer::FileWait(1, 0, true).ok);
    EXPECT_TRUE(DocViewerActive(g_TopFrame));
    t.Page("away.html", "<p>away</p>");
    EXPECT_EQ(t.Navigate(t.Url("away.html")), LOAD_DONE);
    EXPECT_TRUE(RdvTest::WaitClosed(1).ok);
}

TEST(TransferHeap, OpenedOrRefusedGivesBackEveryBlock) {
    EXPECT_TRUE(RdvHeapSettlesOn<Transfer>(OpenedThenEndedByTheHost));
    EXPECT_TRUE(RdvHeapSettlesOn<Transfer>(Refused));
}

}  // namespace
