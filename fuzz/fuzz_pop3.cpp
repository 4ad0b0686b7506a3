// POP3 replies and messages as a server may send them, from a peer on
// loopback: the browser's socket layer on a test PC whose stub answers in
// this process, the other end a host socket that sends the input's bytes
// and closes. The reply reader answers only the peer's next bytes, within
// its room and holding a line end; a message read into a slot's file of
// drive C is, when kept, the marker line and the data up to the
// terminating line with its stuffing removed (a plain model of the
// protocol), and no file is left when it is not; the heap is as it was.
#include <sanitizer/lsan_interface.h>
#include <string.h>

#include <string>

#include "fuzz_heap.h"
#include "fuzz_loopback.h"
#include "fuzz_mail.h"
#include "fuzz_util.h"
#include "pop3_session.h"
#include "vu_heap.h"

const int g_StubDialUp = 0;

namespace {

FuzzListener g_peer;
const char kMarker[] = "X-Nimbro: unread mail\r\n";

void CheckReplies(const std::string& bytes) {
    g_Pop3Socket = g_peer.Peer(bytes);
    FUZZ_CHECK(g_Pop3Socket >= 0);
    char* buffer = (char*)VuAlloc(MAIL_POP3_REPLY);
    size_t consumed = 0;
    for (;;) {
        const int32_t n = Pop3ReadReply(buffer, MAIL_POP3_REPLY);
        if (n <= 0) {
            FUZZ_CHECK(buffer[0] == 0);
            break;
        }
        FUZZ_CHECK(n < MAIL_POP3_REPLY && buffer[n] == 0);
        FUZZ_CHECK(consumed + (size_t)n <= bytes.size());
        FUZZ_CHECK(!memcmp(buffer, bytes.data() + consumed, (size_t)n));
        FUZZ_CHECK(strstr(buffer, "\r\n") || memmem(buffer, (size_t)n, "\r\n", 2));
        consumed += (size_t)n;
    }
    VuFree(buffer);
    Pop3Close();
}

// The data of a multi-line response up to its terminating line, without
// the line end before it and with the stuffing removed; false when no
// terminating line came.
bool Model(const std::string& data, std::string* out) {
    const std::string s = "\r\n" + data;
    const size_t end = s.find("\r\n.\r\n");
    if (end == std::string::npos) return false;
    const std::string body = end >= 2 ? s.substr(2, end - 2) : "";
    out->clear();
    size_t at = 0;
    for (;;) {
        const size_t eol = body.find("\r\n", at);
        const std::string line = body.substr(at, eol == std::string::npos ? eol : eol - at);
        *out += line.compare(0, 2, "..") == 0 ? line.substr(1) : line;
        if (eol == std::string::npos) break;
        *out += "\r\n";
        at = eol + 2;
    }
    return true;
}

std::string ReadFile(const char* path) {
    std::string s;
    if (DOS_FILE* f = dos_fopen(path, "rb")) {
        char b[4096];
        size_t n;
        while ((n = dos_fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
        dos_fclose(f);
    }
    return s;
}

void CheckMessage(const std::string& first, const std::string& rest, bool idOnly) {
    // The status line and what came with it, then the rest from the peer.
    const std::string reply = "+OK\r\n" + first.substr(0, MAIL_POP3_REPLY - 6);
    g_Pop3Socket = g_peer.Peer(rest);
    FUZZ_CHECK(g_Pop3Socket >= 0);
    MailIndexEntry* entry = &g_MailBox.index[3];
    const bool kept = Pop3StoreMessage(reply.data(), (int32_t)reply.size(), entry, idOnly);
    Pop3Close();
    std::string want;
    const bool whole = Model(reply.substr(5) + rest, &want);
    FUZZ_CHECK(kept == whole);
    const std::string file = ReadFile("C:\\MAIL\\mail0003.txt");
    if (kept && !idOnly) {
        FUZZ_CHECK(file == kMarker + want);
        FUZZ_CHECK(strlen(g_MailBox.lastMessageId) < sizeof g_MailBox.lastMessageId);
    } else {
        FUZZ_CHECK(file.empty());
    }
    dos_remove("C:\\MAIL\\mail0003.txt");
    entry->flags = 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The machine and what it makes live as long as the program.
    __lsan_disable();
    FuzzStubBoot();
    FuzzMailFolder();
    g_Settings.maxmail = 10;
    if (!MailUseBox("mail", true, nullptr)) abort();
    g_peer.Open();
    // A first connection and message: whatever the layers make once is
    // made here.
    CheckReplies("+OK ready\r\n");
    CheckMessage("Subject: x\r\n\r\n", "body\r\n.\r\n", false);
    HeapWatch::Install();
    __lsan_enable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields f(data, size);
    const std::string mode = f.Next(), replies = f.Next(), first = f.Next(), rest = f.Next();
    HeapWatch::Start();
    CheckReplies(replies);
    CheckMessage(first, rest, !mode.empty() && (mode[0] & 1));
    const long long net = HeapWatch::Stop();
    FUZZ_CHECK(net == 0);
    return 0;
}
