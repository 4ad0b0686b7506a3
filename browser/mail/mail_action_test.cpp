// The compose form's actions through real submissions (the fields typed,
// the button clicked with the PC's mouse, the query back through the
// form-action dispatch) against the SMTP sink; mailto: links and forms;
// and a web page that links, submits, frames or pictures into the mail
// client, which does nothing while the mail pages' own links and the URL
// field work.
#include "mail_dialog_fixture.h"
#include "mail_page_fixture.h"

// The LAN build of the network stub answers the browser.
const int g_StubDialUp = 0;

namespace {

struct Actions : MailPageTest {
    void SetUp() override {
        MailPageTest::SetUp();
        if (HasFatalFailure()) return;
        UseSmtp(SMTP_ACCEPT);
    }
    // The fields of the compose page shown filled by typing.
    void Fill(const std::string& to, const std::string& subject, const std::string& body,
              const std::string& attachment = "") {
        for (const auto& [name, text] : {std::pair<const char*, const std::string&>{"to", to},
                                         {"subject", subject},
                                         {"body", body},
                                         {"attachment", attachment}}) {
            if (text.empty()) continue;
            ControlElement* c = Control(name);
            ASSERT_NE(c, nullptr) << name;
            Type(c->window, text);
        }
    }
    void Press(const std::string& button) {
        ControlElement* c = Control(button);
        ASSERT_NE(c, nullptr) << button;
        PressButton(c->window);
    }
    // The question before a page's form goes, for its recipients.
    static std::string Asked(const std::string& to) {
        char text[1024];
        snprintf(text, sizeof text, Message(85).c_str(), to.c_str());
        return text;
    }
    static std::string Received(int n = 1) { return MailSmtpSink::Data(SMTP_ACCEPT, n); }
    static bool Has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
};

TEST_F(Actions, SendTakesTheTypedMessageToTheServerAndReturnsToTheList) {
    Navigate("mail://new/mail/");
    Fill("bob@x.test", "Hello there", "Line one");
    Press("sendlist0000");
    const std::string data = Received();
    EXPECT_TRUE(Has(data, "To: bob@x.test\r\n")) << data;
    EXPECT_TRUE(Has(data, "Subject: Hello there\r\n")) << data;
    EXPECT_TRUE(Has(data, "\r\n\r\nLine one")) << data;
    EXPECT_TRUE(Has(MailSmtpSink::Envelope(SMTP_ACCEPT, 1), "rcpt bob@x.test\n"));
    // The sent copy is the first message of the inbox, which is shown.
    EXPECT_EQ(ReadSlot("mail", 0).substr(0, 21), "X-Nimbro: sent mail\r\n");
    EXPECT_EQ(UrlShown(), "mail://list/mail/");
    EXPECT_TRUE(LinkTo("mail://view/mail/0000"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Actions, SavedInTheOutboxThenEditedInPlaceThenSent) {
    Navigate("mail://new/mail/");
    Fill("bob@x.test", "Draft", "First words");
    Press("savelist0000");
    const std::string stored = ReadSlot("send", 0);
    EXPECT_EQ(stored.substr(0, 24), "X-Nimbro: waiting mail\r\n");
    EXPECT_TRUE(Has(stored,
                    "\r\nTo: bob@x.test\r\ncc: \r\nX-Nimbro-Attachment: \r\n"
                    "Subject: Draft\r\n\r\nFirst words"))
        << stored;
    EXPECT_EQ(UrlShown(), "mail://list/mail/");
    EXPECT_EQ(MailSmtpSink::Raw(SMTP_ACCEPT), "");
    // Edited: the same slot takes the new text.
    Navigate("mail://list/send/");
    ClickElement(LinkTo("mail://view/send/0000"));
    ASSERT_EQ(UrlShown(), "mail://view/send/0000");
    EXPECT_EQ(ValueOf("subject"), "Draft");
    Fill("", "2", "");
    Press("saveedit0000");
    EXPECT_TRUE(Has(ReadSlot("send", 0), "Subject: Draft2\r\n"));
    EXPECT_FALSE(SlotExists("send", 1));
    EXPECT_EQ(UrlShown(), "mail://list/send/");
    // Sent from the outbox: it leaves the outbox.
    ClickElement(LinkTo("mail://view/send/0000"));
    Press("sendedit0000");
    EXPECT_TRUE(Has(Received(), "Subject: Draft2\r\n"));
    EXPECT_FALSE(SlotExists("send", 0));
    EXPECT_EQ(UrlShown(), "mail://list/send/");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Actions, AForwardButtonSendsTheSlotItNamesAndShowsItsViewPage) {
    WriteSlot("mail", 12,
              Stored("read",
                     "From: Ann <ann@x.test>\r\nSubject: Report\r\nDate: Thu, 2 Jan 1997 "
                     "10:00:00 +0900\r\n",
                     "The report.\r\n"));
    Navigate("mail://view/mail/0012");
    ClickElement(LinkTo("mail://forward/mail/0012"));
    ASSERT_EQ(UrlShown(), "mail://forward/mail/0012");
    Fill("carol@x.test", "", "");
    Press("forward0012view0012");
    const std::string data = Received();
    EXPECT_TRUE(Has(data, "Content-Type: message/rfc822")) << data;
    EXPECT_TRUE(Has(data, "Subject: Report\r\n")) << data;
    EXPECT_TRUE(Has(data, "The report.")) << data;
    EXPECT_EQ(UrlShown(), "mail://view/mail/0012");
    // Saved instead, the outbox message names the forwarded slot.
    ClickElement(LinkTo("mail://forward/mail/0012"));
    Fill("carol@x.test", "", "");
    Press("fwsave0012view0012");
    EXPECT_TRUE(Has(ReadSlot("send", 0), "X-Nimbro-Attachment: forward_mail0012\r\n"));
}

TEST_F(Actions, AMessageThatCannotGoIsReportedAndNotSent) {
    struct Case {
        const char *to, *subject, *attachment;
        uint32_t text;
    } cases[] = {
        {"", "Subject", "", 77},
        {"bob@x.test", "", "", 76},
        {"bob@x.test", "Subject", "C:\\NONE.TXT", 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        boxes.clear();
        titles.clear();
        Navigate("mail://new/mail/");
        Fill(c.to, c.subject, "body", c.attachment);
        Press("sendlist0000");
        EXPECT_EQ(boxes, std::vector<std::string>{Message(c.text)});
        EXPECT_EQ(titles, std::vector<std::string>{Message(84)});
        EXPECT_EQ(UrlShown(), "mail://new/mail/");
        // Nor kept in the outbox without an addressee or a subject.
        if (c.text != 80) {
            Press("savelist0000");
            EXPECT_FALSE(SlotExists("send", 0));
        }
    }
    EXPECT_EQ(MailSmtpSink::Raw(SMTP_ACCEPT), "");
    EXPECT_FALSE(SlotExists("mail", 0));
}

TEST_F(Actions, CancelAndDeleteAskFirst) {
    Navigate("mail://new/mail/");
    answers = {JS_TEST_ESCAPE};
    Press("cancellist0000");
    EXPECT_EQ(boxes, std::vector<std::string>{Message(68)});
    EXPECT_EQ(UrlShown(), "mail://new/mail/");
    Press("cancellist0000");
    EXPECT_EQ(UrlShown(), "mail://list/mail/");
    // The outbox message being edited goes only after OK.
    WriteSlot("send", 3, Stored("waiting", "To: bob@x.test\r\ncc: \r\nSubject: S", "b"));
    Navigate("mail://view/send/0003");
    answers = {JS_TEST_ESCAPE};
    Press("deleteedit0003");
    EXPECT_TRUE(SlotExists("send", 3));
    Press("deleteedit0003");
    EXPECT_FALSE(SlotExists("send", 3));
    EXPECT_EQ(UrlShown(), "mail://list/send/");
    EXPECT_EQ(titles,
              (std::vector<std::string>{Message(69), Message(69), Message(67), Message(67)}));
}

// A delete button on another page's form names a message it does not
// edit: nothing is deleted.
TEST_F(Actions, OnlyTheEditedOutboxMessageIsDeletedFromAForm) {
    WriteSlot("mail", 3, Stored("read", "From: a@x.test\r\nSubject: S", "b"));
    Navigate("mail://list/mail/");
    EXPECT_EQ(PageOf("mail://send/mail/?to=&cc=&subject=&body=&deleteview0003=x"), "");
    EXPECT_TRUE(SlotExists("mail", 3));
    EXPECT_TRUE(boxes.empty());
}

// Under code page 932 a Japanese subject goes back as it came: the page
// shows it, the form returns it in Shift-JIS, and the message carries it
// in ISO-2022-JP as an encoded word behind "Re: ".
TEST_F(Actions, AJapaneseReplyKeepsItsSubjectAndQuotesTheBody) {
    UseCodePage(932);
    WriteSlot("mail", 1,
              Stored("read",
                     "From: hanako@x.test\r\nSubject: =?ISO-2022-JP?B?GyRCJCIkJBsoQg==?=\r\n"
                     "Date: Thu, 2 Jan 1997 10:00:00 +0900\r\n",
                     "\x1b$BK\\J8\x1b(B\r\n"));
    Navigate("mail://reply/mail/0001");
    EXPECT_EQ(ValueOf("to"), "hanako@x.test");
    Press("sendview0001");
    const std::string data = Received();
    EXPECT_TRUE(Has(data, "Subject: Re: =?ISO-2022-JP?B?GyRCJCIkJBsoQg==?=\r\n")) << data;
    EXPECT_TRUE(Has(data, "\r\n\r\n>\x1b$BK\\J8\x1b(B\r\n")) << data;
    EXPECT_EQ(UrlShown(), "mail://view/mail/0001");
}

struct DialogActions : MailPageOn<MailDialogTest> {};

TEST_F(DialogActions, ImportInsertsAFileIntoTheBodyAndAddAttachmentExtendsTheList) {
    Set(g_Settings.smtpserver, "127.0.0.1:25");
    PcTestWriteFile(std::string(PcTestDrivePath(2)) + "/NOTE.TXT", "imported text\r\n");
    Navigate("mail://new/mail/");
    // Twice through the page's link (opened as its URL): the paths joined
    // with ", ".
    ASSERT_NE(LinkTo("mail://addattachment/mail/"), nullptr);
    for (int i = 0; i < 2; i++) {
        ChooseFile("C:\\NOTE.TXT");
        Navigate("mail://addattachment/mail/");
        EXPECT_TRUE(StepsDone());
    }
    EXPECT_EQ(ValueOf("attachment"), "C:\\NOTE.TXT, C:\\NOTE.TXT");
    // Cancelled, nothing changes.
    CancelFile();
    Navigate("mail://addattachment/mail/");
    EXPECT_TRUE(StepsDone());
    EXPECT_EQ(ValueOf("attachment"), "C:\\NOTE.TXT, C:\\NOTE.TXT");
    EXPECT_EQ(UrlShown(), "mail://new/mail/");
    // The file's text goes into the body, which takes the focus.
    ChooseFile("C:\\NOTE.TXT");
    PressButton(Control("importlist0000")->window);
    EXPECT_TRUE(StepsDone());
    EXPECT_NE(ValueOf("body").find("imported text"), std::string::npos) << ValueOf("body");
    const VuHandle body = Control("body")->window;  // the record is packed
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), body);
    EXPECT_EQ(UrlShown(), "mail://new/mail/");
}

// The compose page's text fields hold the 255 characters the address book
// and the attachment list fill them with (an entry field of a page holds
// fewer unless told).
TEST_F(Actions, TheComposeFieldsHold255Characters) {
    Navigate("mail://new/mail/");
    const std::string full(255, 'a');
    for (const char* name : {"to", "cc", "subject", "attachment"}) {
        SCOPED_TRACE(name);
        ControlElement* c = Control(name);
        ASSERT_NE(c, nullptr);
        VuSetWindowText(c->window, (full + "bcd").c_str());
        EXPECT_EQ(ValueOf(name), full);
    }
}

// A path that would make the attachment field longer than its 255
// characters is not added (cut, it would name another file or end on half
// a Japanese character): a box says so and the field stays as it was.
TEST_F(DialogActions, AnAttachmentThatDoesNotFitIsRefusedWhole) {
    Set(g_Settings.smtpserver, "127.0.0.1:25");
    UseCodePage(932);
    // "\x93\x59\x95\x74" is two double-byte characters; a cut 4 bytes
    // into the path would end on a lead byte.
    const std::string path = "C:\\\x93\x59\x95\x74.TXT";
    PcTestWriteFile(std::string(PcTestDrivePath(2)) + "/\x93\x59\x95\x74.TXT", "x\r\n");
    for (size_t room : {path.size(), path.size() - 1, (size_t)4}) {
        SCOPED_TRACE(room);
        // Characters already there that leave room for the ", " and room
        // bytes of the path.
        const std::string old = std::string(255 - room - 2, 'a');
        Navigate("mail://new/mail/");
        // A first addition lets the field hold 255 characters (typing
        // stops below); the text stands for earlier ones.
        PcTestWriteFile(std::string(PcTestDrivePath(2)) + "/NOTE.TXT", "n\r\n");
        ChooseFile("C:\\NOTE.TXT");
        Navigate("mail://addattachment/mail/");
        ASSERT_TRUE(StepsDone());
        VuSetWindowText(Control("attachment")->window, old.c_str());
        ASSERT_EQ(ValueOf("attachment"), old);
        boxes.clear();
        On(MAIL_DLG_FILE, [path](VuHandle d) {
            VuSetWindowText(brtest::ItemWindow(d, VU_FDID_NAME), path.c_str());
        });
        Press(MAIL_DLG_FILE, {MAIL_KEY_ENTER});
        Navigate("mail://addattachment/mail/");
        EXPECT_TRUE(StepsDone());
        if (room == path.size()) {
            EXPECT_EQ(ValueOf("attachment"), old + ", " + path);
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_EQ(ValueOf("attachment"), old);
            EXPECT_EQ(boxes, std::vector<std::string>{Message(86)});
        }
    }
}

// The compose page a web page's mailto: link opens is the mail client's
// own: its address-book link opens the book.
TEST_F(DialogActions, AMailtoComposePagesAddressBookLinkOpensTheBook) {
    Set(g_Settings.smtpserver, "127.0.0.1:25");
    NavTest::Page("link.htm", "<a href=\"mailto:bob@x.test\">write</a>");
    Navigate(Url("link.htm"));
    ClickElement(LinkTo("mailto:bob@x.test"));
    ASSERT_EQ(UrlShown(), "mailto:bob@x.test");
    Press(MAIL_DLG_BOOK, {MAIL_KEY_ESC});
    ClickElement(LinkTo("mail://address/mail/to"));
    EXPECT_TRUE(StepsDone());
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_EQ(ValueOf("to"), "bob@x.test");
}

// The question before a page's form goes names every recipient.
TEST_F(Actions, TheMailtoQuestionNamesEveryRecipient) {
    NavTest::Page("form.htm",
                  "<form action=\"mailto:bob@x.test,eve@x.test\"><input type=hidden name=a "
                  "value=1><input type=submit name=go value=Go></form>");
    Navigate(Url("form.htm"));
    answers = {JS_TEST_ESCAPE};
    Press("go");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], Asked("bob@x.test,eve@x.test"));
    EXPECT_TRUE(Has(boxes[0], "bob@x.test,eve@x.test")) << boxes[0];
    EXPECT_EQ(Received(), "");
}

