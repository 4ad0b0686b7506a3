// Every service that takes a caller's buffer, called at random: hostile
// registers, pointers anywhere a real-mode seg:off can name (up to
// FFFF:FFFF) or, from protected mode, anywhere in the machine block, with
// hostile bytes where they point. Whatever a call answers, the machine's own
// state, the video memory and ROMs above RAM and what lies past 1 MB stay as
// they were (pc/core/core_statehash.h).
//
// Input: records of 34 bytes: service, mode (bit 0: protected mode), DS,
// ES, ECX, then EDX, ESI, EDI, EBX (each a pointer: seg:off's offset in real
// mode; from protected mode bit 31 picks the block's start or its first
// megabyte and the rest the place), then 8 bytes put where each pointer that
// lies in RAM points.
#include <string.h>

#include "core_statehash.h"
#include "fuzz_net.h"

int PcKanjiFontLoad(const char* path);  // pc/bios/kanji_font.cpp, for tests

namespace {

uint16_t g_data, g_scratch, g_oxms, g_protman;
uint32_t g_names;  // a block for the names of the set-up

uint16_t Open(const char* name, uint8_t mode) {
    PcMemWrite(g_names, name, strlen(name) + 1);
    PcRegs r{};
    r.eax = 0x3D00 | mode;
    r.edx = (uint32_t)(uintptr_t)PcConvPtr(g_names);
    PcInt86(0x21, &r);
    if (r.eflags & PC_FLAG_CF) abort();
    return r.ax;
}

void Dup2(uint16_t from, uint16_t to) {
    PcRegs r{};
    r.ah = 0x46;
    r.bx = from;
    r.cx = to;
    PcInt86(0x21, &r);
    if (r.eflags & PC_FLAG_CF) abort();
}

struct Record {
    uint8_t service, mode;
    uint16_t ds, es;
    uint32_t ecx;
    uint32_t ptr[4];  // EDX, ESI, EDI, EBX
    uint8_t bytes[8];
};
constexpr size_t kRecordSize = 34;

// From protected mode: a flat address inside the machine block.
uint32_t Flat(uint32_t v) {
    const uintptr_t base = (v & 0x80000000u) ? (uintptr_t)PcM() : (uintptr_t)PcM()->conv;
    const size_t span = (v & 0x80000000u) ? sizeof(PcMachine) : PC_CONV_SIZE + PC_BEYOND_SIZE;
    const uintptr_t at = base + (v & 0x7FFFFFFFu) % span;
    return (uint32_t)(at < (uintptr_t)PcM() + sizeof(PcMachine) ? at : (uintptr_t)PcM());
}

// The bytes of the record where a pointer lies in RAM.
void PutBytes(const Record& rec, bool pm, uint16_t seg, uint32_t off) {
    uint8_t* p = nullptr;
    if (!pm) {
        const uint32_t lin = PcSegOff(seg, (uint16_t)off);
        if (lin >= 0x500 && lin + 8 <= 0xA0000) p = PcConvPtr(lin);
    } else if (PcLinearOf((void*)(uintptr_t)off) != 0xFFFFFFFF) {
        const uint32_t lin = PcLinearOf((void*)(uintptr_t)off);
        if (lin >= 0x500 && lin + 8 <= 0xA0000) p = (uint8_t*)(uintptr_t)off;
    }
    if (p) memcpy(p, rec.bytes, 8);
}

// The program's own PSP, as it was set up. A buffer of a call may lie over
// it (it is the program's memory), and a changed handle table sends standard
// output to the screen: it is put back before every call, since the
// program's own handles are not what is under test.
uint32_t g_psp;
uint8_t g_psp_bytes[0x100];

void Call(bool pm, int intno, PcRegs* r) { pm ? PcInt86(intno, r) : PcInt86Real(intno, r); }

constexpr int kServices = 19;

// One call; answers whether it may change the drivers' state (a NetBIOS
// record written, a bind).
bool Run(const Record& rec) {
    const bool pm = rec.mode & 1;
    PcRegs r{};
    r.ds = rec.ds;
    r.es = rec.es;
    r.ecx = rec.ecx;
    uint32_t* regs[4] = {&r.edx, &r.esi, &r.edi, &r.ebx};
    const uint16_t segs[4] = {rec.ds, rec.ds, rec.es, rec.es};
    for (int i = 0; i < 4; ++i) {
        *regs[i] = pm ? Flat(rec.ptr[i]) : (rec.ptr[i] & 0xFFFF);
        PutBytes(rec, pm, segs[i], *regs[i]);
    }
    if (pm) r.ds = r.es = 0;
    switch (rec.service % kServices) {
        case 0: r.ah = 0x09; break;
        case 1: r.ah = 0x0A; break;
        case 2: {
            PcRegs d = r;
            d.ah = 0x1A;
            Call(pm, 0x21, &d);
            r.ah = 0x4E;
            break;
        }
        case 3: r.ah = 0x4F; break;
        case 4:
            r.ah = 0x3F;
            r.bx = g_data;
            break;
        case 5:
            r.ah = 0x40;
            r.bx = g_scratch;
            break;
        case 6:
            r.ax = 0x4402;
            r.bx = g_oxms;
            break;
        case 7:
            r.ax = 0x4403;
            r.bx = g_protman;
            break;
        case 8: r.ah = 0x47; break;
        case 9: r.ah = 0x60; break;
        case 10: r.ax = 0x3D00; break;
        case 11: r.ax = 0x4B00; break;
        case 12:
            r.ax = 0x4F00;
            Call(pm, 0x10, &r);
            return false;
        case 13:
            r.ax = 0x4F01;
            Call(pm, 0x10, &r);
            return false;
        case 14:
            r.ax = 0x1F01;
            Call(pm, 0x10, &r);
            return false;
        case 15:
            r.ax = 0x0100;
            Call(pm, 0x5C, &r);
            return true;
        case 16: {
            // A glyph routine of the font service: ES:SI its buffer.
            const uint32_t far = PcFarEntryOf(16 + (rec.ecx >> 16) % 4);
            r.cx = (uint16_t)rec.ecx;
            PcFarCallReal((uint16_t)(far >> 16), (uint16_t)far, &r);
            return false;
        }
        case 17: {
            // DPMI 0300h: the call structure at ES:EDI, a harmless interrupt.
            r.edi = Flat(rec.ptr[2]);
            r.ax = 0x0300;
            r.bl = 0x11;
            PcInt86(0x31, &r);
            return false;
        }
        case 18: {
            // The arena with a hostile MCB in front of the block ES names.
            const uint32_t mcb = ((uint32_t)rec.es - 1) * 16;
            if (mcb >= 0x500 && mcb + 8 <= 0xA0000) memcpy(PcConvPtr(mcb), rec.bytes, 8);
            r.ah = (uint8_t)(0x48 + rec.mode / 2 % 3);
            r.bx = (uint16_t)rec.ecx;
            PcInt86(0x21, &r);
            return false;
        }
    }
    Call(pm, 0x21, &r);
    const bool bind = (rec.service % kServices) == 7;
    if ((rec.service % kServices) == 10 && !(r.eflags & PC_FLAG_CF)) {
        const uint16_t h = r.ax;
        r = PcRegs{};
        r.ah = 0x3E;
        r.bx = h;
        PcInt86(0x21, &r);
    }
    return bind;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string dir = FuzzNetBoot("buffers", "[KVA]\nPresent=yes\n");
    std::string glyphs = "NPCKANJ1";
    glyphs.resize(8 + 94 * 94 * (24 + 32 + 72), '\x55');
    if (!FuzzWriteFile(dir + "/KANJI.BIN", glyphs.data(), glyphs.size())) abort();
    if (PcKanjiFontLoad((dir + "/KANJI.BIN").c_str()) != 1) abort();
    const std::string c = PcTestDrivePath(2);
    const std::string data(0x20000, 'd'), keys = "abc\r\nxyz\r\n";
    for (const char* n : {"/DATA.TXT", "/SCRATCH.TXT", "/KEYS.TXT", "/OUT.TXT"})
        if (!FuzzWriteFile(c + n, data.data(), n[1] == 'D' ? data.size() : 0)) abort();
    if (!FuzzWriteFile(c + "/KEYS.TXT", keys.data(), keys.size())) abort();
    g_names = (uint32_t)FuzzNetAlloc(0x10) * 16;
    g_data = Open("C:\\DATA.TXT", 0);
    g_scratch = Open("C:\\SCRATCH.TXT", 2);
    g_oxms = Open("$ZEKOXMS", 0);
    g_protman = Open("PROTMAN$", 2);
    // Console input and output from and to files: nothing waits for a key,
    // nothing draws on the screen.
    Dup2(Open("C:\\KEYS.TXT", 0), 0);
    Dup2(Open("C:\\OUT.TXT", 1), 1);
    // What the first write of a file and the first bind change, once.
    PcMemWrite(g_names, "BIND", 4);
    for (uint16_t h : {g_scratch, g_protman, (uint16_t)1}) {
        PcRegs r{};
        r.eax = h == g_protman ? 0x4403 : 0x4000;
        r.bx = h;
        r.ecx = 4;
        r.edx = (uint32_t)(uintptr_t)PcConvPtr(g_names);
        PcInt86(0x21, &r);
    }
    PcRegs psp{};
    psp.ah = 0x62;
    PcInt86(0x21, &psp);
    g_psp = (uint32_t)psp.bx * 16;
    memcpy(g_psp_bytes, PcConvPtr(g_psp), sizeof g_psp_bytes);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzNetSnapshot start(0);
    PcStateHash before = PcHashMachineState();
    for (size_t at = 0; at + kRecordSize <= size && at < 16 * kRecordSize; at += kRecordSize) {
        const uint8_t* p = data + at;
        const uint8_t* end = p + kRecordSize;
        Record rec;
        rec.service = (uint8_t)FuzzTake(p, end, 1);
        rec.mode = (uint8_t)FuzzTake(p, end, 1);
        rec.ds = (uint16_t)FuzzTake(p, end, 2);
        rec.es = (uint16_t)FuzzTake(p, end, 2);
        rec.ecx = FuzzTake(p, end, 4);
        for (uint32_t& v : rec.ptr) v = FuzzTake(p, end, 4);
        memcpy(rec.bytes, p, 8);
        PcMemWrite(g_psp, g_psp_bytes, sizeof g_psp_bytes);
        const bool drivers = Run(rec);
        const PcStateHash after = PcHashMachineState();
        FUZZ_CHECK(after.state == before.state);
        FUZZ_CHECK(drivers || after.drv == before.drv);
        FUZZ_CHECK(after.upper == before.upper);
        FUZZ_CHECK(after.beyond == before.beyond);
        before = after;
        // Back to the files' starts, for the next record.
        for (uint16_t h : {g_data, g_scratch, (uint16_t)0, (uint16_t)1}) {
            PcRegs r{};
            r.ax = 0x4200;
            r.bx = h;
            PcInt86(0x21, &r);
        }
    }
    start.Restore();
    return 0;
}
