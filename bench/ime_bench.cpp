// Typing Japanese through the input method's whole front end beside the
// engine's own conversion of the same readings.
//
// BM_FrontEnd: the window system on a test PC from the build's drive tree,
// a multi-line edit with the focus and the input-method window active; each
// sentence is typed as romaji key by key into the PC's keyboard (BIOS key
// words), then space converts, Enter accepts every clause and Enter once
// more ends the line. Every key goes the whole way: the keyboard poll, the
// input hook, the translation, the romaji converter, the composition field,
// the conversion with its candidate list, and the text typed into the edit.
//
// BM_Engine: the same readings (the kana the letters make) converted by the
// engine directly, with the calls the front end makes for them: the string
// conversion once per prefix and once final, and the first clause's
// candidates of both kinds, on the front end's own context and
// dictionaries.
//
// Pairs interleaved; the counters give keys a second (the engine's figure is
// the keys of the same sentences over its time), and the ratio of the mean
// times is printed. The text the edit holds is checked once against the
// engine's conversion before anything is measured.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench_ratio.h"
#include "glyphaid.h"
#include "ime.h"
#include "kkc.h"
#include "mle_internal.h"
#include "ime_test_fixture.h"
#include "vu_test_system.h"

namespace {

// Short sentences, each within the composition's 40 bytes, none ending on
// a letter the romaji converter still holds.
const char* const kSentences[] = {
    "watashihagakuseidesu",         "kyouhaiitenkidesu",          "ashitakouennniikimasu",
    "nihongowobenkyoushiteimasu",   "denshadegakkouheikimasu",    "toshokandehonwoyomimasu",
    "kinouhaamegafurimashita",      "tomodachitoeigawomimashita", "kaishanikurumadekayoimasu",
    "asagohanwotabemashitaka",      "yamanoueniyukigaarimasu",    "umidesakanawotsurimashita",
    "senseinishitsumonshimasu",     "ekimaedetomodachitoaimasu",  "heyawokireinisoujishimashita",
    "ongakuwokikunogasukidesu",     "mainichishinbunwoyomimasu",  "natsuyasuminiumiheikimasu",
    "ryourigajouzudesune",          "konohonhatakaidesu",         "denwabangouwooshietekudasai",
    "kurumanokagiwonakushimashita", "eki ha doko desuka",         "ocyawonomimasenka",
};
constexpr size_t kCount = sizeof kSentences / sizeof kSentences[0];

enum : uint16_t { kSpace = 0x3920, kEnter = 0x1C0D, kAltGrave = 0x2900 };

// The letters typed for a sentence (the blanks in the list are for reading).
std::string Letters(const char* sentence) {
    std::string s;
    for (const char* p = sentence; *p; p++)
        if (*p != ' ') s += *p;
    return s;
}

// Keys go the way the tests type them: into the BIOS buffer, each taken
// through the loop before the next, as a typist's keys come.
struct FrontEnd : ImePc {
    VuHandle mle = 0;
    bool ok = false;

    // The sentence typed and converted, every clause accepted, the line
    // ended: the keys it took.
    int TypeSentence(const std::string& letters) {
        for (char c : letters) Press(ImeKeyWord(c));
        Press(kSpace);
        Press(kEnter);
        Press(kEnter);
        return (int)letters.size() + 3;
    }

    bool Start() {
        // The drive's dictionary profile names drive C, which the test PC
        // does not have: the dictionary itself, on drive D.
        s.Start([](std::string& ini) {
            GaSetUp(false);
            VuSystemPc::SetKey(ini, "DictionaryProfile", "D:\\NIMBRO\\NIMBRO.DCT");
        });
        if (!s.anchor || !g_vu.imeWindow) return false;
        ime = g_vu.imeWindow->handle;
        mle = VuCreateWindow(VU_HWND_DESKTOP, VuClassId(10), "", VU_STYLE_VISIBLE, 10, 100, 600,
                             300, 0, VU_HWND_TOP, 11, nullptr, nullptr);
        if (!mle) return false;
        VuSendMessage(mle, VM_MLESETTEXTLIMIT, 0x7FFF, 0);
        VuSetFocus(VU_HWND_DESKTOP, mle);
        Pump();
        Press(kAltGrave, 8);
        ok = VuSendMessage(ime, VM_IMEQUERYACTIVE, 0, 0) == 1;
        return ok;
    }

    // The edit's whole text with LF line ends.
    std::string Text() { return ImeMleText(mle); }
    void Clear() {
        VuSendMessage(mle, VM_MLEDELETE, 0,
                      (uint32_t)VuSendMessage(mle, VM_MLEQUERYTEXTLENGTH, 0, 0));
        Pump();
    }
};

// Shift-JIS as UTF-8, for the report.
std::string Utf8(const std::string& sjis) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    std::string out(sjis.size() * 3 + 8, '\0');
    char* ip = const_cast<char*>(sjis.data());
    size_t il = sjis.size(), ol = out.size();
    char* op = out.data();
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == (size_t)-1) return "?";
    out.resize(out.size() - ol);
    return out;
}

