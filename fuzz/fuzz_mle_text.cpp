// The multi-line edit control's text engine on hostile text: the initial
// text split into lines, then hostile edits (bytes inserted, new lines,
// ranges deleted across lines) and full layouts, with the line and row
// invariants checked after each step.
//
// Input fields: the initial text, then one field per edit: its first byte
// chooses the edit and the positions, the rest is the text it inserts.
#include <string.h>

#include <string>

#include "fuzz_mle_check.h"
#include "fuzz_util.h"
#include "mle_internal.h"

namespace {

void CheckRows(MleInstance* inst) {
    int32_t n = 0, line = 0, at = 0;
    for (MleRow* r = inst->firstRow;; r = r->next, n++) {
        FUZZ_CHECK(r->number == n && r->length >= 1);
        if (r->line != line) {
            FUZZ_CHECK(r->line == line + 1 && at == CtlMleFindLine(inst, line)->length);
            line = r->line, at = 0;
        }
        FUZZ_CHECK(r->start == at);
        at += r->length;
        if (r->next == r) break;
    }
    FUZZ_CHECK(line == inst->lineCount - 1 && at == inst->lastLine->length);
    for (int32_t a = 0; a < inst->textLength; a += 1 + inst->textLength / 7) {
        int16_t o;
        MleRow* r = CtlMlePositionOfOffset(inst, a, &o);
        FUZZ_CHECK(o >= r->start && o < r->start + r->length);
        FUZZ_CHECK(CtlMleOffsetOfPosition(inst, r, o) <= a);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields in(data, size);
    MleInstance* inst = FuzzNewMle();
    if (!inst) return 0;
    std::string text = in.Next();
    CreateParams cp = {};
    cp.text = (uint32_t)(uintptr_t)text.c_str();
    if (CtlMleInitText(inst, nullptr, &cp) && CtlMleInitRows(inst)) {
        FuzzCheckMleLines(inst);
        for (int step = 0; in.More() && step < 64; step++) {
            std::string f = in.Next();
            const uint8_t op = f.empty() ? 0 : (uint8_t)f[0];
            std::string run = f.size() > 1 ? f.substr(1) : std::string();
            const int32_t a = (op >> 2) % inst->lineCount;
            MleLine* la = CtlMleFindLine(inst, a);
            const int32_t o = (op * 7) % la->length;
            switch (op & 3) {
                case 0: {
                    // Bytes without line ends, as the editor inserts them.
                    std::string clean;
                    for (char c : run)
                        if (c != 13 && c != 10) clean += c;
                    CtlMleInsertBytes(inst, a, o, clean.data(), (int32_t)clean.size());
                    break;
                }
                case 1: CtlMleInsertLine(inst, a, run.data(), (int32_t)run.size(), 0); break;
                case 2: {
                    // The editor deletes over rows that match the lines.
                    FUZZ_CHECK(CtlMleLayoutAll(inst) == 1);
                    la = CtlMleFindLine(inst, a);
                    const int32_t c = a + (op >> 5) % (inst->lineCount - a);
                    MleLine* lc = CtlMleFindLine(inst, c);
                    int32_t e = (int32_t)(run.size() * 13) % lc->length;
                    int32_t b = o;
                    if (c == a && e < b) std::swap(b, e);
                    const int32_t emptied = CtlMleDeleteRange(inst, a, b, c, e);
                    if (emptied > 0) CtlMleRemoveEmptiedLines(inst, a, c);
                    CtlMleFixRows(inst, inst->firstRow, a - c, c);
                    FUZZ_CHECK(CtlMleLayoutAll(inst) == 1);
                    CheckRows(inst);
                    break;
                }
                default:
                    if (op & 0x80)
                        inst->formatFlags |= MLE_FMT_WORDWRAP;
                    else
                        inst->formatFlags &= ~MLE_FMT_WORDWRAP;
                    FUZZ_CHECK(CtlMleLayoutAll(inst) == 1);
                    CheckRows(inst);
                    break;
            }
            FuzzCheckMleLines(inst);
        }
        FUZZ_CHECK(CtlMleLayoutAll(inst) == 1);
        CheckRows(inst);
    }
    CtlMleStoreDestroy(inst->store.segHead, 0);
    return 0;
}
