// System dictionaries (".DCT"): a small dictionary the dictionary tool
// writes at start, damaged by the input, opened from a test PC's drive C
// and searched in every mode with both search types. A dictionary is read
// in 8192-byte blocks, more than an input holds, so the input names the
// damage rather than the file.
//
// Input fields: readings (Shift-JIS, cut at "/"), then the damage: 4 bytes
// each, a 24-bit offset into the file (taken modulo its size) and the byte
// to put there; then an optional length to cut the file to (3 bytes).
// Answers are 0, or the errors of a dictionary damaged (13) or skipped
// (515); every word found has its text inside its field.
#include <iconv.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>

#include <pc/pctest.h>

#include "fuzz_util.h"
#include "kkc_internal.h"
#include "vu_heap.h"

namespace {

std::string g_good;  // the dictionary as the tool wrote it
std::string g_file;  // host path of C:\FUZZ.DCT
KkcDictionarySet* g_set;

std::string Convert(const char* to, const std::string& in) {
    iconv_t cd = iconv_open(to, "UTF-8");
    std::string out(in.size() * 4 + 8, '\0');
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    char* op = out.data();
    size_t ol = out.size();
    if (iconv(cd, &ip, &il, &op, &ol) == (size_t)-1) abort();
    iconv_close(cd);
    out.resize(out.size() - ol);
    return out;
}

std::string HostRead(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PcTestConfig cfg{};
    if (!PcTestBoot(&cfg) || !VuAllocTransferBuffer()) abort();
    std::string dir = PcTestDrivePath(2);
    g_file = dir + "/FUZZ.DCT";
    const char* rows[] = {
        "漢字,1285,1285,3000,名詞,一般,*,*,*,*,漢字,カンジ,カンジ",
        "感じ,1285,1285,4000,名詞,一般,*,*,*,*,感じ,カンジ,カンジ",
        "幹事,1285,1285,5000,名詞,一般,*,*,*,*,幹事,カンジ,カンジ",
        "木,1285,1285,3000,名詞,一般,*,*,*,*,木,キ,キ",
        "気,1285,1285,3500,名詞,一般,*,*,*,*,気,キ,キ",
        "書く,679,679,7325,動詞,自立,*,*,五段・カ行イ音便,基本形,書く,カク,カク",
        "学校,1285,1285,1624,名詞,一般,*,*,*,*,学校,ガッコウ,ガッコー",
        "とても,1281,1281,4000,副詞,一般,*,*,*,*,とても,トテモ,トテモ",
        "汽車,1285,1285,4000,名詞,一般,*,*,*,*,汽車,キシャ,キシャ",
        "記者,1285,1285,3800,名詞,一般,*,*,*,*,記者,キシャ,キシャ",
        "勉強,1283,1283,3000,名詞,サ変接続,*,*,*,*,勉強,ベンキョウ,ベンキョー",
        "静か,1287,1287,3000,名詞,形容動詞語幹,*,*,*,*,静か,シズカ,シズカ",
        "一,1295,1295,3000,名詞,数,*,*,*,*,一,イチ,イチ",
        "本,1290,1290,3000,名詞,接尾,助数詞,*,*,*,本,ホン,ホン",
        "高い,43,43,3000,形容詞,自立,*,*,形容詞・アウオ段,基本形,高い,タカイ,タカイ",
        "見る,625,625,3000,動詞,自立,*,*,一段,基本形,見る,ミル,ミル",
    };
    std::string csv;
    for (const char* r : rows) csv += Convert("EUC-JP", r) + "\n";
    if (!FuzzWriteFile(dir + "/small.csv", csv.data(), csv.size())) abort();
    std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(MKDICT) + " -o " + dir +
                      "/SMALL.DCT " + dir + "/small.csv";
    if (system(cmd.c_str()) != 0) abort();
    g_good = HostRead(dir + "/SMALL.DCT");
    if (g_good.size() < 8192) abort();
    if (KkcCreateDictionarySet(&g_set)) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields in(data, size);
    std::string readings = in.Next(), damage = in.Next(), cut = in.Next();
    std::string file = g_good;
    for (size_t i = 0; i + 4 <= damage.size(); i += 4) {
        uint32_t at = (uint8_t)damage[i] | (uint8_t)damage[i + 1] << 8 |
                      (uint32_t)(uint8_t)damage[i + 2] << 16;
        file[at % file.size()] = damage[i + 3];
    }
    if (cut.size() >= 3) {
        uint32_t n = (uint8_t)cut[0] | (uint8_t)cut[1] << 8 | (uint32_t)(uint8_t)cut[2] << 16;
        if (n < file.size()) file.resize(n);
    }
    if (!FuzzWriteFile(g_file, file.data(), file.size())) abort();
    DictSetProfile(g_set, nullptr);
    uint32_t open = KkcLoadProfile(g_set, "C:\\FUZZ.DCT", nullptr, nullptr);
    FUZZ_CHECK(open == 0);
    open = DictOpenSystem(g_set);
    FUZZ_CHECK(open == 0 || open == KKC_ERR_NO_DICTIONARY || open == KKC_ERR_SOME_DICTIONARIES);
    size_t from = 0;
    for (int k = 0; k < 8 && from <= readings.size(); k++) {
        size_t to = readings.find('/', from);
        if (to == std::string::npos) to = readings.size();
        std::string r = readings.substr(from, to - from);
        from = to + 1;
        if (r.size() > 2 * KKC_CLAUSE_MAX) r.resize(2 * KKC_CLAUSE_MAX);
        for (int kind : {1, 2})
            for (uint32_t match : {MATCH_EXACT, MATCH_PREFIX, MATCH_BEGINS}) {
                KkcWord* list = nullptr;
                uint32_t e = DictLookup(g_set, r.data(), (int)r.size(), match, kind, &list);
                FUZZ_CHECK(e == 0 || e == KKC_ERR_DATA || e == KKC_ERR_MEMORY ||
                           (e == KKC_ERR_PARAMETER && r.empty()));
                for (KkcWord* w = list; w; w = w->next) {
                    FUZZ_CHECK(w->textLength <= KKC_TEXT_MAX);
                    FUZZ_CHECK(w->bCount <= KKC_BMAX && w->cCount <= KKC_CMAX);
                    // Begins-with answers longer readings: keys of at most
                    // 31 codes of at most four bytes each.
                    FUZZ_CHECK(w->readingLength <= (match == MATCH_BEGINS ? 124u : r.size()));
                }
                KkcFreeWords(list);
            }
    }
    DictSetProfile(g_set, nullptr);
    return 0;
}
