// int 21h file handles: the handle table of each program (in its PSP at 18h,
// twenty entries, FFh unused) indexes the machine's system file table, as in
// DOS. Handles 0-4 are CON, CON, CON, AUX and PRN; a child inherits every
// handle not opened with the no-inherit bit.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "dos_impl.h"
#include "machine.h"

namespace {

// The largest file a DOS drive can hold.
constexpr off_t kDosFileMax = 0x7FFFFFFF;

uint8_t g_local_jft[PC_DOS_JFT_SIZE];  // a program without PSP (early start-up)
bool g_started;                        // the handle table was set up (and is to be closed)

PcDosSftEntry* Sft() { return PcM()->dos.sft; }

uint8_t* Jft() {
    uint16_t psp = DosOwnPsp();
    if (psp) {
        if (uint8_t* p = PcConvPtr((uint32_t)psp * 16)) return p + 0x18;
    }
    return g_local_jft;
}

// Brings the reference counts back to the handles that really exist: those
// in the PSPs of the arena (blocks owned by themselves that start with
// int 20h). A program that ended without int 21h 4Ch leaves references
// behind; its PSP block is free by then.
void SftCollect() {
    PcMachine* m = PcM();
    uint16_t counted[PC_DOS_SFT_SIZE] = {};
    uint16_t end = m->dos.arena_end ? m->dos.arena_end : PC_DOS_ARENA_END;
    uint32_t seg = PC_DOS_ARENA_SEG;
    for (int guard = 0;; ++guard) {
        if (seg >= end || guard > 0xA000) return;  // a broken chain: leave it
        const uint8_t* mcb = m->conv + seg * 16;
        if (mcb[0] != 'M' && mcb[0] != 'Z') return;
        uint16_t owner = (uint16_t)(mcb[1] | mcb[2] << 8), size = (uint16_t)(mcb[3] | mcb[4] << 8);
        const uint8_t* blk = m->conv + (seg + 1) * 16;
        if (owner == seg + 1 && size >= 0x10 && blk[0] == 0xCD && blk[1] == 0x20)
            for (int h = 0; h < PC_DOS_JFT_SIZE; ++h)
                if (blk[0x18 + h] < PC_DOS_SFT_SIZE) ++counted[blk[0x18 + h]];
        if (mcb[0] == 'Z') break;
        seg += 1u + size;
    }
    if (DosOwnPsp() == 0)
        for (int h = 0; h < PC_DOS_JFT_SIZE; ++h)
            if (g_local_jft[h] < PC_DOS_SFT_SIZE) ++counted[g_local_jft[h]];
    PcDosSftEntry* s = Sft();
    for (int i = 0; i < PC_DOS_SFT_SIZE; ++i) {
        if (s[i].kind == PC_SFT_FREE || counted[i] >= s[i].refs) continue;
        s[i].refs = counted[i];
        if (s[i].refs == 0) s[i].kind = PC_SFT_FREE;
    }
}

int NewSft() {
    PcDosSftEntry* s = Sft();
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < PC_DOS_SFT_SIZE; ++i)
            if (s[i].kind == PC_SFT_FREE) {
                memset(&s[i], 0, sizeof s[i]);
                s[i].fd = -1;
                return i;
            }
        if (pass == 0) SftCollect();
    }
    return -1;
}

int FreeJftSlot(const uint8_t* jft) {
    for (int i = 0; i < PC_DOS_JFT_SIZE; ++i)
        if (jft[i] == 0xFF) return i;
    return -1;
}

uint16_t DeviceInfo(uint8_t dev) {
    switch (dev) {
        case PC_DEV_CON: return 0x80D3;
        case PC_DEV_NUL: return 0x8084;
        case PC_DEV_AUX: return 0x80C0;
        case PC_DEV_PRN: return 0xA0C0;
    }
    return 0x8080;
}

// The SFT entry of a handle of this program, or null.
PcDosSftEntry* EntryOf(uint16_t h, int* index = nullptr) {
    if (h >= PC_DOS_JFT_SIZE) return nullptr;
    uint8_t e = Jft()[h];  // which starts the program's DOS state if need be
    if (e == 0xFF || e >= PC_DOS_SFT_SIZE) return nullptr;
    PcDosSftEntry* s = &Sft()[e];
    if (s->kind == PC_SFT_FREE || s->refs == 0) return nullptr;
    if (index) *index = e;
    return s;
}

