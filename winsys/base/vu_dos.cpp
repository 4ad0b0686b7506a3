// System services on DOS. Each call is one or two DOS functions issued from
// protected mode through the PC; the extended open goes through the DPMI
// host's real-mode interrupt call with its name in conventional memory.
#include "vu_dos.h"

#include <string.h>

#include <pc/pc.h>

#include "vu_codepage.h"
#include "vu_heap.h"

namespace {

// Pointers go to DOS as 32-bit offsets in EDX, ESI or EDI; a search handle is the same number for
// its record.
inline uint32_t Flat(const void* p) { return (uint32_t)(uintptr_t)p; }

// int 21h; answers 0, or the DOS error in AX when carry is set.
uint32_t Dos(PcRegs& r) {
    // Clearing carry first keeps a stale flag from passing for an error when a function leaves it
    // alone. On success the results stay in r for the caller.
    r.eflags &= ~PC_FLAG_CF;
    PcInt86(0x21, &r);
    return (r.eflags & PC_FLAG_CF) ? r.ax : 0;
}

// The write to port 80h serves only as a short pause between accesses to the timer and speaker
// ports.
void IoDelay() { PcOutPort8(0x80, 0); }

// Runs from 0 to 99 and wraps every second, so two readings can be compared only modulo 100.
uint8_t ReadHundredths() {
    DateTimeRec dt;
    VuGetDateTime(&dt);
    return dt.hundredths;
}

#pragma pack(push, 1)
// The DOS search area followed by the attribute mask given to VuFindFirst.
struct SearchRec {
    // DOS keeps its place in the search here; find-next needs these bytes exactly as the previous
    // call left them.
    uint8_t reserved[21];
    uint8_t attribute;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];
    // Lies at offset 43 (21 + 1 + 2 + 2 + 4 + 13), just past what DOS writes, so it lasts through
    // the whole search.
    uint32_t mask;
};
#pragma pack(pop)
static_assert(sizeof(SearchRec) == 47, "DOS search area and mask");

void SetDta(SearchRec* s) {
    PcRegs r{};
    r.ah = 0x1A;
    r.edx = Flat(s);
    PcInt86(0x21, &r);
}

// Runs find-first or find-next until an entry carries every attribute of
// the mask's high byte; copies it into rec.
uint32_t FindAccepted(SearchRec* s, const char* pattern, FindRec* rec) {
    // The mask's low byte tells DOS what to list besides ordinary files; the high byte is checked
    // here. With 0x1010 DOS lists files and directories and required = 0x10 drops the files; with
    // 0x25 required is 0 and whatever DOS finds passes.
    uint32_t required = (s->mask >> 8) & 0xFF;
    for (;;) {
        // Set on every pass: DOS has a single current transfer area, and another search may have
        // pointed it at its own record.
        SetDta(s);
        PcRegs r{};
        if (pattern) {
            r.ah = 0x4E;
            r.ecx = s->mask & 0xFF;
            r.edx = Flat(pattern);
            // A rejected first entry must lead on to find-next; a second find-first would start
            // over and return the same entry without end.
            pattern = nullptr;
        } else {
            r.ah = 0x4F;
        }
        uint32_t err = Dos(r);
        if (err) return err;
        if ((s->attribute & required) != required) continue;
        memset(rec, 0, sizeof *rec);
        rec->date = s->date;
        rec->time = s->time;
        rec->size = s->size;
        rec->attributes = s->attribute;
        memcpy(rec->name, s->name, 12);
        rec->name[12] = 0;
        rec->nameLength = (uint8_t)strlen(rec->name);
        return 0;
    }
}

}  // namespace

