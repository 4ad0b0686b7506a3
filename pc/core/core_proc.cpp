// Programs. Each DOS program is a host process attached to the machine block.
// int 21h 4B00h finds the program file through the drive mapping, reads the
// program-file record naming the host program, makes the child's environment
// and program segment prefix in conventional memory, and runs the host
// program as a child process. The child finds the block through a descriptor
// named in a host environment variable (never in its DOS environment). The
// parent waits, as DOS does, serving the calls that reach its traps.
//
// int 21h 31h (terminate and stay resident) leaves the process alive serving
// its traps; the parent's exec returns. Residents end at power-off.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <limits.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <initializer_list>
#include <string_view>

#include "dos_impl.h"
#include "machine.h"

namespace {
constexpr const char* kEnvVar = "NIMBRO_PC_MACHINE";
constexpr const char* kRecordMagic = "NIMBRO-PC PROGRAM";
constexpr uint16_t kPspParas = 0x10;
constexpr uint32_t kEnvMax = 32768;
int g_slot = -1;

PcCoreShared& C() { return PcM()->core; }

void Ok(PcRegs* r) { r->eflags &= ~PC_FLAG_CF; }
void Fail(PcRegs* r, uint16_t err) {
    r->ax = err;
    r->eflags |= PC_FLAG_CF;
}

void SetOwner(uint16_t seg, uint16_t owner) { PcPoke16((uint32_t)(seg - 1) * 16 + 1, owner); }

// The strings of an environment block (through the double zero), or 0.
uint32_t EnvStringsLen(uint16_t seg) {
    if (!seg) return 0;
    const uint32_t base = (uint32_t)seg * 16;
    if (PcPeek8(base) == 0) return 0;
    for (uint32_t i = 1; i + 1 < kEnvMax && base + i + 1 < 0xA0000; ++i)
        if (PcPeek8(base + i) == 0 && PcPeek8(base + i + 1) == 0) return i + 1;
    return 0;
}

// A new environment block: the strings, a zero, the word 1 and the program's
// full path; room to spare for the program's own variables.
uint16_t MakeEnv(const uint8_t* strings, uint32_t slen, const char* path, uint16_t owner,
                 uint16_t* err) {
    const uint32_t plen = (uint32_t)strlen(path) + 1;
    const uint32_t size = (slen ? slen : 1) + 1 + 2 + plen;
    uint16_t largest = 0;
    const uint16_t seg = PcDosAlloc((uint16_t)((size + 256 + 15) / 16), owner, err, &largest);
    if (!seg) return 0;
    uint32_t a = (uint32_t)seg * 16;
    if (slen) {
        PcMemWrite(a, strings, slen);
        a += slen;
    } else {
        PcPoke8(a++, 0);
    }
    PcPoke8(a++, 0);
    PcPoke16(a, 1);
    a += 2;
    PcMemWrite(a, path, plen);
    return seg;
}

void BuildPsp(uint16_t psp, uint16_t parent, uint16_t env, const uint8_t* tail, uint32_t tlen,
              const uint8_t* fcb1, const uint8_t* fcb2) {
    const uint32_t b = (uint32_t)psp * 16;
    uint8_t z[256] = {};
    PcMemWrite(b, z, sizeof z);
    PcPoke8(b + 0, 0xCD);  // int 20h
    PcPoke8(b + 1, 0x20);
    PcPoke16(b + 2, 0xA000);  // first segment past the program's memory
    // The parent's terminate, Ctrl-Break and critical-error vectors, put
    // back when the program ends.
    for (int i = 0; i < 3; ++i) PcPoke32(b + 0x0A + 4 * i, PcPeek32((uint32_t)(0x22 + i) * 4));
    PcPoke16(b + 0x16, parent);
    for (int i = 0; i < PC_DOS_JFT_SIZE; ++i) PcPoke8(b + 0x18 + i, 0xFF);
    PcPoke16(b + 0x2C, env);
    PcPoke16(b + 0x32, PC_DOS_JFT_SIZE);
    PcPoke16(b + 0x34, 0x18);
    PcPoke16(b + 0x36, psp);
    PcPoke8(b + 0x50, 0xCD);  // int 21h; retf
    PcPoke8(b + 0x51, 0x21);
    PcPoke8(b + 0x52, 0xCB);
    static const uint8_t kBlank[16] = {0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    PcMemWrite(b + 0x5C, fcb1 ? fcb1 : kBlank, 16);
    PcMemWrite(b + 0x6C, fcb2 ? fcb2 : kBlank, 16);
    if (tlen > 126) tlen = 126;
    PcPoke8(b + 0x80, (uint8_t)tlen);
    if (tlen) PcMemWrite(b + 0x81, tail, tlen);
    PcPoke8(b + 0x81 + tlen, '\r');
}

int FreeSlot() {
    int s = -1;
    PcCoreLock();
    for (int i = 0; i < PC_PROC_MAX; ++i)
        if (C().procs[i].state == PC_PROC_FREE) {
            PcProcEntry& p = C().procs[i];
            // Claimed for this program's child: a claimer that dies holding
            // the lock leaves a slot the repair can give back.
            p.pid = 0;
            p.parent = g_slot;
            p.exit_code = 0;
            p.state = PC_PROC_PREPARED;
            s = i;
            break;
        }
    PcCoreUnlock();
    return s;
}

struct Child {
    int slot = -1;
    uint16_t psp = 0, env = 0, saved_psp = 0;
};

// The child's PSP and environment, and its slot. 0 or a DOS error.
uint16_t Prepare(const char* full, uint16_t env_src, const uint8_t* tail, uint32_t tlen,
                 const uint8_t* fcb1, const uint8_t* fcb2, Child* c) {
    const uint16_t parent = PcCurrentPsp();
    uint8_t strings[kEnvMax];
    const uint32_t slen = EnvStringsLen(env_src);
    if (slen) PcMemRead((uint32_t)env_src * 16, strings, slen);
    c->slot = FreeSlot();
    if (c->slot < 0) return 8;
    uint16_t err = 0, largest = 0;
    c->env = MakeEnv(strings, slen, full, parent, &err);
    if (!c->env) {
        C().procs[c->slot].state = PC_PROC_FREE;
        return err ? err : 8;
    }
    c->psp = PcDosAlloc(kPspParas, parent, &err, &largest);
    if (!c->psp) {
        PcDosFree(c->env);
        C().procs[c->slot].state = PC_PROC_FREE;
        return err ? err : 8;
    }
    SetOwner(c->psp, c->psp);
    SetOwner(c->env, c->psp);
    BuildPsp(c->psp, parent, c->env, tail, tlen, fcb1, fcb2);
    PcProcEntry& p = C().procs[c->slot];
    p.parent = g_slot;
    p.psp = c->psp;
    snprintf(p.path, sizeof p.path, "%s", full);
    c->saved_psp = parent;
    C().current_psp = c->psp;
    return 0;
}

void Release(Child* c) {
    PcDosFreeOwnedBy(c->psp);
    C().procs[c->slot] = PcProcEntry{};
    C().procs[c->slot].parent = -1;
    C().current_psp = c->saved_psp;
}

// The child's terminate vectors back, as its PSP saved them.
void RestoreVectors(uint16_t psp) {
    const uint32_t b = (uint32_t)psp * 16;
    for (int i = 0; i < 3; ++i) PcPoke32((uint32_t)(0x22 + i) * 4, PcPeek32(b + 0x0A + 4 * i));
}

// In a newly forked program: it ends with the process that started it, so
// that a PC that dies in any way (SIGKILL, a crash) takes every program
// with it, each program's end ending its own children in turn.
void DieWithParent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // it is gone already
}

// A resident outlives the program that loaded it, but not the PC: its
// parent's end now only hands it to the PC (the subreaper), and it ends
// when it is handed to anybody else.
void OnParentDeath(int) {
    if (getppid() != PcM()->core.launcher_pid) _exit(0);
}
void LiveOnAsResident() {
    struct sigaction sa {};
    sa.sa_handler = OnParentDeath;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGUSR2, &sa, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGUSR2);
}

