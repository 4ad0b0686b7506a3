// Fetching new mail: the POP3 client against the POP3 servers of
// testdata/pop3_server.py on loopback.
#include "mail_fixture.h"

// The LAN build of the network stub answers the browser.
const int g_StubDialUp = 0;

TEST_F(MailTest, Pop3ServersStart) {
    UsePop3();
    MailPop3Servers::Put(1, "Subject: a\r\n\r\nb\r\n");
    EXPECT_TRUE(MailPop3Servers::Has(1));
}
