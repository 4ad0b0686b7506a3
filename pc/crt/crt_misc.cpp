// Random numbers, temporary names, directories, drives, searches and
// processes of the C runtime.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "crt_local.h"

// ---------------------------------------------------------------- memory

uint16_t CrtConvAlloc(uint16_t paras) {
    // paras counts 16-byte paragraphs. On failure AX holds the DOS error, which is recorded before
    // 0 is answered.
    PcRegs r{};
    r.ah = 0x48;
    r.bx = paras;
    if (!CrtDosReal(r)) {
        CrtFail(r.ax);
        return 0;
    }
    return r.ax;
}

void CrtConvFree(uint16_t seg) {
    // Segment 0 is CrtConvAlloc's failure answer, so freeing it does nothing.
    if (!seg) return;
    PcRegs r{};
    r.ah = 0x49;
    r.es = seg;
    CrtDosReal(r);
}

// ---------------------------------------------------------------- random

static uint32_t g_seed = 1;
int dos_rand(void) {
    // Unsigned arithmetic wraps modulo 2^32. From seed 1 the new seed is 1103527590, and its bits
    // 16 to 30 give 16838.
    g_seed = g_seed * 1103515245u + 12345u;
    return (int)((g_seed >> 16) & 0x7FFF);
}
void dos_srand(unsigned seed) { g_seed = seed; }

// Used as a stack: dos_atexit pushes at g_natexit and dos_exit pops from the top.
static void (*g_atexit[32])(void);
static int g_natexit;

void PcCrtReset(void) {
    CrtResetIo();
    CrtResetEnv();
    CrtResetTime();
    CrtResetMath();
    g_seed = 1;
    // Registered handlers are dropped without being run.
    g_natexit = 0;
}

// ---------------------------------------------------------------- files

char* dos_tmpnam(char* buf) {
    // Shared by all calls that pass null, so the next such call overwrites the name.
    static char own[DOS_L_tmpnam];
    static unsigned counter;
    if (!buf) buf = own;
    for (int tries = 0; tries < 100000; tries++) {
        // Runs 1 to 99999 and then starts again at 1, so the 100000 tries cover every name.
        counter = counter % 99999 + 1;
        snprintf(buf, DOS_L_tmpnam, "TMP%05u.$$$", counter);
        // Only error 2 (file not found) proves the name free. The file is not created, so the name
        // stays free only until someone uses it.
        if (dos_getattr(buf) < 0 && dos_doserrno == 2) return buf;
    }
    return nullptr;
}

int dos_getattr(const char* path) {
    PcRegs r{};
    r.ax = 0x4300;
    r.edx = CrtFlat(path);
    if (!CrtDos(r)) return CrtFail(r.ax);
    return r.cx;
}

// ---------------------------------------------------------------- directories

int dos_getdrive(void) {
    PcRegs r{};
    r.ah = 0x19;
    CrtDos(r);
    // DOS counts drives from 0 for A, this runtime from 1, so C is 3.
    return r.al + 1;
}

int dos_setdrive(int drive) {
    PcRegs r{};
    r.ah = 0x0E;
    r.dl = (uint8_t)(drive - 1);
    CrtDos(r);
    // The select call does not flag a bad drive through carry, so the current drive is read back;
    // 15 is DOS's invalid drive error.
    if (dos_getdrive() != drive) return CrtFail(15);
    return 0;
}

char* dos_getcwd(char* buf, int size) {
    char dir[80] = {};
    PcRegs r{};
    r.ah = 0x47;
    r.dl = 0;
    r.esi = CrtFlat(dir);
    if (!CrtDos(r)) {
        CrtFail(r.ax);
        return nullptr;
    }
    dir[sizeof dir - 1] = 0;
    char full[84];
    // DOS gives the path without drive and leading backslash, so an empty dir at the root becomes
    // "C:\".
    snprintf(full, sizeof full, "%c:\\%s", 'A' + dos_getdrive() - 1, dir);
    if (!buf) {
        // A size too small is raised to fit: "C:\DOS" has 6 characters, so 6 becomes 7. The caller
        // owns the malloc'd buffer.
        size = size > (int)strlen(full) ? size : (int)strlen(full) + 1;
        buf = (char*)malloc((size_t)size);
        if (!buf) {
            dos_errno = DOS_ENOMEM;
            return nullptr;
        }
    }
    if ((int)strlen(full) + 1 > size) {
        dos_errno = DOS_EINVAL;
        return nullptr;
    }
    strcpy(buf, full);
    return buf;
}

static int PathCall(uint8_t ah, const char* path) {
    PcRegs r{};
    r.ah = ah;
    r.edx = CrtFlat(path);
    if (!CrtDos(r)) return CrtFail(r.ax);
    return 0;
}
int dos_chdir(const char* path) { return PathCall(0x3B, path); }
int dos_mkdir(const char* path) { return PathCall(0x39, path); }
int dos_rmdir(const char* path) { return PathCall(0x3A, path); }

