// The mail test support itself: the client is installed as the browser
// installs it, the folder is there, and a box a mail page shows is
// answered.
#include "mail_fixture.h"

// The LAN build of the network stub answers the browser.
const int g_StubDialUp = 0;

TEST_F(MailTest, InstallsTheSchemeRowsAndTheFolder) {
    EXPECT_EQ(BrFindScheme("mail://list/mail/")->handler, MailHandleUrl);
    EXPECT_EQ(BrFindScheme("mailto:a@b")->handler, MailHandleMailto);
    EXPECT_EQ(g_DocMail.resetIndex, MailResetIndex);
    WriteSlot("mail", 7, "X-Nimbro: unread mail\r\n\r\nbody");
    EXPECT_TRUE(SlotExists("mail", 7));
    EXPECT_EQ(ReadSlot("mail", 7), "X-Nimbro: unread mail\r\n\r\nbody");
    EXPECT_FALSE(Message(47).empty());
}
