// Reading one multi-line response of the POP3 server: the message's lines
// with their dot-stuffing removed, written into the slot's file of the
// inbox (or only read for its Message-ID), its header parsed into the
// index.
#include <string.h>

#include "br_file.h"
#include "mail.h"
#include "pop3_session.h"
#include "vu_heap.h"

namespace {

constexpr int32_t kPiece = 2047;
// The text kept for the header parser: at least this much, and the whole
// header when it is longer (a header's Message-ID may come late), up to
// the bound.
constexpr int32_t kKeep = 5000, kKeepBound = 65536;
const char kMarker[] = "X-Nimbro: unread mail\r\n";

// The text the header parser reads, grown piece by piece.
struct Kept {
    char* text = nullptr;
    int32_t length = 0, room = 0;
    bool full = false;
    void Add(const char* bytes, int32_t n) {
        if (full || n <= 0) return;
        if (length + n > kKeepBound) n = kKeepBound - length;
        if (length + n + 1 > room) {
            int32_t want = room ? room * 2 : 8192;
            while (want < length + n + 1) want *= 2;
            char* grown = (char*)VuAlloc((uint32_t)want);
            if (!grown) {
                full = true;
                return;
            }
            if (text) memcpy(grown, text, (size_t)length);
            VuFree(text);
            text = grown;
            room = want;
        }
        memcpy(text + length, bytes, (size_t)n);
        length += n;
        text[length] = 0;
        // Enough once past the bound, or past the minimum with the whole
        // header in.
        if (length >= kKeepBound || (length > kKeep && strstr(text, "\r\n\r\n"))) full = true;
    }
    ~Kept() { VuFree(text); }
};

// Removing the dot-stuffing across pieces: the line end before a line is
// held back until that line is known not to be the terminating ".".
struct Unstuffer {
    enum State { LINE_START, MIDDLE, CR, DOT, DOT_CR };
    State state = LINE_START;
    bool heldLineEnd = false;  // a CR LF not yet given out
    bool done = false;

    // Feeds the bytes; the unstuffed text goes to out (room for 2 * n + 4
    // bytes). Answers the bytes written; sets done at the terminating line
    // (what follows it is ignored).
    int32_t Feed(const char* in, int32_t n, char* out) {
        char* o = out;
        for (int32_t i = 0; i < n && !done; ++i) {
            const char c = in[i];
            switch (state) {
                case LINE_START:
                    if (c == '.') {
                        state = DOT;
                        break;
                    }
                    Release(o);
                    state = MIDDLE;
                    [[fallthrough]];
                case MIDDLE:
                    if (c == '\r')
                        state = CR;
                    else
                        *o++ = c;
                    break;
                case CR:
                    if (c == '\n') {
                        heldLineEnd = true;
                        state = LINE_START;
                    } else {
                        *o++ = '\r';
                        state = MIDDLE;
                        --i;  // read again in the middle of the line
                    }
                    break;
                case DOT:
                    if (c == '\r') {  // perhaps the terminating line
                        state = DOT_CR;
                        break;
                    }
                    Release(o);
                    *o++ = '.';  // a stuffed dot loses its twin; a lone dot stays
                    state = MIDDLE;
                    if (c != '.') --i;
                    break;
                case DOT_CR:
                    if (c == '\n') {
                        done = true;  // the terminating line and the line end before it
                    } else {
                        Release(o);
                        *o++ = '.';
                        *o++ = '\r';
                        state = MIDDLE;
                        --i;
                    }
                    break;
            }
        }
        return (int32_t)(o - out);
    }
    void Release(char*& o) {
        if (!heldLineEnd) return;
        *o++ = '\r';
        *o++ = '\n';
        heldLineEnd = false;
    }
};

}  // namespace

bool Pop3StoreMessage(const char* firstReply, int32_t length, MailIndexEntry* entry, bool idOnly) {
    if (!firstReply || !entry || !g_MailBox.index) return false;
    // The data begins after the status line.
    int32_t at = 0;
    while (at + 1 < length && !(firstReply[at] == '\r' && firstReply[at + 1] == '\n')) ++at;
    at = at + 1 < length ? at + 2 : length;

    BrSaveFile save;
    if (!idOnly) {
        char path[MAIL_PATH_SIZE];
        MailMessagePath(path, entry->slot);
        if (!BrSaveOpen(&save, path)) {
            Pop3ShowBox(48, 47);
            return false;
        }
        entry->flags |= MIF_UNREAD;
    }
    // The marker line is kept in both modes: the parser finds a header
    // line by the line end before it, the first one too.
    Kept kept;
    kept.Add(kMarker, (int32_t)sizeof kMarker - 1);
    bool written = idOnly || BrSaveWrite(&save, kMarker, (uint32_t)sizeof kMarker - 1);

    Unstuffer unstuff;
    char* piece = (char*)VuAlloc(kPiece + 1);
    char* out = (char*)VuAlloc(2 * kPiece + 8);
    bool received = piece && out;
    const char* in = firstReply + at;
    int32_t n = length - at;
    while (received && written) {
        const int32_t m = unstuff.Feed(in, n, out);
        if (m > 0) {
            kept.Add(out, m);
            if (!idOnly && !BrSaveWrite(&save, out, (uint32_t)m)) written = false;
        }
        if (unstuff.done || !written) break;
        n = Pop3Receive(piece, kPiece);
        if (n <= 0) {
            // A message cut off is not one: it is not kept, so that the
            // next retrieval asks for it again.
            received = false;
            if (n == 0) Pop3Close();
            if (g_Pop3TimedOut || n == 0) Pop3ShowBox(64, 59);
            break;
        }
        in = piece;
    }
    VuFree(piece);
    VuFree(out);

    if (!written) {
        Pop3ShowBox(48, 47);
        Pop3Close();
    }
    if (!idOnly) {
        if (!received || !written) {
            BrSaveDrop(&save);
            return false;
        }
        if (!BrSaveCommit(&save, nullptr)) {
            Pop3ShowBox(48, 47);
            return false;
        }
    } else if (!received) {
        return false;
    }
    // Each message names its own Message-ID or none.
    g_MailBox.lastMessageId[0] = 0;
    if (kept.text) MailParseHeader((int32_t)(entry - g_MailBox.index), kept.text, idOnly);
    return true;
}