bool Exited(pid_t pid, int* status) {
    int st = 0;
    pid_t w = waitpid(pid, &st, WNOHANG);
    if (w == pid) {
        *status = st;
        return true;
    }
    if (w < 0 && errno == ECHILD) {
        // Not ours to reap (a resident collected elsewhere): ask the system.
        if (kill(pid, 0) != 0 && errno == ESRCH) {
            *status = 0;
            return true;
        }
    }
    return false;
}

// Waits for the child of c (host process pid) to end or stay resident.
// Answers 0, or a DOS error when it never started.
uint16_t Wait(Child* c, pid_t pid) {
    PcProcEntry& p = C().procs[c->slot];
    for (;;) {
        const uint32_t seen = PcDoorbellSeen();
        const uint32_t st = __atomic_load_n(&p.state, __ATOMIC_ACQUIRE);
        if (st == PC_PROC_ENDED) {
            int status;
            waitpid(pid, &status, 0);
            C().return_code = p.exit_code;
            p = PcProcEntry{};
            p.parent = -1;
            C().current_psp = c->saved_psp;
            return 0;
        }
        if (st == PC_PROC_RESIDENT) {
            C().return_code = p.exit_code;
            C().current_psp = c->saved_psp;
            return 0;
        }
        int status = 0;
        if (Exited(pid, &status)) {
            if (__atomic_load_n(&p.state, __ATOMIC_ACQUIRE) == PC_PROC_ENDED) continue;
            if (st == PC_PROC_PREPARED) {
                Release(c);
                return 11;  // the host program could not be started
            }
            // Ended without telling DOS (a crash): clean up after it.
            if (WIFSIGNALED(status))
                fprintf(stderr, "pc: %s was ended by signal %d (%s); its exit code reads as FFh\n",
                        p.path, WTERMSIG(status), strsignal(WTERMSIG(status)));
            else
                fprintf(stderr,
                        "pc: %s ended without int 21h 4Ch (host exit status %d); its exit "
                        "code reads as FFh\n",
                        p.path, WEXITSTATUS(status));
            PcClearTrapsOf(pid);
            PcForgetCallsOf(c->slot);
            RestoreVectors(c->psp);
            Release(c);
            // Whatever the host status: DOS never heard a code.
            C().return_code = 0xFF;
            return 0;
        }
        PcWaitStep(seen, 5);
    }
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

// Reads a program-file record ("NIMBRO-PC PROGRAM", then "HOST=path") from
// an open file, which it closes: false when the file is not one.
bool ReadRecord(int fd, char* exe, size_t exesize) {
    char buf[4097];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return false;
    buf[n] = 0;
    std::string_view v(buf, strnlen(buf, (size_t)n));
    size_t nl = v.find('\n');
    if (nl == std::string_view::npos || Trim(v.substr(0, nl)) != kRecordMagic) return false;
    v.remove_prefix(nl + 1);
    while (!v.empty()) {
        nl = v.find('\n');
        std::string_view line = Trim(v.substr(0, nl));
        v.remove_prefix(nl == std::string_view::npos ? v.size() : nl + 1);
        if (line.substr(0, 5) == "HOST=") {
            line.remove_prefix(5);
            if (line.empty() || line.size() >= exesize) return false;
            memcpy(exe, line.data(), line.size());
            exe[line.size()] = 0;
            return true;
        }
    }
    return false;
}

// The host program a record names must be a program built for the PC: an
// ELF executable carrying the start-up code's marker, outside every drive.
// A file on a drive (which DOS programs write, and may have fetched) can thus
// never make the host run a script, a system program or a program that came
// in through a drive.
bool InsideDrive(const char* real_exe) {
    for (int d = 0; d < PC_DOS_DRIVES; ++d) {
        const char* root = PcDosDrivePath(d);
        if (!root || !*root) continue;
        char rr[PATH_MAX];
        if (!realpath(root, rr)) continue;
        const size_t n = strlen(rr);
        if (strncmp(real_exe, rr, n) == 0 &&
            (real_exe[n] == '/' || real_exe[n] == 0 || rr[n - 1] == '/'))
            return true;
    }
    return false;
}

// Answers a descriptor of the checked program (which the child runs, so
// that what runs is what was checked), or -1 with *why saying what is wrong.
// Where it is comes from the descriptor itself; nothing but a regular file is
// opened for reading.
int RunnableHost(const char* exe, const char** why) {
    *why = "the host program is not named by an absolute path";
    if (exe[0] != '/') return -1;
    *why = "the host program does not exist";
    const int pin = open(exe, O_PATH | O_CLOEXEC);
    if (pin < 0) return -1;
    char self[32], real_exe[PATH_MAX];
    snprintf(self, sizeof self, "/proc/self/fd/%d", pin);
    const ssize_t rn = readlink(self, real_exe, sizeof real_exe - 1);
    struct stat st;
    int fd = -1;
    if (rn > 0 && fstat(pin, &st) == 0 && S_ISREG(st.st_mode)) {
        real_exe[rn] = 0;
        if (InsideDrive(real_exe))
            *why = "the host program lies inside a drive";
        else if (access(self, X_OK) != 0)
            *why = "the host program is not executable";
        else if ((fd = open(self, O_RDONLY | O_CLOEXEC)) < 0)
            *why = "the host program cannot be read";
    } else if (rn > 0) {
        *why = "the host program is not a regular file";
    }
    close(pin);
    if (fd < 0) return -1;
    if (!PcHostCarriesMarker(fd)) {
        *why = "the host program is not built for the PC";
        close(fd);
        return -1;
    }
    return fd;
}

char g_refusal[160];

void Refuse(PcRegs* r, const char* full, const char* why) {
    snprintf(g_refusal, sizeof g_refusal, "%s", why);
    if (PcTraceOn()) PcTrace("exec: %s cannot run: %s\n", full, why);
    Fail(r, 11);
}

void Exec(PcRegs* r, int real) {
    if (r->al != 0x00) return Fail(r, 1);
    // The name and the parameter block (14 bytes) lie wholly in RAM.
    char name[260];
    const uint8_t* pb = (const uint8_t*)PcArgBuf(real, r->es, r->ebx, 14);
    if (PcArgString(real, r->ds, r->edx, name, sizeof name) < 0 || !pb) return Fail(r, 9);
    char full[PC_PROC_PATH_MAX], exe[1024];
    // The record is read through the drive's checks, as any DOS open.
    uint16_t e = 0;
    const int rec = PcDosOpenFile(name, O_RDONLY | O_CLOEXEC, &e);
    if (rec < 0) return Fail(r, e);
    if (PcDosFullPath(name, full, sizeof full))
        snprintf(full, sizeof full, "%.*s", (int)sizeof full - 1, name);
    g_refusal[0] = 0;
    if (!ReadRecord(rec, exe, sizeof exe)) return Refuse(r, full, "not a program-file record");
    const char* why = nullptr;
    const int prog = RunnableHost(exe, &why);
    if (prog < 0) return Refuse(r, full, why);
    // The parameter block: environment, command tail, two FCBs (seg:off).
    auto rd16 = [&](int o) { return (uint16_t)(pb[o] | pb[o + 1] << 8); };
    uint16_t env = rd16(0);
    if (!env && PcCurrentPsp()) env = PcPeek16(PcSegOff(PcCurrentPsp(), 0x2C));
    uint8_t tail[128] = {};
    uint32_t tlen = 0;
    const uint32_t ta = PcSegOff(rd16(4), rd16(2));
    if (ta) {
        tlen = PcPeek8(ta);
        if (tlen > 126) tlen = 126;
        PcMemRead(ta + 1, tail, tlen);
        for (uint32_t i = 0; i < tlen; ++i)
            if (tail[i] == '\r') tlen = i;
    }
    uint8_t fcb[2][16];
    const uint8_t* fcbp[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        const uint32_t fa = PcSegOff(rd16(8 + 4 * i), rd16(6 + 4 * i));
        if (fa) {
            PcMemRead(fa, fcb[i], 16);
            fcbp[i] = fcb[i];
        }
    }
    Child c;
    e = Prepare(full, env, tail, tlen, fcbp[0], fcbp[1], &c);
    if (e) {
        close(prog);
        return Fail(r, e);
    }
    if (PcTraceOn()) PcTrace("exec: %s [%.*s] as %s\n", full, (int)tlen, (const char*)tail, exe);
    fflush(stdout);
    fflush(stderr);
    const pid_t me = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(prog);
        Release(&c);
        return Fail(r, 8);
    }
    if (pid == 0) {
        DieWithParent(me);
        char var[64];
        snprintf(var, sizeof var, "%d:%d", PcMachineFd(), c.slot);
        setenv(kEnvVar, var, 1);
        const char* base = strrchr(full, '\\');
        char* argv[] = {(char*)(base ? base + 1 : full), nullptr};
        fexecve(prog, argv, environ);
        _exit(127);
    }
    close(prog);
    C().procs[c.slot].pid = pid;
    e = Wait(&c, pid);
    if (e == 11) return Refuse(r, full, "the host program could not be started");
    if (e) return Fail(r, e);
    if (PcTraceOn()) PcTrace("exec: %s returned %04Xh\n", full, C().return_code);
    Ok(r);
}

