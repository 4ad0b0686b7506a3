// Glyph Aid's command line: any command tail against a resident copy. The
// exit code follows the options ("/" and one of B, N, R, ?; blanks between;
// a carriage return or NUL ends the tail; anything else is refused), a
// second installation keeps the one copy, a removal takes it out and gives
// interrupt 15h back, and no memory is lost from one run to the next.
#include <string.h>

#include <pc/pc.h>
#include <pc/pctest.h>

#include "fuzz_util.h"
#include "glyphaid.h"

namespace {

uint32_t g_bios15;     // interrupt 15h before any copy
uint16_t g_free_bare;  // the largest free block without a copy

uint16_t Dos48(uint16_t paragraphs) {
    PcRegs r = {};
    r.ah = 0x48;
    r.bx = paragraphs;
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x21, &r);
    return (r.eflags & PC_FLAG_CF) ? 0 : r.ax;
}

uint32_t Vector15() { return (uint32_t)PcPeek16(0x15 * 4 + 2) << 16 | PcPeek16(0x15 * 4); }

uint16_t LargestFree() {
    PcRegs r = {};
    r.ah = 0x48;
    r.bx = 0xFFFF;
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x21, &r);
    return r.bx;
}

// A copy as an installation leaves it: its block owned by the program
// segment prefix that stayed resident with it.
uint16_t Install() {
    const uint16_t psp = Dos48(16);
    const uint16_t seg = psp ? GaSetUp(false) : 0;
    if (!seg) return 0;
    PcPoke16(PcSegOff((uint16_t)(seg - 1), 1), psp);
    return seg;
}

// What the tail asks for: 'i' install, 'r' remove, '?' help, 'x' refused.
char Expected(const char* t, size_t n) {
    bool remove = false;
    for (size_t i = 0; i < n; i++) {
        if (t[i] == ' ' || t[i] == '\t') continue;
        if (t[i] == '\r' || t[i] == 0) break;
        if (t[i] != '/' || i + 1 >= n) return 'x';
        const char k = (char)(t[++i] | 0x20);
        if (k == '?') return '?';
        if (k == 'r') remove = true;
        if (k != 'b' && k != 'n' && k != 'r') return 'x';
    }
    return remove ? 'r' : 'i';
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PcTestConfig cfg{};
    if (!PcTestBoot(&cfg)) abort();
    g_bios15 = Vector15();
    g_free_bare = LargestFree();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t n = (uint8_t)(size < 127 ? size : 127);
    char tail[128] = {};
    memcpy(tail, data, n);
    uint16_t seg = GaFindResident();
    if (!seg) seg = Install();
    FUZZ_CHECK(seg != 0);
    const char want = Expected(tail, n);
    const int rc = GaRun(tail, n);
    switch (want) {
        case 'x': FUZZ_CHECK(rc == GA_BAD_OPTION && GaFindResident() == seg); break;
        case '?': FUZZ_CHECK(rc == GA_OK && GaFindResident() == seg); break;
        case 'i': FUZZ_CHECK(rc == GA_ALREADY && GaFindResident() == seg); break;
        case 'r':
            FUZZ_CHECK(rc == GA_OK && GaFindResident() == 0 && Vector15() == g_bios15);
            FUZZ_CHECK(LargestFree() == g_free_bare);
            break;
    }
    return 0;
}
