// The mail address book as a damaged disk, an editor or another program may
// leave it, read from a test PC's drive under code page 850 or 932. The
// entries read are exactly the pairs a plain model of the file finds (lines
// of at most 1023 characters, a pair kept when its lines begin with "[name]"
// and "[addr]", trailing CR, LF and tabs removed), linked both ways in file
// order; the book written back is pairs of lines of at most 1021 characters
// with CR LF, each value a start of the one read ending on a whole
// character, and nothing else beside the file; what was written reads back
// to the same entries and writes back to the same bytes; and the heap is
// where it was once the books are freed.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_heap.h"
#include "fuzz_mail.h"
#include "fuzz_util.h"
#include "vu_codepage.h"
#include "vu_heap.h"

namespace {

std::string g_dir;
const char kPath[] = "C:\\MAIL\\address.dat";
FuzzCodePages g_pages;

std::string FileText() { return FuzzReadHostFile(g_dir + "/MAIL/ADDRESS.DAT"); }

using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string Stripped(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == '\t')) s.pop_back();
    return s;
}

// The pairs of a file as its description gives them: lines as a reader of
// 1023 characters at a time cuts them, each taken up to a NUL.
Pairs Model(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = at;
        while (end < text.size() && end - at < 1023 && text[end] != '\n') end++;
        if (end < text.size() && end - at < 1023) end++;  // the line feed
        std::string line = text.substr(at, end - at);
        lines.push_back(line.substr(0, strlen(line.c_str())));
        at = end;
    }
    Pairs out;
    for (size_t i = 0; i + 1 < lines.size(); i += 2)
        if (!lines[i].compare(0, 6, "[name]") && !lines[i + 1].compare(0, 6, "[addr]"))
            out.push_back({Stripped(lines[i].substr(6)), Stripped(lines[i + 1].substr(6))});
    return out;
}

// The entries of a book, the links checked both ways.
Pairs Checked(const MailAddressEntry* first) {
    Pairs out;
    const MailAddressEntry* previous = nullptr;
    for (const MailAddressEntry* e = first; e; previous = e, e = e->next) {
        FUZZ_CHECK(e->previous == previous);
        out.push_back({MailEntryName(e), MailEntryAddress(e)});
    }
    return out;
}

// A value cut on a whole character of code page 932: n is where a walk of
// whole characters of full stops.
bool WholeCut(const std::string& full, size_t n, bool dbcs) {
    size_t at = 0;
    while (at < n) at += dbcs && VuIsLeadByte((uint8_t)full[at]) && at + 1 < full.size() ? 2 : 1;
    return at == n;
}

// A written file: pairs of lines of at most 1021 characters, each with CR LF.
Pairs CheckedFile(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        FUZZ_CHECK(end != std::string::npos);
        lines.push_back(text.substr(at, end - at));
        FUZZ_CHECK(lines.back().size() <= 1021);
        at = end + 2;
    }
    FUZZ_CHECK(lines.size() % 2 == 0);
    Pairs out;
    for (size_t i = 0; i < lines.size(); i += 2) {
        FUZZ_CHECK(lines[i].compare(0, 6, "[name]") == 0);
        FUZZ_CHECK(lines[i + 1].compare(0, 6, "[addr]") == 0);
        out.push_back({lines[i].substr(6), lines[i + 1].substr(6)});
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir = FuzzMailBoot("mail_address");
    g_pages.Make();
    HeapWatch::Install();
    return 0;
}

// Byte 0: bit 0 code page 932; then the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!size) return 0;
    const bool dbcs = data[0] & 1;
    g_pages.Use(dbcs);
    VuSetDbcsTables(dbcs ? "\x81\x9F\xE0\xFC" : nullptr, nullptr, nullptr);
    system(("rm -f '" + g_dir + "'/MAIL/*").c_str());
    const std::string file((const char*)data + 1, size - 1);
    if (!FuzzWriteFile(g_dir + "/MAIL/ADDRESS.DAT", file.data(), file.size())) abort();
    HeapWatch::Start();
    {
        MailAddressEntry* book = MailReadAddressBook(kPath);
        const Pairs read = Checked(book);
        FUZZ_CHECK(read == Model(file));
        FUZZ_CHECK(MailWriteAddressBook(0, kPath, book));
        MailFreeAddressBook(book);
        const std::string written = FileText();
        const Pairs saved = CheckedFile(written);
        FUZZ_CHECK(saved.size() == read.size());
        for (size_t i = 0; i < saved.size(); i++) {
            FUZZ_CHECK(read[i].first.compare(0, saved[i].first.size(), saved[i].first) == 0);
            FUZZ_CHECK(read[i].second.compare(0, saved[i].second.size(), saved[i].second) == 0);
            FUZZ_CHECK(WholeCut(read[i].first, saved[i].first.size(), dbcs));
            FUZZ_CHECK(WholeCut(read[i].second, saved[i].second.size(), dbcs));
        }
        FUZZ_CHECK(FuzzFolderFiles(g_dir + "/MAIL") == std::vector<std::string>{"ADDRESS.DAT"});
        // What was written reads back to itself, stripped as any value is.
        MailAddressEntry* again = MailReadAddressBook(kPath);
        Pairs strippedSaved = saved;
        for (auto& p : strippedSaved) p = {Stripped(p.first), Stripped(p.second)};
        FUZZ_CHECK(Checked(again) == strippedSaved);
        FUZZ_CHECK(MailWriteAddressBook(0, kPath, again));
        MailFreeAddressBook(again);
        const std::string twice = FileText();
        if (strippedSaved == saved) FUZZ_CHECK(twice == written);
    }
    FUZZ_CHECK(HeapWatch::Stop() == 0);
    return 0;
}
