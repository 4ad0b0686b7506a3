// The multi-line edit control's text engine with the build's fonts: typing at
// the end of a 30 KB line, pasting 60 KB of lines, and laying out 1 MB of
// text. There is no reference to compare with; the times per operation are
// printed.
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "mle_test_fonts.h"

namespace {

MleFontBench g_fonts;

// Text of words and spaces, n bytes, without line ends.
std::string Words(size_t n) {
    static const char* words[] = {"the",   "window", "system", "draws",
                                  "text,", "a",      "rows",   "\x82\xA0\x82\xA2"};
    std::string s;
    for (size_t i = 0; s.size() < n; i++) {
        if (!s.empty()) s += ' ';
        s += words[(i * 7 + i / 3) % 8];
    }
    s.resize(n);
    // Never end on half a double-byte character.
    if (!s.empty() && (uint8_t)s.back() == 0x82) s.back() = 'x';
    return s;
}

// Adds lines of about width bytes until the text holds total bytes.
void AddLines(MleInstance* inst, size_t total, size_t width) {
    std::string line = Words(width);
    size_t have = 0;
    for (int32_t n = inst->lineCount - 1; have < total; n++) {
        if (!CtlMleInsertLine(inst, n, line.data(), (int32_t)line.size(), 0)) break;
        have += line.size() + 1;
    }
}

// Typing one character at the end of a 30 KB line; without word wrap the row
// keeps the whole line and the widest row grows by the character's width, with
// it the line's last rows are wrapped again.
void BM_TypeAtEndOf30KLine(benchmark::State& st) {
    const bool wrap = st.range(0) != 0;
    MleInstance* inst = g_fonts.Make(Words(30000), 4, 300, wrap);
    CtlMleLayoutAll(inst);
    MleLine* line = inst->firstLine;
    for (auto _ : st) {
        if (line->length >= 32766) {
            st.PauseTiming();
            CtlMleDeleteRange(inst, 0, 30000, 0, line->length - 1);
            CtlMleLayoutAll(inst);
            st.ResumeTiming();
        }
        const int32_t at = line->length - 1;
        CtlMleInsertBytes(inst, 0, at, "x", 1);
        MleRow* row = CtlMleLastRowOfLine(inst->lastRow);
        inst->cursor = {row, (int16_t)(at + 1)};
        if (wrap) {
            MleRow* from = row->prev != row && row->prev->line == 0 ? row->prev : row;
            if (CtlMleRewrapLine(inst, from, line, 1)) CtlMleFixRows(inst, from, 0, 0);
        } else {
            row->length = line->length;
            inst->widestRow += CtlMleRunWidth(inst, "x", 1);
        }
        benchmark::DoNotOptimize(inst->rowCount);
    }
    st.SetLabel(wrap ? "word wrap" : "no wrap");
}
BENCHMARK(BM_TypeAtEndOf30KLine)->Arg(0)->Arg(1);

// Pasting 60 KB of 70-byte lines into a one-line text at its start: the
// first piece into the cursor's line, the others as new lines, then the
// layout of everything (word wrap on).
void BM_Paste60K(benchmark::State& st) {
    std::string piece = Words(70);
    for (auto _ : st) {
        st.PauseTiming();
        MleInstance* inst = g_fonts.Make("existing text", 4, 300, true);
        CtlMleLayoutAll(inst);
        st.ResumeTiming();
        CtlMleInsertBytes(inst, 0, 0, piece.data(), (int32_t)piece.size());
        size_t done = piece.size();
        for (int32_t n = 0; done < 60 * 1024; n++) {
            CtlMleInsertLine(inst, n, piece.data(), (int32_t)piece.size(), 0);
            done += piece.size() + 1;
        }
        CtlMleLayoutAll(inst);
        benchmark::DoNotOptimize(inst->rowCount);
    }
    st.SetBytesProcessed(st.iterations() * 60 * 1024);
}
BENCHMARK(BM_Paste60K)->Unit(benchmark::kMillisecond);

// A full layout of 1 MB of 80-byte lines, wrapped at 300 pixels or one row a
// line.
void BM_Layout1MB(benchmark::State& st) {
    const bool wrap = st.range(0) != 0;
    MleInstance* inst = g_fonts.Make("", 4, 300, wrap);
    AddLines(inst, 1 << 20, 80);
    for (auto _ : st) {
        CtlMleLayoutAll(inst);
        benchmark::DoNotOptimize(inst->rowCount);
    }
    st.counters["rows"] = inst->rowCount;
    st.SetBytesProcessed(st.iterations() * (int64_t)inst->textLength);
    st.SetLabel(wrap ? "word wrap" : "no wrap");
}
BENCHMARK(BM_Layout1MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!g_fonts.Up(NIMBRO_FONT_DIR) || !g_fonts.Use("Helv", 16)) {
        fprintf(stderr, "no test machine or fonts\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    g_fonts.Down();
    benchmark::Shutdown();
    return 0;
}
