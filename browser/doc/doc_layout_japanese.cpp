// The Japanese line-break rules: in code page 932 every double-byte
// character is a text run of its own, and an opening bracket may not end a
// line, a closing bracket or mark may not start one.
#include <string.h>

#include "doc_layout_state.h"

namespace {

// Opening quotation marks and brackets (Shift-JIS).
const uint16_t kNoLineEnd[] = {0x8165, 0x8167, 0x8169, 0x816B, 0x816D, 0x816F,
                               0x8171, 0x8173, 0x8175, 0x8177, 0x8179};
static_assert(sizeof kNoLineEnd / sizeof kNoLineEnd[0] == 11, "the line-end table");

// Question and exclamation marks, sound marks, hyphen, the closing
// counterparts of the brackets, commas and full stops (Shift-JIS).
const uint16_t kNoLineStart[] = {0x8148, 0x8149, 0x814A, 0x814B, 0x815D, 0x8166, 0x8168,
                                 0x816A, 0x816C, 0x816E, 0x8170, 0x8172, 0x8174, 0x8176,
                                 0x8178, 0x817A, 0x8141, 0x8142, 0x8143, 0x8144};
static_assert(sizeof kNoLineStart / sizeof kNoLineStart[0] == 20, "the line-start table");

// The run's character when its whole text is one double-byte character.
uint16_t singleCharacter(const LayoutElement* e) {
    if (!e || !LeIsText(e)) return 0;
    const char* t = ((const TextElement*)e)->text;
    if (!t || !t[0] || !t[1] || t[2]) return 0;
    return (uint16_t)((uint8_t)t[0] << 8 | (uint8_t)t[1]);
}

bool inTable(uint16_t c, const uint16_t* table, size_t n) {
    if (!c) return false;
    for (size_t i = 0; i < n; i++)
        if (table[i] == c) return true;
    return false;
}

}  // namespace

bool LayoutNoLineEnd(const LayoutElement* e) {
    return inTable(singleCharacter(e), kNoLineEnd, sizeof kNoLineEnd / sizeof kNoLineEnd[0]);
}

bool LayoutNoLineStart(const LayoutElement* e) {
    return inTable(singleCharacter(e), kNoLineStart, sizeof kNoLineStart / sizeof kNoLineStart[0]);
}
