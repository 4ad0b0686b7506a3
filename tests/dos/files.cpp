// Files through int 21h: create, write, read, seek, rename, delete, search,
// directories, with the DOS error numbers of each failure.
#include <stdio.h>
#include <stdlib.h>

#include "testlib.h"

// Runs a fixed series of int 21h calls inside the directory WORK and prints the outcome of each.
// Small wrappers load the registers, call Dos and return its error number, 0 meaning success;
// results such as handles and counts come back through pointers. The steps build on each other:
// DATA.TXT is written, read back, renamed to NEW.TXT and at last deleted, and OTHER.TXT moves into
// SUB. Adding, dropping or reordering a step therefore changes what later lines print.
static void Report(const char* what, int err, const char* detail = nullptr) {
    if (err)
        dos_printf("%s: error %d\n", what, err);
    else if (detail)
        dos_printf("%s: ok %s\n", what, detail);
    else
        dos_printf("%s: ok\n", what);
}

// Function 3Ch empties a file that already exists. *h is set from AX whatever happens, so it is a
// handle only when the return is 0.
static int Create(const char* name, int* h) {
    PcRegs r{};
    r.ah = 0x3C;
    r.edx = Flat(name);
    int e = Dos(r);
    *h = r.ax;
    return e;
}
// Mode 0 opens for reading, 1 for writing and 2 for both.
static int Open(const char* name, int mode, int* h) {
    PcRegs r{};
    r.ah = 0x3D;
    r.al = (uint8_t)mode;
    r.edx = Flat(name);
    int e = Dos(r);
    *h = r.ax;
    return e;
}
static int Close(int h) {
    PcRegs r{};
    r.ah = 0x3E;
    r.bx = (uint16_t)h;
    return Dos(r);
}
// In DOS a write of 0 bytes is no empty step: it cuts or extends the file to the current position.
static int Write(int h, const void* p, unsigned n, unsigned* done) {
    PcRegs r{};
    r.ah = 0x40;
    r.bx = (uint16_t)h;
    r.ecx = n;
    r.edx = Flat(p);
    int e = Dos(r);
    *done = r.ax;
    return e;
}
// The end of the file is no error: the call succeeds with *done at 0.
static int Read(int h, void* p, unsigned n, unsigned* done) {
    PcRegs r{};
    r.ah = 0x3F;
    r.bx = (uint16_t)h;
    r.ecx = n;
    r.edx = Flat(p);
    int e = Dos(r);
    *done = r.ax;
    return e;
}
// The signed offset is split over CX:DX and the new position returns in DX:AX. An offset of -2
// goes in as FFFFh:FFFEh. how counts from the start (0), the current position (1) or the end (2).
static int Seek(int h, int how, int32_t off, uint32_t* pos) {
    PcRegs r{};
    r.ah = 0x42;
    r.al = (uint8_t)how;
    r.bx = (uint16_t)h;
    r.cx = (uint16_t)((uint32_t)off >> 16);
    r.dx = (uint16_t)off;
    int e = Dos(r);
    *pos = ((uint32_t)r.dx << 16) | r.ax;
    return e;
}
// Serves functions that need just AH and a path: 39h make, 3Ah remove and 3Bh change directory,
// 41h delete, 5Bh create new. AX is dropped, so a handle is not passed on.
static int PathCall(uint8_t ah, const char* name) {
    PcRegs r{};
    r.ah = ah;
    r.edx = Flat(name);
    return Dos(r);
}
static int Rename(const char* a, const char* b) {
    PcRegs r{};
    r.ah = 0x56;
    r.edx = Flat(a);
    r.edi = Flat(b);
    return Dos(r);
}

// Each element is a whole 40-byte array, so the element's address is already the string.
static int ByName(const void* a, const void* b) { return strcmp((const char*)a, (const char*)b); }

// The transfer area must be set before the search, since 4Eh and 4Fh leave each match there. Names
// are sorted so that the output does not depend on directory order. The loop ends on the search's
// error or at 32 names.
static void List(const char* pattern) {
    static uint8_t dta[43];
    PcRegs r{};
    r.ah = 0x1A;
    r.edx = Flat(dta);
    Dos(r);
    char names[32][40];
    int n = 0;
    r = PcRegs{};
    r.ah = 0x4E;
    r.cx = 0x10;  // files and directories
    r.edx = Flat(pattern);
    int e = Dos(r);
    while (!e && n < 32) {
        const char* name = (const char*)dta + 0x1E;
        uint32_t size;
        // Offset 1Ah is not a multiple of 4, hence the copy instead of a direct 32-bit read.
        memcpy(&size, dta + 0x1A, 4);
        if (strcmp(name, ".") && strcmp(name, ".."))
            snprintf(names[n++], sizeof names[0], "%-12s %s %u", name,
                     (dta[0x15] & 0x10) ? "<DIR>" : "file", (unsigned)size);
        // 4Fh takes no pattern; it continues from the state that 4Eh left in the transfer area.
        r = PcRegs{};
        r.ah = 0x4F;
        e = Dos(r);
    }
    qsort(names, (size_t)n, sizeof names[0], ByName);
    dos_printf("list %s (end %d):\n", pattern, e);
    for (int i = 0; i < n; i++) dos_printf("  %s\n", names[i]);
}

