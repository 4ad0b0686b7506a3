// Handles and streams of the C runtime over DOS file calls.
#include <stdio.h>
#include <stdlib.h>

#include "crt_local.h"

// Implements C file handles and buffered streams on top of DOS calls. A stream write goes through
// PutChar, which translates line ends, to RawPut, which fills the buffer until FlushWrite hands it
// to dos_write; a read comes up from dos_read through RawGet to dos_fgetc. One buffer serves both
// directions, so a stream's mode says what it holds, and changing direction first flushes it or
// gives the read-ahead back. DOS errors pass through CrtFail into the shared dos_errno and
// dos_doserrno. The standard streams are set up at the first use of any stream.
int dos_errno;
int dos_doserrno;

// Keeps the raw DOS code in dos_doserrno, where the open functions look for code 2 (file not
// found), and maps it to a C error. The fixed result -1 lets callers return it directly.
int CrtFail(uint16_t err) {
    dos_doserrno = err;
    switch (err) {
        case 2:
        case 3:
        case 15:
        case 18: dos_errno = DOS_ENOENT; break;
        case 4: dos_errno = DOS_EMFILE; break;
        case 5:
        case 16:
        case 19:
        case 32:
        case 33: dos_errno = DOS_EACCES; break;
        case 6: dos_errno = DOS_EBADF; break;
        case 7:
        case 8: dos_errno = DOS_ENOMEM; break;
        case 17: dos_errno = DOS_EXDEV; break;
        case 39: dos_errno = DOS_ENOSPC; break;
        case 80: dos_errno = DOS_EEXIST; break;
        default: dos_errno = DOS_EINVAL; break;
    }
    return -1;
}

// ---------------------------------------------------------------- handles

// Handles opened with DOS_O_APPEND write at the end every time.
static uint8_t g_append[256 / 8];
// One bit per handle: handle 10 is bit 2 of byte 1. Handles outside 0 to 255 are ignored here and
// count as not appending in IsAppend.
static void SetAppend(int fd, bool on) {
    if (fd < 0 || fd >= 256) return;
    if (on)
        g_append[fd / 8] |= (uint8_t)(1u << (fd % 8));
    else
        g_append[fd / 8] &= (uint8_t) ~(1u << (fd % 8));
}
static bool IsAppend(int fd) { return fd >= 0 && fd < 256 && (g_append[fd / 8] >> (fd % 8)) & 1; }

static int OpenExisting(const char* path, int access) {
    PcRegs r{};
    r.ah = 0x3D;
    r.al = (uint8_t)access;
    r.edx = CrtFlat(path);
    if (!CrtDos(r)) return CrtFail(r.ax);
    return r.ax;
}

int dos_creat(const char* path, int attrib) {
    PcRegs r{};
    r.ah = 0x3C;
    r.cx = (uint16_t)attrib;
    r.edx = CrtFlat(path);
    if (!CrtDos(r)) return CrtFail(r.ax);
    // DOS reuses handle numbers, so a mark left from an earlier file must not carry over.
    SetAppend(r.ax, false);
    return r.ax;
}

// Unlike dos_creat, function 5Bh fails when the file exists, which gives DOS_O_EXCL its meaning.
static int CreateNew(const char* path) {
    PcRegs r{};
    r.ah = 0x5B;
    r.edx = CrtFlat(path);
    if (!CrtDos(r)) return CrtFail(r.ax);
    return r.ax;
}

int dos_open(const char* path, int flags) {
    int access = flags & 3;
    int fd;
    if (flags & DOS_O_CREAT) {
        if (flags & DOS_O_EXCL) {
            fd = CreateNew(path);
        } else if (flags & DOS_O_TRUNC) {
            fd = dos_creat(path, 0);
        } else {
            fd = OpenExisting(path, access);
            // Creates the file just when DOS says it is missing. After any other error, such as
            // access denied, creating could empty a file that is there.
            if (fd < 0 && dos_doserrno == 2) fd = dos_creat(path, 0);
        }
    } else {
        fd = OpenExisting(path, access);
        // Function 3Dh has no truncate option, so the file is opened first and cut afterwards. A
        // new handle stands at offset 0, where a DOS write of zero bytes sets the file's length.
        if (fd >= 0 && (flags & DOS_O_TRUNC)) {
            // Truncate by writing nothing at offset 0.
            PcRegs r{};
            r.ah = 0x40;
            r.bx = (uint16_t)fd;
            r.ecx = 0;
            r.edx = CrtFlat(path);
            CrtDos(r);
        }
    }
    if (fd < 0) return -1;
    SetAppend(fd, (flags & DOS_O_APPEND) != 0);
    return fd;
}

