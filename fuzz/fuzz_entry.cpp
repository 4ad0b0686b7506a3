// The entry field fed hostile text: a creation text, the clipboard file's
// bytes pasted into it, and any keys and editing messages, on the window
// system's spine with the code page 932 lead bytes. After every step the
// text stays within its limit and terminated, and the selection's ends and
// the first visible offset lie inside the text and never on the second byte
// of a character; a paste inserts at most the clipboard's first line.
//
// Input fields: style bits (2 bytes), text limit (2 bytes), the creation
// text, the clipboard file, then steps of 6 bytes (kind, flags low and high,
// character low and high, virtual key).
#include <string.h>

#include <string>

#include <pc/pctest.h>

#include "ctl_entry.h"
#include "fuzz_spine.h"
#include "fuzz_util.h"
#include "vu_core_internal.h"

namespace {

AnchorBlock g_anchor;
std::string g_dir;

void BringUp() {
    FuzzBareSpine(&g_anchor);
    g_vu.sysValues[59] = 1;
    // The entry field's class alone: the class records link through packed
    // fields that the leak checker cannot follow.
    VuRegisterClass(&g_anchor, VuClassId(6), CtlEntryFieldProc, 0x0A000014, 8);
}

uint32_t U16(const std::string& s) {
    const uint8_t* p = (const uint8_t*)s.data();
    return FuzzTake(p, p + s.size(), 2);
}

void CheckField(VuHandle h) {
    const EntryFieldData* d = (const EntryFieldData*)VuWindowOf(h)->data;
    FUZZ_CHECK(d && d->length >= 0 && d->length <= d->limit && d->text[d->length] == 0);
    FUZZ_CHECK(0 <= d->selStart && d->selStart <= d->selEnd && d->selEnd <= d->length);
    FUZZ_CHECK(d->anchor == d->selStart || d->anchor == d->selEnd);
    FUZZ_CHECK(0 <= d->first && d->first <= d->length);
    FUZZ_CHECK(!CtlEntryIsTrail(d, d->selStart) && !CtlEntryIsTrail(d, d->selEnd));
    FUZZ_CHECK(!CtlEntryIsTrail(d, d->first));
}

std::string ReadClipboardFile() {
    std::string s;
    FILE* f = fopen((g_dir + "/MVU.CLP").c_str(), "rb");
    if (!f) return s;
    int c;
    while ((c = fgetc(f)) != EOF) s += (char)c;
    fclose(f);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PcTestConfig cfg{};
    if (!PcTestBoot(&cfg) || !VuAllocTransferBuffer()) abort();
    g_dir = PcTestDrivePath(2);
    VuSetDbcsTables("\x81\x9F\xE0\xFC", nullptr, nullptr);
    BringUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields in(data, size);
    const uint32_t style = U16(in.Next()) & 0x7FFF;
    EntryCtlData ctl = {8, (uint16_t)(U16(in.Next()) & 0x3FF), 0, 0};
    const std::string text = in.Next();
    const std::string clip = in.Next();
    FUZZ_CHECK(FuzzWriteFile(g_dir + "/MVU.CLP", clip.data(), clip.size()));
    VuHandle h = VuCreateWindow(VU_HWND_DESKTOP, VuClassId(6), text.c_str(),
                                VU_STYLE_VISIBLE | style, 0, 0, 80, 20, 0, VU_HWND_TOP, 1, &ctl, 0);
    if (!h) return 0;
    CheckField(h);
    VuSetFocus(VU_HWND_DESKTOP, h);
    const std::string steps = in.More() ? in.Next() : std::string();
    for (size_t i = 0; i + 6 <= steps.size() && VuWindowOf(h); i += 6) {
        const uint8_t* s = (const uint8_t*)steps.data() + i;
        const uint32_t flags = s[1] | (uint32_t)s[2] << 8, ch = s[3] | (uint32_t)s[4] << 8;
        const uint32_t vk = s[5] % 48;
        EntryFieldData* d = (EntryFieldData*)VuWindowOf(h)->data;
        const std::string before(d->text, (size_t)d->length);
        const int32_t selStart = d->selStart, selEnd = d->selEnd;
        switch (s[0] % 8) {
            case 0:
            case 1:
            case 2: VuSendMessage(h, VM_CHAR, flags | 1u << 16, vk << 16 | ch); break;
            case 3: {
                // A copy or cut before may have replaced the file's text.
                const std::string clip = ReadClipboardFile();
                int32_t ok = VuSendMessage(h, VM_ENTRYPASTE, 0, 0);
                if (ok && !(d->state & EF_OVERWRITE)) {
                    // The old text with the selection replaced by a prefix
                    // of the clipboard's first line.
                    std::string after(d->text, (size_t)d->length);
                    const std::string line =
                        clip.substr(0, clip.find_first_of(std::string("\r\0", 2)));
                    FUZZ_CHECK(after.compare(0, (size_t)selStart, before, 0, (size_t)selStart) ==
                               0);
                    const size_t n = after.size() - (before.size() - (size_t)(selEnd - selStart));
                    FUZZ_CHECK(line.compare(0, n, after, (size_t)selStart, n) == 0);
                }
                break;
            }
            case 4: VuSendMessage(h, VM_ENTRYSETSEL, flags | ch << 16, 0); break;
            case 5: VuSendMessage(h, VM_ENTRYSETTEXTLIMIT, flags & 0x3FF, 0); break;
            case 6: VuSendMessage(h, VM_ENTRYSETFIRSTCHAR, flags, 0); break;
            case 7: VuSendMessage(h, s[5] & 1 ? VM_ENTRYCUT : VM_ENTRYCOPY, 0, 0); break;
        }
        CheckField(h);
    }
    VuDestroyWindow(h);
    return 0;
}
