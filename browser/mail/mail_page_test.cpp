// The mail pages: the list, view and compose pages as their handlers
// answer them and as the document engine shows them (links, form controls
// and their names), the dispatch's refusals, deletion, and every header
// text of a message escaped wherever it enters a page.
#include "mail_page_fixture.h"

// The LAN build of the network stub answers the browser.
const int g_StubDialUp = 0;

namespace {

struct Pages : MailPageTest {
    void SetUp() override {
        MailPageTest::SetUp();
        if (HasFatalFailure()) return;
        // The compose page wants a server and an address set.
        Set(g_Settings.smtpserver, "127.0.0.1:25");
    }
    // Three messages of the inbox: slot 0 read (1 Jan), slot 3 unread
    // (2 Jan), slot 5 a sent copy (3 Jan).
    static void ThreeMessages() {
        WriteSlot("mail", 0, Received("read", "Old Friend <old@x.test>", "First", 1, "08:00:00"));
        WriteSlot("mail", 3,
                  Received("unread", "\"Ann Example\" <ann@x.test>", "Second", 2, "10:05:00"));
        WriteSlot("mail", 5, Received("sent", "user@nimbro.test", "Third", 3, "23:59:00"));
    }
    static std::string Row(int month, int day, const std::string& label, int hour, int minute,
                           const std::string& who, int slot, bool read,
                           const std::string& subject) {
        char b[2048];
        snprintf(b, sizeof b,
                 "<tr><td valign=top>%02d/%02d%s</td>\n<td valign=top>%02d:%02d</td>\n<td "
                 "valign=top></td>\n<td valign=top>%s<br>\n<a "
                 "href=\"mail://view/%s/%04d\">%s%s%s</a></td></tr>",
                 month, day, label.c_str(), hour, minute, who.c_str(), "mail", slot,
                 read ? "<font color=\"#0000a0\">" : "", subject.c_str(), read ? "</font>" : "");
        return b;
    }
};

TEST_F(Pages, AnEmptyBoxPassesTheFlagForEveryWholeBoxCommand) {
    for (const char* box : {"mail", "send"}) {
        SCOPED_TRACE(box);
        const std::string want = Fill(box[0] == 's' ? 295 : 296, box, "!", box, "!", "!", box) +
                                 "</table></body></html>";
        EXPECT_EQ(PageText(std::string("mail://list/") + box + "/"), want);
        // Shown, the flagged links are inert markup.
        Navigate(std::string("mail://list/") + box + "/");
        EXPECT_EQ(UrlShown(), std::string("mail://list/") + box + "/");
        const std::vector<std::string> links = Links();
        for (const std::string& l : links) {
            EXPECT_EQ(l.find("archive"), std::string::npos) << l;
            EXPECT_EQ(l.find("sendall"), std::string::npos) << l;
        }
        EXPECT_FALSE(links.empty());
    }
}

TEST_F(Pages, TheListHasOneRowPerMessageNewestFirst) {
    ThreeMessages();
    const std::string sent = "<br><font color=\"#00c000\">" + Message(108) + "</font>";
    const std::string unread = "<br><font color=blue>" + Message(109) + "</font>";
    const std::string want = Fill(296, "mail", "", "mail", "", "", "mail") +
                             Row(1, 3, sent, 23, 59, "user@nimbro.test", 5, true, "Third") +
                             Row(1, 2, unread, 10, 5, "Ann Example", 3, false, "Second") +
                             Row(1, 1, "", 8, 0, "Old Friend", 0, true, "First") +
                             "</table></body></html>";
    EXPECT_EQ(PageText("mail://list/mail/"), want);
    // As the document engine shows it: every command and every message a link.
    Navigate("mail://list/mail/");
    EXPECT_EQ(Links(), (std::vector<std::string>{
                           "mail://get/mail/", "mail://archive/mail/", "mail://list/mail/",
                           "mail://new/mail/", "mail://list/send/", "mail://view/mail/0005",
                           "mail://view/mail/0003", "mail://view/mail/0000"}));
}

TEST_F(Pages, TheViewPageLinksItsNeighboursAndCommandsAndMarksTheMessageRead) {
    ThreeMessages();
    Navigate("mail://list/mail/");
    Navigate("mail://view/mail/0003");
    EXPECT_EQ(UrlShown(), "mail://view/mail/0003");
    EXPECT_EQ(
        Links(),
        (std::vector<std::string>{
            "mail://view/mail/0005", "mail://view/mail/0000", "mail://reply/mail/0003",
            "mail://forward/mail/0003", "mail://delete/mail/0003", "mail://viewheader/mail/0003",
            "mail://addaddress/mail/0003", "mail://list/mail/", "mail://export/mail/0003"}));
    EXPECT_NE(Shown().find("Hello."), std::string::npos);
    EXPECT_NE(Shown().find("<title>Second</title>"), std::string::npos);
    EXPECT_NE(Shown().find(Message(96)), std::string::npos);
    // The marker on disk now reads as read.
    EXPECT_EQ(ReadSlot("mail", 3).substr(0, 23), "X-Nimbro:            \r\n");
    // The newest and the oldest have one neighbour each: an empty cell holds
    // the other's place.
    UseCodePage(850);
    const std::string newest = PageText("mail://view/mail/0005");
    EXPECT_EQ(newest.find(Fill(201, "mail", 3)), std::string::npos);
    EXPECT_NE(newest.find("<tr>\n<td width=28></td>\n" + Fill(202, "mail", 3)), std::string::npos);
    const std::string oldest = PageText("mail://view/mail/0000");
    EXPECT_NE(oldest.find(Fill(201, "mail", 3) + "<td width=28></td>\n"), std::string::npos);
    // The variant with the header links back to the plain one.
    Navigate("mail://viewheader/mail/0003");
    const std::vector<std::string> links = Links();
    EXPECT_NE(std::find(links.begin(), links.end(), "mail://view/mail/0003"), links.end());
    EXPECT_NE(Shown().find(Message(95)), std::string::npos);
    EXPECT_NE(Shown().find("Ann Example"), std::string::npos);
}

TEST_F(Pages, AnOutboxSlotOpensTheComposePageEditingIt) {
    WriteSlot("send", 2,
              "X-Nimbro: waiting mail\r\nDate: Thu,  2 Jan 1997 10:05:00 +0900\r\nFrom: "
              "user@nimbro.test\r\nTo: bob@x.test\r\ncc: carol@x.test\r\nX-Nimbro-Attachment: "
              "C:\\A.TXT\r\nSubject: Waiting\r\n\r\nThe body\r\nof it");
    Navigate("mail://view/send/0002");
    EXPECT_EQ(UrlShown(), "mail://view/send/0002");
    EXPECT_EQ(ControlNames(),
              (std::vector<std::string>{"to", "cc", "subject", "body", "sendedit0002",
                                        "saveedit0002", "canceledit0002", "importedit0002",
                                        "deleteedit0002", "attachment"}));
    EXPECT_EQ(ValueOf("to"), "bob@x.test");
    EXPECT_EQ(ValueOf("cc"), "carol@x.test");
    EXPECT_EQ(ValueOf("subject"), "Waiting");
    EXPECT_EQ(ValueOf("attachment"), "C:\\A.TXT");
    EXPECT_NE(ValueOf("body").find("The body"), std::string::npos);
    EXPECT_NE(Shown().find("<form action=\"mail://send/send/\">"), std::string::npos);
    // A forwarding message keeps the forwarded slot in its buttons.
    WriteSlot("send", 4,
              "X-Nimbro: waiting mail\r\nTo: bob@x.test\r\ncc: \r\nX-Nimbro-Attachment: "
              "forward_mail0012\r\nSubject: Fw\r\n\r\n");
    MailResetIndex();
    Navigate("mail://edit/send/0004");
    EXPECT_EQ(ControlNames(),
              (std::vector<std::string>{"to", "cc", "subject", "body", "forward0012edit0004",
                                        "fwsave0012edit0004", "canceledit0004", "importedit0004",
                                        "deleteedit0004", "attachment"}));
    EXPECT_NE(Shown().find(Message(58)), std::string::npos);
}

TEST_F(Pages, AReplyQuotesTheFirstTextAndAddsReOnlyWhenMissing) {
    struct Case {
        const char* subject;
        const char* want;
    } cases[] = {
        {"Hello", "Re: Hello"},
        {"Re: Hello", "Re: Hello"},
        {"RE: Hello", "Re: RE: Hello"},
        {"re: Hello", "Re: re: Hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        WriteSlot("mail", 1,
                  Received("read", "Ann <ann@x.test>", c.subject, 2, "10:00:00",
                           "line one\r\nline two\r\n", "cc: carol@x.test\r\n"));
        MailResetIndex();
        Navigate("mail://reply/mail/0001");
        EXPECT_EQ(ValueOf("subject"), c.want);
    }
    EXPECT_EQ(ValueOf("to"), "Ann <ann@x.test>");
    EXPECT_EQ(ValueOf("cc"), "carol@x.test");
    EXPECT_EQ(ValueOf("body"), ">line one\r\n>line two\r\n");
    EXPECT_EQ(ControlNames(), (std::vector<std::string>{
                                  "to", "cc", "subject", "body", "sendview0001", "saveview0001",
                                  "cancelview0001", "importview0001", "attachment"}));
    // Reply-To wins over From; of a multipart message the first text part
    // is quoted.
    WriteSlot("mail", 1,
              Received("read", "Ann <ann@x.test>", "Parts", 2, "10:00:00",
                       "preamble\r\n--XX\r\nContent-Type: application/octet-stream\r\n\r\nbin\r\n"
                       "--XX\r\nContent-Type: text/plain\r\n\r\nthe text\r\n--XX--\r\n",
                       "Reply-To: list@x.test\r\nContent-Type: multipart/mixed; "
                       "boundary=\"XX\"\r\n"));
    MailResetIndex();
    Navigate("mail://reply/mail/0001");
    EXPECT_EQ(ValueOf("to"), "list@x.test");
    EXPECT_EQ(ValueOf("body"), ">the text");
}

TEST_F(Pages, AForwardKeepsTheSubjectAndNamesTheSlotInItsButtons) {
    WriteSlot("mail", 12, Received("read", "Ann <ann@x.test>", "Report", 2, "10:00:00"));
    Navigate("mail://forward/mail/0012");
    EXPECT_EQ(ValueOf("subject"), "Report");
    EXPECT_EQ(ValueOf("to"), "");
    EXPECT_EQ(ControlNames(),
              (std::vector<std::string>{"to", "cc", "subject", "body", "forward0012view0012",
                                        "fwsave0012view0012", "cancelview0012", "importview0012",
                                        "attachment"}));
    const uint8_t type = Control("attachment")->type;  // the record is packed
    EXPECT_EQ(type, FCT_HIDDEN);
    EXPECT_NE(Shown().find(Message(58)), std::string::npos);
}

TEST_F(Pages, ANewMessageTakesItsAddressAndNeedsTheServerAndTheSender) {
    Navigate("mail://new/mail/bob@x.test");
    EXPECT_EQ(ValueOf("to"), "bob@x.test");
    EXPECT_EQ(ControlNames(), (std::vector<std::string>{
                                  "to", "cc", "subject", "body", "sendlist0000", "savelist0000",
                                  "cancellist0000", "importlist0000", "attachment"}));
    // Every field is sized in characters and fits the view beside its
    // label: nothing reaches past the view's right edge.
    for (ControlElement* c : Controls()) {
        // Read into locals: the records are packed.
        const int32_t columns = c->columns, right = c->x + c->width;
        const int32_t view = g_TopFrame->viewWidth;
        EXPECT_GE(columns, c->type == FCT_SUBMIT ? 0 : 10) << c->name;
        EXPECT_LE(right, view) << c->name;
    }
    const int32_t documentWidth = g_TopFrame->documentWidth, view = g_TopFrame->viewWidth;
    EXPECT_LE(documentWidth, view);
    const int32_t rows = Control("body")->rows;
    EXPECT_GT(rows, 5);
    // Without a server or an address the page is not made.
    Set(g_Settings.smtpserver, "");
    EXPECT_EQ(PageText("mail://new/mail/"), "");
    Set(g_Settings.smtpserver, "127.0.0.1:25");
    Set(g_Settings.mailaddress, "");
    EXPECT_EQ(PageText("mail://new/mail/"), "");
    EXPECT_EQ(boxes, (std::vector<std::string>{Message(78), Message(79)}));
    EXPECT_EQ(titles, (std::vector<std::string>{Message(84), Message(84)}));
}

TEST_F(Pages, UnusableUrlsGiveNoPage) {
    WriteSlot("mail", 1, Received("read", "Ann <ann@x.test>", "One", 2, "10:00:00"));
    for (const char* url :
         {"mail://nothing/mail/", "mail://list/box/", "mail://list/", "mail://view/mail/",
          "mail://view/mail/x001", "mail://view/mail/0100", "mail://reply/mail/0007",
          "mail://forward/mail/9999", "mail://edit/send/0003", "mail://delete/mail/0050",
          "mail://send/mail/?to=a&subject=b&body=c&nothing=1", "mail://image/0001/0001.gif",
          "mail:list/mail/"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(PageOf(url), "");
        EXPECT_EQ(g_LoadStatus, LS_SAVED);
    }
    // A slot of the box without a message is an empty page.
    EXPECT_EQ(PageOf("mail://view/mail/0002"), "");
    EXPECT_EQ(g_LoadStatus, LS_LOADING);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Pages, DeletingShowsTheNextOlderThenTheNewerThenTheList) {
    ThreeMessages();
    Navigate("mail://list/mail/");
    // Cancelled: nothing goes.
    answers = {JS_TEST_ESCAPE};
    EXPECT_EQ(PageText("mail://delete/mail/0005"), "");
    EXPECT_TRUE(SlotExists("mail", 5));
    EXPECT_EQ(boxes, std::vector<std::string>{Message(66)});
    EXPECT_EQ(titles, std::vector<std::string>{Message(67)});
    // The newest: its older neighbour is shown.
    Navigate("mail://delete/mail/0005");
    EXPECT_FALSE(SlotExists("mail", 5));
    EXPECT_EQ(UrlShown(), "mail://view/mail/0003");
    EXPECT_EQ(g_MailBox.messageCount, 2);
    // The oldest: its newer one.
    Navigate("mail://delete/mail/0000");
    EXPECT_EQ(UrlShown(), "mail://view/mail/0003");
    // The only one: the list.
    Navigate("mail://delete/mail/0003");
    EXPECT_EQ(UrlShown(), "mail://list/mail/");
    EXPECT_EQ(g_MailBox.messageCount, 0);
    EXPECT_EQ(boxes.size(), 4u);
}

// A message made to break out of the page where its texts go: every header
// text and name arrives escaped on each page that shows it.
TEST_F(Pages, HeaderTextsAreEscapedOnEveryPage) {
    const std::string evil = "<script>alert(1)</script>";
    WriteSlot("mail", 1,
              Received("unread", "\"\\\"><img src=x onerror=alert(1)>\" <e@x.test>",
                       "\"><script>alert(1)</script>", 2, "10:00:00",
                       "</textarea><script>alert(1)</script>\r\n",
                       "cc: \"><script>alert(1)</script>\r\nReply-To: \"><b "
                       "onmouseover=x>\r\n"));
    WriteSlot("send", 2,
              "X-Nimbro: waiting mail\r\nTo: \"><script>alert(1)</script>\r\ncc: \r\n"
              "X-Nimbro-Attachment: C:\\\"><script>alert(1)</script>.TXT\r\nSubject: "
              "\"><script>alert(1)</script>\r\n\r\n</textarea><script>alert(1)</script>");
    for (const char* url :
         {"mail://list/mail/", "mail://view/mail/0001", "mail://viewheader/mail/0001",
          "mail://reply/mail/0001", "mail://forward/mail/0001", "mail://list/send/",
          "mail://view/send/0002"}) {
        SCOPED_TRACE(url);
        const std::string page = PageText(url);
        ASSERT_FALSE(page.empty());
        EXPECT_EQ(page.find("<script"), std::string::npos) << page;
        EXPECT_EQ(page.find("<img src=x"), std::string::npos) << page;
        EXPECT_EQ(page.find("<b onmouseover"), std::string::npos) << page;
        EXPECT_EQ(page.find("</textarea><script"), std::string::npos) << page;
    }
    // A name escaped past the record's 50 bytes is cut between entities.
    WriteSlot("mail", 4,
              Received("read", "\"&&&&&&&&&&&&&&&&&&&&\" <amp@x.test>", "S", 2, "09:00:00"));
    MailResetIndex();
    std::string amps;
    for (int i = 0; i < 10; i++) amps += "&amp;";
    EXPECT_NE(PageText("mail://list/mail/").find("<td valign=top>" + amps + "<br>\n"),
              std::string::npos);
    // Shown, the values come back as they were written.
    Navigate("mail://view/send/0002");
    EXPECT_EQ(ValueOf("subject"), "\">" + evil);
    EXPECT_EQ(ValueOf("to"), "\">" + evil);
    EXPECT_EQ(ValueOf("attachment"), "C:\\\">" + evil + ".TXT");
    EXPECT_EQ(ValueOf("body"), "</textarea>" + evil);
}

// A Japanese subject of more than the record holds is cut before a run;
// shown on the list page it stays whole and closed.
TEST_F(Pages, JapaneseTextsReachThePagesWhole) {
    UseCodePage(932);
    std::string run = "\x1b$B";
    for (int i = 0; i < 60; i++) run += "\x24\x22";  // hiragana
    run += "\x1b(B";
    WriteSlot("mail", 1, Received("read", "Ann <ann@x.test>", "ab" + run, 2, "10:00:00"));
    const std::string page = PageText("mail://list/mail/");
    const size_t at = page.find("<font color=\"#0000a0\">ab");
    ASSERT_NE(at, std::string::npos) << page;
    const size_t end = page.find("</font>", at);
    const size_t from = at + strlen("<font color=\"#0000a0\">");
    const std::string shown = page.substr(from, end - from);
    // Whatever the record kept arrives unchanged: a run opened is closed.
    const size_t open = shown.find("\x1b$B");
    if (open != std::string::npos) {
        ASSERT_GE(shown.size(), open + 6);
        EXPECT_EQ(shown.substr(shown.size() - 3), "\x1b(B");
        EXPECT_EQ((shown.size() - open - 6) % 2, 0u);
    }
    EXPECT_EQ(shown.substr(0, 2), "ab");
    // A missing neighbour's cell has the Japanese width.
    EXPECT_NE(PageText("mail://view/mail/0001").find("<td width=36></td>\n<td width=36></td>\n"),
              std::string::npos);
}

}  // namespace

namespace {

// Every page built and freed again gives its heap back and leaves no file
// open. The machine may keep what it keeps for good (fonts, a table grown
// once) at any time; a leak takes bytes on every round.
TEST_F(Pages, PagesLeaveNoHeapAndNoOpenFileBehind) {
    ThreeMessages();
    WriteSlot("send", 2, Stored("waiting", "To: bob@x.test\r\ncc: \r\nSubject: W", "body"));
    const char* urls[] = {
        "mail://list/mail/",      "mail://view/mail/0003",    "mail://viewheader/mail/0003",
        "mail://reply/mail/0003", "mail://forward/mail/0003", "mail://new/mail/a@x.test",
        "mail://list/send/",      "mail://view/send/0002",    "mail://list/mail/"};
    for (const char* url : urls) EXPECT_FALSE(PageText(url).empty()) << url;
    const int handles = MailFreeHandles();
    EXPECT_GT(handles, 0);
    std::string growth;
    bool settled = false;
    for (int round = 0; round < 5 && !settled; round++) {
        const size_t before = PageHeapBytes();
        for (const char* url : urls) PageText(url);
        settled = PageHeapBytes() == before;
        growth += " " + std::to_string((long)(PageHeapBytes() - before));
    }
    EXPECT_TRUE(settled) << "every round kept bytes:" << growth;
    EXPECT_EQ(MailFreeHandles(), handles);
}

}  // namespace