// Write-only creations are prepared with an older DOS function, then the extended open gives the
// handle. *file and *action are set only on success, and the caller must close the handle.
uint32_t VuOpenFile(const char* name, uint32_t* file, uint32_t* action, uint32_t,
                    uint32_t attributes, uint32_t openFlags, uint32_t openMode, uint32_t) {
    if (!name || !file) return VUERR_INVALID_PARAMETER;
    size_t len = strlen(name);
    // The name travels in the 80-byte block with its zero.
    if (len > 79) return VUERR_PATH_NOT_FOUND;
    // The low three bits hold the access: VU_MODE_WRITE (0x41) and VU_MODE_WRITE_EXCLUSIVE (0x11)
    // both give 1, write only.
    uint32_t access = openMode & 7;
    if (access == 1 && openFlags == VU_CREATE_NEW) {
        // Function 5Bh fails if the file exists, which returns error 80 with the file untouched.
        // The empty file it makes is closed and deleted again, or the extended open below, which
        // also insists on a new name, would fail on it.
        PcRegs r{};
        r.ah = 0x5B;
        r.ecx = attributes & 0xFFFF;
        r.edx = Flat(name);
        uint32_t err = Dos(r);
        if (err) return err;
        PcRegs c{};
        c.ah = 0x3E;
        c.ebx = r.ax;
        Dos(c);
        VuDeleteFile(name);
    } else if (access == 1 && openFlags == VU_CREATE_OR_TRUNCATE) {
        // Function 3Ch makes the file or empties it. Its handle is closed at once, since the
        // caller gets the one from the extended open; whatever error DOS gives here becomes
        // VUERR_TRUNCATE_FAILED.
        PcRegs r{};
        r.ah = 0x3C;
        r.ecx = 0;
        r.edx = Flat(name);
        if (Dos(r)) return VUERR_TRUNCATE_FAILED;
        PcRegs c{};
        c.ah = 0x3E;
        c.ebx = r.ax;
        Dos(c);
    }
    // Start-up obtains the block; a program that uses the services before
    // (or without) it gets one on the first open.
    if (!VuTransferBufferSegment() && !VuAllocTransferBuffer()) return VUERR_NO_MEMORY;
    uint16_t seg = VuTransferBufferSegment();
    PcMemWrite(PcSegOff(seg, 0), name, len + 1);
    PcRmcs rm{};
    rm.eax = 0x6C00;
    // The added bit makes DOS return critical errors to the caller instead of raising int 24h:
    // mode 0x41 goes out as 0x2041.
    rm.ebx = (openMode + 0x2000) & 0xFFFF;
    rm.ecx = attributes & 0xFFFF;
    rm.edx = openFlags & 0xFFFF;
    rm.ds = seg;
    rm.esi = 0;
    PcRegs r{};
    r.eax = 0x0300;
    r.ebx = 0x21;
    r.ecx = 0;
    r.edi = Flat(&rm);
    PcInt86(0x31, &r);
    // There are two carry flags: the one in r says whether the host could make the call at all,
    // the one in rm.flags whether DOS opened the file. rm holds an answer only when the first is
    // clear.
    if (r.eflags & PC_FLAG_CF) return VUERR_INVALID_PARAMETER;
    if (rm.flags & PC_FLAG_CF) return rm.eax & 0xFFFF;
    *file = rm.eax & 0xFFFF;
    if (action) *action = rm.ecx & 0xFFFF;
    return 0;
}

uint32_t VuReadFile(uint32_t file, void* buffer, uint32_t length, uint32_t* bytesRead) {
    PcRegs r{};
    r.ah = 0x3F;
    r.ebx = file;
    r.ecx = length;
    r.edx = Flat(buffer);
    uint32_t err = Dos(r);
    // Reaching the end of the file is no error: the call answers 0 with a count below length.
    if (bytesRead) *bytesRead = err ? 0 : r.eax;
    return err;
}

uint32_t VuWriteFile(uint32_t file, const void* buffer, uint32_t length, uint32_t* bytesWritten) {
    PcRegs r{};
    r.ah = 0x40;
    r.ebx = file;
    r.ecx = length;
    r.edx = Flat(buffer);
    uint32_t err = Dos(r);
    if (bytesWritten) *bytesWritten = err ? 0 : r.eax;
    return err;
}

uint32_t VuSetFilePointer(uint32_t file, int32_t distance, uint32_t method, uint32_t* newPos) {
    PcRegs r{};
    r.ah = 0x42;
    r.al = (uint8_t)method;
    r.ebx = file;
    // The signed distance travels as two halves in CX:DX: -5 is 0xFFFFFFFB, so CX = 0xFFFF and DX
    // = 0xFFFB. The new position returns in DX:AX.
    r.ecx = ((uint32_t)distance >> 16) & 0xFFFF;
    r.edx = (uint32_t)distance & 0xFFFF;
    uint32_t err = Dos(r);
    if (newPos) *newPos = err ? 0 : ((uint32_t)r.dx << 16 | r.ax);
    return err;
}