int dos_close(int fd) {
    PcRegs r{};
    r.ah = 0x3E;
    r.bx = (uint16_t)fd;
    if (!CrtDos(r)) return CrtFail(r.ax);
    // Cleared after a successful close, so a handle that stays open keeps its mark.
    SetAppend(fd, false);
    return 0;
}

// DOS takes the offset in two halves, CX high and DX low, and returns the new position in DX:AX.
// An offset of 12345h goes in as CX = 1, DX = 2345h; -1 goes in as FFFFh in both. whence is passed
// on unchanged as the DOS origin code.
int32_t dos_lseek(int fd, int32_t offset, int whence) {
    PcRegs r{};
    r.ah = 0x42;
    r.al = (uint8_t)whence;
    r.bx = (uint16_t)fd;
    r.cx = (uint16_t)((uint32_t)offset >> 16);
    r.dx = (uint16_t)offset;
    if (!CrtDos(r)) return CrtFail(r.ax);
    return (int32_t)(((uint32_t)r.dx << 16) | r.ax);
}

int dos_read(int fd, void* buf, unsigned n) {
    unsigned done = 0;
    while (done < n) {
        // The count comes back in the 16-bit AX, so large requests go in pieces of at most 32 KB:
        // 9000h bytes are read as 8000h and then 1000h.
        unsigned chunk = n - done > 0x8000 ? 0x8000 : n - done;
        PcRegs r{};
        r.ah = 0x3F;
        r.bx = (uint16_t)fd;
        r.ecx = chunk;
        r.edx = CrtFlat((uint8_t*)buf + done);
        if (!CrtDos(r)) {
            // Bytes already read are reported instead of the error; the caller gets the short
            // count.
            if (done) break;
            return CrtFail(r.ax);
        }
        done += r.ax;
        if (r.ax < chunk) break;  // end of file, or a line from a device
    }
    return (int)done;
}

int dos_write(int fd, const void* buf, unsigned n) {
    if (IsAppend(fd) && dos_lseek(fd, 0, DOS_SEEK_END) < 0) return -1;
    unsigned done = 0;
    // The loop runs once even for n = 0, so an empty write still reaches DOS and sets the file's
    // length at the current position.
    do {
        unsigned chunk = n - done > 0x8000 ? 0x8000 : n - done;
        PcRegs r{};
        r.ah = 0x40;
        r.bx = (uint16_t)fd;
        r.ecx = chunk;
        r.edx = CrtFlat((const uint8_t*)buf + done);
        if (!CrtDos(r)) {
            if (done) break;
            return CrtFail(r.ax);
        }
        done += r.ax;
        if (r.ax < chunk) {  // disk full
            // The error is recorded, but the result is still the count written; a caller notices a
            // full disk by comparing it with n.
            if (done < n) CrtFail(39);
            break;
        }
    } while (done < n);
    return (int)done;
}

int dos_dup(int fd) {
    PcRegs r{};
    r.ah = 0x45;
    r.bx = (uint16_t)fd;
    if (!CrtDos(r)) return CrtFail(r.ax);
    return r.ax;
}

// Success answers 0, not the new handle.
int dos_dup2(int fd, int fd2) {
    PcRegs r{};
    r.ah = 0x46;
    r.bx = (uint16_t)fd;
    r.cx = (uint16_t)fd2;
    if (!CrtDos(r)) return CrtFail(r.ax);
    return 0;
}

// Bit 7 of the device word marks a character device, so this is true for devices other than the
// console as well. A failed call counts as not a device and leaves dos_errno alone.
int dos_isatty(int fd) {
    PcRegs r{};
    r.ax = 0x4400;
    r.bx = (uint16_t)fd;
    if (!CrtDos(r)) return 0;
    return (r.dx & 0x80) ? 1 : 0;
}

