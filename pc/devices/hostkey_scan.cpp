// Keys through the keyboard controller. The front ends queue each key with
// its scan codes in the machine block; at the next delivery point of the
// running program every code is latched at port 60h and interrupt 09h runs.
// The BIOS's int 09h reads the port, offers the code to int 15h AH = 4Fh
// (carry set on return: keep it) and, for the key's make code, stores the key
// word in the keyboard buffer. A program that hooks either vector sees every
// code, as on the hardware.
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "dev_api.h"
#include "dev_state.h"
#include "internal.h"
#include "machine.h"

namespace {

PcScanQueue& Q() { return PcM()->dev.scan; }

// The event whose codes are being delivered in this process.
uint16_t g_word;
bool g_make;

// BIOS scan codes of keys with shift states to the key's own make code.
uint8_t BaseCode(uint8_t sc) {
    if (sc >= 0x54 && sc <= 0x5D) return (uint8_t)(sc - 0x54 + 0x3B);  // Shift+F1..F10
    if (sc >= 0x5E && sc <= 0x67) return (uint8_t)(sc - 0x5E + 0x3B);  // Ctrl+
    if (sc >= 0x68 && sc <= 0x71) return (uint8_t)(sc - 0x68 + 0x3B);  // Alt+
    if (sc >= 0x78 && sc <= 0x83) return (uint8_t)(sc - 0x78 + 0x02);  // Alt+1..=
    switch (sc) {
        case 0x85:
        case 0x87:
        case 0x89:
        case 0x8B: return 0x57;  // F11
        case 0x86:
        case 0x88:
        case 0x8A:
        case 0x8C: return 0x58;  // F12
        case 0x73:
        case 0x9B: return 0x4B;
        case 0x74:
        case 0x9D: return 0x4D;
        case 0x75:
        case 0x9F: return 0x4F;
        case 0x76:
        case 0xA1: return 0x51;
        case 0x77:
        case 0x97: return 0x47;
        case 0x84:
        case 0x99: return 0x49;
        case 0x8D:
        case 0x98: return 0x48;
        case 0x91:
        case 0xA0: return 0x50;
        case 0x92:
        case 0xA2: return 0x52;
        case 0x93:
        case 0xA3: return 0x53;
        case 0x94:
        case 0xA5: return 0x0F;
        case 0x8E: return 0x4A;
        case 0x8F: return 0x4C;
        case 0x90: return 0x4E;
        case 0x96: return 0x37;
        default: return sc;
    }
}

bool Grey(uint16_t word) {
    const uint8_t ch = (uint8_t)word, sc = (uint8_t)(word >> 8);
    // Keypad Enter and /, and the cursor block (E0h as the character).
    return sc == 0xE0 || (ch == 0xE0 && sc) || sc == 0x95 || sc == 0xA4 || sc == 0xA6 ||
           (sc >= 0x97 && sc <= 0xA3 && sc != 0x9C && sc != 0x9E);
}

int Enqueue(uint16_t word, const uint8_t* codes, int n, int make) {
    if (!PcM() || n > 8) return 0;
    PcScanQueue& q = Q();
    PcDevLock();
    int ok = 0;
    const uint32_t next = (q.tail + 1) % PC_SCAN_QUEUE;
    if (next != q.head % PC_SCAN_QUEUE) {
        PcScanEvent& e = q.q[q.tail % PC_SCAN_QUEUE];
        e.word = word;
        e.count = (uint8_t)n;
        e.make = (uint8_t)make;
        for (int i = 0; i < n; i++) e.codes[i] = codes[i];
        __atomic_thread_fence(__ATOMIC_RELEASE);
        q.tail = next;
        ok = 1;
    }
    PcDevUnlock();
    return ok;
}

// The next key, which stays queued (and so pending for the front end's
// ordering of shift changes) until Done: one program delivers at a time.
bool Take(PcScanEvent* e) {
    PcScanQueue& q = Q();
    // Nothing queued, the common case: no lock (a key that comes just after
    // this look is taken at the next delivery point).
    if (__atomic_load_n(&q.head, __ATOMIC_ACQUIRE) == __atomic_load_n(&q.tail, __ATOMIC_ACQUIRE))
        return false;
    PcDevLock();
    bool got = false;
    // A program that ended while delivering leaves the key to the next.
    if (q.delivering && q.deliverer != PcSelfPid() && kill(q.deliverer, 0) != 0 && errno == ESRCH)
        q.delivering = 0;
    if (q.head != q.tail && !q.delivering) {
        *e = q.q[q.head % PC_SCAN_QUEUE];
        q.delivering = 1;
        q.deliverer = PcSelfPid();
        got = true;
    }
    PcDevUnlock();
    return got;
}

void Done() {
    PcScanQueue& q = Q();
    PcDevLock();
    q.head = (q.head + 1) % PC_SCAN_QUEUE;
    q.delivering = 0;
    PcDevUnlock();
}

// At a delivery point: every queued key, code by code, through int 09h.
void Deliver() {
    if (!PcM()) return;
    PcScanEvent e;
    while (Take(&e)) {
        if (e.count == 0) {
            if (e.word) PcKeyPush(e.word);
            Done();
            continue;
        }
        for (int i = 0; i < e.count; i++) {
            Q().port60 = e.codes[i];
            g_word = e.word;
            g_make = i == e.make;
            PcRegs r{};
            PcInt86Real(0x09, &r);
        }
        g_word = 0;
        g_make = false;
        Done();
    }
}

uint8_t Port60In(uint16_t) { return PcM() ? Q().port60 : 0xFF; }
void Port60Out(uint16_t, uint8_t) {}

void Int09(PcRegs*, int) {
    PcRegs k{};
    k.ah = 0x4F;
    k.al = PcInPort8(0x60);
    k.eflags = PC_FLAG_CF;
    PcInt86Real(0x15, &k);
    if ((k.eflags & PC_FLAG_CF) && g_make && g_word) PcKeyPush(g_word);
}

// The BIOS's own keyboard intercept keeps every code.
void Int15Intercept(PcRegs* r, int) { r->eflags |= PC_FLAG_CF; }

}  // namespace

int PcKeyScanCodes(uint16_t word, uint8_t* out, int* make) {
    const uint8_t sc = (uint8_t)(word >> 8);
    if (!sc) return 0;
    uint8_t base = BaseCode(sc);
    if (sc == 0xE0) base = (uint8_t)word == 0x2F ? 0x35 : 0x1C;
    if (sc == 0x95 || sc == 0xA4) base = 0x35;
    if (sc == 0xA6) base = 0x1C;
    int n = 0;
    const bool grey = Grey(word);
    if (grey) out[n++] = 0xE0;
    *make = n;
    out[n++] = base;
    if (grey) out[n++] = 0xE0;
    out[n++] = (uint8_t)(base | 0x80);
    return n;
}

int PcKeyPushScan(uint16_t word) {
    uint8_t codes[8];
    int make = 0;
    const int n = PcKeyScanCodes(word, codes, &make);
    return Enqueue(word, codes, n, make);
}

int PcKeyPushCodes(const uint8_t* codes, int n) { return Enqueue(0, codes, n, -1); }

int PcKeyScanPending(void) { return PcM() && Q().head != Q().tail; }

void PcKeyScanInit(int boot) {
    if (boot) {
        Q().head = Q().tail = 0;
        Q().delivering = 0;
        Q().port60 = 0;
    }
    PcRegisterPorts(0x60, 0x60, Port60In, Port60Out);
    PcRegisterService(0x09, Int09);
    PcRegisterInt15(0x4F, Int15Intercept);
    PcAddPollHook(Deliver);
}
