// Runs one script file through the page-script engine on a test PC, as a
// page's script element on the top frame, with a native print(x) on the window
// that writes x as a line to standard output. Message boxes the engine
// shows are answered and written after the script's lines as "#box TEXT";
// a script whose end tag the engine did not find ends with the line
// "#failed" and exit code 1, as does one that showed a box.
//
//   nimbro_js_host SCRIPT.js
#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>

#include "js_fixture.h"

namespace {

std::string g_script;
bool g_ran = false, g_ok = false;

// Only failures of the set-up reach the terminal, on standard error: the
// script's lines alone go to standard output.
class ErrorsOnly : public ::testing::EmptyTestEventListener {
    void OnTestPartResult(const ::testing::TestPartResult& r) override {
        if (r.failed())
            fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?", r.line_number(),
                    r.summary());
    }
};

// The machine's own clock, as on a real PC: under the test PC's virtual
// clock every clock read moves time on, and the engine's time bound would
// stop a script after a few hundred thousand steps.
struct Host : ::testing::Test, JsPage {
    void SetUp() override {
        v.s.cfg.real_clock = 1;
        Start();
    }
    void TearDown() override { Stop(); }
};

TEST_F(Host, RunsTheScript) {
    onPrint = [](const std::string& line) {
        fwrite(line.data(), 1, line.size(), stdout);
        fputc('\n', stdout);
        fflush(stdout);
    };
    ASSERT_TRUE(DefinePrint());
    g_ok = RunScript(g_script) && boxes.empty();
    g_ran = true;
    for (std::string b : boxes) {
        for (size_t at; (at = b.find('\n')) != std::string::npos;) b.replace(at, 1, "\\n");
        printf("#box %s\n", b.c_str());
    }
    if (!g_ok) printf("#failed\n");
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        fprintf(stderr, "usage: %s SCRIPT.js\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    g_script = text.str();
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    listeners.Append(new ErrorsOnly);
    const int failed = RUN_ALL_TESTS();
    if (failed || !g_ran) return 2;
    return g_ok ? 0 : 1;
}