// Binds a new SFT entry to the lowest free handle; answers the handle or a
// negative error (the entry is released on failure).
int32_t BindHandle(int e) {
    uint8_t* jft = Jft();
    int h = FreeJftSlot(jft);
    if (h < 0) {
        PcDosSftEntry& s = Sft()[e];
        if (s.kind == PC_SFT_FILE && s.fd >= 0) close(s.fd);
        s.kind = PC_SFT_FREE;
        return -DOSERR_TOO_MANY_OPEN;
    }
    Sft()[e].refs = 1;
    jft[h] = (uint8_t)e;
    return h;
}

int32_t OpenDevice(const DosPath& p, uint16_t mode) {
    int e = NewSft();
    if (e < 0) return -DOSERR_TOO_MANY_OPEN;
    PcDosSftEntry& s = Sft()[e];
    s.kind = PC_SFT_DEVICE;
    s.device = (uint8_t)p.device;
    s.drive = (uint8_t)p.device_unit;
    s.mode = mode;
    s.info = p.installed ? (uint16_t)(p.installed->info | 0x80) : DeviceInfo(s.device);
    if (p.installed) snprintf(s.devname, sizeof s.devname, "%s", p.installed->name);
    return BindHandle(e);
}

uint16_t ErrnoToDos(int err, uint16_t notfound = DOSERR_FILE_NOT_FOUND) {
    switch (err) {
        case ENOENT: return notfound;
        case ENOTDIR: return DOSERR_PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE: return DOSERR_TOO_MANY_OPEN;
        case EEXIST: return DOSERR_FILE_EXISTS;
        default: return DOSERR_ACCESS;
    }
}

const char* RootOf(const DosPath& p) { return PcM()->dos.drives[p.drive].root; }

int32_t OpenHost(const DosPath& p, uint16_t mode, int oflags) {
    int e = NewSft();
    if (e < 0) return -DOSERR_TOO_MANY_OPEN;
    int acc = mode & 7;
    int fl = acc == 0 ? O_RDONLY : acc == 1 ? O_WRONLY : O_RDWR;
    fl |= oflags;
    if (mode & 0x80) fl |= O_CLOEXEC;
    int fd = DosHostOpen(RootOf(p), p.m.host, fl);
    if (fd < 0) return -ErrnoToDos(errno);
    PcDosSftEntry& s = Sft()[e];
    struct stat st;
    if (fstat(fd, &st) == 0) {
        s.host_dev = (uint64_t)st.st_dev;
        s.host_ino = (uint64_t)st.st_ino;
    }
    s.kind = PC_SFT_FILE;
    s.fd = fd;
    s.mode = mode;
    s.drive = (uint8_t)p.drive;
    s.info = (uint16_t)(p.drive & 0x3F) | 0x40;  // not written yet (kInfoClean)
    return BindHandle(e);
}

// The read-only attribute is the missing owner write permission (whoever
// the PC runs as).
bool ReadOnly(const char* host) {
    struct stat st;
    return stat(host, &st) == 0 && !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR);
}

// File entries' info word: not written since opened (bit 6), and a date
// and time given with 5701h that closing keeps (bit 14), as DOS keeps them.
constexpr uint16_t kInfoClean = 0x40;
constexpr uint16_t kInfoKeepTime = 0x4000;

// A file made or changed gets the DOS clock's date and time, not the host's:
// with a virtual clock or a set date, listings repeat exactly.
void StampNow(int fd) {
    struct timespec ts[2];
    ts[0].tv_sec = 0;
    ts[0].tv_nsec = UTIME_OMIT;
    ts[1].tv_sec = (time_t)DosNowUnix();
    ts[1].tv_nsec = 0;
    futimens(fd, ts);
}

void StampHandle(int32_t h) {
    int e;
    if (PcDosSftEntry* s = EntryOf((uint16_t)h, &e))
        if (s->kind == PC_SFT_FILE && s->fd >= 0) StampNow(s->fd);
}

// Attributes of the file just opened on handle h: set through its
// descriptor, never by its name again.
void SetHandleAttr(int32_t h, uint8_t attr) {
    PcDosSftEntry* s = EntryOf((uint16_t)h);
    if (s && s->kind == PC_SFT_FILE && s->fd >= 0) DosHostSetAttr(DosFdPath(s->fd).c_str(), attr);
}

