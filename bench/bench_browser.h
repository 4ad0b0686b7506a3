// The benchmarks that run inside the browser: a test PC with the build's
// drive tree as drive C, the browser started on it as the program manager
// starts it, and its first messages handled.
#pragma once
#include <stdio.h>

#include <memory>
#include <string>

#include "br_main.h"
#include "pc/pc.h"
#include "pc/pctest.h"
#include "vu.h"

// The machine with the browser running; null (and said on stderr) when it
// did not start.
inline std::unique_ptr<PcTestMachine> BenchStartBrowser() {
    static const std::string env = std::string("LW_INI=C:\\NIMBRO\\DATA\\NIMBRO.INI") + '\0' +
                                   "MVU_INI=C:\\NIMBRO\\MICROVU.INI" + '\0' + '\0';
    PcTestConfig cfg{};
    cfg.drives[2] = NIMBRO_PC_DIR "/C";
    cfg.environment = env.data();
    auto pc = std::make_unique<PcTestMachine>(&cfg);
    if (!pc->ok || !BrStartProgram(nullptr)) {
        fprintf(stderr, "the browser did not start\n");
        return nullptr;
    }
    MessageRec m;
    for (int k = 0; k < 5000 && VuPeekMessage(g_BrMain.anchor, &m, 0, 0, 0, 1); k++)
        VuDispatchMessage(g_BrMain.anchor, &m);
    return pc;
}

// A bench page's small table: four rows of three cells of two words each,
// the words from word().
template <class Word>
std::string BenchPageTable(Word&& word) {
    std::string s = "<table border=1 cellpadding=3>";
    for (int r = 0; r < 4; r++) {
        s += "<tr>";
        for (int c = 0; c < 3; c++) s += std::string("<td>") + word() + " " + word();
        s += "</tr>";
    }
    return s + "</table>\n";
}