int dos_getftime(int fd, uint16_t* date, uint16_t* time) {
    PcRegs r{};
    r.ax = 0x5700;
    r.bx = (uint16_t)fd;
    if (!CrtDos(r)) return CrtFail(r.ax);
    *date = r.dx;
    *time = r.cx;
    return 0;
}

int dos_setftime(int fd, uint16_t date, uint16_t time) {
    PcRegs r{};
    r.ax = 0x5701;
    r.bx = (uint16_t)fd;
    r.cx = time;
    r.dx = date;
    if (!CrtDos(r)) return CrtFail(r.ax);
    return 0;
}

int dos_remove(const char* path) {
    PcRegs r{};
    r.ah = 0x41;
    r.edx = CrtFlat(path);
    if (!CrtDos(r)) return CrtFail(r.ax);
    return 0;
}

int dos_rename(const char* from, const char* to) {
    PcRegs r{};
    r.ah = 0x56;
    r.edx = CrtFlat(from);
    r.edi = CrtFlat(to);
    if (!CrtDos(r)) return CrtFail(r.ax);
    return 0;
}

// ---------------------------------------------------------------- streams

enum : unsigned {
    F_USED = 1,
    F_READ = 2,
    F_WRITE = 4,
    F_TEXT = 8,
    F_APPEND = 16,
    F_EOF = 32,
    F_ERR = 64,
    F_DEVICE = 128,
    F_TMPBUF = 256,
};
// M_NONE means the buffer holds nothing that matters, so either direction may start.
enum { M_NONE, M_READ, M_WRITE };

// rpos and rlen count in M_READ and wlen in M_WRITE; all positions are in raw bytes, before line
// ends are translated. ungot lies outside the buffer, so giving a character back never overwrites
// buffered data.
struct DOS_FILE {
    int fd;
    unsigned flags;
    int mode;        // what the buffer holds
    int rpos, rlen;  // unread raw bytes are buf[rpos..rlen)
    int wlen;        // raw bytes waiting to be written
    int ungot;       // a character given back with dos_ungetc, or -1
    uint8_t buf[DOS_BUFSIZ];
};

// Slots 0 to 2 belong to the standard streams; NewStream hands out slots from 3 upward.
static DOS_FILE g_files[DOS_FOPEN_MAX];
static bool g_std_ready;

static void InitStd() {
    if (g_std_ready) return;
    g_std_ready = true;
    static const unsigned fl[3] = {F_READ, F_WRITE, F_WRITE};
    for (int i = 0; i < 3; i++) {
        DOS_FILE* f = &g_files[i];
        f->fd = i;
        f->flags = F_USED | F_TEXT | fl[i];
        if (dos_isatty(i)) f->flags |= F_DEVICE;
        f->ungot = -1;
    }
    // Standard output and error are never held back, even into a file: what
    // a program printed is there when it ends, however it ends.
    g_files[1].flags |= F_DEVICE;
    g_files[2].flags |= F_DEVICE;
}

DOS_FILE* dos_stdin_f(void) {
    InitStd();
    return &g_files[0];
}
DOS_FILE* dos_stdout_f(void) {
    InitStd();
    return &g_files[1];
}
DOS_FILE* dos_stderr_f(void) {
    InitStd();
    return &g_files[2];
}

// Leaves the buffer empty and the mode at M_NONE even on failure: unwritten bytes are dropped and
// F_ERR is set, so the same data is not tried again.
static bool FlushWrite(DOS_FILE* f) {
    if (f->mode != M_WRITE) return true;
    bool ok = true;
    if (f->wlen > 0) {
        // The handle may have moved since the last flush, through reads or seeks, so the end is
        // looked up each time.
        if (f->flags & F_APPEND) dos_lseek(f->fd, 0, DOS_SEEK_END);
        int n = dos_write(f->fd, f->buf, (unsigned)f->wlen);
        if (n != f->wlen) {
            f->flags |= F_ERR;
            ok = false;
        }
    }
    f->wlen = 0;
    f->mode = M_NONE;
    return ok;
}