uint16_t CreateCommon(const char* name, uint16_t attr, int must_be_new, int32_t* handle) {
    DosPath p;
    uint16_t e = DosResolve(name, &p, 0);
    if (e) return e;
    if (attr & (DOSATTR_VOLUME | DOSATTR_DIRECTORY)) return DOSERR_ACCESS;
    if (p.device) {
        if (must_be_new) return DOSERR_FILE_EXISTS;
        int32_t h = OpenDevice(p, 2);
        if (h < 0) return (uint16_t)-h;
        *handle = h;
        return 0;
    }
    if (!p.m.last[0]) return DOSERR_ACCESS;  // the root
    if (p.m.exists) {
        if (must_be_new) return DOSERR_FILE_EXISTS;
        if (p.m.isdir) return DOSERR_ACCESS;
        if (ReadOnly(p.m.host)) return DOSERR_ACCESS;
    }
    int32_t h = OpenHost(p, 2, O_CREAT | (must_be_new ? O_EXCL : O_TRUNC));
    if (h < 0) return (uint16_t)-h;
    StampHandle(h);
    if ((attr & (DOSATTR_READONLY | DOSATTR_HIDDEN | DOSATTR_SYSTEM)) || p.m.exists)
        SetHandleAttr(h, (uint8_t)(attr | DOSATTR_ARCHIVE));
    *handle = h;
    return 0;
}

uint16_t OpenCommon(const char* name, uint16_t mode, int32_t* handle) {
    if ((mode & 7) > 2) return DOSERR_ACCESS_CODE;
    DosPath p;
    uint16_t e = DosResolve(name, &p, 0);
    if (e) return e;
    if (p.device) {
        int32_t h = OpenDevice(p, mode);
        if (h < 0) return (uint16_t)-h;
        *handle = h;
        return 0;
    }
    if (!p.m.exists) return DOSERR_FILE_NOT_FOUND;
    if (p.m.isdir) return DOSERR_ACCESS;
    if ((mode & 7) != 0 && ReadOnly(p.m.host)) return DOSERR_ACCESS;
    int32_t h = OpenHost(p, mode, 0);
    if (h < 0) return (uint16_t)-h;
    *handle = h;
    return 0;
}

// Extended open/create (6C00h): action low nibble for an existing file
// (0 fail, 1 open, 2 replace), high nibble for a missing one (0 fail,
// 1 create). *taken: 1 opened, 2 created, 3 replaced.
uint16_t ExtendedOpen(const char* name, uint16_t mode, uint16_t attr, uint8_t action,
                      int32_t* handle, uint16_t* taken) {
    uint8_t lo = action & 0x0F, hi = action >> 4;
    if (lo > 2 || hi > 1) return DOSERR_FUNCTION;
    if ((mode & 7) > 2) return DOSERR_ACCESS_CODE;
    DosPath p;
    uint16_t e = DosResolve(name, &p, 0);
    if (e) return e;
    if (p.device) {
        int32_t h = OpenDevice(p, mode);
        if (h < 0) return (uint16_t)-h;
        *handle = h;
        *taken = 1;
        return 0;
    }
    if (!p.m.last[0]) return DOSERR_ACCESS;
    if (p.m.exists) {
        if (p.m.isdir) return DOSERR_ACCESS;
        if (lo == 0) return DOSERR_FILE_EXISTS;
        if (lo == 2) {
            if (ReadOnly(p.m.host)) return DOSERR_ACCESS;
            // Replaced whatever the access asked for (a read-only open too).
            int fd = DosHostOpen(RootOf(p), p.m.host, O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd < 0) return ErrnoToDos(errno);
            close(fd);
            int32_t h = OpenHost(p, mode, 0);
            if (h < 0) return (uint16_t)-h;
            StampHandle(h);
            SetHandleAttr(
                h, (uint8_t)((attr & ~(DOSATTR_VOLUME | DOSATTR_DIRECTORY)) | DOSATTR_ARCHIVE));
            *handle = h;
            *taken = 3;
            return 0;
        }
        if ((mode & 7) != 0 && ReadOnly(p.m.host)) return DOSERR_ACCESS;
        int32_t h = OpenHost(p, mode, 0);
        if (h < 0) return (uint16_t)-h;
        *handle = h;
        *taken = 1;
        return 0;
    }
    if (hi == 0) return DOSERR_FILE_NOT_FOUND;
    if (attr & (DOSATTR_VOLUME | DOSATTR_DIRECTORY)) return DOSERR_ACCESS;
    int32_t h = OpenHost(p, mode, O_CREAT | O_EXCL);
    if (h < 0) return (uint16_t)-h;
    StampHandle(h);
    if (attr & (DOSATTR_READONLY | DOSATTR_HIDDEN | DOSATTR_SYSTEM))
        SetHandleAttr(h, (uint8_t)(attr | DOSATTR_ARCHIVE));
    *handle = h;
    *taken = 2;
    return 0;
}

