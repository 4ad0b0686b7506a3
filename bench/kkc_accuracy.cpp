// Conversion accuracy of the input method's engine beside Debian's anthy.
//
//   nimbro_bench_kkc SENTENCES.tsv DICTDIR [-v]
//
// Every sentence's reading (and every clause's reading alone) is converted
// by our engine (on a PC whose drive D: holds the built dictionary) and by
// anthy (libanthy.so.1, loaded at run time); the first candidates are joined
// and compared with the original text. The two engines take turns sentence
// by sentence, so both see the same machine state. Measured, not asserted.
#include <dlfcn.h>
#include <iconv.h>
#include <pc/pctest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kkc.h"
#include "vu_heap.h"

namespace {

// Returns an empty string when iconv reports an error, so a caller can't tell a failed conversion
// from an empty input. Four output bytes per input byte plus 8 is room enough for both directions
// used here; a one-byte CP932 katakana, for example, grows to three bytes of UTF-8.
std::string Iconv(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    std::string out(in.size() * 4 + 8, '\0');
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    char* op = out.data();
    size_t ol = out.size();
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == (size_t)-1) return {};
    // iconv leaves in ol the bytes it did not use. Two kana in UTF-8 are 6 bytes, so out starts at
    // 32; CP932 takes 4, ol ends at 28 and out is cut to 4.
    out.resize(out.size() - ol);
    return out;
}

// Empty fields between separators are kept, but a separator at the end adds none: "a||b" gives
// three fields, "a|" one, and an empty string gives an empty vector.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> v;
    std::stringstream ss(s);
    std::string x;
    while (std::getline(ss, x, sep)) v.push_back(x);
    return v;
}

// ---- Our engine ----------------------------------------------------------------

struct Ours {
    KkcContext* ctx = nullptr;
    KkcDictionarySet* set = nullptr;
    // The chain stops at the first step that fails. The order matters: the profile is loaded into
    // the set just created, and only then are that set's dictionaries opened.
    bool Open() {
        return KkcInitialize() == 0 && KkcCreateContext(&ctx) == 0 &&
               KkcCreateDictionarySet(&set) == 0 &&
               KkcLoadProfile(set, "D:\\NIMBRO.DCT", nullptr, nullptr) == 0 &&
               KkcOpenDictionaries(set) == 0;
    }
    // Takes and returns UTF-8, while the engine works on CP932 with one character to a cell. A
    // failed conversion comes back empty and so is scored like any other text.
    std::string Convert(const std::string& utf8) {
        std::string sj = Iconv("CP932", "UTF-8", utf8);
        ClauseNode in{};
        // A character takes at least one byte, so the byte count bounds the cells needed; the
        // extra one gives even an empty reading an array to point at.
        std::vector<CharCell> cells(sj.size() + 1);
        int n = 0;
        for (size_t i = 0; i < sj.size();) {
            // Lead bytes 0x81-0x9F and 0xE0 up start a two-byte character; those between, the
            // half-width katakana, stand alone. The bytes 82 A0 B1 thus fill two cells, of 2 bytes
            // and 1.
            size_t len =
                ((uint8_t)sj[i] >= 0x81 && (uint8_t)sj[i] <= 0x9F) || (uint8_t)sj[i] >= 0xE0 ? 2
                                                                                             : 1;
            memset(&cells[n], 0, sizeof(CharCell));
            memcpy(cells[n].ch, sj.data() + i, len);
            n++;
            i += len;
        }
        in.cells = cells.data();
        in.cellCount = (uint16_t)n;
        ClauseNode* out = nullptr;
        if (KkcConvertString(ctx, &in, set, 0x101, 0, 0, 1, 0, &out)) return {};
        std::string text;
        // A clause without converted text contributes its reading, cell by cell; ch is appended as
        // a C string, so it must end in a zero byte.
        for (ClauseNode* c = out; c; c = c->next) {
            if (c->text && c->textLength)
                text.append(c->text, c->textLength);
            else
                for (int i = 0; i < c->cellCount; i++) text += c->cells[i].ch;
        }
        KkcFreeClauses(out);
        return Iconv("UTF-8", "CP932", text);
    }
};

// ---- anthy, through its library ------------------------------------------------

