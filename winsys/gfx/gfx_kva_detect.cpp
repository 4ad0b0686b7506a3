// Finding the KVA adapter: the adapter information from the video BIOS
// (through the resident extender's int 15h 500Ch), else a search of the
// slot-configuration registers of slots 1 to 8 and the system board; the
// set-up file KVASETUP.PRO for the instance and monitor; the mode section of
// the monitor file MONxxxx.QDB.
#include <string.h>

#include "gfx_disp.h"
#include "gfx_kva.h"
#include "pc/pc.h"

KvaAdapter g_kva;
KvaWork g_kva_work;

namespace {

const char kDefaultDir[] = "C:\\KVA$DPXS\\";
const char kSetupName[] = "KVASETUP.PRO";
const char kMonitorName[] = "MONxxxx.QDB";
constexpr uint32_t kRecordMin = 0x16;  // a record up to its memory-size byte

struct IdRange {
    uint16_t first, last;
};
const IdRange kIds[] = {
    {0x8FD8, 0x8FDB}, {0x8FD0, 0x8FD3}, {0x0240, 0x027F}, {0x0830, 0x0A7F}, {0x0A90, 0x0BFF},
};

inline uint16_t Word(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

// DOS handle calls (3Dh open for reading, 3Fh read, 42h move, 3Eh close).
int DosOpen(const char* path) {
    PcRegs r = {};
    r.ax = 0x3D00;
    r.edx = (uint32_t)(uintptr_t)path;
    PcInt86(0x21, &r);
    return (r.eflags & PC_FLAG_CF) ? -1 : r.ax;
}

int32_t DosRead(int h, void* buf, uint32_t n) {
    PcRegs r = {};
    r.ah = 0x3F;
    r.bx = (uint16_t)h;
    r.ecx = n;
    r.edx = (uint32_t)(uintptr_t)buf;
    PcInt86(0x21, &r);
    return (r.eflags & PC_FLAG_CF) ? -1 : (int32_t)(r.eax & 0xFFFF);
}

int DosSeek(int h, uint32_t pos) {
    PcRegs r = {};
    r.ax = 0x4200;
    r.bx = (uint16_t)h;
    r.cx = (uint16_t)(pos >> 16);
    r.dx = (uint16_t)pos;
    PcInt86(0x21, &r);
    return !(r.eflags & PC_FLAG_CF) && ((uint32_t)r.dx << 16 | r.ax) == pos;
}

void DosClose(int h) {
    PcRegs r = {};
    r.ah = 0x3E;
    r.bx = (uint16_t)h;
    PcInt86(0x21, &r);
}

// dir + name into the path buffer, then open; -1 when it does not fit or
// does not open.
int OpenIn(const char* dir, const char* name) {
    char* path = g_kva_work.path;
    const size_t d = strlen(dir), n = strlen(name);
    if (d + n + 1 > sizeof g_kva_work.path) return -1;
    memcpy(path, dir, d);
    memcpy(path + d, name, n + 1);
    return DosOpen(path);
}

// The directory, then the default one.
int OpenDatabaseFile(const char* name) {
    int h = g_kva_work.dir[0] ? OpenIn(g_kva_work.dir, name) : -1;
    if (h < 0) h = OpenIn(kDefaultDir, name);
    return h;
}

// One configuration byte port read with the unit in set-up.
void ReadPos(uint16_t port) {
    for (int i = 0; i < 5; i++) g_kva.pos[i] = PcInPort8((uint16_t)(port + i));
}

uint16_t g_pos_port = 0x100;

// "<", first, ",", "NUMBER", "=", a digit: the digit's position, else null.
const char* NumberLine(const char* p, const char* end, const char* first) {
    static const char* const kSteps[] = {"<", nullptr, ",", "NUMBER", "="};
    for (const char* kw : kSteps) {
        p = DispKvaSkipBlanks(p, end);
        p = DispKvaMatchKeyword(kw ? kw : first, p, end);
        if (!p) return nullptr;
    }
    p = DispKvaSkipBlanks(p, end);
    return p < end && *p >= '0' && *p <= '9' ? p : nullptr;
}

bool Comment(const char* p, const char* end) {
    return DispKvaMatchKeyword("/*", p, end) != nullptr;
}

}  // namespace

void DispKvaReset(void) {
    memset(&g_kva, 0, sizeof g_kva);
    g_kva.instance = 0xFFFF;
    memcpy(g_kva.monitor_name, kMonitorName, sizeof kMonitorName);
    memset(&g_kva_work, 0, sizeof g_kva_work);
}

namespace {
// The record starts in its power-on form, as a program's data does.
struct KvaInit {
    KvaInit() { DispKvaReset(); }
} g_kva_init;
}  // namespace

void DispKvaWordToHex(uint16_t v, char out[4]) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < 4; i++) out[i] = kDigits[v >> (12 - 4 * i) & 0xF];
}