// Gives back the read-ahead so the handle's position is the stream's.
static void DropRead(DOS_FILE* f) {
    if (f->mode != M_READ) return;
    int ahead = f->rlen - f->rpos;
    // With rlen 300 and rpos 100 the handle is 200 bytes ahead and is moved back by 200. Devices
    // have no position to restore.
    if (ahead > 0 && !(f->flags & F_DEVICE)) dos_lseek(f->fd, -ahead, DOS_SEEK_CUR);
    f->rpos = f->rlen = 0;
    f->mode = M_NONE;
}

void CrtFlushAll(void) {
    // Every stream is made after InitStd, so before it there is nothing to flush.
    if (!g_std_ready) return;
    for (auto& f : g_files)
        if (f.flags & F_USED) FlushWrite(&f);
}

// A null stream flushes all of them and answers 0 whatever happens; failures then show in each
// stream's F_ERR. A stream that is reading keeps its read-ahead.
int dos_fflush(DOS_FILE* f) {
    if (!f) {
        CrtFlushAll();
        return 0;
    }
    if (f->mode == M_WRITE) return FlushWrite(f) ? 0 : DOS_EOF;
    return 0;
}

// Text is the default and unknown letters are skipped. "a+b" gives kind 'a' with read, write and
// append set and text cleared.
static bool ParseMode(const char* mode, unsigned* flags, int* kind, bool* plus) {
    *flags = F_TEXT;
    *plus = false;
    if (!mode || !*mode) return false;
    *kind = mode[0];
    if (*kind != 'r' && *kind != 'w' && *kind != 'a') return false;
    for (const char* p = mode + 1; *p; p++) {
        if (*p == '+')
            *plus = true;
        else if (*p == 'b')
            *flags &= ~F_TEXT;
        else if (*p == 't')
            *flags |= F_TEXT;
    }
    if (*kind == 'r')
        *flags |= F_READ | (*plus ? (unsigned)F_WRITE : 0u);
    else
        *flags |= F_WRITE | (*plus ? (unsigned)F_READ : 0u);
    if (*kind == 'a') *flags |= F_APPEND;
    return true;
}

static DOS_FILE* NewStream(int fd, unsigned flags) {
    InitStd();
    for (int i = 3; i < DOS_FOPEN_MAX; i++) {
        DOS_FILE* f = &g_files[i];
        if (f->flags & F_USED) continue;
        f->fd = fd;
        f->flags = F_USED | flags;
        if (dos_isatty(fd)) f->flags |= F_DEVICE;
        f->mode = M_NONE;
        f->rpos = f->rlen = f->wlen = 0;
        f->ungot = -1;
        return f;
    }
    CrtFail(4);
    return nullptr;
}

DOS_FILE* dos_fopen(const char* path, const char* mode) {
    unsigned flags;
    int kind;
    bool plus;
    if (!path || !ParseMode(mode, &flags, &kind, &plus)) {
        dos_errno = DOS_EINVAL;
        return nullptr;
    }
    InitStd();
    // Look for a free stream first so that no handle is left open.
    bool free_slot = false;
    for (int i = 3; i < DOS_FOPEN_MAX; i++)
        if (!(g_files[i].flags & F_USED)) free_slot = true;
    if (!free_slot) {
        CrtFail(4);
        return nullptr;
    }
    int fd;
    if (kind == 'r') {
        fd = OpenExisting(path, plus ? 2 : 0);
    } else if (kind == 'w') {
        fd = dos_creat(path, 0);
    } else {
        // Appending opens for writing (1), or for both with '+' (2). The file is created just when
        // it is missing, so existing contents survive.
        fd = OpenExisting(path, plus ? 2 : 1);
        if (fd < 0 && dos_doserrno == 2) fd = dos_creat(path, 0);
        if (fd >= 0) dos_lseek(fd, 0, DOS_SEEK_END);
    }
    if (fd < 0) return nullptr;
    return NewStream(fd, flags);
}

