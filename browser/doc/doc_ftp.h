// The FTP client behind the "ftp:" row of the scheme table: a file is
// saved to a file the user chooses, a directory becomes a page of links,
// any unexpected reply is shown as a page. It runs inside the load
// manager's pump on the socket layer's blocking calls.
#pragma once
#include <stdint.h>

#include "br_url.h"

struct Frame;

enum : int32_t {
    FTP_REPLY_ROOM = 2048,  // a reply buffer: at most 2047 bytes received
    FTP_PIECE = 2047,       // bytes received from a data connection at a time
};
// Hundredths of a second a reply may take to come whole: a server that
// stalls fails the fetch instead of holding it for ever.
enum : uint32_t { FTP_REPLY_TIMEOUT = 6000 };

// The text of the last successful login reply (230), zero-terminated.
extern char g_FtpWelcome[FTP_REPLY_ROOM];

ResponseRec* FtpFetch(Frame* frame, const char* url);
// Receives one whole reply into buffer (room bytes, kept terminated) and
// answers its length: up to the end of its last line, the one that begins
// with three digits and a blank. Nothing is read past that line. 0 when no
// whole reply came: the room used up, the connection closed or failed, the
// time-out passed or the user cancelled (load status LS_CANCELLED).
int32_t FtpReadReply(int32_t socket, char* buffer, int32_t room);
// Closes both sockets (those that are not -1) and makes the reply the page.
ResponseRec* FtpErrorPage(int32_t control, int32_t data, const char* reply, int32_t length,
                          const char* url);
// Lists the directory path (a text with room for one more byte) over the
// open control and passive data connections and makes the page; both
// connections are closed in every case.
ResponseRec* FtpDirectoryPage(int32_t control, int32_t data, char* path, const char* url);

// Shared by the client's parts.
// True when the reply begins with the three-digit code.
bool FtpReplyIs(const char* reply, const char* code);
// Sends the command and reads its reply into buffer; the reply's length, 0
// when the command could not go out or no whole reply came.
int32_t FtpCommand(int32_t control, const char* command, char* buffer);
// Appends length bytes of text for an HTML page, its special characters
// (&, <, >, ") as entities and zero bytes left out; answers the new end.
// Six bytes of room per byte of text are enough.
char* FtpPutHtml(char* out, const char* text, int32_t length);
// Closes the data connection (when open), says QUIT and closes the control
// connection (when open).
void FtpClose(int32_t control, int32_t data);