uint32_t VuCloseFile(uint32_t file) {
    PcRegs r{};
    r.ah = 0x3E;
    r.ebx = file;
    return Dos(r);
}

uint32_t VuDeleteFile(const char* name) {
    if (!name) return VUERR_INVALID_PARAMETER;
    PcRegs r{};
    r.ah = 0x41;
    r.edx = Flat(name);
    return Dos(r);
}

uint32_t VuMoveFile(const char* from, const char* to) {
    if (!from || !to) return VUERR_INVALID_PARAMETER;
    PcRegs r{};
    r.ah = 0x56;
    r.edx = Flat(from);
    r.edi = Flat(to);
    return Dos(r);
}

uint32_t VuFindFirst(const char* pattern, uint32_t* search, uint32_t mask, FindRec* rec,
                     uint32_t size, uint32_t* count, uint32_t level) {
    // One entry per call is all that is supported, hence level 1 and *count 1. On any failure
    // *search keeps its old value and no record stays allocated.
    if (level != 1 || !count || *count != 1 || !rec || size < VU_FINDREC_MIN_SIZE || !search ||
        !pattern)
        return VUERR_INVALID_PARAMETER;
    SearchRec* s = (SearchRec*)VuAlloc(sizeof(SearchRec));
    if (!s) return VUERR_NO_SEARCH_MEMORY;
    memset(s, 0, sizeof *s);
    s->mask = mask;
    uint32_t err = FindAccepted(s, pattern, rec);
    if (err) {
        VuFree(s);
        return err;
    }
    *search = Flat(s);
    *count = 1;
    return 0;
}

uint32_t VuFindNext(uint32_t search, FindRec* rec, uint32_t, uint32_t*) {
    // These values are not record addresses. Any other is used as a pointer, so it must come from
    // VuFindFirst and not have been closed.
    if (search == 0 || search == 1 || search == 0xFFFFFFFFu || !rec) return VUERR_INVALID_HANDLE;
    return FindAccepted((SearchRec*)(uintptr_t)search, nullptr, rec);
}

uint32_t VuFindClose(uint32_t search) {
    if (search == 0xFFFFFFFFu) return VUERR_INVALID_HANDLE;
    if (search == 1 || search == 0) return 0;
    VuFree((void*)(uintptr_t)search);
    return 0;
}

uint32_t VuSetDefaultDisk(uint32_t drive) {
    if (drive < 1 || drive > 26) return VUERR_INVALID_DRIVE;
    PcRegs r{};
    r.ah = 0x0E;
    r.dl = (uint8_t)(drive - 1);
    PcInt86(0x21, &r);
    // Function 0Eh does not report a bad drive, so the current drive is read back. Drive 20 goes
    // out as 19; if drive C stays current, 2 comes back and the answer is VUERR_INVALID_DRIVE.
    PcRegs q{};
    q.ah = 0x19;
    PcInt86(0x21, &q);
    return q.al == drive - 1 ? 0u : (uint32_t)VUERR_INVALID_DRIVE;
}

uint32_t VuQueryCurrentDisk(uint32_t* drive, uint32_t* driveMap) {
    PcRegs r{};
    r.ah = 0x19;
    PcInt86(0x21, &r);
    if (drive) *drive = (uint32_t)r.al + 1;
    if (driveMap) *driveMap = 0;
    return 0;
}

uint32_t VuSetCurrentDir(const char* path) {
    if (!path) return VUERR_INVALID_PARAMETER;
    PcRegs r{};
    r.ah = 0x3B;
    r.edx = Flat(path);
    return Dos(r);
}

uint32_t VuQueryCurrentDir(uint32_t drive, char* buffer, uint32_t* length) {
    if (!length) return VUERR_INVALID_PARAMETER;
    // DOS may write up to 64 bytes, zero included, and is not told the buffer's size. The text has
    // neither drive nor leading backslash, and is empty in the root.
    if (*length < 64) {
        *length = 64;
        return VUERR_BUFFER_TOO_SMALL;
    }
    if (!buffer) return VUERR_INVALID_PARAMETER;
    PcRegs r{};
    r.ah = 0x47;
    r.dl = (uint8_t)drive;
    r.esi = Flat(buffer);
    return Dos(r);
}

