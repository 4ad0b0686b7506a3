// The clipboard file "MVU.CLP": the text's bytes and one zero byte (an
// empty clipboard is the zero byte alone), in the current directory. It is
// replaced whole, never truncated in place, so a copy that fails or is cut
// off leaves the clipboard as it was.
#include <string.h>

#include "vu_core_internal.h"
#include "vu_dos.h"

void (*g_vuClipboardSaveStep)(int step);

namespace {

const char kName[] = "MVU.CLP";
const char kTemp[] = "MVU.CL$";    // the new text while it is written
const char kBackup[] = "MVU.CL~";  // the old text while it is moved aside

// Texts handed out since the last close. Each block starts with a link to
// the one handed out before it: a caller may still be reading an earlier
// text when it queries again, so all of them live until the close.
struct HeldText {
    HeldText* previous;
    // the text follows
};
HeldText* g_held;

}  // namespace

int VuOpenClipboard(AnchorBlock*) { return g_held == 0; }

int VuSetClipboardData(AnchorBlock*, const char* text, uint32_t format, uint32_t flags) {
    if (format != VU_CF_TEXT || flags != VU_CFI_POINTER || !text) return 0;
    uint32_t size = (uint32_t)strlen(text) + 1;
    return VuReplaceFile(kName, kTemp, kBackup, text, size, g_vuClipboardSaveStep) == 0;
}

int VuEmptyClipboard(AnchorBlock* anchor) {
    return VuSetClipboardData(anchor, "", VU_CF_TEXT, VU_CFI_POINTER);
}

char* VuQueryClipboardData(AnchorBlock*, uint32_t format) {
    if (format != VU_CF_TEXT) return 0;
    VuRecoverReplacedFile(kName, kTemp, kBackup);
    alignas(4) uint8_t record[VU_FINDREC_MIN_SIZE];
    FindRec* found = (FindRec*)record;
    uint32_t search = 0, count = 1;
    if (VuFindFirst(kName, &search, 0, found, sizeof record, &count, 1)) return 0;
    uint32_t size = found->size;
    VuFindClose(search);
    uint32_t f = 0, action = 0;
    if (VuOpenFile(kName, &f, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0)) return 0;
    HeldText* block = 0;
    if (size < 0xFFFFFFFFu - sizeof(HeldText))
        block = (HeldText*)VuAlloc(sizeof(HeldText) + size + 1);
    uint32_t got = 0;
    char* text = block ? (char*)(block + 1) : 0;
    if (!text || VuReadFile(f, text, size, &got) || got != size) {
        VuCloseFile(f);
        VuFree(block);
        return 0;
    }
    VuCloseFile(f);
    text[size] = 0;
    block->previous = g_held;
    g_held = block;
    return text;
}

int VuCloseClipboard(AnchorBlock*) {
    while (g_held) {
        HeldText* previous = g_held->previous;
        VuFree(g_held);
        g_held = previous;
    }
    return 1;
}
