// The multi-line edit control's import of a caller's transfer buffer on
// hostile data: imports in the CR LF and LF formats at hostile offsets, with
// the line invariants and the export of the whole text (which must write
// exactly the length the control reports for it) checked after each.
//
// Input fields: the initial text, then one field per import: its first byte
// chooses the format and the offset, the rest is the imported data.
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_mle_check.h"
#include "fuzz_util.h"
#include "mle_internal.h"

namespace {

// The whole text exported in pieces of a small buffer.
void CheckExport(MleInstance* inst, uint16_t format) {
    inst->xferFormat = format;
    const int32_t want = CtlMleTransferLength(inst, 0, -1);
    std::vector<char> buf(7);
    inst->xferBuffer = buf.data();
    inst->xferSize = (uint16_t)buf.size();
    int32_t off = 0, count = inst->textLength - 1, got = 0;
    for (int guard = 0; count > 0 && guard < 200000; guard++) {
        const int32_t n = CtlMleExport(inst, &off, &count);
        FUZZ_CHECK(n >= 0 && n <= (int32_t)buf.size());
        if (n == 0) break;
        got += n;
    }
    FUZZ_CHECK(count == 0 && got == want);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields in(data, size);
    MleInstance* inst = FuzzNewMle();
    if (!inst) return 0;
    inst->textLimit = -1;
    inst->state |= MLE_ST_DRAWINGOFF;
    std::string text = in.Next();
    CreateParams cp = {};
    cp.text = (uint32_t)(uintptr_t)text.c_str();
    if (CtlMleInitText(inst, nullptr, &cp) && CtlMleInitRows(inst) && CtlMleLayoutAll(inst)) {
        for (int step = 0; in.More() && step < 16; step++) {
            std::string f = in.Next();
            const uint8_t op = f.empty() ? 0 : (uint8_t)f[0];
            std::string bytes = f.size() > 1 ? f.substr(1) : std::string();
            if (bytes.size() > 0xFFFF) bytes.resize(0xFFFF);
            inst->xferFormat = op & 1;
            inst->xferBuffer = bytes.empty() ? nullptr : &bytes[0];
            inst->xferSize = (uint16_t)bytes.size();
            int32_t at = (int32_t)(op >> 1) * 3 - 20;
            const bool lone = bytes == "\n" && !(op & 1);  // consumed, nothing moves
            if (CtlMleImport(inst, &at, (int32_t)bytes.size()) > 0 && !lone)
                FUZZ_CHECK(at >= 0 && at <= inst->textLength);
            FuzzCheckMleLines(inst);
            CheckExport(inst, op & 1);
        }
    }
    CtlMleStoreDestroy(inst->store.segHead, 0);
    return 0;
}