[[noreturn]] void ResidentLoop() {
    const int32_t launcher = C().launcher_pid;
    for (;;) {
        const uint32_t seen = PcDoorbellSeen();
        if (__atomic_load_n(&C().powered_off, __ATOMIC_ACQUIRE) ||
            (kill(launcher, 0) != 0 && errno == ESRCH))
            _exit(0);
        PcServeCalls();
        PcFutexWait(&C().procs[g_slot].doorbell, seen, 200);
    }
}

// The end of this program: type in the high byte (0 normal, 3 resident).
void End(uint16_t code, bool resident, uint16_t keep_paras) {
    PcProcEntry& p = C().procs[g_slot];
    const uint16_t psp = p.psp;
    const uint16_t parent_psp = PcPeek16((uint32_t)psp * 16 + 0x16);
    if (p.parent < 0) {
        // The first program (the command interpreter of the PC itself).
        PcPowerOff(code & 0xFF);
    }
    if (!resident) {
        PcDosProcessEnd();
        RestoreVectors(psp);
        PcDosFreeOwnedBy(psp);
        PcClearTrapsOf(getpid());
    } else {
        // A resident keeps its files, as under DOS; what it wrote is out.
        DosConsoleFlush();
        uint16_t largest;
        PcDosResize(psp, keep_paras < kPspParas ? kPspParas : keep_paras, &largest);
        LiveOnAsResident();
    }
    fflush(stdout);
    fflush(stderr);
    p.exit_code = code;
    C().return_code = code;
    C().current_psp = parent_psp;
    const int parent = p.parent;
    __atomic_store_n(&p.state, resident ? PC_PROC_RESIDENT : PC_PROC_ENDED, __ATOMIC_RELEASE);
    PcRing(parent);
    if (resident) ResidentLoop();
    _exit(code & 0xFF);
}
}  // namespace

