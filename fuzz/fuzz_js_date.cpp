// Date texts through the page scripts' date parser under a timezone setting
// from the input, with TZ written from the setting as the browser writes it:
// the text lies in a heap block of its own size and the parser only cuts it
// (every byte stays or becomes a terminator); the answer is -1 or whole
// seconds from 1970 to 2106 in milliseconds, the same when read again; and
// a moment read back from its own GMT text is the same moment.
#include <pc/pctest.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "br_settings.h"
#include "doc_page.h"
#include "fuzz_util.h"
#include "js_browser.h"
#include "pc/dosrt.h"
#include "vu_heap.h"

namespace {

double Parse(const std::string& text) {
    const size_t n = strlen(text.c_str());
    char* block = (char*)malloc(n + 1);
    FUZZ_CHECK(block != nullptr);
    memcpy(block, text.c_str(), n + 1);
    const double v = JsParseDate(block);
    for (size_t i = 0; i < n; i++) FUZZ_CHECK(block[i] == text[i] || block[i] == 0);
    FUZZ_CHECK(block[n] == 0);
    free(block);
    FUZZ_CHECK(v == -1 || (v >= 0 && v <= 4294967295000.0));
    FUZZ_CHECK(v == -1 || (double)(int64_t)(v / 1000) * 1000 == v);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PcTestConfig cfg{};
    if (!PcTestBoot(&cfg)) abort();
    return 0;
}

// Fields: the timezone setting (at most the 10 characters the profile
// keeps), the date text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields f(data, size);
    std::string setting = f.Next();
    const std::string text = f.Next();
    setting = setting.substr(0, strnlen(setting.c_str(), 10));
    VuFree(g_Settings.timezone);
    g_Settings.timezone = (char*)VuAlloc((uint32_t)setting.size() + 1);
    FUZZ_CHECK(g_Settings.timezone != nullptr);
    memcpy(g_Settings.timezone, setting.c_str(), setting.size() + 1);
    DocSetTimeZone();

    const double v = Parse(text);
    FUZZ_CHECK(Parse(text) == v);
    char zone[16];
    memset(zone, 'x', sizeof zone);
    JsLocalZoneName(zone);
    FUZZ_CHECK(memchr(zone, 0, 9) != nullptr && zone[9] == 'x');

    // TZ holds the setting's hours and minutes only while they stay small.
    const int32_t value = atoi(setting.c_str());
    if (v >= 0 && value > -10000 && value < 10000) {
        const dos_time_t seconds = (dos_time_t)(v / 1000);
        char gmt[64];
        FUZZ_CHECK(dos_strftime(gmt, sizeof gmt, "%a, %d %b %Y %T GMT", dos_gmtime(&seconds)) > 0);
        FUZZ_CHECK(Parse(gmt) == v);
    }
    return 0;
}