void DispKvaUpperCase(char* buf, uint32_t len) {
    for (uint32_t i = 0; i < len; i++)
        if (buf[i] >= 'a' && buf[i] <= 'z') buf[i] = (char)(buf[i] - 'a' + 'A');
}

const char* DispKvaSkipBlanks(const char* text, const char* end) {
    while (text < end && (*text == ' ' || *text == 0)) text++;
    return text;
}

const char* DispKvaMatchKeyword(const char* kw, const char* text, const char* end) {
    const size_t n = strlen(kw);
    if ((size_t)(end - text) < n || memcmp(text, kw, n) != 0) return nullptr;
    return text + n;
}

const char* DispKvaNextLine(const char* text, const char* end) {
    while (text < end && *text != '\r' && *text != '\n') text++;
    while (text < end && (*text == '\r' || *text == '\n')) text++;
    return text;
}

void DispKvaMonitorDirectory(const char* list) {
    char* dir = g_kva_work.dir;
    dir[0] = 0;
    if (!list) return;
    static const char kKey[] = "DPXSPATH=";
    const char* end = list + DISP_DPXSPATH_BUFFER;
    for (const char* p = list; p < end && *p;) {
        const char* e = (const char*)memchr(p, 0, (size_t)(end - p));
        if (!e) return;  // an entry without its end: nothing more to trust
        if (DispKvaMatchKeyword(kKey, p, e)) {
            const char* v = p + sizeof kKey - 1;
            size_t n = (size_t)(e - v);
            const bool slash = n > 0 && v[n - 1] == '\\';
            // A value that does not fit with its "\" and zero is not used:
            // the default directory answers instead.
            if (n == 0 || n + (slash ? 0 : 1) + 1 > sizeof g_kva_work.dir) return;
            memcpy(dir, v, n);
            if (!slash) dir[n++] = '\\';
            dir[n] = 0;
            return;
        }
        p = e + 1;
    }
}

int32_t DispKvaInfoRecord(uint32_t instance) {
    const uint8_t* info = g_kva.info;
    const uint32_t len = g_kva_work.info_len;
    for (uint32_t off = 0; off + kRecordMin <= len;) {
        const uint16_t n = Word(info + off);
        if (n == 0) break;
        if (info[off + 2] == instance) return (int32_t)off;
        if (n < kRecordMin) break;  // a record too short to walk past
        off += n;
    }
    return -1;
}

int DispKvaAllocDosBuffer(void) {
    PcRegs r = {};
    r.ax = 0x0100;
    r.bx = KVA_DOS_PARAS;
    PcInt86(0x31, &r);
    if (r.eflags & PC_FLAG_CF) return 0;
    g_kva_work.dos_seg = r.ax;
    g_kva_work.dos_sel = r.dx;
    return 1;
}

void DispKvaFreeDosBuffer(void) {
    if (!g_kva_work.dos_seg) return;
    PcRegs r = {};
    r.ax = 0x0101;
    r.dx = g_kva_work.dos_sel;
    PcInt86(0x31, &r);
    g_kva_work.dos_seg = g_kva_work.dos_sel = 0;
}

void DispKvaParseSetupFile(void) {
    char* text = g_kva_work.setup;
    const uint32_t len = g_kva_work.setup_len;
    const char* end = text + len;
    DispKvaUpperCase(text, len);
    for (const char* p = text; p < end; p = DispKvaNextLine(p, end)) {
        p = DispKvaSkipBlanks(p, end);
        if (Comment(p, end)) continue;
        if (const char* d = NumberLine(p, end, "STARTUP")) {
            const uint32_t inst = (uint32_t)(*d - '0');
            if (DispKvaInfoRecord(inst) >= 0) g_kva.instance = (uint16_t)inst;
            break;
        }
    }
    for (const char* p = text; p < end; p = DispKvaNextLine(p, end)) {
        p = DispKvaSkipBlanks(p, end);
        if (Comment(p, end)) continue;
        const char* d = NumberLine(p, end, "SLOT");
        if (!d || (uint32_t)(*d - '0') != g_kva.instance) continue;
        const char* q = DispKvaSkipBlanks(d + 1, end);
        if (!(q = DispKvaMatchKeyword(",", q, end))) continue;
        q = DispKvaSkipBlanks(q, end);
        if (!(q = DispKvaMatchKeyword("MONITOR_ID", q, end))) continue;
        q = DispKvaSkipBlanks(q, end);
        if (!(q = DispKvaMatchKeyword("=", q, end))) continue;
        q = DispKvaSkipBlanks(q, end);
        if (end - q < 4) continue;
        // The id becomes part of a file name: letters and digits only, so
        // that the set-up text cannot point the path elsewhere.
        bool ok = true;
        for (int i = 0; i < 4; i++)
            ok = ok && ((q[i] >= '0' && q[i] <= '9') || (q[i] >= 'A' && q[i] <= 'Z'));
        if (!ok) continue;
        memcpy(g_kva.monitor_name + 3, q, 4);
        break;
    }
}

