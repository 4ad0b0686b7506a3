// Fetching new mail from the POP3 server into free slots of the inbox, with
// the bookmark "nqmail.dat" naming the last message fetched so that a later
// run asks only for what came since.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "br_file.h"
#include "br_load.h"
#include "br_main.h"
#include "br_msg.h"
#include "br_settings.h"
#include "br_sock.h"
#include "doc_load.h"
#include "mail.h"
#include "pop3_session.h"
#include "vu_msgbox.h"

namespace {

// The length of the last reply read (its data may follow the status line).
int32_t s_replyLength = 0;

constexpr int32_t kBookmarkRead = 512;

bool ReplyHasLineEnd(const char* buffer, int32_t n) {
    for (int32_t i = 0; i + 1 < n; ++i)
        if (buffer[i] == '\r' && buffer[i + 1] == '\n') return true;
    return false;
}

// Wipes a buffer so that the compiler cannot drop the stores.
void Wipe(char* buffer, size_t n) {
    volatile char* p = buffer;
    while (n--) *p++ = 0;
}

// A command line made from a setting: one too long for the buffer is cut,
// its line end kept.
void MakeCommand(char* command, size_t size, const char* verb, const char* value) {
    const int n = snprintf(command, size, "%s %s\r\n", verb, value ? value : "");
    if (n >= (int)size) memcpy(command + size - 3, "\r\n", 3);
}

struct Bookmark {
    int32_t number = 0;
    char messageId[kBookmarkRead] = "";
};

void BookmarkPath(char* path) { MailFolderPath(path, MAIL_PATH_SIZE, "nqmail.dat"); }

Bookmark ReadBookmark() {
    Bookmark b;
    char path[MAIL_PATH_SIZE];
    BookmarkPath(path);
    MailRecoverFile(path);  // a replacement cut off is put right first
    DOS_FILE* f = dos_fopen(path, "rb");
    if (!f) return b;
    char text[kBookmarkRead + 1];
    const size_t n = dos_fread(text, 1, kBookmarkRead, f);
    dos_fclose(f);
    text[n] = 0;
    b.number = atoi(text);
    if (n > 6) {
        memcpy(b.messageId, text + 6, n - 6);
        b.messageId[n - 6] = 0;
    }
    return b;
}

// Replaced whole: a retrieval cut off leaves the old record or the new.
// When it cannot be written the bookmark is simply not kept.
void WriteBookmark(int32_t number, const char* messageId) {
    char path[MAIL_PATH_SIZE];
    BookmarkPath(path);
    char record[16 + sizeof g_MailBox.lastMessageId];
    const int n = snprintf(record, sizeof record, "%05d:%s", (int)number, messageId);
    BrSaveFile save;
    if (!BrSaveOpen(&save, path)) return;
    if (!BrSaveWrite(&save, record, (uint32_t)n)) {
        BrSaveDrop(&save);
        return;
    }
    BrSaveCommit(&save, nullptr);
}

// The end of a session: QUIT unless the connection is gone already.
void Quit(char* buffer) {
    if (g_Pop3Socket >= 0) Pop3Command("QUIT\r\n", buffer, "");
    Pop3Close();
}

ResponseRec* ListPage(Frame* frame) {
    char url[32];
    snprintf(url, sizeof url, "mail://list/%s/", g_MailBox.boxName);
    return MailListPage(frame, url, "");
}

// The end of a retrieval with the list of the inbox.
ResponseRec* Done(Frame* frame) {
    g_LoadStatus = LS_DONE;
    return ListPage(frame);
}

ResponseRec* Failed() {
    Pop3Close();
    g_LoadStatus = LS_MAIL_ERROR;
    return nullptr;
}

MailIndexEntry* FirstFree() {
    const int32_t slots = MailIndexSlots();
    for (int32_t i = 0; i < slots; ++i)
        if (!(g_MailBox.index[i].flags & MIF_PRESENT)) return &g_MailBox.index[i];
    return nullptr;
}

}  // namespace

int32_t Pop3ReadReply(char* buffer, int32_t size) {
    if (!buffer || size <= 0) return -1;
    buffer[0] = 0;
    s_replyLength = 0;
    int32_t n = 0;
    while (!ReplyHasLineEnd(buffer, n)) {
        if (n >= size - 1) {
            // A line longer than the buffer is no reply: what follows
            // could not be told from it.
            Pop3Close();
            buffer[0] = 0;
            return -1;
        }
        const int32_t got = Pop3Receive(buffer + n, size - 1 - n);
        if (got <= 0) {
            if (got == 0) Pop3Close();
            buffer[0] = 0;
            return got;
        }
        n += got;
        buffer[n] = 0;
    }
    s_replyLength = n;
    return n;
}

int Pop3CheckReply(const char* buffer, const char* errorText) {
    if (buffer && buffer[0] == '+') return 0;
    const bool shown = errorText && *errorText;
    if (!buffer || !buffer[0]) {
        Pop3Close();
        // A server fallen silent is reported whatever was asked.
        if ((shown || g_Pop3TimedOut) && g_LoadStatus != LS_CANCELLED) Pop3ShowBox(64, 59);
        return 2;
    }
    if (shown)
        VuMessageBox(VU_HWND_DESKTOP, g_BrMain.frame, errorText, BrGetMessageText(59), 1,
                     VU_MB_OK | VU_MB_ERROR);
    return 1;
}