uint32_t VuQueryDriveKind(uint32_t d) {
    PcRegs eq{};
    PcInt86(0x11, &eq);
    uint16_t equipment = eq.ax;
    // Equipment bit 0 says there are diskette drives, bit 6 that there is a second one. DOS must
    // not be asked about B: on a one-drive PC, because it lets B: stand for the same drive.
    if (d == 0 && !(equipment & 0x0001) && !(equipment & 0x0040)) return VU_DRIVE_ABSENT;
    if (d == 1 && (equipment & 0x0001) && !(equipment & 0x0040)) return VU_DRIVE_ABSENT;
    PcRegs r{};
    r.eax = 0x4409;
    r.ebx = d + 1;
    if (Dos(r)) return VU_DRIVE_ABSENT;
    // Bit 12 marks a remote drive, and CD-ROMs appear as such. Int 2Fh answers their count and
    // first drive number: first 3 and n 2 cover drives 3 and 4. BX starts at 0 so that without a
    // CD-ROM extension the range is empty.
    if (r.dx & 0x1000) {
        PcRegs c{};
        c.eax = 0x1500;
        c.ebx = 0;
        PcInt86(0x2F, &c);
        uint32_t n = c.bx, first = c.cx;
        return (first <= d && d < first + n) ? VU_DRIVE_CDROM : VU_DRIVE_REMOTE;
    }
    PcRegs m{};
    m.eax = 0x4408;
    m.ebx = d + 1;
    uint32_t err = Dos(m);
    // A drive that cannot answer the removable question counts as fixed.
    return (!err && m.ax == 0) ? VU_DRIVE_REMOVABLE : VU_DRIVE_FIXED;
}

uint32_t VuMakeFullPath(const char* name, char* out, uint32_t size) {
    if (!name || !out) return VUERR_INVALID_PARAMETER;
    char work[520];
    uint32_t drive;
    const char* rest = name;
    if (name[0] && name[1] == ':') {
        char c = name[0];
        if (c >= 'a' && c <= 'z') c = (char)(c - 32);
        if (c < 'A' || c > 'Z') return VUERR_INVALID_DRIVE;
        drive = (uint32_t)(c - 'A' + 1);
        rest = name + 2;
    } else {
        VuQueryCurrentDisk(&drive, nullptr);
    }
    size_t n = 0;
    // A path without a leading separator is relative even after a drive: "C:X.INI" starts from the
    // current directory of C:.
    if (rest[0] != '\\' && rest[0] != '/') {
        char cur[72] = {};
        uint32_t len = sizeof cur;
        uint32_t err = VuQueryCurrentDir(drive, cur, &len);
        if (err) return err;
        work[n++] = '\\';
        size_t cl = strlen(cur);
        memcpy(work + n, cur, cl);
        n += cl;
        if (cl) work[n++] = '\\';
    }
    size_t rl = strlen(rest);
    if (n + rl + 1 > sizeof work) return VUERR_BUFFER_TOO_SMALL;
    memcpy(work + n, rest, rl + 1);
    // Rebuild component by component; "\" is looked for only at character
    // starts (a second byte of a double-byte character may equal it).
    char result[520];
    size_t o = 0;
    result[o++] = (char)('A' + drive - 1);
    result[o++] = ':';
    const char* p = work;
    while (*p) {
        while (*p == '\\' || *p == '/') p++;
        if (!*p) break;
        const char* q = p;
        while (*q && *q != '\\' && *q != '/') q += (VuIsLeadByte((uint8_t)*q) && q[1]) ? 2 : 1;
        size_t cl = (size_t)(q - p);
        if (cl == 1 && p[0] == '.') {
        } else if (cl == 2 && p[0] == '.' && p[1] == '.') {
            // Back to the previous "\" at a character start (never above the root).
            char* last = nullptr;
            result[o] = 0;
            last = VuFindLastByte(result + 2, '\\');
            // In "C:\\A\\B" the last backslash is at 4, so ".." leaves "C:\\A". With only "C:"
            // left there is none, and o stays 2.
            o = last ? (size_t)(last - result) : 2;
        } else {
            // "\", the component and the closing zero must fit.
            if (o + 1 + cl + 1 > sizeof result) return VUERR_BUFFER_TOO_SMALL;
            result[o++] = '\\';
            memcpy(result + o, p, cl);
            o += cl;
        }
        p = q;
    }
    // Components bring their own leading backslash, so only a bare root still lacks one: "C:"
    // becomes "C:\\".
    if (o == 2) result[o++] = '\\';
    result[o] = 0;
    // out is written only once the whole result is known to fit, so a refused call leaves it
    // unchanged.
    if (o + 1 > size) return VUERR_BUFFER_TOO_SMALL;
    memcpy(out, result, o + 1);
    return 0;
}