void DispKvaReadSetupFile(void) {
    const int h = OpenDatabaseFile(kSetupName);
    if (h < 0) return;
    const int32_t n = DosRead(h, g_kva_work.setup, KVA_SETUP_BYTES);
    if (n >= 0) {
        g_kva_work.setup_len = (uint32_t)n;
        DispKvaParseSetupFile();
    }
    DosClose(h);
}

void DispKvaReadMonitorFile(void) {
    const int h = OpenDatabaseFile(g_kva.monitor_name);
    if (h < 0) {
        g_kva.flags &= (uint8_t)~KVA_FLAG_BIOS;
        return;
    }
    uint8_t* data = g_kva.monitor;
    bool ok = false;
    const int32_t n = DosRead(h, data, KVA_MONITOR_BYTES);
    // The two offsets must have been read before they are believed.
    if (n >= 0x80) {
        const uint16_t start = Word(data + 0x7E);
        const uint16_t len = (uint16_t)(Word(data + 0x22) - start);
        if (len <= KVA_MONITOR_BYTES && DosSeek(h, start)) {
            const int32_t got = DosRead(h, data, len);
            if (got >= 0) {
                g_kva.monitor_len = (uint32_t)got;  // only what the file gave
                ok = true;
            }
        }
    }
    if (!ok) {
        g_kva.monitor_len = 0;
        g_kva.flags &= (uint8_t)~KVA_FLAG_BIOS;
    }
    DosClose(h);
}

int DispKvaMatchAdapterId(void) {
    const uint16_t id = (uint16_t)(g_kva.pos[1] << 8 | g_kva.pos[0]);
    for (const IdRange& r : kIds)
        if (id >= r.first && id <= r.last) return 1;
    return 0;
}

int DispKvaProbeSlot(int slot) {
    DispCliGuard cli;
    PcRegs r = {};
    r.ax = 0xC401;
    r.bl = (uint8_t)slot;
    PcInt86(0x15, &r);
    if (r.eflags & PC_FLAG_CF) return 0;
    ReadPos(g_pos_port);
    r = {};
    r.ax = 0xC402;
    r.bl = (uint8_t)slot;
    PcInt86(0x15, &r);
    return 1;
}

int DispKvaProbeSystemBoard(void) {
    DispCliGuard cli;
    PcOutPort8(0x94, 0xDF);
    PcOutPort8(0x96, 0);
    ReadPos(0x100);
    PcOutPort8(0x96, 0);
    PcOutPort8(0x94, 0xFF);
    return 1;
}

int DispKvaFindAdapterSlot(void) {
    PcRegs r = {};
    r.ax = 0xC400;
    PcInt86(0x15, &r);
    // Without the slot service only the system board can be searched.
    const bool slots = !(r.eflags & PC_FLAG_CF);
    g_pos_port = slots ? r.dx : 0x100;
    if (slots)
        for (int s = 1; s <= 8; s++)
            if (DispKvaProbeSlot(s) && DispKvaMatchAdapterId()) return 1;
    DispKvaProbeSystemBoard();
    return DispKvaMatchAdapterId();
}

namespace {

// The adapter information through the resident extender: 1 when AL came
// back 1Fh with the block filled.
bool ReadAdapterInfo(void) {
    if (!DispKvaAllocDosBuffer()) return false;
    PcRmcs c;
    memset(&c, 0, sizeof c);
    c.eax = 0x500C;
    c.ecx = 0;
    c.ebx = g_kva_work.dos_seg;
    c.edi = 0;
    PcRegs d = {};
    d.ax = 0x0300;
    d.bx = 0x15;
    d.edi = (uint32_t)(uintptr_t)&c;
    PcInt86(0x31, &d);
    PcMemRead(PcSegOff(g_kva_work.dos_seg, 0), g_kva.info, KVA_INFO_BYTES);
    DispKvaFreeDosBuffer();
    return !(d.eflags & PC_FLAG_CF) && (c.eax & 0xFF) == 0x1F;
}

}  // namespace

