// The form texts that come from outside: query strings of URLs (the mail
// pages read their fields from them) and saved form values from the
// history, decoded under code page 850 or 932; and values encoded for a
// submission. Every decoded text is no longer than its source and ends
// inside its block; a "%" reads no further than the text; a value found in
// a saved text is the decoding of a piece of it; every encoded value holds
// only letters, digits, "-._[]^`+" and "%XX", and (code page 932, or bytes
// below 128) decodes back to itself.
#include <ctype.h>
#include <string.h>

#include <string>
#include <vector>

#include "doc_form.h"
#include "fuzz_util.h"
#include "vu_codepage.h"
#include "vu_heap.h"
#include "vu_profile.h"

namespace {

std::vector<char> Exact(const std::string& s) {
    return std::vector<char>(s.c_str(), s.c_str() + strlen(s.c_str()) + 1);
}

ProfileHandle *g_western, *g_japanese;

void CheckDecoded(char* d, const char* from) {
    if (!d) return;
    FUZZ_CHECK(strlen(d) <= strlen(from));
    VuFree(d);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const char western[] = "[VU_ControlPanel]\r\nCodePage=850\r\n";
    static const char japanese[] = "[VU_ControlPanel]\r\nCodePage=932\r\n";
    g_western = VuProfileFromText("MVU.INI", western, sizeof western - 1);
    g_japanese = VuProfileFromText("MVU.INI", japanese, sizeof japanese - 1);
    if (!g_western || !g_japanese) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields f(data, size);
    const std::string text = f.Next(), key = f.Next(), value = f.Next();
    const bool dbcs = f.More();
    g_vuUserProfile = dbcs ? g_japanese : g_western;
    std::vector<char> t = Exact(text), k = Exact(key), v = Exact(value);

    CheckDecoded(FormUrlDecode(t.data()), t.data());
    CheckDecoded(FormGetParam(t.data(), k.data()), t.data());
    for (int32_t n = 0; n < 3; n++) CheckDecoded(FormFindSavedValue(k.data(), t.data(), n, nullptr), t.data());

    char* e = FormEncodeAppend(nullptr, v.data(), nullptr);
    FUZZ_CHECK(e != nullptr);
    bool ascii = true;
    for (const char* p = v.data(); *p; p++) ascii &= (uint8_t)*p < 128;
    for (const char* p = e; *p; p++) {
        if (*p == '%') {
            FUZZ_CHECK(isxdigit((uint8_t)p[1]) && isxdigit((uint8_t)p[2]));
            FUZZ_CHECK(!islower((uint8_t)p[1]) && !islower((uint8_t)p[2]));
            p += 2;
            continue;
        }
        FUZZ_CHECK(isalnum((uint8_t)*p) || strchr("-._[]^`+", *p));
    }
    if (dbcs || ascii) {
        char* back = FormUrlDecode(e);
        FUZZ_CHECK(back && !strcmp(back, v.data()));
        VuFree(back);
    }
    // Saved as the history keeps it and found again.
    char* saved = (char*)VuAlloc(8);
    FUZZ_CHECK(saved != nullptr);
    strcpy(saved, "?&768=");
    saved = FormEncodeAppend(saved, v.data(), nullptr);
    FUZZ_CHECK(saved != nullptr);
    char* found = FormFindSavedValue("768", saved, 0, nullptr);
    if (v[0]) {
        FUZZ_CHECK(found != nullptr);
        if (dbcs || ascii) FUZZ_CHECK(!strcmp(found, v.data()));
    }
    VuFree(found);
    VuFree(saved);
    VuFree(e);
    return 0;
}
