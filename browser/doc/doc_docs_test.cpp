// Real pages: every HTML page under /usr/share/doc on this machine is
// parsed in the load manager's 5000-byte pieces, laid out and painted into
// the top frame, then cleared; showing the pages a second time leaves the
// heap as the first time did after each. Under the sanitizer build
// the same run reports any bad access.

#include <algorithm>

#include "doc_page_fixture.h"
#include "test_files.h"

namespace {

TEST(DocPages, EveryPageUnderUsrShareDocLoadsPaintsAndLeavesTheHeapAsItWas) {
    const std::vector<std::string> pages = TestFindFiles("/usr/share/doc", {".html", ".htm"});
    if (pages.empty()) GTEST_SKIP() << "no HTML pages under /usr/share/doc";
    PageView v;
    v.Start();
    Frame* f = g_TopFrame;
    const auto show = [&](const std::string& path) {
        g_LoadStatus = LS_LOADING;
        v.Load(f, TestReadFile(path), 0, 5000);
        g_LoadStatus = LS_DONE;
        // The first screen painted, then the view at the end of the page.
        VuInvalidateRect(f->pageWindow, nullptr, 1);
        v.s.Drain();
        DocScrollTo(f, 0, f->documentHeight);
        v.s.Drain();
        DocClear(f);
    };
    // What the window system keeps between paints (a window's cached space
    // with its regions) depends on the page shown before, so each page is
    // compared with its own earlier showing after the same page: the pages
    // in a round, twice, after the last one.
    std::vector<size_t> first;
    first.reserve(pages.size());
    show(pages.back());
    for (const std::string& p : pages) {
        show(p);
        first.push_back(PageHeapBytes());
    }
    for (size_t i = 0; i < pages.size(); i++) {
        show(pages[i]);
        ASSERT_EQ(PageHeapBytes(), first[i]) << pages[i];
    }
}

}  // namespace
