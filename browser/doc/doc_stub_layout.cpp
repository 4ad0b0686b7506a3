// Placeholder of the layout engine until it lands (deleted by it).
#include "doc_layout.h"
// Answers the layout calls without placing anything: no lines are built, and the output sizes and
// positions are left unwritten, so callers must set them beforehand.
int32_t g_LayoutPrintScaleNum = 1, g_LayoutPrintScaleDen = 1;
LineRecord* LayoutBuildLines(Frame*) { return nullptr; }
LayoutElement* LayoutLine(LayoutElement* first, int32_t, int32_t, int32_t, int32_t, int32_t*,
                          int32_t*, int32_t*, int32_t*, int16_t) {
    return first;
}
LayoutElement* LayoutTable(TableElement* t, int32_t*, int32_t*, int32_t*, int32_t, int32_t,
                           int16_t) {
    return t;
}
LayoutElement* LayoutAddLine(LayoutElement*, LayoutElement* last, int32_t*, int32_t*, int32_t,
                             int32_t) {
    // Steps past last, so a walk along the list can still advance.
    return last ? last->next : nullptr;
}