const char* PcExecRefusal(void) { return g_refusal; }

void PcProcEndByBreak(void) {
    if (!PcM() || g_slot < 0 || C().procs[g_slot].parent < 0) return;
    End(0x0100, false, 0);
}

int PcMySlot(void) { return PcM() ? g_slot : -1; }

uint16_t PcCurrentPsp(void) { return PcM() ? C().current_psp : 0; }

int PcSlotOfPid(int32_t pid) {
    if (!PcM() || !pid) return -1;
    for (int i = 0; i < PC_PROC_MAX; ++i) {
        const PcProcEntry& p = C().procs[i];
        if (p.pid == pid && p.state != PC_PROC_FREE && p.state != PC_PROC_ENDED) return i;
    }
    return -1;
}

int PcProcAlive(int slot) {
    if (!PcM() || slot < 0 || slot >= PC_PROC_MAX) return 0;
    const PcProcEntry& p = C().procs[slot];
    if (p.state != PC_PROC_RUNNING && p.state != PC_PROC_RESIDENT) return 0;
    if (p.pid == getpid()) return 1;
    if (kill(p.pid, 0) != 0 && errno == ESRCH) return 0;
    // A zombie is gone as well.
    char path[64], buf[256];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)p.pid);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return 0;
    buf[n] = 0;
    const char* rp = strrchr(buf, ')');
    return !(rp && rp[1] == ' ' && (rp[2] == 'Z' || rp[2] == 'X'));
}

