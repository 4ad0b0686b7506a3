// The environment, the command tail and argument splitting.
#include <ctype.h>
#include <stdlib.h>

#include "crt_local.h"

// Gives a C program its environment, its arguments and its own path, all read from the DOS program
// segment prefix (PSP). The environment block is copied into host memory at the first use; lookups
// and changes then work on that copy, and CrtMakeEnvBlock writes it out again as a DOS block. The
// command tail is read once and kept, and PcCrtMakeArgs splits it into argv behind the program's
// path. CrtResetEnv drops both copies, so the next use reads them from the PSP again.
char** dos_environ;
static int g_env_count;
static int g_env_cap;

uint16_t CrtPsp(void) {
    PcRegs r{};
    r.ah = 0x62;
    CrtDos(r);
    return r.bx;
}

// The program's copy of the block at PSP:2Ch, made at the first use.
static void LoadEnv() {
    if (dos_environ) return;
    g_env_cap = 16;
    // The array must exist before dos_putenv runs below, since dos_putenv calls back here while it
    // is null. The extra slot holds the closing null pointer.
    dos_environ = (char**)calloc((size_t)g_env_cap + 1, sizeof(char*));
    uint16_t psp = CrtPsp();
    uint16_t seg = psp ? PcPeek16(PcSegOff(psp, 0x2C)) : 0;
    if (!seg) return;
    uint32_t a = PcSegOff(seg, 0), end = a + 0x8000;
    while (a < end && PcPeek8(a)) {
        char line[1024];
        size_t n = 0;
        while (a < end) {
            uint8_t c = PcPeek8(a++);
            if (!c) break;
            if (n + 1 < sizeof line) line[n++] = (char)c;
        }
        line[n] = 0;
        dos_putenv(line);
    }
}

// The '=' test keeps a name from matching a longer one: PATH with len 4 meets 'E', not '=', in
// "PATHEXT=...". The comparison respects case.
static int FindVar(const char* name, size_t len) {
    for (int i = 0; i < g_env_count; i++) {
        const char* e = dos_environ[i];
        if (strncmp(e, name, len) == 0 && e[len] == '=') return i;
    }
    return -1;
}

// The result points into the stored string, so it is valid until that variable is replaced or
// removed or the environment is reset.
char* dos_getenv(const char* name) {
    LoadEnv();
    if (!name) return nullptr;
    int i = FindVar(name, strlen(name));
    return i < 0 ? nullptr : strchr(dos_environ[i], '=') + 1;
}

int dos_putenv(const char* str) {
    if (!dos_environ) LoadEnv();
    const char* eq = str ? strchr(str, '=') : nullptr;
    if (!eq || eq == str) {
        dos_errno = DOS_EINVAL;
        return -1;
    }
    size_t len = (size_t)(eq - str);
    int i = FindVar(str, len);
    if (!eq[1]) {
        // "NAME=" takes the variable out.
        if (i >= 0) {
            free(dos_environ[i]);
            // Moves the closing null along too: with 3 variables and i = 1, two pointers move,
            // variable 2 and the null.
            memmove(&dos_environ[i], &dos_environ[i + 1],
                    sizeof(char*) * (size_t)(g_env_count - i));
            g_env_count--;
        }
        return 0;
    }
    char* copy = strdup(str);
    if (!copy) {
        dos_errno = DOS_ENOMEM;
        return -1;
    }
    if (i >= 0) {
        free(dos_environ[i]);
        dos_environ[i] = copy;
        return 0;
    }
    if (g_env_count == g_env_cap) {
        char** grown = (char**)realloc(dos_environ, sizeof(char*) * ((size_t)g_env_cap * 2 + 1));
        if (!grown) {
            free(copy);
            dos_errno = DOS_ENOMEM;
            return -1;
        }
        dos_environ = grown;
        g_env_cap *= 2;
    }
    dos_environ[g_env_count++] = copy;
    dos_environ[g_env_count] = nullptr;
    return 0;
}

// A null or empty value builds "NAME=", which dos_putenv takes as a removal.
int dos_setenv(const char* name, const char* value, int overwrite) {
    if (!name || !*name || strchr(name, '=')) {
        dos_errno = DOS_EINVAL;
        return -1;
    }
    if (!overwrite && dos_getenv(name)) return 0;
    size_t n = strlen(name), v = value ? strlen(value) : 0;
    char* s = (char*)malloc(n + v + 2);
    if (!s) {
        dos_errno = DOS_ENOMEM;
        return -1;
    }
    memcpy(s, name, n);
    s[n] = '=';
    if (v) memcpy(s + n + 1, value, v);
    s[n + 1 + v] = 0;
    int rc = dos_putenv(s);
    free(s);
    return rc;
}