// Every field is filled except timezone, which keeps the caller's value.
uint32_t VuGetDateTime(DateTimeRec* dt) {
    if (!dt) return VUERR_INVALID_PARAMETER;
    PcRegs t{};
    t.ah = 0x2C;
    PcInt86(0x21, &t);
    PcRegs d{};
    d.ah = 0x2A;
    PcInt86(0x21, &d);
    dt->hours = t.ch;
    dt->minutes = t.cl;
    dt->seconds = t.dh;
    dt->hundredths = t.dl;
    dt->day = d.dl;
    dt->month = d.dh;
    dt->year = d.cx;
    dt->weekday = d.al;
    return 0;
}

uint32_t VuSetDateTime(const DateTimeRec* dt) {
    if (!dt) return VUERR_INVALID_PARAMETER;
    PcRegs t{};
    t.ah = 0x2D;
    t.ch = dt->hours;
    t.cl = dt->minutes;
    t.dh = dt->seconds;
    t.dl = dt->hundredths;
    PcInt86(0x21, &t);
    PcRegs d{};
    d.ah = 0x2B;
    d.ecx = dt->year;
    d.dh = dt->month;
    d.dl = dt->day;
    PcInt86(0x21, &d);
    // Both functions report through AL, not carry. One may have taken effect although the other
    // was refused; weekday and timezone are not used.
    return (t.al == 0 && d.al == 0) ? 0u : (uint32_t)VUERR_INVALID_DATA;
}

uint32_t VuSleep(uint32_t ms) {
    if (ms == 0) return 0;
    uint8_t prev = ReadHundredths();
    int64_t left = ms;
    while (left > 0) {
        uint8_t now = ReadHundredths();
        // Adding 100 before the modulo handles the wrap: from 98 to 3 gives 5, or 50 ms. The clock
        // must be polled more than once a second, or whole seconds go uncounted.
        uint32_t elapsed = (uint32_t)(now + 100 - prev) % 100;
        left -= (int64_t)elapsed * 10;
        prev = now;
    }
    return 0;
}

void VuSpeakerTone(uint32_t f) {
    if (f == 0) {
        uint8_t v = PcInPort8(0x61);
        IoDelay();
        PcOutPort8(0x61, v & ~3);
        IoDelay();
        return;
    }
    if (f < 37 || f > 32767) return;
    // The timer takes a 16-bit divisor: 440 Hz gives 2711 (0x0A97), sent as 0x97 then 0x0A, the
    // order that 0xB6 announces. The lowest frequency, 37, gives 32248, which still fits.
    uint32_t divisor = 1193180u / f;
    PcOutPort8(0x43, 0xB6);
    IoDelay();
    PcOutPort8(0x42, (uint8_t)(divisor & 0xFF));
    IoDelay();
    PcOutPort8(0x42, (uint8_t)(divisor >> 8));
    IoDelay();
    // Bits 0 and 1 connect the timer to the speaker; the port is read first so that its other bits
    // keep their values.
    uint8_t v = PcInPort8(0x61);
    IoDelay();
    PcOutPort8(0x61, v | 3);
    IoDelay();
}

uint32_t VuBeep(uint32_t frequency, uint32_t duration) {
    if (duration == 0) return 0;
    uint8_t start = ReadHundredths();
    // Waiting for the clock to step starts the duration at a fresh reading rather than somewhere
    // inside one.
    while (ReadHundredths() == start) {}
    VuSpeakerTone(frequency);
    VuSleep(duration);
    VuSpeakerTone(0);
    return 0;
}