DOS_FILE* dos_fdopen(int fd, const char* mode) {
    unsigned flags;
    int kind;
    bool plus;
    if (!ParseMode(mode, &flags, &kind, &plus)) {
        dos_errno = DOS_EINVAL;
        return nullptr;
    }
    // The stream takes over the handle, and dos_fclose will close it. If no slot is free, the
    // handle stays open and remains the caller's.
    return NewStream(fd, flags);
}

int dos_fclose(DOS_FILE* f) {
    if (!f || !(f->flags & F_USED)) return DOS_EOF;
    // The flush must come before the close, while the handle still works. A failed flush does not
    // stop the close, so the handle and the slot are released either way.
    int rc = FlushWrite(f) ? 0 : DOS_EOF;
    if (dos_close(f->fd) < 0) rc = DOS_EOF;
    f->flags = 0;
    f->mode = M_NONE;
    return rc;
}

int dos_fileno(DOS_FILE* f) { return f->fd; }
int dos_feof(DOS_FILE* f) { return (f->flags & F_EOF) ? 1 : 0; }
int dos_ferror(DOS_FILE* f) { return (f->flags & F_ERR) ? 1 : 0; }
void dos_clearerr(DOS_FILE* f) { f->flags &= ~(F_EOF | F_ERR); }

// Next raw byte, or DOS_EOF (with F_EOF or F_ERR set).
static int RawGet(DOS_FILE* f) {
    // Buffered bytes are used up before the flags are looked at, so DOS is asked again just when
    // the buffer runs dry.
    if (f->mode == M_READ && f->rpos < f->rlen) return f->buf[f->rpos++];
    if (!(f->flags & F_READ)) {
        f->flags |= F_ERR;
        return DOS_EOF;
    }
    // Pending output shares this buffer and must be written before the read overwrites it.
    if (f->mode == M_WRITE && !FlushWrite(f)) return DOS_EOF;
    // Reading the keyboard lets what was written show first.
    if (f->flags & F_DEVICE) CrtFlushAll();
    f->mode = M_READ;
    int n = dos_read(f->fd, f->buf, DOS_BUFSIZ);
    if (n <= 0) {
        f->rpos = f->rlen = 0;
        f->flags |= n == 0 ? F_EOF : F_ERR;
        return DOS_EOF;
    }
    f->rpos = 0;
    f->rlen = n;
    return f->buf[f->rpos++];
}

int dos_fgetc(DOS_FILE* f) {
    if (f->ungot >= 0) {
        int c = f->ungot;
        f->ungot = -1;
        return c;
    }
    // End of file sticks until dos_ungetc, dos_clearerr or a successful seek clears it; without
    // this test a device would be asked for more input.
    if (f->flags & F_EOF) return DOS_EOF;
    int c = RawGet(f);
    if (c == DOS_EOF || !(f->flags & F_TEXT)) return c;
    if (c == 0x1A) {
        // Ctrl-Z ends a text file; it stays unread.
        f->rpos--;
        f->flags |= F_EOF;
        return DOS_EOF;
    }
    if (c == '\r') {
        // CR LF becomes a single '\n', while a CR before anything else is kept and the byte after
        // it is put back: 41 0D 0A 42 0D 43 reads as A, \n, B, \r, C. Stepping rpos back works
        // even when this call refilled the buffer, because it has just taken a byte from it.
        int c2 = RawGet(f);
        if (c2 == '\n') return '\n';
        if (c2 == DOS_EOF)
            f->flags &= ~F_EOF;  // seen again at the next read
        else
            f->rpos--;
        return '\r';
    }
    return c;
}

int dos_ungetc(int c, DOS_FILE* f) {
    // There is room for one character; a second is refused until the first is read or dropped.
    if (c == DOS_EOF || f->ungot >= 0) return DOS_EOF;
    f->ungot = (uint8_t)c;
    f->flags &= ~F_EOF;
    return (uint8_t)c;
}

static bool RawPut(DOS_FILE* f, uint8_t b) {
    if (f->mode != M_WRITE) {
        if (!(f->flags & F_WRITE)) {
            f->flags |= F_ERR;
            return false;
        }
        // The read-ahead goes back first, so the new bytes land at the position the program has
        // reached, not at the end of what was buffered.
        DropRead(f);
        f->ungot = -1;
        f->mode = M_WRITE;
        f->wlen = 0;
    }
    f->buf[f->wlen++] = b;
    if (f->wlen == DOS_BUFSIZ) {
        if (!FlushWrite(f)) return false;
        // FlushWrite left the mode at M_NONE. Putting M_WRITE back keeps the stream writing and
        // leaves wlen below DOS_BUFSIZ for the next byte.
        f->mode = M_WRITE;
    }
    return true;
}

