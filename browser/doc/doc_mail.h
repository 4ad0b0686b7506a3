// The document engine's way to the mail client: one table of calls, empty
// while no mail client is installed (the document engine's own tests). The
// mail client's pages come through the scheme table; this table holds what
// the engine itself must tell it.
#pragma once

struct DocMailCalls {
    // Frees the index of the mail box shown: a page outside the mail
    // client is opened, or the session ends.
    void (*resetIndex)(void);
};
extern DocMailCalls g_DocMail;

// True for a URL of the mail client's own pages ("mail:", any case).
bool DocIsMailUrl(const char* url);
// True for the URL of a page the mail client made: its own pages, and the
// compose page a "mailto:" link opens (which keeps that URL).
bool DocIsMailPage(const char* url);
