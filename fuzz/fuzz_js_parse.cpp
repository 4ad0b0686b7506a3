// Page-script texts through the script compiler (lexer, parser, emitter) on
// the top frame of a page view, as a "javascript:" text, as a script
// element's code or as the Function constructor's texts, never run. A
// finished unit is a well-formed list: every cell of a known kind, every
// label aimed at a cell of the same list, no break left unpatched, one end
// cell and that last; a text's unit ends with [681] and holds no return; a
// function statement's body ends with a return of undefined. The same
// texts compiled again give the same cells. Once the frame's script state
// is released the heap is as it was. Message boxes return at once: their
// owner is the desktop.
#include <pc/pctest.h>
#include <sanitizer/lsan_interface.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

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

// The cells written out, after their shape is checked.
std::string Cells(const CodeNode* first, bool text, bool function) {
    std::vector<const CodeNode*> order;
    std::set<const CodeNode*> cells;
    const CodeNode* c = first;
    for (; c && c->kind != JSC_END; c = c->next) {
        FUZZ_CHECK(cells.insert(c).second);  // no loop
        order.push_back(c);
    }
    FUZZ_CHECK(c && c->kind == JSC_END && c->next == nullptr);
    cells.insert(c);
    std::string out;
    for (const CodeNode* cell : order) {
        char buf[48];
        switch (cell->kind) {
            case JSC_NAME:
                FUZZ_CHECK(cell->operand.atom && cell->operand.atom->text);
                out += cell->operand.atom->text;
                break;
            case JSC_OP: {
                const uint16_t op = cell->operand.op;
                FUZZ_CHECK(op >= 601 && op <= 681);
                FUZZ_CHECK(op != 662);  // every break became a jump
                if (text) FUZZ_CHECK(op != 658);
                snprintf(buf, sizeof buf, "%u", op);
                out += buf;
                break;
            }
            case JSC_LABEL: {
                const CodeNode* target = cell->operand.target;  // a packed field
                FUZZ_CHECK(cells.count(target) == 1);
                size_t k = 0;
                while (k < order.size() && order[k] != target) k++;
                snprintf(buf, sizeof buf, "@%zu", k);
                out += buf;
                break;
            }
            case JSC_CONST:
                FUZZ_CHECK(cell->operand.constant.subkind <= JSK_CONST_UNDEFINED);
                if (cell->operand.constant.subkind == JSK_CONST_STRING) {
                    FUZZ_CHECK(cell->operand.constant.text);
                    out += '"';
                    out += cell->operand.constant.text;
                } else if (cell->operand.constant.subkind == JSK_CONST_NUMBER) {
                    snprintf(buf, sizeof buf, "%.17g", cell->operand.constant.number);
                    out += buf;
                } else {
                    snprintf(buf, sizeof buf, "#%d/%d", cell->operand.constant.subkind,
                             cell->operand.constant.integer);
                    out += buf;
                }
                break;
            default: FUZZ_CHECK(!"a cell of no known kind"); break;
        }
        out += ' ';
    }
    if (text)
        FUZZ_CHECK(!order.empty() && order.back()->kind == JSC_OP &&
                   order.back()->operand.op == 681);
    if (function) {
        FUZZ_CHECK(order.size() >= 2);
        const CodeNode* value = order[order.size() - 2];
        const CodeNode* ret = order.back();
        FUZZ_CHECK(value->kind == JSC_CONST &&
                   value->operand.constant.subkind == JSK_CONST_UNDEFINED);
        FUZZ_CHECK(ret->kind == JSC_OP && ret->operand.op == 658);
    }
    return out;
}

// The window's compiled functions, checked and written out by name.
std::string Functions() {
    std::string out;
    JsObject* window = JsWindowOf(g_TopFrame);
    if (!window) return out;
    for (JsProperty* p = window->properties; p; p = p->next) {
        if (!p->value || !JsIsCompiledFunction(p->value)) continue;
        const JsFunctionRecord* r = (const JsFunctionRecord*)p->value->value.pointer;
        FUZZ_CHECK(r->marker == -1 && r->unit && r->body == r->unit->first);
        uint32_t n = 0;
        for (const JsNameNode* q = r->parameters; q; q = q->next) n++;
        FUZZ_CHECK(n == r->parameterCount);
        out += std::string(p->name) + "{" + Cells(r->body, false, true) + "} ";
    }
    return out;
}

// The unit of one compile, given back to the frame; its cells.
std::string Compile(const std::vector<std::string>& fields, uint8_t how) {
    Frame* f = g_TopFrame;
    CompileUnit* unit = nullptr;
    bool text = true;
    if (how == 0) {
        unit = JsRunText(f, fields[0].c_str());
    } else if (how == 1) {
        // A script element's code, compiled without its run.
        const char* source = fields[0].c_str();
        if (!JsBeginCompile(f, nullptr, false, false, JSCM_SCRIPT, "##nimbro", nullptr, source))
            return "#begin";
        unit = JsCompileText(f, source, false);
        if (unit && f->script) {
            for (CompileUnit** at = &f->script->units; *at; at = &(*at)->next)
                if (*at == unit) {
                    *at = unit->next;
                    break;
                }
        }
    } else {
        // The Function constructor: parameter names, then the body.
        std::vector<const char*> texts;
        for (const std::string& s : fields) texts.push_back(s.c_str());
        unit = JsCompileTexts(f, texts.data(), (uint32_t)texts.size(), true);
        text = false;
    }
    if (!unit) return "#error " + Functions();
    std::string out = Cells(unit->first, text, !text) + "| " + Functions();
    JsFreeCode(f, unit);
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
    memcpy(g_vuLeadByteTable, g_singleByte, sizeof g_singleByte);
    if (!JsNewWindowObject(g_TopFrame)) abort();
    Compile({"function warm(a) { return a + 1 } x = warm(1)"}, 0);
    Compile({"function warm2(a) { return a + 1 }"}, 1);
    Compile({"a", "return a"}, 2);
    JsResetFrame(g_TopFrame);
    FuzzDrain(g_anchor);
    __lsan_enable();
    return 0;
}

// Input: a flags byte (bit 0 code page 932, bits 1-2 how: a text, a script
// element, the Function constructor), then fields cut at "|" (only the
// Function constructor uses more than the first).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    memcpy(g_vuLeadByteTable, flags & 1 ? g_doubleByte : g_singleByte, sizeof g_singleByte);
    const uint8_t how = (uint8_t)((flags >> 1) % 3);
    HeapWatch::Start();
    {
        std::vector<std::string> fields(1);
        for (size_t i = 1; i < size; i++) {
            if (data[i] == '|' && how == 2 && fields.size() < 8)
                fields.emplace_back();
            else
                fields.back() += (char)data[i];
        }
        for (std::string& s : fields) s = s.c_str();  // each a text up to its first NUL
        if (!JsNewWindowObject(g_TopFrame)) abort();
        const std::string first = Compile(fields, how);
        JsResetFrame(g_TopFrame);
        if (!JsNewWindowObject(g_TopFrame)) abort();
        FUZZ_CHECK(Compile(fields, how) == first);
        JsResetFrame(g_TopFrame);
    }
    FuzzDrain(g_anchor);
    FUZZ_CHECK(HeapWatch::Stop() == 0);
    memcpy(g_vuLeadByteTable, g_singleByte, sizeof g_singleByte);
    return 0;
}
