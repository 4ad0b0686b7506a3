// What every multi-line edit text must keep: lines numbered in order, each
// ending in its CR, within the 16-bit cap, linked both ways, and the counts
// of the instance agreeing with them.
#pragma once
#include "fuzz_util.h"
#include "mle_internal.h"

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