// Closes a handle of this program: 0 or 6.
uint16_t CloseHandle(uint16_t h) {
    int e;
    PcDosSftEntry* s = EntryOf(h, &e);
    if (!s) return DOSERR_HANDLE;
    uint8_t* jft = Jft();
    jft[h] = 0xFF;
    if (s->kind == PC_SFT_FILE) {
        bool other = false;
        for (int i = 0; i < PC_DOS_JFT_SIZE; ++i)
            if (jft[i] == e) other = true;
        if (!other && s->fd >= 0) {
            // Closing a file that was written dates it, unless 5701h gave it
            // a date and time of its own.
            if (!(s->info & (kInfoClean | kInfoKeepTime))) StampNow(s->fd);
            close(s->fd);
        }
    }
    if (--s->refs == 0) s->kind = PC_SFT_FREE;
    return 0;
}

int32_t DeviceWrite(PcDosSftEntry* s, const uint8_t* p, uint32_t n) {
    switch (s->device) {
        case PC_DEV_CON: DosConsoleWrite(p, n); return (int32_t)n;
        case PC_DEV_NUL: return (int32_t)n;
        case PC_DEV_PRN:
            for (uint32_t i = 0; i < n; ++i) {
                PcRegs r{};
                r.ah = 0x00;
                r.al = p[i];
                r.dx = s->drive;
                PcInt86Real(0x17, &r);
            }
            return (int32_t)n;
        case PC_DEV_AUX:
            for (uint32_t i = 0; i < n; ++i) {
                PcRegs r{};
                r.ah = 0x01;
                r.al = p[i];
                r.dx = s->drive;
                PcInt86Real(0x14, &r);
            }
            return (int32_t)n;
        case PC_DEV_INSTALLED: {
            const PcDosDevice* d = DosFindInstalled(s->devname);
            if (!d || !d->write) return -DOSERR_WRITE_FAULT;
            return d->write(p, n);
        }
    }
    return (int32_t)n;
}

int32_t DeviceRead(PcDosSftEntry* s, uint8_t* p, uint32_t n) {
    switch (s->device) {
        case PC_DEV_CON:
            if (s->info & 0x20) {  // raw mode: characters as they come
                uint32_t k = 0;
                while (k < n) {
                    p[k++] = DosConsoleGetKey();
                    if (!DosConsoleKeyReady()) break;
                }
                return (int32_t)k;
            }
            return (int32_t)DosConsoleReadLine(p, n);
        case PC_DEV_INSTALLED: {
            const PcDosDevice* d = DosFindInstalled(s->devname);
            if (!d || !d->read) return -DOSERR_READ_FAULT;
            return d->read(p, n);
        }
    }
    return 0;  // NUL, AUX and PRN read as empty
}

}  // namespace

// Reads an ASCIIZ name argument; 0 or a DOS error.
uint16_t DosGetName(int real, uint16_t seg, uint32_t off, char* out, size_t max) {
    int got = PcArgString(real, seg, off, out, (uint32_t)max);
    if (got < 0) return DOSERR_PATH_NOT_FOUND;
    size_t n = (size_t)got;
    // Trailing blanks are not part of a DOS name.
    while (n > 0 && out[n - 1] == ' ') out[--n] = 0;
    if (n == 0) return DOSERR_PATH_NOT_FOUND;
    return 0;
}