int Pop3Command(const char* command, char* buffer, const char* errorText) {
    buffer[0] = 0;
    // A connection already lost was reported when it went.
    if (g_Pop3Socket < 0) return 2;
    if (!SockSendAll(g_Pop3Socket, command, (int32_t)strlen(command))) {
        Pop3Close();
        if (g_LoadStatus != LS_CANCELLED) Pop3ShowBox(64, 59);
        return 2;
    }
    Pop3ReadReply(buffer, MAIL_POP3_REPLY);
    return Pop3CheckReply(buffer, errorText);
}

ResponseRec* Pop3Retrieve(Frame* frame, const char* url, const char* argument) {
    (void)url;
    (void)argument;
    g_Pop3TimedOut = false;
    // 1. The outbox first, when the user wants it sent.
    if (!MailUseBox("send", false, frame)) return Failed();
    if (g_MailBox.messageCount > 0 &&
        VuMessageBox(VU_HWND_DESKTOP, g_BrMain.frame, BrGetMessageText(56), BrGetMessageText(57), 1,
                     VU_MB_YESNO | VU_MB_QUERY) == VU_MBID_YES &&
        !SmtpSendAll(frame)) {
        g_LoadStatus = LS_DONE;
        return ListPage(frame);
    }
    // 2.
    if (!MailUseBox("mail", true, frame)) return Failed();
    g_LoadStatus = LS_MAIL_RECEIVING;
    g_LoadCurrentBytes = g_LoadTotalBytes = 0;

    // 3. Connect.
    char host[MAIL_HOST_SIZE];
    uint16_t port = 0;
    MailParseServer(g_Settings.pop3server ? g_Settings.pop3server : "", host, &port);
    if (!port) port = 110;
    g_Pop3Socket = SockConnect(host, port);
    if (g_Pop3Socket < 0) {
        if (g_LoadStatus != LS_CANCELLED) Pop3ShowBox(60, 59);
        return Failed();
    }

    // 4, 5. The greeting and the login.
    char buffer[MAIL_POP3_REPLY];
    Pop3ReadReply(buffer, sizeof buffer);
    if (Pop3CheckReply(buffer, BrGetMessageText(61)) != 0) return Failed();
    char command[16 + MAIL_POP3_REPLY];
    MakeCommand(command, sizeof command, "USER", g_Settings.pop3userid);
    int r = Pop3Command(command, buffer, BrGetMessageText(62));
    if (r == 0) {
        // The password goes into this one command and nowhere else.
        MakeCommand(command, sizeof command, "PASS", g_Settings.pop3passwd);
        r = Pop3Command(command, buffer, BrGetMessageText(63));
        Wipe(command, sizeof command);
    }
    if (r == 0) r = Pop3Command("STAT\r\n", buffer, BrGetMessageText(64));
    if (r == 2) return Failed();
    if (r == 1) {
        Quit(buffer);
        return Done(frame);
    }
    // The count begins at the fifth character, after "+OK ".
    int32_t onServer = strlen(buffer) > 4 ? atoi(buffer + 4) : 0;
    if (onServer < 0) onServer = 0;

    // 6, 7. What to fetch: after the bookmark when the server still has
    // the message it names, told by its Message-ID (a message without one
    // is bookmarked with none, and matches a message without one: fetching
    // the whole box again at every visit would fill it with copies).
    MailSortBySlot();
    int32_t next = 1, toFetch = onServer;
    const bool serverDelete = (g_SettingFlags1 & SF1_SERVERDELETE) != 0;
    if (!serverDelete) {
        const Bookmark mark = ReadBookmark();
        if (mark.number > 0) {
            snprintf(command, sizeof command, "TOP %d 0\r\n", (int)mark.number);
            r = Pop3Command(command, buffer, "");
            if (r == 1) {
                snprintf(command, sizeof command, "RETR %d\r\n", (int)mark.number);
                r = Pop3Command(command, buffer, "");
            }
            if (r == 2) return Failed();
            if (r == 0 && Pop3StoreMessage(buffer, s_replyLength, &g_MailBox.index[0], true) &&
                strcmp(g_MailBox.lastMessageId, mark.messageId) == 0 && mark.number <= onServer) {
                next = mark.number + 1;
                toFetch = onServer - mark.number;
            }
        }
    }

    // 8. Fetch.
    g_LoadTotalBytes = toFetch;
    const int32_t first = g_MailBox.messageCount + 1;
    for (int32_t count = first; count < first + toFetch; ++count, ++next) {
        MailIndexEntry* entry = count > MailIndexSlots() ? nullptr : FirstFree();
        if (!entry) {
            Pop3ShowBox(65, 47);
            break;
        }
        snprintf(command, sizeof command, "RETR %d\r\n", (int)next);
        r = Pop3Command(command, buffer, "");
        if (r == 2) return Done(frame);
        if (r == 1) continue;
        ++g_LoadCurrentBytes;
        if (!Pop3StoreMessage(buffer, s_replyLength, entry, false)) break;
        ++g_MailBox.messageCount;
        // The bookmark names the message just stored before anything can
        // stop the run.
        if (serverDelete) {
            snprintf(command, sizeof command, "DELE %d\r\n", (int)next);
            if (Pop3Command(command, buffer, "") == 2) return Done(frame);
        } else {
            WriteBookmark(next, g_MailBox.lastMessageId);
        }
        if (BrReportProgress(PC_RECEIVING) != 1) break;
    }

    // 9, 10.
    Quit(buffer);
    return Done(frame);
}
