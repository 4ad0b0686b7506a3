// The display probe: whether the KVA adapter is there and how much display
// memory it has, so that the video page offers only the modes it can show.
// Detection follows the display layer's, but asks the video BIOS through
// the protected-mode host (the setup runs before any glyph service is
// trusted) and looks for the set-up file on the boot drive.
#include <pc/dosrt.h>
#include <pc/pc.h>
#include <string.h>

#include "gfx_kva.h"
#include "setup.h"

uint32_t g_SetupKvaPresence;
uint32_t g_SetupKvaMemory;

namespace {

const char kSetupName[] = "KVASETUP.PRO";
const char kDefaultSetup[] = "C:\\KVA$DPXS\\KVASETUP.PRO";
const uint32_t kAperture = 0xA0000;
const uint16_t kVgaEnable = 0x3C3;

inline uint16_t Word(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

char BootDrive(void) {
    PcRegs r{};
    r.ax = 0x3305;
    PcInt86Real(0x21, &r);
    return (char)('A' + (r.dl ? r.dl : 3) - 1);
}

// The set-up file into the detection's buffer; false when none opens.
bool ReadSetupFileAt(const char* path) {
    DOS_FILE* f = dos_fopen(path, "rb");
    if (!f) return false;
    const size_t n = dos_fread(g_kva_work.setup, 1, KVA_SETUP_BYTES, f);
    dos_fclose(f);
    g_kva_work.setup_len = (uint32_t)n;
    DispKvaParseSetupFile();
    return true;
}

void ReadSetupFile(void) {
    if (g_kva_work.dir[0]) {
        char path[KVA_DIR_BYTES + sizeof kSetupName];
        strcpy(path, g_kva_work.dir);
        strcat(path, kSetupName);
        if (ReadSetupFileAt(path)) return;
    }
    char path[sizeof kDefaultSetup];
    memcpy(path, kDefaultSetup, sizeof kDefaultSetup);
    path[0] = BootDrive();
    ReadSetupFileAt(path);
}

// DPXSPATH with its closing backslash, "" when absent or too long.
void ReadMonitorDirectory(void) {
    char* dir = g_kva_work.dir;
    dir[0] = 0;
    const char* v = dos_getenv("DPXSPATH");
    if (!v || !*v) return;
    size_t n = strlen(v);
    const bool slash = v[n - 1] == '\\';
    if (n + (slash ? 0 : 1) + 1 > sizeof g_kva_work.dir) return;
    memcpy(dir, v, n);
    if (!slash) dir[n++] = '\\';
    dir[n] = 0;
}

// Video BIOS 1F01h through the host's real-mode interrupt service.
bool ReadAdapterInfo(void) {
    if (!DispKvaAllocDosBuffer()) return false;
    PcRmcs c;
    memset(&c, 0, sizeof c);
    c.eax = 0x1F01;
    c.es = g_kva_work.dos_seg;
    c.edi = 0;
    PcRegs d{};
    d.ax = 0x0300;
    d.bx = 0x10;
    d.edi = (uint32_t)(uintptr_t)&c;
    PcInt86(0x31, &d);
    const bool ok = !(d.eflags & PC_FLAG_CF);
    if (ok) PcMemRead(PcSegOff(g_kva_work.dos_seg, 0), g_kva.info, KVA_INFO_BYTES);
    DispKvaFreeDosBuffer();
    return ok;
}

}  // namespace

uint32_t SetupKvaPresent(void) {
    PcRegs r{};
    r.ax = 0x1F00;
    PcInt86(0x10, &r);
    if (r.al == 0x1F && r.bx >= 1 && r.bx <= 0x80) {
        g_kva.flags |= KVA_FLAG_BIOS;
        g_kva_work.info_len = r.bx;
        return 2;
    }
    return DispKvaFindAdapterSlot() ? 1 : 0;
}

uint32_t SetupKvaDetect(void) {
    KvaAdapter& a = g_kva;
    a.flags = 0;
    a.monitor_len = 0;
    PcRegs r{};
    r.ax = 0x1F00;
    PcInt86(0x10, &r);
    if (r.al == 0x1F && r.bx >= 1 && r.bx <= 0x80) {
        a.flags |= KVA_FLAG_BIOS;
        g_kva_work.info_len = r.bx;
    }
    if ((a.flags & KVA_FLAG_BIOS) && !ReadAdapterInfo()) a.flags &= (uint8_t)~KVA_FLAG_BIOS;
    if (a.flags & KVA_FLAG_BIOS) {
        a.instance = a.info[2];
        ReadSetupFile();
        int32_t off = DispKvaInfoRecord(a.instance);
        if (off < 0) off = 0;
        const uint8_t* rec = a.info + off;
        if (rec[3] >= 5) a.flags |= KVA_FLAG_LATE;
        a.io_base = Word(rec + 9);
        a.index_port = (uint16_t)(a.io_base + 0x0A);
        a.engine = (uint32_t)Word(rec + 0x0B) * 16;
        // Segment and offset, as the real-mode tools keep it.
        a.mem_addr[0] = 0;
        a.mem_addr[1] = Word(rec + 0x11);
        a.mem_size = (uint8_t)(rec[0x15] * 4);
        if (memcmp(a.monitor_name + 3, "xxxx", 4) == 0)
            DispKvaWordToHex(Word(rec + 0x13), a.monitor_name + 3);
        DispKvaReadMonitorFile();
    } else {
        if (!DispKvaFindAdapterSlot()) return g_SetupKvaMemory;
        const uint8_t b2 = a.pos[2], b4 = a.pos[4];
        a.instance = (uint16_t)((b2 & 0x0E) / 2);
        a.io_base = (uint16_t)(0x2100 + 0x10 * a.instance);
        a.index_port = (uint16_t)(a.io_base + 0x0A);
        a.engine = 0xC0000u + 0x2000u * (b2 / 16) + 0x1C00u + 0x80u * a.instance;
        a.mem_addr[0] = 0;
        a.mem_addr[1] = (uint16_t)((b4 & 0xFE) * 256 + 0x40 * a.instance);
        a.mem_size = 0;
    }
    SetupKvaMemoryProbe();
    return g_SetupKvaMemory;
}

void SetupKvaMemoryProbe(void) {
    const uint16_t b = g_kva.io_base;
    // The graphics operating mode takes the display from the VGA; it gets
    // it back afterwards.
    const uint8_t vga = PcInPort8(kVgaEnable);
    const uint8_t irq = PcInPort8((uint16_t)(b + 4));
    PcOutPort8((uint16_t)(b + 4), 0x00);
    // The adapter's own index, indexed register 64h and the register after
    // the data port (B+0Ch) are read first: the word writes below change
    // all three, and each is put back as it was.
    const uint8_t index = PcInPort8((uint16_t)(b + 0x0A));
    PcOutPort8((uint16_t)(b + 0x0A), 0x64);
    const uint8_t data = PcInPort8((uint16_t)(b + 0x0B));
    const uint8_t next = PcInPort8((uint16_t)(b + 0x0C));
    PcOutPort16((uint16_t)(b + 0x0A), 0x0064);
    PcInPort16((uint16_t)(b + 0x0B));
    PcOutPort16((uint16_t)(b + 0x0B), 0x0064);
    const uint8_t mode = PcInPort8(b);
    PcOutPort8(b, 0x04);
    const uint8_t aperture = PcInPort8((uint16_t)(b + 1));
    PcOutPort8((uint16_t)(b + 1), 0x01);
    const uint8_t bank = PcInPort8((uint16_t)(b + 8));

    g_SetupKvaMemory = 8;
    PcOutPort8((uint16_t)(b + 8), 0x0C);
    PcPoke8(kAperture, 0xA5);
    PcPoke8(kAperture + 1, 0x00);
    if (PcPeek8(kAperture) == 0xA5) {
        PcPoke8(kAperture, 0x5A);
        PcPoke8(kAperture + 1, 0x00);
        if (PcPeek8(kAperture) == 0x5A) g_SetupKvaMemory = 16;
    }

    PcOutPort8((uint16_t)(b + 8), bank);
    PcOutPort8((uint16_t)(b + 1), aperture);
    PcOutPort8(b, mode);
    PcOutPort16((uint16_t)(b + 0x0A), (uint16_t)(data << 8 | 0x64));
    PcOutPort8((uint16_t)(b + 0x0C), next);
    PcOutPort8((uint16_t)(b + 0x0A), index);
    PcOutPort8((uint16_t)(b + 4), irq);
    PcOutPort8(kVgaEnable, vga);
}

void SetupProbeDisplay(SetupBrowserValues* v, SetupState* s, SetupPaths* p) {
    memset(v, 0, sizeof *v);
    memset(s, 0, sizeof *s);
    memset(p, 0, sizeof *p);
    DispKvaReset();
    g_SetupKvaPresence = SetupKvaPresent();
    g_SetupKvaMemory = 0;
    if (!g_SetupKvaPresence) return;
    ReadMonitorDirectory();
    g_SetupKvaMemory = SetupKvaDetect();
}