int PcProcAttachFirst(const char* env, const char* path) {
    if (!PcM()) return 0;
    // The interpreter and the path are on the drive DOS started from.
    char def[] = "COMSPEC=C:\\COMMAND.COM\0PATH=C:\\\0";
    const uint8_t boot = PcM()->dos.boot_drive;
    if (boot >= 1 && boot <= 26)
        for (size_t i = 0; i + 1 < sizeof def; ++i)
            if (def[i] == 'C' && def[i + 1] == ':') def[i] = (char)('A' + boot - 1);
    const char* e = env ? env : def;
    uint32_t slen = 0;
    while (e[slen]) slen += (uint32_t)strlen(e + slen) + 1;
    if (slen) ++slen;  // the strings end with an empty one
    if (slen > kEnvMax) return 0;
    C().current_psp = 0;
    Child c;
    c.slot = FreeSlot();
    if (c.slot < 0) return 0;
    uint16_t err = 0, largest = 0;
    // Owner 8 (DOS itself) until the PSP exists: owner 0 would mean free.
    c.env = MakeEnv((const uint8_t*)e, slen ? slen - 1 : 0, path, 8, &err);
    c.psp = c.env ? PcDosAlloc(kPspParas, 8, &err, &largest) : 0;
    if (!c.psp) return 0;
    SetOwner(c.psp, c.psp);
    SetOwner(c.env, c.psp);
    BuildPsp(c.psp, c.psp, c.env, nullptr, 0, nullptr, nullptr);
    PcProcEntry& p = C().procs[c.slot];
    p.parent = -1;
    p.psp = c.psp;
    p.pid = getpid();
    snprintf(p.path, sizeof p.path, "%s", path);
    p.state = PC_PROC_RUNNING;
    g_slot = c.slot;
    C().current_psp = c.psp;
    PcDosProcessStart();
    return 1;
}