int32_t DosHandleWrite(uint16_t h, const void* buf, uint32_t n) {
    PcDosSftEntry* s = EntryOf(h);
    if (!s) return -DOSERR_HANDLE;
    if ((s->mode & 7) == 0 && s->kind == PC_SFT_FILE) return -DOSERR_ACCESS;
    if (s->kind == PC_SFT_DEVICE) return DeviceWrite(s, (const uint8_t*)buf, n);
    // No file on a DOS drive grows past what the drive can hold (free space
    // reports at most 2 GB); the pointer may stand far beyond that after a
    // seek before the start, which wraps.
    const off_t pos = lseek(s->fd, 0, SEEK_CUR);
    if (pos < 0) return -DOSERR_ACCESS;
    if (n == 0) {
        // A write of nothing sets the file's end at the current position.
        if (pos > kDosFileMax || ftruncate(s->fd, pos) != 0) return -DOSERR_ACCESS;
        s->info &= ~0x40;
        return 0;
    }
    if (pos >= kDosFileMax) return 0;  // as on a full disk: nothing written
    if ((uint64_t)pos + n > (uint64_t)kDosFileMax) n = (uint32_t)(kDosFileMax - pos);
    uint32_t done = 0;
    while (done < n) {
        ssize_t w = write(s->fd, (const uint8_t*)buf + done, n - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (done == 0 && errno != ENOSPC) return -DOSERR_ACCESS;
            break;  // a full disk: DOS answers the shorter count
        }
        if (w == 0) break;
        done += (uint32_t)w;
    }
    s->info &= ~0x40;
    return (int32_t)done;
}

int32_t DosHandleRead(uint16_t h, void* buf, uint32_t n) {
    PcDosSftEntry* s = EntryOf(h);
    if (!s) return -DOSERR_HANDLE;
    if ((s->mode & 7) == 1 && s->kind == PC_SFT_FILE) return -DOSERR_ACCESS;
    if (s->kind == PC_SFT_DEVICE) return DeviceRead(s, (uint8_t*)buf, n);
    uint32_t done = 0;
    while (done < n) {
        ssize_t k = read(s->fd, (uint8_t*)buf + done, n - done);
        if (k < 0) {
            if (errno == EINTR) continue;
            if (done == 0) return -DOSERR_READ_FAULT;
            break;
        }
        if (k == 0) break;
        done += (uint32_t)k;
    }
    return (int32_t)done;
}

int DosHandleIsCon(uint16_t h) {
    PcDosSftEntry* s = EntryOf(h);
    return s && s->kind == PC_SFT_DEVICE && s->device == PC_DEV_CON;
}

void DosFilesProcessStart(void) {
    g_started = true;
    memset(g_local_jft, 0xFF, sizeof g_local_jft);
    uint16_t psp = DosOwnPsp();
    uint8_t* jft = Jft();
    memset(jft, 0xFF, PC_DOS_JFT_SIZE);
    SftCollect();
    if (psp) {
        // The PSP's handle count and far pointer to its table.
        PcPoke16((uint32_t)psp * 16 + 0x32, PC_DOS_JFT_SIZE);
        PcPoke16((uint32_t)psp * 16 + 0x34, 0x18);
        PcPoke16((uint32_t)psp * 16 + 0x36, psp);
    }
    uint16_t parent = psp ? PcPeek16((uint32_t)psp * 16 + 0x16) : 0;
    const uint8_t* pj = (parent && parent != psp) ? PcConvPtr((uint32_t)parent * 16) : nullptr;
    PcDosSftEntry* sft = Sft();
    if (pj && pj[0] == 0xCD && pj[1] == 0x20) {
        pj += 0x18;
        for (int h = 0; h < PC_DOS_JFT_SIZE; ++h) {
            uint8_t e = pj[h];
            if (e == 0xFF || e >= PC_DOS_SFT_SIZE) continue;
            PcDosSftEntry& s = sft[e];
            if (s.kind == PC_SFT_FREE || (s.mode & 0x80)) continue;
            if (s.kind == PC_SFT_FILE) {
                // Trust the descriptor number only if it is still that file.
                struct stat st;
                if (fstat(s.fd, &st) != 0 || (uint64_t)st.st_dev != s.host_dev ||
                    (uint64_t)st.st_ino != s.host_ino)
                    continue;
            }
            jft[h] = e;
            ++s.refs;
        }
        return;
    }
    // The first program: the standard devices.
    static const uint8_t kDev[3] = {PC_DEV_CON, PC_DEV_AUX, PC_DEV_PRN};
    for (int i = 0; i < 3; ++i) {
        int e = NewSft();
        if (e < 0) return;
        PcDosSftEntry& s = sft[e];
        s.kind = PC_SFT_DEVICE;
        s.device = kDev[i];
        s.mode = 2;
        s.info = DeviceInfo(kDev[i]);
        if (i == 0) {
            s.refs = 3;
            jft[0] = jft[1] = jft[2] = (uint8_t)e;
        } else {
            s.refs = 1;
            jft[2 + i] = (uint8_t)e;
        }
    }
}