// Each '\n' in text mode goes out as CR LF, so a caller that writes "\r\n" itself gets CR CR LF.
static bool PutChar(DOS_FILE* f, uint8_t c) {
    if (c == '\n' && (f->flags & F_TEXT) && !RawPut(f, '\r')) return false;
    return RawPut(f, c);
}

// Devices (the console) show what was written at once.
static int EndWrite(DOS_FILE* f, int rc) {
    if ((f->flags & F_DEVICE) && f->mode == M_WRITE && !FlushWrite(f)) return DOS_EOF;
    return rc;
}

int dos_fputc(int c, DOS_FILE* f) {
    if (!PutChar(f, (uint8_t)c)) return DOS_EOF;
    return EndWrite(f, (uint8_t)c);
}

int dos_fputs(const char* s, DOS_FILE* f) {
    for (; *s; s++)
        if (!PutChar(f, (uint8_t)*s)) return DOS_EOF;
    return EndWrite(f, 0);
}

int dos_puts(const char* s) {
    DOS_FILE* f = dos_stdout;
    for (; *s; s++)
        if (!PutChar(f, (uint8_t)*s)) return DOS_EOF;
    if (!PutChar(f, '\n')) return DOS_EOF;
    return EndWrite(f, 0);
}

int dos_putchar(int c) { return dos_fputc(c, dos_stdout); }
int dos_getchar(void) { return dos_fgetc(dos_stdin); }

size_t dos_fwrite(const void* buf, size_t size, size_t n, DOS_FILE* f) {
    if (size == 0 || n == 0) return 0;
    const uint8_t* p = (const uint8_t*)buf;
    size_t total = size * n, i = 0;
    for (; i < total; i++)
        if (!PutChar(f, p[i])) break;
    EndWrite(f, 0);  // a failed flush shows in dos_ferror
    // i counts the caller's bytes, without added CRs, and a partly written item is not counted: 10
    // bytes of size 4 give 2.
    return i / size;
}

size_t dos_fread(void* buf, size_t size, size_t n, DOS_FILE* f) {
    if (size == 0 || n == 0) return 0;
    uint8_t* p = (uint8_t*)buf;
    size_t total = size * n, i = 0;
    // Binary streams need no translation, so whole runs are copied from the buffer. Text streams
    // must go through dos_fgetc for line ends and Ctrl-Z.
    if (!(f->flags & F_TEXT)) {
        if (f->ungot >= 0 && i < total) {
            p[i++] = (uint8_t)f->ungot;
            f->ungot = -1;
        }
        while (i < total) {
            if (f->mode == M_READ && f->rpos < f->rlen) {
                size_t k = (size_t)(f->rlen - f->rpos);
                if (k > total - i) k = total - i;
                memcpy(p + i, f->buf + f->rpos, k);
                f->rpos += (int)k;
                i += k;
                continue;
            }
            // Refills the empty buffer and takes one byte; the next round copies the rest as a
            // block.
            int c = RawGet(f);
            if (c == DOS_EOF) break;
            p[i++] = (uint8_t)c;
        }
        return i / size;
    }
    for (; i < total; i++) {
        int c = dos_fgetc(f);
        if (c == DOS_EOF) break;
        p[i] = (uint8_t)c;
    }
    return i / size;
}

char* dos_fgets(char* s, int n, DOS_FILE* f) {
    if (n <= 0) return nullptr;
    int i = 0;
    while (i < n - 1) {
        int c = dos_fgetc(f);
        if (c == DOS_EOF) break;
        s[i++] = (char)c;
        if (c == '\n') break;
    }
    if (i == 0) return nullptr;
    s[i] = 0;
    return s;
}