int PcProcAttachFromEnvironment(void) {
    const char* v = getenv(kEnvVar);
    int fd = -1, slot = -1;
    if (!v || sscanf(v, "%d:%d", &fd, &slot) != 2 || fd < 0 || slot < 0 || slot >= PC_PROC_MAX)
        return 0;
    unsetenv(kEnvVar);
    if (!PcMachineAttachFd(fd)) return 0;
    PcPartsStart(0);
    PcProcEntry& p = C().procs[slot];
    if (p.state != PC_PROC_PREPARED) {
        fprintf(stderr, "pc: this program was not started by the PC\n");
        return 0;
    }
    g_slot = slot;
    p.pid = getpid();
    __atomic_store_n(&p.state, PC_PROC_RUNNING, __ATOMIC_RELEASE);
    PcDosProcessStart();
    return 1;
}

int PcProcForkProgram(int (*body)(void* arg), void* arg) {
    if (!PcM() || g_slot < 0) return -1;
    const uint16_t cur = PcCurrentPsp();
    const uint16_t env = cur ? PcPeek16(PcSegOff(cur, 0x2C)) : 0;
    Child c;
    if (Prepare("C:\\FORKED.EXE", env, nullptr, 0, nullptr, nullptr, &c)) return -1;
    fflush(stdout);
    fflush(stderr);
    const pid_t me = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        Release(&c);
        return -1;
    }
    if (pid == 0) {
        DieWithParent(me);
        g_slot = c.slot;
        PcProcEntry& p = C().procs[c.slot];
        p.pid = getpid();
        __atomic_store_n(&p.state, PC_PROC_RUNNING, __ATOMIC_RELEASE);
        PcDosProcessStart();
        const int rc = body(arg);
        PcRegs r{};
        r.ax = (uint16_t)(0x4C00 | (rc & 0xFF));
        PcInt86(0x21, &r);
        _exit(rc & 0xFF);
    }
    C().procs[c.slot].pid = pid;
    if (Wait(&c, pid)) return -1;
    const uint16_t rc = C().return_code;
    C().return_code = 0;
    return rc;
}

void PcProcInt21(PcRegs* r, int real) {
    if (!PcM()) return;
    switch (r->ah) {
        case 0x4B: Exec(r, real); return;
        case 0x4C:
            if (g_slot < 0) return;
            End(r->al, false, 0);
            return;
        case 0x31:
            if (g_slot < 0) return;
            End((uint16_t)(0x0300 | r->al), true, r->dx);
            return;
        case 0x4D:
            r->ax = C().return_code;
            C().return_code = 0;
            Ok(r);
            return;
        case 0x50: C().current_psp = r->bx; return;
        case 0x51:
        case 0x62: r->bx = C().current_psp; return;
        default: Fail(r, 1); return;
    }
}