void DosFilesProcessEnd(void) {
    if (!g_started || !PcM()) return;
    for (uint16_t h = 0; h < PC_DOS_JFT_SIZE; ++h) CloseHandle(h);
    g_started = false;
}

int DosFileInt21(PcRegs* r, int real) {
    char name[260];
    switch (r->ah) {
        case 0x3C:
        case 0x5B: {
            uint16_t e = DosGetName(real, r->ds, r->edx, name, sizeof name);
            int32_t h = 0;
            if (!e) e = CreateCommon(name, r->cx, r->ah == 0x5B, &h);
            if (e) return DosFail(r, e), 1;
            r->eax = (uint32_t)h;
            DosOk(r);
            return 1;
        }
        case 0x3D: {
            uint16_t e = DosGetName(real, r->ds, r->edx, name, sizeof name);
            int32_t h = 0;
            if (!e) e = OpenCommon(name, r->al, &h);
            if (e) return DosFail(r, e), 1;
            r->eax = (uint32_t)h;
            DosOk(r);
            return 1;
        }
        case 0x3E: {
            uint16_t e = CloseHandle(r->bx);
            if (e) return DosFail(r, e), 1;
            DosOk(r);
            return 1;
        }
        case 0x3F:
        case 0x40: {
            uint32_t n = DosCount(r, real);
            void* buf = PcArgBuf(real, r->ds, r->edx, n);
            if (!buf && n) return DosFail(r, DOSERR_ACCESS), 1;
            if (EntryOf(r->bx) == nullptr) return DosFail(r, DOSERR_HANDLE), 1;
            int32_t k =
                r->ah == 0x3F ? DosHandleRead(r->bx, buf, n) : DosHandleWrite(r->bx, buf, n);
            if (k < 0) return DosFail(r, (uint16_t)-k), 1;
            r->eax = (uint32_t)k;
            DosOk(r);
            return 1;
        }
        case 0x42: {
            PcDosSftEntry* s = EntryOf(r->bx);
            if (!s) return DosFail(r, DOSERR_HANDLE), 1;
            if (r->al > 2) return DosFail(r, DOSERR_FUNCTION), 1;
            if (s->kind == PC_SFT_DEVICE) {
                r->eax = 0;
                r->dx = 0;
                DosOk(r);
                return 1;
            }
            int32_t dist = (int32_t)((uint32_t)r->cx << 16 | r->dx);
            int64_t base = 0;
            if (r->al == 1) {
                base = lseek(s->fd, 0, SEEK_CUR);
            } else if (r->al == 2) {
                struct stat st;
                base = fstat(s->fd, &st) == 0 ? st.st_size : -1;
            }
            if (base < 0) return DosFail(r, DOSERR_ACCESS), 1;
            int64_t pos = r->al == 0 ? (int64_t)(uint32_t)dist : base + dist;
            // DOS lets the pointer go before the start without an error; the
            // position wraps around in its 32-bit arithmetic.
            if (pos < 0) pos = (int64_t)(uint32_t)pos;
            if (lseek(s->fd, (off_t)pos, SEEK_SET) < 0) return DosFail(r, DOSERR_ACCESS), 1;
            r->eax = (uint32_t)pos & 0xFFFF;
            r->dx = (uint16_t)((uint32_t)pos >> 16);
            DosOk(r);
            return 1;
        }
        case 0x41: {
            uint16_t e = DosGetName(real, r->ds, r->edx, name, sizeof name);
            DosPath p;
            if (!e) e = DosResolve(name, &p, 0);
            if (!e && p.device) e = DOSERR_ACCESS;
            if (!e && !p.m.exists) e = DOSERR_FILE_NOT_FOUND;
            if (!e && (p.m.isdir || !p.m.last[0])) e = DOSERR_ACCESS;
            if (!e) {
                struct stat st;
                if (stat(p.m.host, &st) == 0 && !(st.st_mode & S_IWUSR)) e = DOSERR_ACCESS;
            }
            if (!e) DosHostForgetAttr(p.m.host);
            if (!e && DosHostUnlink(RootOf(p), p.m.host) != 0) e = ErrnoToDos(errno);
            if (e) return DosFail(r, e), 1;
            DosOk(r);
            return 1;
        }
        case 0x43: {
            uint16_t e = DosGetName(real, r->ds, r->edx, name, sizeof name);
            DosPath p;
            if (!e && r->al > 1) e = DOSERR_FUNCTION;
            if (!e) e = DosResolve(name, &p, 0);
            if (!e && p.device) e = DOSERR_FILE_NOT_FOUND;
            if (!e && !p.m.exists) e = DOSERR_FILE_NOT_FOUND;
            if (!e && r->al == 0) {
                struct stat st;
                if (stat(p.m.host, &st) != 0) {
                    e = DOSERR_FILE_NOT_FOUND;
                } else {
                    r->cx = DosHostAttr(p.m.host, S_ISDIR(st.st_mode), st.st_mode);
                    if (!p.m.last[0]) r->cx = DOSATTR_DIRECTORY;
                    r->ax = r->cx;
                }
            } else if (!e) {
                struct stat st;
                int pin = -1;
                if (r->cx & (DOSATTR_VOLUME | DOSATTR_DIRECTORY) || !p.m.last[0])
                    e = DOSERR_ACCESS;
                else if ((pin = DosHostPin(RootOf(p), p.m.host, &st)) < 0)
                    e = ErrnoToDos(errno);
                else if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
                    e = DOSERR_ACCESS;
                else
                    e = DosHostSetAttr(DosFdPath(pin).c_str(), (uint8_t)r->cx);
                if (pin >= 0) close(pin);
            }
            if (e) return DosFail(r, e), 1;
            DosOk(r);
            return 1;
        }
        case 0x45: {
            int e;
            if (!EntryOf(r->bx, &e)) return DosFail(r, DOSERR_HANDLE), 1;
            uint8_t* jft = Jft();
            int h = FreeJftSlot(jft);
            if (h < 0) return DosFail(r, DOSERR_TOO_MANY_OPEN), 1;
            jft[h] = (uint8_t)e;
            ++Sft()[e].refs;
            r->eax = (uint32_t)h;
            DosOk(r);
            return 1;
        }
        case 0x46: {
            int e;
            if (!EntryOf(r->bx, &e) || r->cx >= PC_DOS_JFT_SIZE)
                return DosFail(r, DOSERR_HANDLE), 1;
            if (r->cx != r->bx) {
                // The target's file stays open in this process if the source
                // shares it, so take the new reference before closing.
                ++Sft()[e].refs;
                if (EntryOf(r->cx)) CloseHandle(r->cx);
                Jft()[r->cx] = (uint8_t)e;
            }
            DosOk(r);
            return 1;
        }
        case 0x57: {
            PcDosSftEntry* s = EntryOf(r->bx);
            if (!s) return DosFail(r, DOSERR_HANDLE), 1;
            if (r->al == 0) {
                uint16_t d, t;
                if (s->kind == PC_SFT_FILE) {
                    struct stat st;
                    if (fstat(s->fd, &st) != 0) return DosFail(r, DOSERR_ACCESS), 1;
                    DosStampOf((int64_t)st.st_mtime, &d, &t);
                } else {
                    DosStampOf(DosLocalMicros() / 1000000, &d, &t);
                }
                r->cx = t;
                r->dx = d;
            } else if (r->al == 1) {
                if (s->kind == PC_SFT_FILE) {
                    struct timespec ts[2];
                    ts[0].tv_nsec = UTIME_OMIT;
                    ts[0].tv_sec = 0;
                    ts[1].tv_sec = (time_t)DosUnixOf(r->dx, r->cx);
                    ts[1].tv_nsec = 0;
                    if (futimens(s->fd, ts) != 0) return DosFail(r, DOSERR_ACCESS), 1;
                    s->info |= kInfoKeepTime;
                }
            } else {
                return DosFail(r, DOSERR_FUNCTION), 1;
            }
            DosOk(r);
            return 1;
        }
        case 0x6C: {
            if (r->al != 0) return DosFail(r, DOSERR_FUNCTION), 1;
            uint16_t e = DosGetName(real, r->ds, r->esi, name, sizeof name);
            int32_t h = 0;
            uint16_t taken = 0;
            if (!e) e = ExtendedOpen(name, r->bx & 0x00FF, r->cx, r->dl, &h, &taken);
            if (e) return DosFail(r, e), 1;
            r->eax = (uint32_t)h;
            r->ecx = taken;
            DosOk(r);
            return 1;
        }
    }
    return 0;
}

