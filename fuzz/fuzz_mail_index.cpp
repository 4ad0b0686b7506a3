// The mail index's reader over what a POP3 server or another program may
// leave in the mail folder, under code page 850 or 932, for the inbox or
// the outbox. A header text parsed into an index record leaves every text
// of the record terminated inside its field (the subject at most 100
// bytes, the correspondent at most 50, the Message-ID at most 255) and no
// double-byte run of either open at its end, the flags only the three
// bits, the month 0 (none read) or 1 to 12; a subject cut at any limit is
// a start of the subject (with a closing sequence) that fits the limit;
// the address split and the header value fit their buffers. A message
// file's header block is the file up to its first blank line (or the whole
// file) with the file positioned after that line, and the index loaded
// over the folder counts that one message. The heap is as it was once the
// index is freed.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_heap.h"
#include "fuzz_mail.h"
#include "fuzz_util.h"
#include "vu_heap.h"

namespace {

std::string g_dir;
char g_zone[16];
FuzzCodePages g_pages;

// Whether a run is left open at the end of text: its last escape sequence
// (ESC, bytes 20h-2Fh, a final byte 30h-7Eh) is not ESC ( B or ESC ( J.
bool RunOpen(const char* text) {
    bool open = false;
    for (const uint8_t* p = (const uint8_t*)text; *p; p++) {
        if (*p != 0x1b) continue;
        const uint8_t* q = p + 1;
        while (*q >= 0x20 && *q <= 0x2f) q++;
        if (q == p + 1 || *q < 0x30 || *q > 0x7e) continue;
        open = !(q == p + 2 && p[1] == '(' && (*q == 'B' || *q == 'J'));
        p = q;
    }
    return open;
}

void CheckRecord(const MailIndexEntry& e) {
    FUZZ_CHECK(memchr(e.subject, 0, sizeof e.subject));
    FUZZ_CHECK(memchr(e.correspondent, 0, sizeof e.correspondent));
    FUZZ_CHECK(strlen(e.subject) <= 100 && strlen(e.correspondent) <= 50);
    FUZZ_CHECK(!(e.flags & ~(MIF_PRESENT | MIF_SENT | MIF_UNREAD)));
    FUZZ_CHECK(e.flags & MIF_PRESENT);
    FUZZ_CHECK(e.month <= 12);
    FUZZ_CHECK(memchr(g_MailBox.lastMessageId, 0, sizeof g_MailBox.lastMessageId));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir = FuzzMailBoot("mail_index");
    g_pages.Make();
    g_Settings.timezone = g_zone;
    HeapWatch::Install();
    return 0;
}

// Fields: mode (bit 0 code page 932, bit 1 the outbox), a header text, a
// message file, the timezone setting, a limit (its first byte).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> f = FuzzFields(data, size).fields;
    if (f.size() < 3) return 0;
    const uint8_t mode = f[0].empty() ? 0 : (uint8_t)f[0][0];
    const std::string& header = f[1];
    const std::string& file = f[2];
    const std::string zone = f.size() > 3 ? f[3].substr(0, sizeof g_zone - 1) : "+0900";
    const int32_t limit = f.size() > 4 && !f[4].empty() ? (uint8_t)f[4][0] : 100;
    if (header.find('\0') != std::string::npos) return 0;
    g_pages.Use(mode & 1);
    memset(g_zone, 0, sizeof g_zone);
    memcpy(g_zone, zone.c_str(), strlen(zone.c_str()));
    g_Settings.maxmail = 4;
    system(("rm -f '" + g_dir + "'/MAIL/*").c_str());
    const char* box = mode & 2 ? "send" : "mail";
    const std::string path = g_dir + "/MAIL/" + box + "0000.txt";
    if (!FuzzWriteFile(path, file.data(), file.size())) abort();

    HeapWatch::Start();
    {
        FUZZ_CHECK(MailUseBox(box, true, nullptr));
        // The header block of the file.
        DOS_FILE* in = MailOpenMessage(0, "rb");
        FUZZ_CHECK(in);
        char* block = MailReadHeaderBlock(in);
        FUZZ_CHECK(block);
        const size_t blank = file.find("\r\n\r\n");
        const std::string want = blank == std::string::npos ? file : file.substr(0, blank);
        // A NUL byte inside the file ends the text early.
        FUZZ_CHECK(std::string(block) == want.substr(0, strlen(want.c_str())));
        FUZZ_CHECK(dos_ftell(in) ==
                   (int32_t)(blank == std::string::npos ? file.size() : blank + 4));
        VuFree(block);
        dos_fclose(in);
        FUZZ_CHECK(g_MailBox.messageCount == 1);
        CheckRecord(g_MailBox.index[0]);

        // The header text parsed into a record.
        std::vector<char> text(header.begin(), header.end());
        text.push_back(0);
        MailParseHeader(1, text.data(), false);
        CheckRecord(g_MailBox.index[1]);
        FUZZ_CHECK(!RunOpen(g_MailBox.index[1].subject));
        FUZZ_CHECK(!RunOpen(g_MailBox.index[1].correspondent));

        // A subject cut at any limit: a start of it, with a close.
        std::vector<char> out(limit + 1, '#');
        MailCopySubject(out.data(), text.data(), limit);
        const size_t n = strlen(out.data());
        FUZZ_CHECK(n <= (size_t)limit);
        FUZZ_CHECK(!RunOpen(out.data()));
        size_t kept = n;
        if (n >= 3 && memcmp(out.data() + n - 3, "\x1b(B", 3) == 0 &&
            (n > header.size() || memcmp(out.data(), header.data(), n) != 0))
            kept = n - 3;
        FUZZ_CHECK(kept <= header.size() && memcmp(out.data(), header.data(), kept) == 0);

        // The address split and a header value, in buffers of their size.
        std::vector<char> name(header.size() + 1), address(header.size() + 1);
        MailSplitAddress(text.data(), name.data(), address.data());
        FUZZ_CHECK(strlen(name.data()) <= header.size() && strlen(address.data()) <= header.size());
        std::vector<char> value(limit + 1);
        MailCopyHeaderValue(value.data(), text.data(), limit);
        FUZZ_CHECK(strlen(value.data()) <= (size_t)limit);
        MailSkipMarker(text.data());

        MailResetIndex();
    }
    FUZZ_CHECK(HeapWatch::Stop() == 0);
    return 0;
}
