// The quicklist file as a damaged disk, an editor or another program may
// leave it, read from a test PC's drive. Every entry read has its "[title]"
// and "[url]" prefixes, at most 1023 characters and no trailing line end or
// tab; QuickGet finds the same entries by index; the list is written back as
// pairs of lines of at most 1021 characters with CR LF and nothing else
// beside the file; what was written reads back to the same entries and
// writes back to the same bytes; and the heap is where it was once the
// lists are freed.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "br_quick.h"
#include "br_settings.h"
#include "fuzz_drive.h"
#include "fuzz_heap.h"
#include "fuzz_util.h"
#include "vu_heap.h"

namespace {

std::string g_dir;
char g_name[] = "C:\\QUICK.DAT";

std::string FileText() { return FuzzReadHostFile(g_dir + "/QUICK.DAT"); }

using Pairs = std::vector<std::pair<std::string, std::string>>;

bool EndsInLineEnd(const std::string& s) {
    const char c = s.empty() ? 0 : s.back();
    return c == '\r' || c == '\n' || c == '\t';
}

// The entries of a list, checked one by one.
Pairs Checked(const QuickEntry* list) {
    Pairs out;
    for (const QuickEntry* e = list; e; e = e->next) {
        const std::string title = e->title, url = e->url;
        FUZZ_CHECK(title.compare(0, 7, "[title]") == 0 && url.compare(0, 5, "[url]") == 0);
        FUZZ_CHECK(title.size() <= QUICK_READ_LINE && url.size() <= QUICK_READ_LINE);
        FUZZ_CHECK(!EndsInLineEnd(title) && !EndsInLineEnd(url));
        out.push_back({title, url});
    }
    return out;
}

// A written file: pairs of lines of at most 1021 characters, each with CR LF.
Pairs CheckedFile(const std::string& text) {
    Pairs out;
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        FUZZ_CHECK(end != std::string::npos);
        lines.push_back(text.substr(at, end - at));
        FUZZ_CHECK(lines.back().size() <= QUICK_WRITE_LINE);
        at = end + 2;
    }
    FUZZ_CHECK(lines.size() % 2 == 0);
    for (size_t i = 0; i < lines.size(); i += 2) {
        FUZZ_CHECK(lines[i].compare(0, 7, "[title]") == 0);
        FUZZ_CHECK(lines[i + 1].compare(0, 5, "[url]") == 0);
        out.push_back({lines[i], lines[i + 1]});
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir = FuzzDriveBoot("quicklist");
    g_Settings.quicklist = g_name;
    HeapWatch::Install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    system(("rm -f '" + g_dir + "'/*").c_str());
    if (!FuzzWriteFile(g_dir + "/QUICK.DAT", data, size)) abort();
    HeapWatch::Start();
    {
        QuickEntry* list = QuickLoad();
        const Pairs read = Checked(list);
        for (size_t i = 0; i <= read.size() && i < 8; i++) {
            QuickEntry* e = QuickGet((int32_t)i);
            if (i == read.size()) {
                FUZZ_CHECK(e == nullptr);
            } else {
                FUZZ_CHECK(e && !e->next && Checked(e) == Pairs{read[i]});
            }
            QuickFree(e);
        }
        FUZZ_CHECK(QuickSave(0, list));
        QuickFree(list);
        const std::string written = FileText();
        const Pairs saved = CheckedFile(written);
        FUZZ_CHECK(saved.size() == read.size());
        for (size_t i = 0; i < saved.size(); i++) {
            FUZZ_CHECK(read[i].first.compare(0, saved[i].first.size(), saved[i].first) == 0);
            FUZZ_CHECK(read[i].second.compare(0, saved[i].second.size(), saved[i].second) == 0);
        }
        FUZZ_CHECK(FuzzFolderFiles(g_dir) == std::vector<std::string>{"QUICK.DAT"});
        // What was written reads back to itself.
        QuickEntry* again = QuickLoad();
        FUZZ_CHECK(Checked(again) == saved);
        FUZZ_CHECK(QuickSave(0, again));
        QuickFree(again);
        FUZZ_CHECK(FileText() == written);
    }
    // The test's own strings went with their scope.
    FUZZ_CHECK(HeapWatch::Stop() == 0);
    return 0;
}