// IOCTL (44h).
int DosIoctlInt21(PcRegs* r, int real) {
    switch (r->al) {
        case 0x00:
        case 0x01:
        case 0x02:
        case 0x03:
        case 0x06:
        case 0x07:
        case 0x0A: {
            PcDosSftEntry* s = EntryOf(r->bx);
            if (!s) return DosFail(r, DOSERR_HANDLE), 1;
            bool dev = s->kind == PC_SFT_DEVICE;
            switch (r->al) {
                case 0x00:
                    r->dx = s->info;
                    r->ax = s->info;
                    break;
                case 0x01:
                    if (!dev || r->dh != 0) return DosFail(r, DOSERR_FUNCTION), 1;
                    s->info = (uint16_t)((s->info & ~0x20) | (r->dl & 0x20));
                    break;
                case 0x02:
                case 0x03: {
                    const PcDosDevice* d = dev && s->device == PC_DEV_INSTALLED
                                               ? DosFindInstalled(s->devname)
                                               : nullptr;
                    auto fn =
                        d ? (r->al == 2 ? d->ioctl_read : (int32_t(*)(void*, uint32_t)) nullptr)
                          : nullptr;
                    uint32_t n = DosCount(r, real);
                    void* buf = PcArgBuf(real, r->ds, r->edx, n);
                    if (!buf && n) return DosFail(r, DOSERR_ACCESS), 1;
                    int32_t k;
                    if (r->al == 2 ? !fn : !d || !d->ioctl_write)
                        return DosFail(r, DOSERR_FUNCTION), 1;
                    // A count of 0 moves nothing: the device is not asked.
                    if (!n)
                        k = 0;
                    else
                        k = r->al == 2 ? fn(buf, n) : d->ioctl_write(buf, n);
                    if (k < 0) return DosFail(r, (uint16_t)-k), 1;
                    r->eax = (uint32_t)k;
                    break;
                }
                case 0x06:
                    if (dev) {
                        r->al = s->device == PC_DEV_CON   ? (DosConsoleKeyReady() ? 0xFF : 0x00)
                                : s->device == PC_DEV_NUL ? 0x00
                                                          : 0xFF;
                    } else {
                        struct stat st;
                        off_t pos = lseek(s->fd, 0, SEEK_CUR);
                        r->al = (fstat(s->fd, &st) == 0 && pos < st.st_size) ? 0xFF : 0x00;
                    }
                    break;
                case 0x07: r->al = 0xFF; break;
                case 0x0A:
                    r->dx = 0;  // local
                    break;
            }
            DosOk(r);
            return 1;
        }
        case 0x08:
        case 0x09: {
            int drive = r->bl == 0 ? PcM()->dos.current_drive : r->bl - 1;
            if (!DosDriveValid(drive)) return DosFail(r, DOSERR_DRIVE), 1;
            // The CD-ROM extension's drive is a redirected (remote) drive, and
            // the removable-media query is not for such drives.
            // So is a drive the profile calls remote ([drives] X.Remote=yes).
            bool remote =
                PcM()->dos.cdrom_drive == drive + 1 || PcProfileDriveFlag(drive, "Remote", 0);
            if (r->al == 0x08) {
                if (remote) return DosFail(r, DOSERR_FUNCTION), 1;
                r->ax = drive < 2 ? 0 : 1;
            } else {
                r->dx = remote ? 0x1000 : 0;
            }
            DosOk(r);
            return 1;
        }
        case 0x0E:
        case 0x0F: {
            int drive = r->bl == 0 ? PcM()->dos.current_drive : r->bl - 1;
            if (!DosDriveValid(drive)) return DosFail(r, DOSERR_DRIVE), 1;
            r->al = 0;  // one letter per drive
            DosOk(r);
            return 1;
        }
    }
    DosFail(r, DOSERR_FUNCTION);
    return 1;
}
