// Tag texts as pages give them, read into a tag record under code page 850
// or (odd first byte) 932: every text slot stays terminated within its
// 1024 bytes, percentages within 0 to 100, the sizes, spacings and margins
// that cannot be negative are not, the ids are the tables' own, and a
// second tag read into the same record leaves nothing of the first.
#include <string.h>

#include <string>
#include <vector>

#include "doc_parser.h"
#include "fuzz_util.h"
#include "vu_codepage.h"
#include "vu_profile.h"

namespace {

ProfileHandle *g_western, *g_japanese;

ProfileHandle* Panel(int cp) {
    const std::string text = "[VU_ControlPanel]\r\nCodePage=" + std::to_string(cp) + "\r\n";
    return VuProfileFromText("MVU.INI", text.data(), (uint32_t)text.size());
}

bool Terminated(const char* slot) { return memchr(slot, 0, TAG_SLOT) != nullptr; }

void Check(const TagRecord& t) {
    FUZZ_CHECK(t.id >= TAG_UNKNOWN && t.id <= TAG_PARAM);
    FUZZ_CHECK(t.endTag == 0 || t.endTag == 1);
    FUZZ_CHECK(t.pendingAttribute >= ATTR_NONE && t.pendingAttribute <= ATTR_ONUNLOAD);
    for (const char* slot : {t.text, t.value, t.map, t.name, t.colsText, t.rowsText, t.target})
        FUZZ_CHECK(Terminated(slot));
#ifndef NIMBRO_REDUCED_BUILD
    for (const auto& slot : t.scripts) FUZZ_CHECK(Terminated(slot));
    FUZZ_CHECK(t.language == 0 || t.language == SCRIPT_LANGUAGE_OURS ||
               t.language == SCRIPT_LANGUAGE_OTHER);
#endif
    FUZZ_CHECK(t.widthPercent >= 0 && t.widthPercent <= 100);
    FUZZ_CHECK(t.heightPercent >= 0 && t.heightPercent <= 100);
    for (int32_t v : {t.size, t.width, t.height, t.cellspacing, t.cellpadding, t.hspace, t.vspace,
                      t.start, t.cols, t.rows})
        FUZZ_CHECK(v >= 0);
    FUZZ_CHECK(t.marginHeight >= -1 && t.marginWidth >= -1);
    FUZZ_CHECK(t.clear <= 3 && t.shape <= SHAPE_DEFAULT);
    FUZZ_CHECK(t.scrolling >= 0 && t.scrolling <= 2 && t.resize >= 0 && t.resize <= 2);
    FUZZ_CHECK(t.inputType >= 0 && t.inputType <= INPUT_BUTTON);
    FUZZ_CHECK(t.method >= 0 && t.method <= INPUT_BUTTON);
    for (int32_t c : {t.color, t.textColour, t.bgcolor, t.linkColour})
        FUZZ_CHECK(c >= -1 && c <= 0xFFFFFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_western) {
        g_western = Panel(850);
        g_japanese = Panel(932);
    }
    const bool japanese = size && (data[0] & 1);
    g_vuUserProfile = japanese ? g_japanese : g_western;
    VuSetDbcsTables(japanese ? "\x81\x9F\xE0\xFC" : nullptr, nullptr, nullptr);
    // The text is NUL-terminated as the tokenizer hands it over, in a block
    // of exactly its size.
    const std::string text(data + (size ? 1 : 0), data + size);
    std::vector<char> exact(text.c_str(), text.c_str() + strlen(text.c_str()) + 1);
    static TagRecord t;
    HtmlParseTag(exact.data(), &t);
    Check(t);
    HtmlParseTag("br", &t);
    FUZZ_CHECK(t.id == TAG_BR && !t.endTag && t.pendingAttribute == 0 && !t.text[0] &&
               !t.value[0] && t.color == -1 && t.cellspacing == 2 && t.frameborder == -1);
    return 0;
}