int dos_vfprintf(DOS_FILE* f, const char* fmt, va_list ap) {
    char small[512];
    va_list ap2;
    // The arguments may be walked twice, first to measure and then to fill a larger buffer, and a
    // va_list cannot be reused after vsnprintf.
    va_copy(ap2, ap);
    int n = vsnprintf(small, sizeof small, fmt, ap2);
    va_end(ap2);
    if (n < 0) return -1;
    char* text = small;
    // vsnprintf reports the full length without the closing zero, so 511 characters still fit and
    // 512 need the heap.
    if ((size_t)n >= sizeof small) {
        text = (char*)malloc((size_t)n + 1);
        if (!text) {
            dos_errno = DOS_ENOMEM;
            return -1;
        }
        vsnprintf(text, (size_t)n + 1, fmt, ap);
    }
    // The result counts formatted characters, not the CRs that text mode adds: "a\n" answers 2 but
    // writes 3 bytes.
    int rc = n;
    for (int i = 0; i < n; i++)
        if (!PutChar(f, (uint8_t)text[i])) {
            rc = -1;
            break;
        }
    if (EndWrite(f, 0) != 0) rc = -1;
    if (text != small) free(text);
    return rc;
}

int dos_fprintf(DOS_FILE* f, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = dos_vfprintf(f, fmt, ap);
    va_end(ap);
    return n;
}

int dos_vprintf(const char* fmt, va_list ap) { return dos_vfprintf(dos_stdout, fmt, ap); }

int dos_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = dos_vfprintf(dos_stdout, fmt, ap);
    va_end(ap);
    return n;
}

// Corrects the DOS position by what the buffer holds. With the handle at 300, rlen 300 and rpos
// 100, the stream is at 100, or 99 with a character given back; waiting output is added instead.
int32_t dos_ftell(DOS_FILE* f) {
    int32_t pos = dos_lseek(f->fd, 0, DOS_SEEK_CUR);
    if (pos < 0) return -1;
    if (f->mode == M_READ)
        pos -= f->rlen - f->rpos;
    else if (f->mode == M_WRITE)
        pos += f->wlen;
    if (f->ungot >= 0 && pos > 0) pos--;
    return pos;
}

int dos_fseek(DOS_FILE* f, int32_t offset, int whence) {
    if (whence < 0 || whence > 2) {
        dos_errno = DOS_EINVAL;
        return -1;
    }
    if (whence == DOS_SEEK_CUR) {
        // A relative move must start from the stream's position, not the handle's: at 100 with the
        // handle read ahead to 300, an offset of 10 means 110. This has to come before the buffer
        // state is cleared, since dos_ftell depends on it.
        int32_t here = dos_ftell(f);
        if (here < 0) return -1;
        offset += here;
        whence = DOS_SEEK_SET;
    }
    if (!FlushWrite(f)) return -1;
    // The read-ahead can be dropped without moving the handle back, because the seek below no
    // longer depends on the current position.
    f->rpos = f->rlen = 0;
    f->mode = M_NONE;
    f->ungot = -1;
    if (whence == DOS_SEEK_SET && offset < 0) {
        dos_errno = DOS_EINVAL;
        return -1;
    }
    if (dos_lseek(f->fd, offset, whence) < 0) return -1;
    f->flags &= ~F_EOF;
    return 0;
}

void dos_rewind(DOS_FILE* f) {
    dos_fseek(f, 0, DOS_SEEK_SET);
    // dos_fseek clears just the end-of-file flag; this also clears the error flag.
    dos_clearerr(f);
}

void CrtResetIo(void) {
    // Handles belong to the machine that is gone; only forget them.
    for (auto& f : g_files) f = DOS_FILE{};
    // The next use of a stream runs InitStd again and asks anew which standard handles are
    // devices.
    g_std_ready = false;
    memset(g_append, 0, sizeof g_append);
    dos_errno = dos_doserrno = 0;
}

// Waiting output is written, but unlike DropRead the read-ahead is forgotten without a seek, so
// the handle stays where the last read left it.
void CrtDropBuffers(DOS_FILE* f) {
    FlushWrite(f);
    f->rpos = f->rlen = 0;
    f->mode = M_NONE;
    f->ungot = -1;
    f->flags &= ~(F_EOF | F_ERR);
}
