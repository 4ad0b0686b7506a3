// The multi-line edit fuzzers' instance, and what every multi-line edit text
// must keep: lines numbered in order, each ending in its CR, within the
// 16-bit cap, linked both ways, and the counts of the instance agreeing with
// them.
#pragma once
#include "fuzz_util.h"
#include "mle_internal.h"

// A bare instance laid out as the fuzzers drive it: Japanese lead bytes, a
// 60 x 40 text rectangle, one-pixel characters, 10-pixel lines; null when
// none can be made.
inline MleInstance* FuzzNewMle() {
    MleInstance* inst = CtlMleCreateInstance(0);
    if (!inst) return nullptr;
    CtlMleLeadRanges(932, inst->leadTable);
    inst->textRect = {0, 0, 60, 40};
    inst->tabWidth = 8;
    inst->widestChar = 1;
    inst->lineHeight = 10;
    return inst;
}

inline void FuzzCheckMleLines(MleInstance* inst) {
    int32_t n = 0, total = 0;
    for (MleLine* l = inst->firstLine;; l = l->next, n++) {
        FUZZ_CHECK(l->number == n);
        FUZZ_CHECK(l->length >= 1 && l->length <= 32766 && l->capacity >= l->length);
        FUZZ_CHECK(l->text[l->length - 1] == 13);
        total += l->length;
        if (l->next == l) break;
        FUZZ_CHECK(l->next->prev == l);
    }
    FUZZ_CHECK(inst->lineCount == n + 1 && inst->textLength == total);
}