TEST_F(Actions, AMailtoLinkOpensTheComposePageForItsAddress) {
    NavTest::Page("link.htm", "<a href=\"mailto:bob@x.test\">write</a>");
    Navigate(Url("link.htm"));
    ClickElement(LinkTo("mailto:bob@x.test"));
    EXPECT_EQ(UrlShown(), "mailto:bob@x.test");
    EXPECT_EQ(ValueOf("to"), "bob@x.test");
    // The page is the mail client's own: its Send button sends.
    Fill("", "Hello there", "Line one");
    Press("sendlist0000");
    const std::string data = Received();
    EXPECT_TRUE(Has(data, "To: bob@x.test\r\n")) << data;
    EXPECT_TRUE(Has(data, "Subject: Hello there\r\n")) << data;
    EXPECT_TRUE(Has(data, "\r\n\r\nLine one")) << data;
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_EQ(UrlShown(), "mail://list/mail/");
}

TEST_F(Actions, AMailtoFormAsksAndSendsItsQueryOnlyAfterOk) {
    NavTest::Page("form.htm",
                  "<form action=\"mailto:bob@x.test\"><input type=hidden name=a value=1>"
                  "<input type=hidden name=b value=\"two words\"><input type=submit "
                  "name=go value=Go></form>");
    for (uint16_t answer : {JS_TEST_ESCAPE, JS_TEST_ENTER}) {
        SCOPED_TRACE(answer);
        Navigate(Url("form.htm"));
        boxes.clear();
        answers = {answer};
        Press("go");
        EXPECT_EQ(boxes, std::vector<std::string>{Asked("bob@x.test")});
        EXPECT_EQ(UrlShown(), Url("form.htm"));
    }
    const std::string data = Received();
    EXPECT_TRUE(Has(data, "Subject: Posted from Nimbro\r\n")) << data;
    EXPECT_TRUE(Has(data, "\r\n\r\na=1&b=two+words")) << data;
    EXPECT_TRUE(Has(MailSmtpSink::Envelope(SMTP_ACCEPT, 1), "rcpt bob@x.test\n"));
    EXPECT_EQ(Received(2), "");
    // One copy, of the one sent.
    EXPECT_EQ(ReadSlot("mail", 0).substr(0, 21), "X-Nimbro: sent mail\r\n");
    EXPECT_FALSE(SlotExists("mail", 1));
}