uint16_t CrtMakeEnvBlock(void) {
    LoadEnv();
    // Starts at 1 for the empty string that closes the list.
    size_t size = 1;
    for (int i = 0; i < g_env_count; i++) size += strlen(dos_environ[i]) + 1;
    if (size > 0x7FF0) {
        CrtFail(10);  // bad environment
        return 0;
    }
    // Room after the strings for the count word and the program's path.
    uint16_t paras = (uint16_t)((size + 2 + 128 + 15) / 16);
    // The room is rounded up to 16-byte paragraphs: an empty environment has size 1, so (1 + 2 +
    // 128 + 15) / 16 gives 9 paragraphs, 144 bytes.
    uint16_t seg = CrtConvAlloc(paras);
    if (!seg) return 0;
    uint32_t a = PcSegOff(seg, 0);
    for (int i = 0; i < g_env_count; i++) {
        size_t n = strlen(dos_environ[i]) + 1;
        PcMemWrite(a, dos_environ[i], n);
        a += (uint32_t)n;
    }
    PcPoke8(a, 0);
    // An empty list needs a second zero byte, which ProgramPath counts on when it skips two.
    if (g_env_count == 0) PcPoke8(a + 1, 0);
    return seg;
}

static char g_tail[128];
static bool g_tail_done;

void CrtResetEnv(void) {
    if (dos_environ) {
        for (int i = 0; i < g_env_count; i++) free(dos_environ[i]);
        free(dos_environ);
    }
    dos_environ = nullptr;
    g_env_count = g_env_cap = 0;
    g_tail_done = false;
    g_tail[0] = 0;
}

const char* dos_command_tail(void) {
    char* tail = g_tail;
    bool& done = g_tail_done;
    if (!done) {
        done = true;
        uint16_t psp = CrtPsp();
        if (psp) {
            uint32_t a = PcSegOff(psp, 0x80);
            int n = PcPeek8(a);
            // The buffer has 128 bytes, so 127 characters leave room for the closing zero.
            if (n > 127) n = 127;
            PcMemRead(a + 1, tail, (size_t)n);
            tail[n] = 0;
            char* cr = strchr(tail, '\r');
            if (cr) *cr = 0;
        }
    }
    return tail;
}

// Blanks split arguments except inside quotes, and \" gives a plain quote: a "b c" \"d becomes
// three arguments, a, b c and "d. The copy never outgrows len + 1 bytes, because each closing zero
// takes the place of a separator or the one spare byte.
int dos_parse_tail(const char* tail, int len, char** argv, int max) {
    int argc = 0;
    if (max <= 0) return 0;
    // One copy holds every argument; it lives as long as the program.
    char* store = (char*)malloc((size_t)len + 1);
    if (!store) {
        argv[0] = nullptr;
        return 0;
    }
    char* out = store;
    int i = 0;
    while (i < len && tail[i] && tail[i] != '\r') {
        while (i < len && (tail[i] == ' ' || tail[i] == '\t')) i++;
        if (i >= len || !tail[i] || tail[i] == '\r') break;
        char* arg = out;
        bool quoted = false;
        while (i < len && tail[i] && tail[i] != '\r') {
            char c = tail[i];
            if (!quoted && (c == ' ' || c == '\t')) break;
            if (c == '\\' && i + 1 < len && tail[i + 1] == '"') {
                *out++ = '"';
                i += 2;
                continue;
            }
            if (c == '"') {
                quoted = !quoted;
                i++;
                continue;
            }
            *out++ = c;
            i++;
        }
        *out++ = 0;
        // Arguments past max - 1 are still parsed but not stored, which leaves a slot for the
        // closing null.
        if (argc < max - 1) argv[argc++] = arg;
    }
    argv[argc] = nullptr;
    if (argc == 0) free(store);
    return argc;
}

// The program's full path, after the strings of its environment block.
static const char* ProgramPath() {
    static char path[128];
    uint16_t psp = CrtPsp();
    uint16_t seg = psp ? PcPeek16(PcSegOff(psp, 0x2C)) : 0;
    if (!seg) return path;
    uint32_t a = PcSegOff(seg, 0), end = a + 0x8000;
    if (PcPeek8(a) == 0) {
        a += 2;  // a block without strings is two zero bytes
    } else {
        // For "A=B" the string ends at offset 3, the closing empty string is at 4, the count word
        // at 5 and the path at 7.
        while (a < end && PcPeek8(a)) {
            while (a < end && PcPeek8(a)) a++;
            a++;
        }
        a++;  // the empty string closing the list
    }
    if (a + 2 < end && PcPeek16(a) >= 1) {
        a += 2;
        size_t n = 0;
        while (n + 1 < sizeof path && PcPeek8(a + n)) {
            path[n] = (char)PcPeek8(a + n);
            n++;
        }
        path[n] = 0;
    }
    return path;
}

int PcCrtMakeArgs(char*** argv_out) {
    static char* argv[64];
    const char* tail = dos_command_tail();
    argv[0] = (char*)ProgramPath();
    // Of the 64 slots, one goes to the path and one to the closing null, so at most 62 arguments
    // of the tail are kept.
    int argc = 1 + dos_parse_tail(tail, (int)strlen(tail), argv + 1, 63);
    *argv_out = argv;
    return argc;
}
