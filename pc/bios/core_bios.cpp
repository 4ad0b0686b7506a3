// The BIOS of the core: the vector table and the BIOS data area at power-on,
// the keyboard BIOS (int 16h) over the buffer in the BIOS data area, the
// equipment word (int 11h), the memory size (int 12h), the system services'
// default (int 15h) and the multiplex interrupt's queries (int 2Fh).
#include <errno.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "dev_api.h"
#include "machine.h"

void PcIrqRegister(void);
void PcClockRegister(void);
void PcSpeakerRegister(void);
void PcSpeakerBoot(void);

namespace {
PcServiceFn g_mux[256];
PcServiceFn g_int15[256];

uint8_t* Bda() { return PcM()->conv + 0x400; }
uint16_t Rd16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
void Wr16(uint8_t* p, uint16_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

// ---- keyboard buffer (head 40:1Ah, tail 40:1Ch, bounds 40:80h/40:82h) ----
void Bounds(uint16_t* start, uint16_t* end) {
    *start = Rd16(Bda() + 0x80);
    *end = Rd16(Bda() + 0x82);
    if (*start < 0x1E || *end <= *start || *end > 0x100) {
        *start = 0x1E;
        *end = 0x3E;
    }
}

// Keys that only the extended functions (10h, 11h) report.
bool ExtendedOnly(uint16_t w) {
    const uint8_t ch = (uint8_t)w, sc = (uint8_t)(w >> 8);
    return (ch == 0 || ch == 0xE0) && sc > 0x84;
}

// The key word the standard functions (00h, 01h) report for w.
uint16_t Standard(uint16_t w) {
    const uint8_t ch = (uint8_t)w, sc = (uint8_t)(w >> 8);
    if (sc == 0xE0) return (uint16_t)((ch == 0x2F ? 0x35 : 0x1C) << 8 | ch);  // keypad / and Enter
    if (ch == 0xE0 && sc != 0) return (uint16_t)(sc << 8);                    // grey keys
    return w;
}

// Looks at (and with take removes) the next key; extended-only keys are
// dropped for the standard functions. Answers 1 with *w.
int NextKey(bool ext, bool take, uint16_t* w) {
    uint8_t* bda = Bda();
    uint16_t start, end;
    int found = 0;
    Bounds(&start, &end);
    PcDevLock();
    for (;;) {
        uint16_t head = Rd16(bda + 0x1A);
        const uint16_t tail = Rd16(bda + 0x1C);
        if (head == tail) break;
        if (head < start || head >= end || (head & 1) != (start & 1)) {
            // A damaged head: empty the buffer.
            Wr16(bda + 0x1A, tail);
            break;
        }
        const uint16_t word = Rd16(bda + head);
        uint16_t next = (uint16_t)(head + 2);
        if (next >= end) next = start;
        if (!ext && ExtendedOnly(word)) {
            Wr16(bda + 0x1A, next);
            continue;
        }
        *w = ext ? word : Standard(word);
        if (take) Wr16(bda + 0x1A, next);
        found = 1;
        break;
    }
    PcDevUnlock();
    return found;
}

int PushKey(uint16_t word) {
    uint8_t* bda = Bda();
    uint16_t start, end;
    Bounds(&start, &end);
    PcDevLock();
    const uint16_t head = Rd16(bda + 0x1A), tail = Rd16(bda + 0x1C);
    uint16_t next = (uint16_t)(tail + 2);
    if (next >= end) next = start;
    int ok = 0;
    if (next != head && tail >= start && tail < end) {
        Wr16(bda + tail, word);
        Wr16(bda + 0x1C, next);
        ok = 1;
    }
    PcDevUnlock();
    return ok;
}

// A key is wanted, none is in the buffer, and nothing will type one: the
// front end is told (once) and this program waits for the power-off. A key
// still on its way through the keyboard controller will come.
bool NoKeyCanCome() {
    PcCoreShared& c = PcM()->core;
    if (!__atomic_load_n(&c.keys_ended, __ATOMIC_ACQUIRE) || PcMySlot() < 0) return false;
    if (PcKeyPending() || PcKeyScanPending()) return false;
    uint32_t none = 0;
    if (__atomic_compare_exchange_n(&c.key_starved, &none, (uint32_t)PcMySlot() + 1, false,
                                    __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        for (int i = 0; i < PC_PROC_MAX; ++i)
            if (c.procs[i].pid == c.launcher_pid) PcRing(i);
    const uint32_t seen = PcDoorbellSeen();
    PcWaitStep(seen, 50);
    return true;
}

void Int16(PcRegs* r, int real) {
    const uint8_t fn = r->ah;
    switch (fn) {
        case 0x00:
        case 0x10: {
            const bool ext = fn == 0x10;
            uint16_t w;
            // The BIOS waits with interrupts enabled.
            while (!NextKey(ext, true, &w)) {
                const uint32_t seen = PcDoorbellSeen();
                PcDeliver();
                // The delivery may have stored a key: it is read before
                // waiting (a paced wait would not end for it).
                if (PcKeyPending()) continue;
                if (NoKeyCanCome()) continue;  // the front end powers the PC off
                PcWaitStep(seen, 5);
            }
            r->ax = w;
            return;
        }
        case 0x01:
        case 0x11: {
            uint16_t w;
            if (NextKey(fn == 0x11, false, &w)) {
                r->ax = w;
                r->eflags &= ~PC_FLAG_ZF;
            } else {
                r->eflags |= PC_FLAG_ZF;
                // Programs poll here in a loop: give the other processes (the
                // PC's front end) the processor. In a paced run the poll is a
                // wait point like a waiting read.
                if (PcClockPaced()) {
                    PcWaitStep(PcDoorbellSeen(), 5);
                } else {
                    PcWaitPoint();
                    sched_yield();
                }
            }
            return;
        }
        case 0x02: r->al = Bda()[0x17]; return;
        case 0x12: {
            const uint8_t f18 = Bda()[0x18], f96 = Bda()[0x96];
            r->al = Bda()[0x17];
            r->ah = (uint8_t)((f18 & 0x03) | (f96 & 0x0C) | (f18 & 0x70) | ((f18 & 0x04) << 5));
            return;
        }
        case 0x05: r->al = PushKey(r->cx) ? 0 : 1; return;
        default: return;
    }
}

// ---- equipment, memory size, system services ----
// A whole number of the profile within lo..hi (base 10 or 16), or -1.
long ProfileNumber(const char* v, int base, long lo, long hi) {
    char* end;
    errno = 0;
    const long n = strtol(v, &end, base);
    if (end == v || *end || errno || n < lo || n > hi) return -1;
    return n;
}

// The profile's values of the BIOS are checked once, at power-on.
void CheckBiosProfile() {
    struct Key {
        const char *section, *key;
        int base;
        long lo, hi;
    };
    static const Key kKeys[] = {
        {"bios", "Equipment", 16, 0, 0xFFFF},
        // Below 64 KB no DOS fits.
        {"bios", "MemoryKB", 10, 64, 640},
        {"bios", "SerialPorts", 10, 0, 7},
        {"bios", "Printers", 10, 0, 3},
        {"dos", "CodePage", 10, 0, 65535},  // 0 as none
    };
    for (const Key& k : kKeys) {
        const char* v = PcProfileValue(k.section, k.key);
        if (!v || ProfileNumber(v, k.base, k.lo, k.hi) >= 0) continue;
        if (strcmp(k.key, "CodePage") == 0 && strcasecmp(v, "none") == 0) continue;
        PcTrace("bios: ignoring [%s] %s=%s\n", k.section, k.key, v);
    }
}

uint16_t Equipment() {
    if (const char* v = PcProfileValue("bios", "Equipment")) {
        const long n = ProfileNumber(v, 16, 0, 0xFFFF);
        if (n >= 0) return (uint16_t)n;
    }
    uint16_t w = 0x0002 | 0x0020;  // coprocessor; 80 x 25 colour
    int floppies = (PcDosDrivePath(0) ? 1 : 0) + (PcDosDrivePath(1) ? 1 : 0);
    if (floppies) w |= (uint16_t)(0x0001 | (floppies - 1) << 6);
    int serial = 2, printers = 3;
    if (const char* v = PcProfileValue("bios", "SerialPorts"))
        if (ProfileNumber(v, 10, 0, 7) >= 0) serial = atoi(v);
    if (const char* v = PcProfileValue("bios", "Printers"))
        if (ProfileNumber(v, 10, 0, 3) >= 0) printers = atoi(v);
    w |= (uint16_t)(serial << 9 | printers << 14);
    return w;
}

void Int11(PcRegs* r, int real) {
    Wr16(Bda() + 0x10, Equipment());
    r->ax = Rd16(Bda() + 0x10);
}

void Int12(PcRegs* r, int real) { r->ax = Rd16(Bda() + 0x13); }

void Int15(PcRegs* r, int real) {
    if (g_int15[r->ah]) {
        g_int15[r->ah](r, real);
        return;
    }
    r->ah = 0x86;
    r->eflags |= PC_FLAG_CF;
}

// ---- multiplex ----
int CdromFirst() {
    const char* v = PcProfileValue("dos", "CDROM");
    if (!v || !*v) return -1;
    char c = (char)(v[0] & ~0x20);
    return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

void Int2F(PcRegs* r, int real) {
    if (g_mux[r->ah]) {
        g_mux[r->ah](r, real);
        return;
    }
    switch (r->ax) {
        case 0xAD80: {
            // The keyboard driver's installation check with its data block.
            const char* cp = PcProfileValue("dos", "CodePage");
            if (cp && (strcasecmp(cp, "none") == 0 || strcmp(cp, "0") == 0)) return;
            r->ax = 0xFFFF;
            r->es = PC_ROM_SEG;
            r->edi = PC_ROM_KBDATA_OFF;
            return;
        }
        case 0x1500: {
            const int first = CdromFirst();
            r->bx = first < 0 ? 0 : 1;
            if (first >= 0) r->cx = (uint16_t)first;
            return;
        }
        case 0x1600:
            r->al = 0x00;  // no enhanced-mode Windows
            return;
        default: return;
    }
}
}  // namespace

void PcRegisterMultiplex(uint8_t ah, PcServiceFn fn) { g_mux[ah] = fn; }
void PcRegisterInt15(uint8_t ah, PcServiceFn fn) { g_int15[ah] = fn; }

void PcKeysEnded(void) {
    if (PcM()) __atomic_store_n(&PcM()->core.keys_ended, 1u, __ATOMIC_RELEASE);
}

int PcKeyStarvedSlot(void) {
    return PcM() ? (int)__atomic_load_n(&PcM()->core.key_starved, __ATOMIC_ACQUIRE) - 1 : -1;
}

void PcBiosBoot(void) {
    uint8_t* conv = PcM()->conv;
    // The ROM stubs: one IRET per interrupt; every vector points at its own.
    for (int n = 0; n < 256; ++n) {
        conv[PC_ROM_INT_LINEAR + 4 * n] = 0xCF;
        Wr16(conv + 4 * n, (uint16_t)(PC_ROM_INT_OFF + 4 * n));
        Wr16(conv + 4 * n + 2, PC_ROM_SEG);
    }
    // The keyboard driver's data block: the code page at +24.
    CheckBiosProfile();
    uint16_t cp = 932;
    if (const char* v = PcProfileValue("dos", "CodePage")) {
        const long n = ProfileNumber(v, 10, 1, 65535);
        if (n > 0) cp = (uint16_t)n;
    }
    Wr16(conv + PcSegOff(PC_ROM_SEG, PC_ROM_KBDATA_OFF) + 24, cp);
    // The platform's signature bytes of the ROM: the model byte.
    conv[0xFFFFE] = 0xFC;
    uint8_t* bda = conv + 0x400;
    memset(bda, 0, 0x100);
    Wr16(bda + 0x00, 0x3F8);  // COM1, COM2
    Wr16(bda + 0x02, 0x2F8);
    Wr16(bda + 0x08, 0x378);  // LPT1-LPT3
    Wr16(bda + 0x0A, 0x278);
    Wr16(bda + 0x0C, 0x3BC);
    Wr16(bda + 0x10, Equipment());
    uint16_t kb = 640;
    if (const char* v = PcProfileValue("bios", "MemoryKB")) {
        const long n = ProfileNumber(v, 10, 64, 640);
        if (n > 0) kb = (uint16_t)n;
    }
    Wr16(bda + 0x13, kb);
    Wr16(bda + 0x1A, 0x1E);
    Wr16(bda + 0x1C, 0x1E);
    Wr16(bda + 0x80, 0x1E);
    Wr16(bda + 0x82, 0x3E);
    bda[0x49] = 3;  // text mode 3, 80 x 25
    Wr16(bda + 0x4A, 80);
    Wr16(bda + 0x4C, 4096);
    Wr16(bda + 0x63, 0x3D4);
    bda[0x84] = 24;
    Wr16(bda + 0x85, 16);
    bda[0x96] = 0x10;  // 101-key keyboard
    PcSpeakerBoot();
}

void PcBiosRegister(void) {
    PcIrqRegister();
    PcClockRegister();
    PcSpeakerRegister();
    PcRegisterService(0x11, Int11);
    PcRegisterService(0x12, Int12);
    PcRegisterService(0x15, Int15);
    PcRegisterService(0x16, Int16);
    PcRegisterService(0x2F, Int2F);
}

void PcCoreResetBios(void) {
    for (auto& f : g_mux) f = nullptr;
    for (auto& f : g_int15) f = nullptr;
}