int DispKvaDetectAdapter(void) {
    KvaAdapter& a = g_kva;
    a.flags = 0;
    a.monitor_len = 0;
    DispKvaMonitorDirectory(g_disp_dpxspath);
    PcRegs r = {};
    r.ax = 0x1F00;
    PcInt86(0x10, &r);
    if (r.al == 0x1F && r.bx >= 1 && r.bx <= 0x80) {
        a.flags |= KVA_FLAG_BIOS;
        g_kva_work.info_len = r.bx;
    }
    if ((a.flags & KVA_FLAG_BIOS) && !ReadAdapterInfo()) a.flags &= (uint8_t)~KVA_FLAG_BIOS;
    if (a.flags & KVA_FLAG_BIOS) {
        a.instance = a.info[2];
        DispKvaReadSetupFile();
        int32_t off = DispKvaInfoRecord(a.instance);
        if (off < 0) off = 0;
        const uint8_t* rec = a.info + off;
        if (rec[3] >= 5) a.flags |= KVA_FLAG_LATE;
        // Set afresh, so that a second detection finds the same ports.
        a.io_base = Word(rec + 9);
        a.index_port = (uint16_t)(a.io_base + 0x0A);
        a.engine = (uint32_t)Word(rec + 0x0B) * 16;
        a.mem_addr[0] = 0;
        a.mem_addr[1] = (uint16_t)(Word(rec + 0x11) * 16);
        a.mem_size = (uint8_t)(rec[0x15] * 4);
        if (memcmp(a.monitor_name + 3, "xxxx", 4) == 0)
            DispKvaWordToHex(Word(rec + 0x13), a.monitor_name + 3);
        DispKvaReadMonitorFile();
        return 1;
    }
    if (!DispKvaFindAdapterSlot()) return 0;
    const uint8_t b2 = a.pos[2], b4 = a.pos[4];
    a.instance = (uint16_t)((b2 & 0x0E) / 2);
    a.io_base = (uint16_t)(0x2100 + 0x10 * a.instance);
    a.index_port = (uint16_t)(a.io_base + 0x0A);
    a.engine = 0xC0000u + 0x2000u * (b2 / 16) + 0x1C00u + 0x80u * a.instance;
    a.mem_addr[0] = 0;
    a.mem_addr[1] = (uint16_t)((b4 & 0xFE) * 256 + 0x40 * a.instance);
    a.mem_size = 0;  // the driver measures it
    return 1;
}

int DispKvaFindMode(const uint8_t* data, uint32_t len, uint32_t w, uint32_t h, uint32_t* first,
                    uint32_t* end) {
    for (uint32_t off = 0; off + 0x10 <= len;) {
        const uint16_t n = Word(data + off);
        if (n < 0x10) return 0;  // a record that would not move the walk on
        const uint32_t rec_end = off + n < len ? off + n : len;
        if (Word(data + off + 2) == w && Word(data + off + 4) == h) {
            const uint32_t f = off + Word(data + off + 0x0E);
            uint32_t e = off + (n & 0xFF);
            if (e > rec_end) e = rec_end;
            *first = f;
            *end = f < e ? e : f;
            return 1;
        }
        off += n;
    }
    return 0;
}

void DispKvaRunCommands(const uint8_t* data, uint32_t first, uint32_t end) {
    const uint16_t base = g_kva.io_base, index = g_kva.index_port;
    // The operand-less direct commands address the operating-mode register.
    const uint16_t direct = base;
    for (uint32_t p = first; p < end;) {
        const uint8_t cmd = data[p];
        const uint32_t ops = cmd == 0 || cmd == 3 || cmd == 5 ? 1 : cmd <= 4 ? 2 : 0;
        if (p + 1 + ops > end) break;
        const uint8_t a = data[p + 1], b = data[p + 2 < end ? p + 2 : p + 1];
        switch (cmd) {
            case 0: PcOutPort8(direct, a); break;
            case 1: PcOutPort16(index, (uint16_t)(a | b << 8)); break;
            case 2:
            case 4: {
                PcOutPort8(index, a);
                uint8_t v = PcInPort8((uint16_t)(index + 1));
                v = cmd == 2 ? (uint8_t)(v | b) : (uint8_t)(v & b);
                PcOutPort16(index, (uint16_t)(a | v << 8));
                break;
            }
            case 3: PcOutPort8(direct, (uint8_t)(PcInPort8(direct) | a)); break;
            case 5: PcOutPort8(direct, (uint8_t)(PcInPort8(direct) & a)); break;
            default: break;
        }
        p += 1 + ops;
    }
}