// A web page cannot make the mail client act: its links, its form, its
// frame and its pictures into mail: URLs are refused, and so are mailto:
// pictures and frames. The same URLs from the URL field, and the mail
// pages' own links, work.
TEST_F(Actions, AWebPageCannotReachTheMailActions) {
    UsePop3(POP3_NORMAL);
    MailPop3Servers::Put(1, "Subject: fetched\r\n\r\nbody\r\n");
    WriteSlot("mail", 0, Stored("read", "From: a@x.test\r\nSubject: kept", "b"));
    WriteSlot("send", 0, Stored("waiting", "To: bob@x.test\r\ncc: \r\nSubject: waiting", "b"));
    const char* links[] = {"mail://get/mail/", "mail://sendall/send/", "mail://delete/mail/0000",
                           "mail://attachment/mail/0000/0001",
                           "mail://send/mail/?to=bob%40x.test&cc=&subject=s&body=b&sendlist0000=x"};
    std::string page;
    for (const char* l : links) page += std::string("<a href=\"") + l + "\">" + l + "</a><br>";
    page +=
        "<form action=\"mail://send/mail/\"><input type=hidden name=to value=bob@x.test>"
        "<input type=hidden name=subject value=s><input type=hidden name=body value=b>"
        "<input type=submit name=sendlist0000 value=Send></form>"
        "<img src=\"mail://get/mail/\"><img src=\"mailto:bob@x.test?x=1\">";
    NavTest::Page("evil.htm", page);
    NavTest::Page("frames.htm",
                  "<frameset rows=\"50%,50%\"><frame src=\"mail://get/mail/\">"
                  "<frame src=\"mail://sendall/send/\"></frameset>");
    Navigate(Url("evil.htm"));
    for (const char* l : links) {
        SCOPED_TRACE(l);
        ClickElement(LinkTo(l));
        EXPECT_EQ(UrlShown(), Url("evil.htm"));
    }
    Press("sendlist0000");
    Navigate(Url("frames.htm"));
    EXPECT_EQ(MailPop3Servers::Log(POP3_NORMAL), "");
    EXPECT_EQ(MailSmtpSink::Raw(SMTP_ACCEPT), "");
    EXPECT_TRUE(SlotExists("mail", 0));
    EXPECT_TRUE(SlotExists("send", 0));
    EXPECT_FALSE(SlotExists("mail", 1));
    // A refused request fails as one the server does not answer.
    for (const std::string& b : boxes) EXPECT_EQ(b, Message(122));
    boxes.clear();
    // The URL field sends the outbox.
    Navigate("mail://sendall/send/");
    EXPECT_TRUE(Has(Received(), "Subject: waiting\r\n"));
    EXPECT_FALSE(SlotExists("send", 0));
    // A mail page's own link fetches.
    Navigate("mail://list/mail/");
    ClickElement(LinkTo("mail://get/mail/"));
    EXPECT_NE(MailPop3Servers::Log(POP3_NORMAL).find("USER user"), std::string::npos);
    EXPECT_EQ(UrlShown(), "mail://list/mail/");
    EXPECT_TRUE(boxes.empty());
}

// A frame of a web page is no link the user follows: a mailto: frame
// sends nothing and asks nothing.
TEST_F(Actions, AFrameOfAWebPageIsNoMailtoForm) {
    NavTest::Page("a.htm", "a");
    NavTest::Page("mailto-frame.htm",
                  "<frameset rows=\"50%,50%\"><frame src=\"a.htm\">"
                  "<frame src=\"mailto:bob@x.test?x=1\"></frameset>");
    Navigate(Url("mailto-frame.htm"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(MailSmtpSink::Raw(SMTP_ACCEPT), "");
    EXPECT_FALSE(SlotExists("mail", 0));
}

}  // namespace
