// The KVA probe: the display layer's adapter detection as this program needs
// it (the adapter information through Glyph Aid's video relay, else the
// slot-configuration search), reduced to what it reports: where the
// adapter's drawing-engine registers lie and whether it sits on the system
// board, whose option ROM area the memory manager would otherwise map over.
#include "qkva.h"

#include <string.h>

#include <pc/dosrt.h>
#include <pc/pc.h>

namespace {

constexpr uint16_t kInfoBytes = 128;
constexpr uint16_t kDosParas = 8;
constexpr uint32_t kSetupBytes = 1536;
constexpr uint32_t kRecordMin = 0x16;  // a record up to its memory-size byte
const char kDefaultDir[] = "C:\\KVA$DPXS\\";

struct IdRange {
    uint16_t first, last;
};
const IdRange kIds[] = {
    {0x8FD8, 0x8FDB}, {0x8FD0, 0x8FD3}, {0x0240, 0x027F}, {0x0830, 0x0A7F}, {0x0A90, 0x0BFF},
};

inline uint16_t Word(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

int MatchAdapterId(const uint8_t pos[5]) {
    const uint16_t id = (uint16_t)(pos[1] << 8 | pos[0]);
    for (const IdRange& r : kIds)
        if (id >= r.first && id <= r.last) return 1;
    return 0;
}

// The five configuration bytes with interrupts off: nothing may touch the
// bus while a unit is in set-up.
void ReadPos(uint16_t port, uint8_t pos[5]) {
    for (int i = 0; i < 5; i++) pos[i] = PcInPort8((uint16_t)(port + i));
}

int ProbeSlot(int slot, uint16_t port, uint8_t pos[5]) {
    const uint32_t flags = PcSaveFlags();
    PcCli();
    PcRegs r = {};
    r.ax = 0xC401;
    r.bl = (uint8_t)slot;
    PcInt86(0x15, &r);
    const bool ok = !(r.eflags & PC_FLAG_CF);
    if (ok) {
        ReadPos(port, pos);
        r = {};
        r.ax = 0xC402;
        r.bl = (uint8_t)slot;
        PcInt86(0x15, &r);
    }
    PcRestoreFlags(flags);
    return ok;
}

void ProbeSystemBoard(uint8_t pos[5]) {
    const uint32_t flags = PcSaveFlags();
    PcCli();
    PcOutPort8(0x94, 0xDF);
    PcOutPort8(0x96, 0);
    ReadPos(0x100, pos);
    PcOutPort8(0x96, 0);
    PcOutPort8(0x94, 0xFF);
    PcRestoreFlags(flags);
}

// The monitor-database directory from the entry, with its "\"; empty when
// there is none or it does not fit the 64-byte buffer.
void Directory(const char* env, char dir[64]) {
    dir[0] = 0;
    static const char kKey[] = "DPXSPATH=";
    if (!env || strncmp(env, kKey, sizeof kKey - 1) != 0) return;
    const char* v = env + sizeof kKey - 1;
    size_t n = strlen(v);
    const bool slash = n > 0 && v[n - 1] == '\\';
    if (n == 0 || n + (slash ? 0 : 1) + 1 > 64) return;
    memcpy(dir, v, n);
    if (!slash) dir[n++] = '\\';
    dir[n] = 0;
}

int OpenIn(const char* dir, const char* name) {
    char path[64];
    const size_t d = strlen(dir), n = strlen(name);
    if (d + n + 1 > sizeof path) return -1;
    memcpy(path, dir, d);
    memcpy(path + d, name, n + 1);
    return dos_open(path, DOS_O_RDONLY);
}

const char* SkipBlanks(const char* p, const char* end) {
    while (p < end && (*p == ' ' || *p == 0)) p++;
    return p;
}

const char* Keyword(const char* kw, const char* p, const char* end) {
    const size_t n = strlen(kw);
    return (size_t)(end - p) >= n && memcmp(p, kw, n) == 0 ? p + n : nullptr;
}

const char* NextLine(const char* p, const char* end) {
    while (p < end && *p != '\r' && *p != '\n') p++;
    while (p < end && (*p == '\r' || *p == '\n')) p++;
    return p;
}

// Offset of the information record of an instance, -1 when the chain has
// none.
int32_t InfoRecord(const uint8_t* info, uint32_t len, uint32_t instance) {
    for (uint32_t off = 0; off + kRecordMin <= len;) {
        const uint16_t n = Word(info + off);
        if (n == 0) break;
        if (info[off + 2] == instance) return (int32_t)off;
        if (n < kRecordMin) break;  // a record too short to walk past
        off += n;
    }
    return -1;
}

// The set-up file's start-up line may choose another instance of the
// information chain; only the first such line counts.
uint32_t StartupInstance(const char* dir, const uint8_t* info, uint32_t len, uint32_t instance) {
    int h = dir[0] ? OpenIn(dir, "KVASETUP.PRO") : -1;
    if (h < 0) h = OpenIn(kDefaultDir, "KVASETUP.PRO");
    if (h < 0) return instance;
    static char text[kSetupBytes];
    const int n = dos_read(h, text, kSetupBytes);
    dos_close(h);
    if (n <= 0) return instance;
    const char* end = text + n;
    for (char* c = text; c < end; c++)
        if (*c >= 'a' && *c <= 'z') *c = (char)(*c - 'a' + 'A');
    for (const char* p = text; p < end; p = NextLine(p, end)) {
        p = SkipBlanks(p, end);
        if (Keyword("/*", p, end)) continue;
        static const char* const kSteps[] = {"<", "STARTUP", ",", "NUMBER", "="};
        const char* q = p;
        for (const char* kw : kSteps) q = q ? Keyword(kw, SkipBlanks(q, end), end) : nullptr;
        if (q) q = SkipBlanks(q, end);
        if (!q || q >= end || *q < '0' || *q > '9') continue;
        const uint32_t chosen = (uint32_t)(*q - '0');
        return InfoRecord(info, len, chosen) >= 0 ? chosen : instance;
    }
    return instance;
}

// The adapter information through interrupt 15h 500Ch (Glyph Aid's relay
// of video BIOS 1F01h) into a conventional-memory block: 1 when AL came
// back 1Fh.
int ReadAdapterInfo(uint8_t info[kInfoBytes]) {
    PcRegs d = {};
    d.ax = 0x0100;
    d.bx = kDosParas;
    PcInt86(0x31, &d);
    if (d.eflags & PC_FLAG_CF) return 0;
    const uint16_t seg = d.ax, sel = d.dx;
    PcRmcs c;
    memset(&c, 0, sizeof c);
    c.eax = 0x500C;
    c.ebx = seg;
    c.ecx = 0;
    c.edi = 0;
    d = {};
    d.ax = 0x0300;
    d.bx = 0x15;
    d.edi = (uint32_t)(uintptr_t)&c;
    PcInt86(0x31, &d);
    const int ok = !(d.eflags & PC_FLAG_CF) && (c.eax & 0xFF) == 0x1F;
    PcMemRead(PcSegOff(seg, 0), info, kInfoBytes);
    d = {};
    d.ax = 0x0101;
    d.dx = sel;
    PcInt86(0x31, &d);
    return ok;
}

}  // namespace

int QkvaFindAdapterSlot(QkvaFound* where, uint8_t pos[5]) {
    PcRegs r = {};
    r.ax = 0xC400;
    PcInt86(0x15, &r);
    // Without the slot service only the system board can be searched.
    if (!(r.eflags & PC_FLAG_CF)) {
        const uint16_t port = r.dx;
        for (int s = 1; s <= 8; s++) {
            where->board = 0;
            if (ProbeSlot(s, port, pos) && MatchAdapterId(pos)) return 1;
        }
    }
    where->board = 1;
    ProbeSystemBoard(pos);
    return MatchAdapterId(pos);
}

void QkvaDetectAdapter(const char* env, QkvaFound* found) {
    found->segment = 0;
    found->board = 1;
    char dir[64];
    Directory(env, dir);
    uint8_t pos[5] = {};
    PcRegs r = {};
    r.ax = 0x1F00;
    PcInt86(0x10, &r);
    if (r.al == 0x1F && r.bx >= 1 && r.bx <= 0x80) {
        const uint32_t len = r.bx;
        // The slot search runs here only to say where the adapter sits.
        QkvaFindAdapterSlot(found, pos);
        static uint8_t info[kInfoBytes];
        if (ReadAdapterInfo(info)) {
            uint32_t instance = info[2];
            instance = StartupInstance(dir, info, len, instance);
            int32_t off = InfoRecord(info, len, instance);
            if (off < 0) off = 0;
            found->segment = Word(info + off + 0x0B);  // engine address / 16
            return;
        }
    }
    if (!QkvaFindAdapterSlot(found, pos)) return;
    const uint32_t instance = (pos[2] & 0x0Eu) / 2;
    const uint32_t engine = 0xC0000u + 0x2000u * (pos[2] / 16u) + 0x1C00u + 0x80u * instance;
    found->segment = (uint16_t)(engine >> 4);
}

int QkvaRun(const char* dpxspath) {
    // "DPXSPATH=" and at most 128 bytes of the value.
    char env[9 + 128 + 1];
    const char* entry = nullptr;
    if (dpxspath) {
        memcpy(env, "DPXSPATH=", 9);
        const size_t n = strnlen(dpxspath, 128);
        memcpy(env + 9, dpxspath, n);
        env[9 + n] = 0;
        entry = env;
    }
    QkvaFound f;
    QkvaDetectAdapter(entry, &f);
    if (!f.segment)
        dos_printf("\nKVA not found.\n\n");
    else if (f.board)
        dos_printf("\nX=%04x-%04x\n\n", f.segment, (unsigned)(uint16_t)(f.segment + 15));
    else
        dos_printf("\nYou don't need to add 'X' parameter for EMM386.EXE\n\n");
    return 0;
}