struct AnthyStat {
    int nr_segment;
};
// The function pointers hold nothing usable until Open has returned true, so Convert may be called
// only after that.
struct Anthy {
    void* lib = nullptr;
    void* ac = nullptr;
    int (*init)();
    void* (*create)();
    int (*encoding)(void*, int);
    int (*setString)(void*, const char*);
    int (*getStat)(void*, AnthyStat*);
    int (*getSegment)(void*, int, int, char*, int);
    bool Open() {
        lib = dlopen("libanthy.so.1", RTLD_NOW);
        if (!lib) return false;
        init = (int (*)())dlsym(lib, "anthy_init");
        create = (void* (*)())dlsym(lib, "anthy_create_context");
        encoding = (int (*)(void*, int))dlsym(lib, "anthy_context_set_encoding");
        setString = (int (*)(void*, const char*))dlsym(lib, "anthy_set_string");
        getStat = (int (*)(void*, AnthyStat*))dlsym(lib, "anthy_get_stat");
        getSegment = (int (*)(void*, int, int, char*, int))dlsym(lib, "anthy_get_segment");
        if (!init || !create || !encoding || !setString || !getStat || !getSegment) return false;
        if (init() != 0) return false;
        ac = create();
        if (!ac) return false;
        encoding(ac, 2);  // UTF-8
        return true;
    }
    // Candidate 0 of each segment is its first choice. A segment that yields no bytes is skipped
    // and the rest still joined.
    std::string Convert(const std::string& utf8) {
        if (setString(ac, utf8.c_str())) return {};
        AnthyStat st{};
        getStat(ac, &st);
        std::string text;
        char buf[1024];
        for (int i = 0; i < st.nr_segment; i++) {
            int n = getSegment(ac, i, 0, buf, sizeof buf);
            if (n > 0) text.append(buf, (size_t)n);
        }
        return text;
    }
};

struct Score {
    long sentences = 0, sentencesRight = 0, clauses = 0, clausesRight = 0;
    double seconds = 0;
};

bool g_show;  // -v: print the clauses ours got wrong

// Fields of f: 0 the original text, 1 its reading, 2 the clause texts and 3 the clause readings,
// both split at '|'. Only the whole sentence is timed; the clause conversions count for accuracy
// alone. With three texts and two readings, two clauses are scored.
template <class Engine>
void Measure(Engine& e, const std::vector<std::string>& f, Score& s, bool show) {
    auto t0 = std::chrono::steady_clock::now();
    std::string whole = e.Convert(f[1]);
    auto t1 = std::chrono::steady_clock::now();
    s.seconds += std::chrono::duration<double>(t1 - t0).count();
    s.sentences++;
    if (whole == f[0]) s.sentencesRight++;
    auto texts = Split(f[2], '|'), readings = Split(f[3], '|');
    for (size_t i = 0; i < texts.size() && i < readings.size(); i++) {
        s.clauses++;
        std::string got = e.Convert(readings[i]);
        if (got == texts[i])
            s.clausesRight++;
        else if (show)
            printf("  %s -> %s (want %s)\n", readings[i].c_str(), got.c_str(), texts[i].c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    g_show = argc > 3 && strcmp(argv[3], "-v") == 0;
    if (argc < 3) {
        fprintf(stderr, "usage: nimbro_bench_kkc SENTENCES.tsv DICTDIR [-v]\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        auto f = Split(line, '\t');
        // Blank lines and rows with fewer than four fields are dropped, which lets Measure index
        // f[0] to f[3] unchecked.
        if (f.size() >= 4) rows.push_back(f);
    }
    if (rows.empty()) {
        fprintf(stderr, "nimbro_bench_kkc: no sentences in %s\n", argv[1]);
        return 1;
    }
    // anthy keeps its history under HOME: a fresh one for each run.
    char home[] = "/tmp/nimbro-anthy-XXXXXX";
    // HOME has to change before anthy.Open, which starts the library. mkdtemp fills in the name in
    // place; if it fails, HOME stays as it was.
    if (mkdtemp(home)) setenv("HOME", home, 1);
    Anthy anthy;
    bool haveAnthy = anthy.Open();
    if (!haveAnthy)
        fprintf(stderr, "nimbro_bench_kkc: libanthy.so.1 (i386) not usable; ours alone\n");
    PcTestConfig cfg{};
    // Index 3 is drive D (A is 0), where Ours::Open looks for the dictionary, so DICTDIR must hold
    // NIMBRO.DCT at its top level.
    cfg.drives[3] = argv[2];
    PcTestMachine machine(&cfg);
    if (!machine.ok || !VuAllocTransferBuffer()) return 1;
    Ours ours;
    if (!ours.Open()) {
        fprintf(stderr, "nimbro_bench_kkc: no dictionary in %s\n", argv[2]);
        return 1;
    }
    Score a, b;
    for (auto& f : rows) {
        Measure(ours, f, a, g_show);
        if (haveAnthy) Measure(anthy, f, b, false);
    }
    // A zero count is replaced by 1 as divisor, so an empty score prints zeros. Three right of
    // four prints 75.0%, and 0.002 s over four sentences 500.0 us.
    auto line = [](const char* name, const Score& s) {
        printf(
            "%-8s sentences %4ld right %5.1f%%   clauses %5ld right %5.1f%%   %8.1f us/sentence\n",
            name, s.sentences, 100.0 * s.sentencesRight / (s.sentences ? s.sentences : 1),
            s.clauses, 100.0 * s.clausesRight / (s.clauses ? s.clauses : 1),
            1e6 * s.seconds / (s.sentences ? s.sentences : 1));
    };
    line("nimbro", a);
    if (haveAnthy) {
        line("anthy", b);
        // Above 1 means our engine took longer over the same sentences.
        printf("time ratio nimbro/anthy: %.2f\n", b.seconds > 0 ? a.seconds / b.seconds : 0.0);
    }
    VuFreeTransferBuffer();
    return 0;
}
