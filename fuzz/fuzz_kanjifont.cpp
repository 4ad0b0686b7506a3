// The DOS font service's glyph file: a hostile file (short, long, or of the
// right size with any contents) loaded, then glyph requests through
// interrupt 15h 5000h and the routines it hands out, for any code and buffer.
// A file is taken only at its exact size and with its signature; a routine
// answers a glyph only then, and writes its rows and nothing around them.
#include <string.h>

#include <string>
#include <vector>

#include <pc/pc.h>
#include <pc/pctest.h>

#include "fuzz_util.h"

int PcKanjiFontLoad(const char* path);  // pc/bios/kanji_font.cpp, for tests

namespace {

constexpr size_t kCells = 94 * 94;
constexpr size_t kSize = 8 + kCells * (24 + 32 + 72);

std::string g_file;
uint16_t g_buf;  // a conventional block of 256 bytes

uint32_t Routine(uint16_t bx, uint16_t dx) {
    PcRegs r = {};
    r.ax = 0x5000;
    r.bx = bx;
    r.dx = dx;
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x15, &r);
    if (r.eflags & PC_FLAG_CF) return 0;
    return (uint32_t)r.es << 16 | r.bx;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PcTestConfig cfg{};
    if (!PcTestBoot(&cfg)) abort();
    g_file = FuzzScratchDir("kanjifont") + "/KANJIFNT.BIN";
    PcRegs r = {};
    r.ah = 0x48;
    r.bx = 16;
    PcInt86Real(0x21, &r);
    if (r.eflags & PC_FLAG_CF) abort();
    g_buf = r.ax;
    return 0;
}

// Byte 0: bit 0 makes the file full size (the input's file bytes at its
// start), bit 1 then writes the signature. Byte 1: the number of requests;
// each is 5 bytes: the size (0 12, 1 16, 2 24, 3 the second 24, else a
// size the service does not have), the code (2), the buffer offset (1, or
// 255: the very end of memory), a spare. The rest: the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    const size_t nreq = data[1] % 8;
    if (size < 2 + nreq * 5) return 0;
    const uint8_t* req = data + 2;
    const uint8_t* body = req + nreq * 5;
    const size_t body_size = size - 2 - nreq * 5;
    std::vector<uint8_t> file(body, body + body_size);
    if (flags & 1) {
        file.resize(kSize, 0);
        if (flags & 2) memcpy(file.data(), "NPCKANJ1", 8);
    }
    if (!FuzzWriteFile(g_file, file.data(), file.size())) abort();
    const bool valid = file.size() == kSize && memcmp(file.data(), "NPCKANJ1", 8) == 0;
    FUZZ_CHECK(PcKanjiFontLoad(g_file.c_str()) == (valid ? 1 : 0));

    static const uint16_t kDx[] = {0x0C0C, 0x1010, 0x1818, 0x1818, 0x0808};
    static const int kDots[] = {12, 16, 24, 24, 8};
    for (size_t i = 0; i < nreq; i++) {
        const uint8_t* q = req + i * 5;
        const int k = q[0] % 5;
        const uint32_t routine = Routine(k == 3 ? 0x0102 : 0x0100, kDx[k]);
        FUZZ_CHECK((routine != 0) == (k < 4));
        if (!routine) continue;
        const size_t bytes = (size_t)kDots[k] * ((kDots[k] + 7) / 8);
        const bool at_end = q[3] == 255;
        const uint16_t seg = at_end ? 0xFFFF : g_buf, off = at_end ? 0xFFF0 : q[3] % 128;
        uint8_t before[256];
        if (!at_end) memcpy(before, PcConvPtr(PcSegOff(g_buf, 0)), 256);
        PcRegs r = {};
        r.cx = (uint16_t)(q[1] | q[2] << 8);
        r.es = seg;
        r.si = off;
        PcFarCallReal((uint16_t)(routine >> 16), (uint16_t)routine, &r);
        FUZZ_CHECK(r.al == 0 || r.al == 1);
        if (r.al == 0) FUZZ_CHECK(valid);
        if (at_end) continue;
        const uint8_t* after = PcConvPtr(PcSegOff(g_buf, 0));
        for (size_t b = 0; b < 256; b++)
            if (b < off || b >= off + bytes || r.al) FUZZ_CHECK(after[b] == before[b]);
    }
    return 0;
}
