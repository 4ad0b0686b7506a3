// Accelerator tables: a hostile table resource (or a whole module) on a test
// PC's drive C, loaded, and key messages of every kind translated through it.
// A table keeps only entries its resource holds; a translation answers 1
// only with one of the messages it makes, for the translating window (or
// the active window, for help).
#include <string.h>

#include <string>
#include <vector>

#include <pc/pctest.h>

#include "fuzz_util.h"
#include "vu_resource.h"
#include "vu_test_spine.h"

namespace {

std::string g_module;  // host path of C:\FUZZ.RES
BareSpine* g_spine;
VuHandle g_window, g_active;

void Put16(std::string& s, uint32_t v) {
    s += (char)(v & 0xFF);
    s += (char)((v >> 8) & 0xFF);
}

std::string Resource(uint16_t id, const uint8_t* data, size_t size) {
    std::string s;
    s += (char)0xFF;
    Put16(s, 8);
    s += (char)0xFF;
    Put16(s, id);
    Put16(s, 0);
    Put16(s, (uint32_t)size);
    Put16(s, (uint32_t)(size >> 16));
    return s + std::string((const char*)data, size);
}

bool MadeByTranslation(uint32_t msg) {
    return msg == VM_COMMAND || msg == VM_SYSCOMMAND || msg == VM_HELP ||
           (msg >= 1056 && msg <= 1064);
}

void Translate(void* table, uint32_t p1, uint32_t p2) {
    MessageRec m{0x1234, VM_CHAR, p1, p2, 0, 0, 0, 0};
    int done = VuTranslateAccel(nullptr, g_window, table, &m);
    FUZZ_CHECK(done == 0 || done == 1);
    if (!done) {
        FUZZ_CHECK(m.window == 0x1234 && m.msg == VM_CHAR && m.p1 == p1 && m.p2 == p2);
        return;
    }
    FUZZ_CHECK(MadeByTranslation(m.msg));
    FUZZ_CHECK(m.window == (m.msg == VM_HELP ? g_active : g_window));
    FUZZ_CHECK(m.msg >= 1056 ? m.p1 == 0 && m.p2 == 0x10000 : m.p2 == 3);
}

// A frame class that keeps the active flag as the frame window does.
int32_t ActiveFrameProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* r = VuWindowOf(w);
    FrameData* fd = r ? VuFrameDataOf(r) : nullptr;
    if (msg == VM_ACTIVATE && fd) {
        if (p1 & 0xFFFF)
            fd->flags |= FRAME_ACTIVE;
        else
            fd->flags &= (uint16_t)~FRAME_ACTIVE;
        return 0;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PcTestConfig cfg{};
    if (!PcTestBoot(&cfg) || !VuAllocTransferBuffer()) abort();
    g_module = std::string(PcTestDrivePath(2)) + "/FUZZ.RES";
    g_spine = new BareSpine();
    g_window = g_spine->Make(1, 0, 0, 10, 10);
    VuRegisterClass(&g_spine->anchor, VuClassName("Frm"), ActiveFrameProc, VU_CLASS_FRAME,
                    VU_FRAME_WINDOW_BYTES);
    g_active = VuCreateWindow(1, VuClassName("Frm"), "", VU_STYLE_VISIBLE, 20, 0, 10, 10, 0,
                              VU_HWND_TOP, 0, 0, 0);
    VuSendMessage(g_active, VM_ACTIVATE, 1, g_active);
    if (VuQueryActiveWindow(VU_HWND_DESKTOP) != g_active) abort();
    // Taken down before the leak check at exit: class names sit unaligned
    // in their packed records, where the check does not see them.
    atexit([] { delete g_spine; });
    return 0;
}

// First byte even: the rest is the table resource (id 1) of a module; odd:
// the rest is a whole module.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string file = data[0] & 1 ? std::string((const char*)data + 1, size - 1)
                                   : Resource(1, data + 1, size - 1);
    if (!FuzzWriteFile(g_module, file.data(), file.size())) abort();
    ResourceModule* m = nullptr;
    if (VuLoadResourceModule(nullptr, 0, "C:\\FUZZ", &m) != 0) return 0;
    for (uint32_t id = 1; id <= 3; id++) {
        uint32_t resourceSize = 0;
        bool there = VuQueryResourceSize(m, VU_RT_ACCELTABLE, id, &resourceSize) == 0;
        void* table = VuLoadAccelTable(nullptr, m, id);
        if (!table) continue;
        const AccelTableBlock* block = (const AccelTableBlock*)table;
        FUZZ_CHECK(there && block->self == block);
        FUZZ_CHECK(4u + 6u * block->data.count <= resourceSize);
        // Each entry's own key, under every flag combination a key message
        // can carry, and a few fixed messages.
        static const uint32_t kFlags[] = {0x01, 0x02, 0x04, 0x05, 0x06, 0x07,  0x0D,  0x14,
                                          0x16, 0x24, 0x26, 0x36, 0x46, 0x144, 0x146, 0x40};
        for (uint32_t i = 0; i < block->data.count && i < 64; i++) {
            const AccelEntry& e = block->data.entries[i];
            for (uint32_t f : kFlags) {
                Translate(table, f | 1u << 16 | (uint32_t)(e.key & 0xFF) << 24, e.key);
                Translate(table, f | 1u << 16, (uint32_t)e.key << 16 | e.key);
            }
        }
        for (uint32_t f : kFlags) Translate(table, f | 1u << 16 | 0x1Eu << 24, 'a');
        FUZZ_CHECK(VuDestroyAccelTable(table) == 1);
    }
    VuFreeResourceModule(m);
    return 0;
}
