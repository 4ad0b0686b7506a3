// Page-script texts through the script lexer on the top frame of a page
// view, under code page 932 or a single-byte one, as a "javascript:" text or
// as a script element's code: the text lies in a heap block of its own size,
// so that no read past its terminator goes unseen. Every token starts and
// ends inside the text and moves the cursor on; the cursor never passes the
// terminator; a literal's atom has its class as id and its kind, a name's
// atom is a name; once the compile has stopped every token is the end; the
// tokens read again are the same. String escapes never lengthen a text, and
// a text without backslashes stays as it is. Once the frame's script state
// is released the heap is as it was. Message boxes return at once: their
// owner is the desktop.
#include <pc/pctest.h>
#include <sanitizer/lsan_interface.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "br_main.h"
#include "br_settings.h"
#include "doc_frame.h"
#include "fuzz_heap.h"
#include "fuzz_page.h"
#include "fuzz_util.h"
#include "js.h"
#include "vu_codepage.h"

namespace {

AnchorBlock* g_anchor;
uint8_t g_singleByte[256];
uint8_t g_doubleByte[256];

std::string Lex(const char* text, size_t n, uint8_t mode) {
    if (!JsBeginCompile(g_TopFrame, nullptr, false, false, mode, "##fuzz", nullptr, text))
        return "#begin";
    JsCompiler* c = g_TopFrame->script->compiler;
    std::string out;
    const char* last = text;
    for (size_t k = 0; k <= n + 1; k++) {
        JsNextToken(c);
        const char* cursor = g_Js.cursor;
        FUZZ_CHECK(cursor >= text && cursor <= text + n);
        FUZZ_CHECK(cursor >= last);
        last = cursor;
        const uint16_t id = g_Js.token;
        if (c->state == JSCS_ERROR || c->state == JSCS_BEYOND_END) FUZZ_CHECK(id == JSTOK_EOF);
        if (id == JSTOK_EOF) break;
        FUZZ_CHECK(c->tokenStart >= text && c->tokenStart < cursor);
        JsAtom* atom = c->atom;
        FUZZ_CHECK(atom && atom->text);
        if (id >= JSTOK_DECIMAL_POINT && id <= JSTOK_STRING) {
            FUZZ_CHECK(atom->id == id);
            FUZZ_CHECK(atom->kind == (id == JSTOK_STRING ? JSA_STRING : JSA_NUMBER));
            FUZZ_CHECK(strlen(atom->text) <= (size_t)(cursor - c->tokenStart));
        } else {
            FUZZ_CHECK(atom->kind == JSA_NAME && atom->id == id);
            FUZZ_CHECK(id != JSTOK_NAME_RESERVED);
        }
        out += atom->text;
        out += '/';
        out += std::to_string(id >= JSTOK_FIRST_NAME ? 0 : id);
        out += ' ';
    }
    FUZZ_CHECK(g_Js.token == JSTOK_EOF);
    // Nothing of it is kept.
    if (c->state != JSCS_ERROR) c->state = JSCS_ERROR;
    JsEndUnit(g_TopFrame, c, false, false);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __lsan_disable();
    HeapWatch::Install();
    g_anchor = FuzzStartPageView();
    g_SettingFlags2 |= SF2_JAVASCRIPT;
    JsInstall();
    // A box whose owner is its parent is not shown: the compiler's boxes
    // return at once.
    g_BrMain.frame = VU_HWND_DESKTOP;
    memcpy(g_singleByte, g_vuLeadByteTable, sizeof g_singleByte);
    static const char ranges[] = {'\x81', '\x9f', '\xe0', '\xfc', 0, 0};
    VuSetDbcsTables(ranges, nullptr, nullptr);
    memcpy(g_doubleByte, g_vuLeadByteTable, sizeof g_doubleByte);
    // A first compile, so that the frame's compiler and state are made.
    static const char warm[] = "x = 1 + \"a\"";
    Lex(warm, sizeof warm - 1, JSCM_TEXT);
    JsResetFrame(g_TopFrame);
    FuzzDrain(g_anchor);
    __lsan_enable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    const size_t n = size - 1;
    memcpy(g_vuLeadByteTable, flags & 1 ? g_doubleByte : g_singleByte, sizeof g_singleByte);
    const uint8_t mode = flags & 2 ? JSCM_SCRIPT : JSCM_TEXT;
    char* text = (char*)malloc(n + 1);
    memcpy(text, data + 1, n);
    text[n] = 0;
    const size_t length = strlen(text);

    HeapWatch::Start();
    {
        const std::string first = Lex(text, length, mode);
        FUZZ_CHECK(Lex(text, length, mode) == first);
    }
    JsResetFrame(g_TopFrame);
    FuzzDrain(g_anchor);
    FUZZ_CHECK(HeapWatch::Stop() == 0);

    // The escapes of the same bytes as a literal's text.
    char* copy = (char*)malloc(length + 1);
    memcpy(copy, text, length + 1);
    JsUnescape(copy);
    FUZZ_CHECK(strlen(copy) <= length);
    if (!memchr(text, '\\', length)) FUZZ_CHECK(strcmp(copy, text) == 0);
    free(copy);
    free(text);
    memcpy(g_vuLeadByteTable, g_singleByte, sizeof g_singleByte);
    return 0;
}
