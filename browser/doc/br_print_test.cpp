// Page printing.
#include "br_print_fixture.h"

namespace {

TEST(PrintSmoke, TextPagePrintsAsDrawn) {
    PrintView v;
    v.StartPrint(PrintSetup{});
    v.Open("<h1>Heading</h1><p>Plain text on paper, <b>bold</b> words.");
    EXPECT_TRUE(v.PrintsAsDrawn(1));
}

}  // namespace