static void SetDta(void* dta) {
    PcRegs r{};
    r.ah = 0x1A;
    r.edx = CrtFlat(dta);
    CrtDos(r);
}

int dos_findfirst(const char* pattern, int attrib, struct dos_find_t* f) {
    // DOS writes its find results to the current transfer area, so f is made that area first.
    SetDta(f);
    PcRegs r{};
    r.ah = 0x4E;
    r.cx = (uint16_t)attrib;
    r.edx = CrtFlat(pattern);
    if (!CrtDos(r)) {
        CrtFail(r.ax);
        return r.ax;
    }
    return 0;
}

int dos_findnext(struct dos_find_t* f) {
    // The search state lives in f itself, so it must be the structure dos_findfirst filled.
    SetDta(f);
    PcRegs r{};
    r.ah = 0x4F;
    if (!CrtDos(r)) {
        CrtFail(r.ax);
        return r.ax;
    }
    return 0;
}

// ---------------------------------------------------------------- processes

int dos_spawn(const char* path, const char* tail) {
    size_t plen = strlen(path), tlen = tail ? strlen(tail) : 0;
    // A 127-character path and its null fill the 128 bytes at NAME; a 126-character tail fills
    // TAIL with its length byte and carriage return.
    if (plen > 127 || tlen > 126) {
        CrtFail(tlen > 126 ? 11 : 3);
        return -1;
    }
    // The child may write to the same handles, so text buffered here has to go out first.
    CrtFlushAll();
    uint16_t env = CrtMakeEnvBlock();
    if (!env) return -1;
    // One block holds the name, the command tail, two empty FCBs and the
    // parameter block, all addressed as seg:off for the real-mode call.
    enum { NAME = 0, TAIL = 128, FCB1 = 256, FCB2 = 256 + 40, PARAMS = 256 + 80, SIZE = 256 + 96 };
    uint16_t seg = CrtConvAlloc((SIZE + 15) / 16);
    if (!seg) {
        CrtConvFree(env);
        return -1;
    }
    uint32_t base = PcSegOff(seg, 0);
    // The zeros also serve as the FCBs' drive bytes, meaning the default drive.
    uint8_t zero[SIZE] = {};
    PcMemWrite(base, zero, SIZE);
    PcMemWrite(base + NAME, path, plen + 1);
    // The count leaves out the closing carriage return: " /C DIR" stores 7.
    PcPoke8(base + TAIL, (uint8_t)tlen);
    if (tlen) PcMemWrite(base + TAIL + 1, tail, tlen);
    PcPoke8(base + TAIL + 1 + tlen, '\r');
    PcMemWrite(base + FCB1 + 1, "           ", 11);
    PcMemWrite(base + FCB2 + 1, "           ", 11);
    // The environment segment comes first, then three far pointers, each stored as offset and then
    // segment.
    PcPoke16(base + PARAMS + 0, env);
    PcPoke16(base + PARAMS + 2, TAIL);
    PcPoke16(base + PARAMS + 4, seg);
    PcPoke16(base + PARAMS + 6, FCB1);
    PcPoke16(base + PARAMS + 8, seg);
    PcPoke16(base + PARAMS + 10, FCB2);
    PcPoke16(base + PARAMS + 12, seg);

    PcRegs r{};
    r.ax = 0x4B00;
    r.ds = seg;
    r.dx = NAME;
    r.es = seg;
    r.bx = PARAMS;
    bool ok = CrtDosReal(r);
    uint16_t err = r.ax;
    CrtConvFree(seg);
    CrtConvFree(env);
    if (!ok) return CrtFail(err);
    PcRegs q{};
    q.ah = 0x4D;
    CrtDos(q);
    // AL is the child's exit code; the way it ended, in AH, is dropped.
    return q.al;
}

int dos_system(const char* cmd) {
    const char* comspec = dos_getenv("COMSPEC");
    // A null command only asks whether an interpreter can be found.
    if (!cmd) return comspec && dos_getattr(comspec) >= 0 ? 1 : 0;
    if (!comspec) {
        dos_errno = DOS_ENOENT;
        return -1;
    }
    char tail[130];
    // " /C " adds 4 characters, so 122 reaches dos_spawn's limit of 126.
    if (strlen(cmd) > 122) {
        CrtFail(11);
        return -1;
    }
    snprintf(tail, sizeof tail, " /C %s", cmd);
    return dos_spawn(comspec, tail);
}

int dos_atexit(void (*fn)(void)) {
    if (g_natexit == 32) return -1;
    g_atexit[g_natexit++] = fn;
    return 0;
}

// Handlers run last registered first. The count drops before each call, so a handler that calls
// dos_exit is not run again, and the flush comes after them to catch what they wrote.
void dos_exit(int code) {
    while (g_natexit > 0) g_atexit[--g_natexit]();
    CrtFlushAll();
    PcRegs r{};
    r.ah = 0x4C;
    r.al = (uint8_t)code;
    CrtDos(r);
    _exit(code & 0xFF);  // the process layer ends the program; this is never reached
}