void PcProcEndAll(void) {
    if (!PcM()) return;
    const pid_t me = getpid();
    __atomic_store_n(&C().powered_off, 1u, __ATOMIC_RELEASE);
    for (int i = 0; i < PC_PROC_MAX; ++i)
        if (C().procs[i].pid && C().procs[i].pid != me) PcRing(i);
    // Residents notice the power-off at once; anything still there after a
    // moment is ended.
    for (int i = 0; i < PC_PROC_MAX; ++i) {
        PcProcEntry& p = C().procs[i];
        if (!p.pid || p.pid == me || p.state == PC_PROC_FREE) continue;
        for (int t = 0; t < 100 && PcProcAlive(i); ++t) {
            struct timespec ts = {0, 2000000};
            nanosleep(&ts, nullptr);
            int st;
            waitpid(p.pid, &st, WNOHANG);
        }
        if (kill(p.pid, 0) == 0) kill(p.pid, SIGKILL);
        int st;
        waitpid(p.pid, &st, 0);
        p = PcProcEntry{};
        p.parent = -1;
    }
    int st;
    while (waitpid(-1, &st, WNOHANG) > 0) {}
}

namespace {
// The PC told to end (SIGTERM, SIGHUP, SIGINT, SIGQUIT): its programs end
// first, then the PC as the signal says.
void OnEndSignal(int sig) {
    PcMachine* m = PcM();
    const pid_t me = getpid();
    if (m && m->core.launcher_pid == me) {
        __atomic_store_n(&m->core.powered_off, 1u, __ATOMIC_RELEASE);
        for (const PcProcEntry& p : m->core.procs)
            if (p.pid > 0 && p.pid != me && p.state != PC_PROC_FREE) kill(p.pid, SIGKILL);
    }
    signal(sig, SIG_DFL);
    raise(sig);
}
}  // namespace

void PcProcEndOnSignals(void) {
    struct sigaction sa {};
    sa.sa_handler = OnEndSignal;
    sigfillset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaction(sig, &sa, nullptr);
}

void PcPowerOff(int status) {
    static int done;
    if (PcM() && !done) {
        done = 1;
        if (g_slot >= 0) PcDosProcessEnd();
        PcProcEndAll();
    }
    fflush(stdout);
    exit(status);
}

int PcForegroundSlot(void) {
    if (!PcM()) return -1;
    int fg = -1;
    for (int i = 0; i < PC_PROC_MAX; ++i) {
        const PcProcEntry& p = C().procs[i];
        if (p.state != PC_PROC_RUNNING) continue;
        bool parent = false;
        for (const PcProcEntry& q : C().procs)
            if (q.parent == i && (q.state == PC_PROC_RUNNING || q.state == PC_PROC_PREPARED))
                parent = true;
        if (!parent) fg = i;
    }
    return fg;
}

int PcPacedSlot(void) {
    int slot = PcForegroundSlot();
    // A program waiting for another program's trap goes on only as that
    // program does: the one serving the call (once it has taken it) is
    // paced in its place.
    for (int depth = 0; slot >= 0 && depth < PC_PROC_MAX; ++depth) {
        int next = -1;
        for (const PcCallRecord& c : PcM()->core.calls) {
            const uint32_t st = __atomic_load_n(&c.state, __ATOMIC_ACQUIRE);
            if (st == PC_CALL_TAKEN && (int)c.caller == slot && (int)c.target != slot) {
                next = (int)c.target;
                break;
            }
        }
        if (next < 0) break;
        slot = next;
    }
    return slot;
}

int PcForegroundSettled(void) {
    const int fg = PcPacedSlot();
    if (fg < 0) return 1;
    return fg == g_slot || __atomic_load_n(&C().procs[fg].waiting, __ATOMIC_ACQUIRE) != 0;
}

void PcRingForeground(void) {
    const int fg = PcForegroundSlot();
    if (fg >= 0) PcRing(fg);  // this process too: its wait step then looks again
}

void PcCoreResetProc(void) { g_slot = -1; }