FrontEnd* g_front;
std::vector<std::string> g_letters;   // the keys of each sentence
std::vector<std::string> g_readings;  // the kana they make (Shift-JIS)
int g_keys;                           // the keys of all sentences

// The kana the romaji converter makes of the letters, as the front end's
// translation hands them to it (hiragana).
std::string Kana(const std::string& letters) {
    ImeResetRomaji();
    std::string out;
    for (char c : letters) {
        char buf[8] = {};
        if (RomajiToKana((uint8_t)c, 0, buf) == 0) out += buf;
    }
    ImeResetRomaji();
    return out;
}

// The engine's conversion of a reading with the front end's calls; the
// first candidates' text.
std::string EngineConvert(const std::string& reading) {
    KkcContext* ctx = g_ImeConversion.context;
    KkcDictionarySet* set = g_ImeConversion.dictionaries;
    CharCell cells[IME_CELLS + 1] = {};
    uint16_t n = 0;
    for (size_t i = 0; i < reading.size() && n < IME_CELLS;) {
        const uint8_t b = (uint8_t)reading[i];
        const size_t len = (b >= 0x81 && b <= 0x9F) || b >= 0xE0 ? 2 : 1;
        memcpy(cells[n++].ch, reading.data() + i, len);
        i += len;
    }
    ClauseNode input{};
    input.cells = cells;
    ClauseNode* result = nullptr;
    for (uint16_t k = 1; k <= n; k++) {
        input.cellCount = k;
        result = nullptr;
        KkcConvertString(ctx, &input, set, 0x101, 0, 0, 0, 0, &result);
        KkcFreeClauses(result);
    }
    result = nullptr;
    if (KkcConvertString(ctx, &input, set, 0x101, 0, 0, 1, 0, &result) || !result) return {};
    // The candidate list of the first clause.
    for (uint16_t kind : {1, 2}) {
        ClauseNode* list = nullptr;
        uint16_t count = 512, longest = 0;
        if (KkcConvertClause(ctx, result, set, KKC_BROWSE_FIRST, kind, &count, 0, &list,
                             &longest) == 0)
            KkcFreeClauses(list);
    }
    std::string text;
    for (ClauseNode* c = result; c; c = c->next) {
        if (c->text && c->textLength)
            text.append(c->text, c->textLength);
        else
            for (int i = 0; i < c->cellCount; i++) text += c->cells[i].ch;
    }
    KkcFreeClauses(result);
    return text;
}

void BM_FrontEnd(benchmark::State& st) {
    for (auto _ : st) {
        int keys = 0;
        for (const std::string& l : g_letters) keys += g_front->TypeSentence(l);
        st.PauseTiming();
        benchmark::DoNotOptimize(keys);
        g_front->Clear();
        st.ResumeTiming();
    }
    st.counters["keys_per_s"] =
        benchmark::Counter((double)g_keys * st.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrontEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Engine(benchmark::State& st) {
    for (auto _ : st)
        for (const std::string& r : g_readings) benchmark::DoNotOptimize(EngineConvert(r));
    st.counters["keys_per_s"] =
        benchmark::Counter((double)g_keys * st.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    if (!BenchInitialize(args)) return 1;
    auto front = std::make_unique<FrontEnd>();
    if (!front->Start() || !g_ImeConversion.context) {
        fprintf(stderr, "the window system or its input method did not start\n");
        return 1;
    }
    g_front = front.get();
    std::string want;
    for (const char* s : kSentences) {
        g_letters.push_back(Letters(s));
        g_readings.push_back(Kana(g_letters.back()));
        g_keys += (int)g_letters.back().size() + 3;
    }
    for (const std::string& r : g_readings) want += EngineConvert(r) + "\n";
    // The front end must type what the engine makes of the same readings.
    for (const std::string& l : g_letters) g_front->TypeSentence(l);
    const std::string got = g_front->Text();
    g_front->Clear();
    if (got != want) {
        fprintf(stderr, "the edit holds other text than the engine's conversion:\n%s\n---\n%s\n",
                got.c_str(), want.c_str());
        return 1;
    }
    printf("%zu sentences, %d keys, %zu bytes of text; the first three:\n", kCount, g_keys,
           want.size());
    for (size_t i = 0; i < 3; i++)
        printf("  %s -> %s\n", kSentences[i], Utf8(EngineConvert(g_readings[i])).c_str());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ms = reporter.Time("BM_FrontEnd/real_time"),
                 engine = reporter.Time("BM_Engine/real_time");
    if (ms > 0 && engine > 0)
        printf(
            "\nTyping through the front end beside the engine's conversion of the same readings:\n"
            "  front end %.1f ms (%.0f keys/s), engine %.1f ms (%.0f keys/s), ratio %.1f\n",
            ms, g_keys / ms * 1000, engine, g_keys / engine * 1000, ms / engine);
    g_front = nullptr;
    front.reset();
    benchmark::Shutdown();
    return 0;
}