int dos_main(int argc, char** argv) {
    int h, h2;
    unsigned done;
    uint32_t pos;
    char buf[64];

    PathCall(0x39, "WORK");
    PathCall(0x3B, "WORK");

    int e = Create("DATA.TXT", &h);
    Report("create DATA.TXT", e);
    e = Write(h, "0123456789", 10, &done);
    Report("write 10", e, done == 10 ? "10" : "short");
    Close(h);
    Create("OTHER.TXT", &h2);
    Write(h2, "other", 5, &done);
    Close(h2);

    Report("open missing file", Open("NOFILE.TXT", 0, &h2));
    Report("open in missing dir", Open("NODIR\\X.TXT", 0, &h2));
    Report("create new existing (5Bh)", PathCall(0x5B, "DATA.TXT"));

    e = Open("DATA.TXT", 2, &h);
    Report("open read/write", e);
    // With ten digits in the file, position 4 and 3 bytes give "456".
    Seek(h, 0, 4, &pos);
    dos_printf("seek set 4: %u\n", (unsigned)pos);
    memset(buf, 0, sizeof buf);
    Read(h, buf, 3, &done);
    dos_printf("read 3: %u \"%s\"\n", done, buf);
    // Two before the end is 8, so a read of 5 gets just "89", and the next read gets 0 bytes.
    Seek(h, 2, -2, &pos);
    dos_printf("seek end -2: %u\n", (unsigned)pos);
    memset(buf, 0, sizeof buf);
    Read(h, buf, 5, &done);
    dos_printf("read 5 at end: %u \"%s\"\n", done, buf);
    Read(h, buf, 5, &done);
    dos_printf("read past end: %u\n", done);
    // AB replaces "23": the position becomes 4, the size stays 10 and the contents are
    // "01AB456789".
    Seek(h, 0, 2, &pos);  // overwrite in the middle
    Write(h, "AB", 2, &done);
    Seek(h, 1, 0, &pos);
    dos_printf("position after write: %u\n", (unsigned)pos);
    Seek(h, 2, 0, &pos);
    dos_printf("size: %u\n", (unsigned)pos);
    Close(h);
    Open("DATA.TXT", 0, &h);
    memset(buf, 0, sizeof buf);
    Read(h, buf, sizeof buf - 1, &done);
    dos_printf("contents: \"%s\"\n", buf);
    Close(h);
    Report("close closed handle", Close(h));
    Report("read bad handle", Read(77, buf, 1, &done));
    // The comma operator opens the file first and hands only the write's error to Report.
    Report("write to read-only handle", (Open("DATA.TXT", 0, &h), Write(h, "x", 1, &done)));
    Close(h);

    Report("rename DATA.TXT NEW.TXT", Rename("DATA.TXT", "NEW.TXT"));
    Report("rename missing", Rename("NOFILE.TXT", "X.TXT"));
    Report("rename onto existing", Rename("NEW.TXT", "OTHER.TXT"));
    Report("mkdir SUB", PathCall(0x39, "SUB"));
    Report("mkdir SUB again", PathCall(0x39, "SUB"));
    Report("rename into SUB", Rename("OTHER.TXT", "SUB\\MOVED.TXT"));
    List("*.*");
    List("SUB\\*.TXT");
    List("*.XYZ");

    // SUB still holds MOVED.TXT here, so the removal can succeed only after the delete that
    // follows.
    Report("rmdir non-empty SUB", PathCall(0x3A, "SUB"));
    Report("delete SUB\\MOVED.TXT", PathCall(0x41, "SUB\\MOVED.TXT"));
    Report("rmdir SUB", PathCall(0x3A, "SUB"));
    Report("delete NEW.TXT", PathCall(0x41, "NEW.TXT"));
    Report("delete NEW.TXT again", PathCall(0x41, "NEW.TXT"));
    Report("chdir missing", PathCall(0x3B, "NODIR"));

    char cwd[80] = {};
    PcRegs r{};
    // 47h gives the path without drive letter and leading backslash; DL 0 means the current drive.
    r.ah = 0x47;
    r.esi = Flat(cwd);
    Dos(r);
    dos_printf("current directory: \"%s\"\n", cwd);
    List("*.*");
    return 0;
}
