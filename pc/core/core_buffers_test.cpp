// Every service that takes a caller's buffer, handed buffers of every kind:
// in RAM, ending exactly at A0000h or one byte past it, in the video
// windows, in the ROMs, at the top of the first megabyte and past it
// (FFFF:xxxx), from real mode as seg:off and from protected mode as flat
// pointers (there also into the machine block around its RAM). A buffer that
// fits is served; one that does not is answered with the service's error.
// Neither changes the machine's own state, the ROMs or what lies past 1 MB,
// nor RAM outside the call's own arguments and the BIOS data area.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "core_statehash.h"
#include "machine.h"
#include "net_local.h"
#include "pc/pctest.h"
#include "pc/pctest_files.h"
#include "pc/pctest_regs.h"

int PcKanjiFontLoad(const char* path);  // bios/kanji_font.cpp, for tests

namespace {

constexpr uint32_t kRamEnd = 0xA0000;

enum Outcome { kDone, kRefused, kOther };
const char* const kOutcome[] = {"served", "refused", "something else"};

// A buffer as a call hands it over, and where the test can put its contents.
struct Buf {
    const char* kind;
    int real;
    uint16_t seg;   // real mode
    uint32_t off;   // real mode: the offset; protected mode: the flat address
    uint32_t lin;   // its linear address, or kNotLinear
    uint8_t* host;  // where its bytes are when it lies in RAM or the program's memory
    bool fits;
    bool partly_outside = false;  // its first bytes lie outside the machine block
};
constexpr uint32_t kNotLinear = 0xFFFFFFFF;

alignas(16) uint8_t g_own[0x10010];  // a protected-mode program's own memory

// The machine every case runs on, with its files and handles.
struct Env {
    uint32_t ram;  // a 64 KB block for buffers in RAM
    uint32_t aux;  // a block for the calls' other arguments
    uint16_t data, scratch, oxms, protman;
    std::string out_path;
};

// RAM as the first call of a case found it, after the case put its contents.
std::vector<uint8_t> g_ram(kRamEnd);
bool g_ram_taken;

void Call(int real, int intno, PcRegs* r) {
    if (!g_ram_taken) memcpy(g_ram.data(), PcConvPtr(0), kRamEnd);
    g_ram_taken = true;
    real ? PcInt86Real(intno, r) : PcInt86(intno, r);
}

// A pointer argument into a segment register and an offset register.
void Ptr(const Buf& b, uint16_t* seg, uint32_t* off) {
    *seg = b.real ? b.seg : 0;
    *off = b.off;
}

// The call's other arguments lie in RAM, handed over the way b's mode wants.
Buf Aux(const Env& e, int real, uint32_t at) {
    const uint32_t lin = e.aux + at;
    return {"aux",
            real,
            (uint16_t)(lin >> 4),
            real ? (lin & 15) : (uint32_t)(uintptr_t)PcConvPtr(lin),
            lin,
            PcConvPtr(lin),
            true};
}

// The buffer's first n bytes, as far as they lie in memory the test may write.
void Put(const Buf& b, const void* bytes, uint32_t n) {
    if (!b.host) return;
    if (b.lin != kNotLinear) n = b.lin >= kRamEnd ? 0 : n < kRamEnd - b.lin ? n : kRamEnd - b.lin;
    memcpy(b.host, bytes, n);
}

Outcome DosAnswer(const PcRegs& r, uint16_t refusal) {
    if (!(r.eflags & PC_FLAG_CF)) return kDone;
    return r.ax == refusal ? kRefused : kOther;
}

uint32_t Seek(uint16_t h, uint8_t how) {
    PcRegs r = PcTestRegs(0x4200 | how);
    r.bx = h;
    PcInt86(0x21, &r);
    return (uint32_t)r.dx << 16 | r.ax;
}

off_t HostSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// ---- the services ----

Outcome FindFirstNext(Env& e, const Buf& b, uint32_t) {
    PcRegs r = PcTestRegs(0x1A00);
    Ptr(b, &r.ds, &r.edx);
    Call(b.real, 0x21, &r);
    const Buf name = Aux(e, b.real, 0);
    Put(name, "C:\\*.TXT", 9);
    r = PcTestRegs(0x4E00);
    Ptr(name, &r.ds, &r.edx);
    Call(b.real, 0x21, &r);
    const Outcome first = DosAnswer(r, 5);
    r = PcTestRegs(0x4F00);
    Call(b.real, 0x21, &r);
    return DosAnswer(r, 5) == first ? first : kOther;
}

Outcome CurrentDirectory(Env&, const Buf& b, uint32_t) {
    PcRegs r = PcTestRegs(0x4700);
    r.dl = 3;
    Ptr(b, &r.ds, &r.esi);
    Call(b.real, 0x21, &r);
    return DosAnswer(r, 5);
}

Outcome CanonicalName(Env& e, const Buf& b, uint32_t) {
    const Buf name = Aux(e, b.real, 0);
    Put(name, "DATA.TXT", 9);
    PcRegs r = PcTestRegs(0x6000);
    Ptr(name, &r.ds, &r.esi);
    Ptr(b, &r.es, &r.edi);
    Call(b.real, 0x21, &r);
    return DosAnswer(r, 5);
}

Outcome HandleCall(const Buf& b, uint32_t ax, uint16_t h, uint32_t len) {
    PcRegs r = PcTestRegs(ax);
    r.bx = h;
    r.ecx = len;
    Ptr(b, &r.ds, &r.edx);
    Call(b.real, 0x21, &r);
    return DosAnswer(r, 5);
}

Outcome ReadFile(Env& e, const Buf& b, uint32_t len) {
    Seek(e.data, 0);
    return HandleCall(b, 0x3F00, e.data, len);
}

Outcome WriteFile(Env& e, const Buf& b, uint32_t len) {
    Seek(e.scratch, 0);
    return HandleCall(b, 0x4000, e.scratch, len);
}

Outcome IoctlRead(Env& e, const Buf& b, uint32_t len) { return HandleCall(b, 0x4402, e.oxms, len); }

Outcome IoctlWrite(Env& e, const Buf& b, uint32_t len) {
    Put(b, "BIND", 4);
    return HandleCall(b, 0x4403, e.protman, len);
}

Outcome PrintString(Env& e, const Buf& b, uint32_t) {
    Put(b, "hi$", 3);
    const off_t before = HostSize(e.out_path);
    PcRegs r = PcTestRegs(0x0900);
    Ptr(b, &r.ds, &r.edx);
    Call(b.real, 0x21, &r);
    const off_t after = HostSize(e.out_path);
    return after == before ? kRefused : after > before ? kDone : kOther;
}

Outcome BufferedInput(Env&, const Buf& b, uint32_t len) {
    const uint8_t max = (uint8_t)(len - 2);
    Put(b, &max, 1);
    const uint32_t before = Seek(0, 1);
    PcRegs r = PcTestRegs(0x0A00);
    Ptr(b, &r.ds, &r.edx);
    Call(b.real, 0x21, &r);
    const uint32_t after = Seek(0, 1);
    if (after == before) return kRefused;
    return b.host && b.host[1] == 3 && !memcmp(b.host + 2, "abc\r", 4) ? kDone : kOther;
}

// Exec of a program that is not there: past the checks it answers 2.
Outcome Exec(const Buf& name, const Buf& block) {
    Put(name, "C:\\NOSUCH.EXE", 14);
    static const uint8_t kZero[14] = {};
    Put(block, kZero, sizeof kZero);
    PcRegs r = PcTestRegs(0x4B00);
    Ptr(name, &r.ds, &r.edx);
    Ptr(block, &r.es, &r.ebx);
    Call(name.real, 0x21, &r);
    if (!(r.eflags & PC_FLAG_CF)) return kOther;
    return r.ax == 2 ? kDone : r.ax == 9 ? kRefused : kOther;
}
Outcome ExecBlock(Env& e, const Buf& b, uint32_t) { return Exec(Aux(e, b.real, 0), b); }
Outcome ExecName(Env& e, const Buf& b, uint32_t) { return Exec(b, Aux(e, b.real, 0x40)); }

Outcome OpenName(Env&, const Buf& b, uint32_t) {
    Put(b, "C:\\DATA.TXT", 12);
    PcRegs r = PcTestRegs(0x3D00);
    Ptr(b, &r.ds, &r.edx);
    Call(b.real, 0x21, &r);
    const Outcome o = DosAnswer(r, 3);
    if (o == kDone) {
        const uint16_t h = r.ax;
        r = PcTestRegs(0x3E00);
        r.bx = h;
        PcInt86(0x21, &r);
    }
    return o;
}

Outcome Vesa(const Buf& b, uint16_t ax, uint16_t cx) {
    PcRegs r = PcTestRegs(ax);
    r.cx = cx;
    Ptr(b, &r.es, &r.edi);
    Call(b.real, 0x10, &r);
    if (r.ax == 0x004F && !(r.eflags & PC_FLAG_CF)) return kDone;
    return r.ax == 0x014F && (r.eflags & PC_FLAG_CF) ? kRefused : kOther;
}
Outcome VesaInfo(Env&, const Buf& b, uint32_t) { return Vesa(b, 0x4F00, 0); }
Outcome VesaModeInfo(Env&, const Buf& b, uint32_t) { return Vesa(b, 0x4F01, 0x101); }

Outcome KvaInfo(Env&, const Buf& b, uint32_t) {
    PcRegs r = PcTestRegs(0x1F01);
    Ptr(b, &r.es, &r.edi);
    Call(b.real, 0x10, &r);
    if (r.al == 0x1F && !(r.eflags & PC_FLAG_CF)) return kDone;
    return r.al != 0x1F && (r.eflags & PC_FLAG_CF) ? kRefused : kOther;
}

// A NetBIOS control block reading adapter 0's record into the buffer at
// the real-mode address rec.
void MakeNcb(const Buf& at, uint32_t rec) {
    uint8_t ncb[64] = {0x50, 0, 0, 4};
    const uint16_t seg = rec >= 0x100000 ? 0xFFFF : (uint16_t)(rec >> 4);
    const uint16_t off = (uint16_t)(rec - seg * 16u);
    ncb[4] = (uint8_t)off;
    ncb[5] = (uint8_t)(off >> 8);
    ncb[6] = (uint8_t)seg;
    ncb[7] = (uint8_t)(seg >> 8);
    ncb[8] = 0x00;
    ncb[9] = 0x02;  // 512 bytes
    Put(at, ncb, sizeof ncb);
}
Outcome Netbios(const Buf& ncb) {
    PcRegs r = PcTestRegs(0x0100);
    Ptr(ncb, &r.es, &r.ebx);
    Call(ncb.real, 0x5C, &r);
    return r.al == 0 ? kDone : r.al == 1 ? kRefused : kOther;
}
Outcome NetbiosBlock(Env& e, const Buf& b, uint32_t) {
    MakeNcb(b, e.aux + 0x200);
    return Netbios(b);
}
Outcome NetbiosRecord(Env& e, const Buf& b, uint32_t) {
    const Buf ncb = Aux(e, b.real, 0x100);
    MakeNcb(ncb, b.lin);
    return Netbios(ncb);
}

Outcome Glyph(Env&, const Buf& b, uint32_t) {
    PcRegs r = PcTestRegs(0x5000);
    r.bx = 0x0100;
    r.dx = 0x1010;
    Call(1, 0x15, &r);
    if (r.eflags & PC_FLAG_CF) return kOther;
    const uint16_t seg = r.es, off = r.bx;
    r = PcTestRegs(0);
    r.cx = 0x889F;
    r.es = b.seg;
    r.si = (uint16_t)b.off;
    PcFarCallReal(seg, off, &r);
    return r.al == 0 ? kDone : r.al == 1 ? kRefused : kOther;
}

Outcome SimulateInterrupt(Env&, const Buf& b, uint32_t) {
    const PcRmcs c{};
    Put(b, &c, sizeof c);
    PcRegs r = PcTestRegs(0x0300);
    r.bl = 0x11;
    Ptr(b, &r.es, &r.edi);
    Call(0, 0x31, &r);
    return DosAnswer(r, 0x8021);
}

enum : int { kReal = 1, kProt = 2, kBoth = 3 };
struct Service {
    const char* name;
    Outcome (*run)(Env&, const Buf&, uint32_t);
    std::vector<uint32_t> lengths;  // the buffer's size, or sizes given in CX
    int modes;
    bool linear_only;  // the buffer is a real-mode far pointer in both modes
    // Its bytes say how long it is (a text up to its end, a size byte): not
    // handed over where the test cannot put them.
    bool sized_by_contents = false;
};
const std::vector<uint32_t> kCounts = {1, 0x200, 0xFFFF};

const Service kServices[] = {
    {"int 21h 4Eh/4Fh find first and next (DTA)", FindFirstNext, {0x2B}, kBoth, false},
    {"int 21h 47h current directory", CurrentDirectory, {64}, kBoth, false},
    {"int 21h 60h canonical name", CanonicalName, {128}, kBoth, false},
    {"int 21h 3Fh read", ReadFile, kCounts, kBoth, false},
    {"int 21h 40h write", WriteFile, kCounts, kBoth, false},
    {"int 21h 4402h IOCTL read", IoctlRead, {4, 0xFFFF}, kBoth, false},
    {"int 21h 4403h IOCTL write", IoctlWrite, {4, 0xFFFF}, kBoth, false},
    // A string up to '$' goes out as far as RAM reaches: its first byte counts.
    {"int 21h 09h print string", PrintString, {1}, kBoth, false, true},
    {"int 21h 0Ah buffered input", BufferedInput, {18}, kBoth, false, true},
    {"int 21h 4B00h exec parameter block", ExecBlock, {14}, kBoth, false},
    {"int 21h 4B00h exec name", ExecName, {14}, kBoth, false, true},
    {"int 21h 3Dh open name", OpenName, {12}, kBoth, false, true},
    {"int 10h 4F00h VESA information", VesaInfo, {256}, kBoth, false},
    {"int 10h 4F01h VESA mode information", VesaModeInfo, {256}, kBoth, false},
    {"int 10h 1F01h adapter information", KvaInfo, {0x1A}, kBoth, false},
    {"int 5Ch NetBIOS control block", NetbiosBlock, {64}, kBoth, false},
    {"int 5Ch NetBIOS record buffer", NetbiosRecord, {512}, kBoth, true},
    {"font service glyph routine (ES:SI)", Glyph, {32}, kReal, true},
    {"DPMI 0300h call structure", SimulateInterrupt, {sizeof(PcRmcs)}, kProt, false},
};

// Buffers of every kind for a buffer of len bytes.
std::vector<Buf> Kinds(const Env& e, int real, uint32_t len) {
    struct L {
        const char* kind;
        uint32_t lin;
    };
    const L linear[] = {
        {"in RAM", e.ram},
        {"ending at A0000h", kRamEnd - len},
        {"one byte past A0000h", kRamEnd - len + 1},
        {"in the video window", 0xA0000},
        {"in text memory", 0xB8000},
        {"in the video ROM", 0xC0100},
        {"in the platform ROM", 0xF1000},
        {"at FFFF:000E", 0xFFFFE},
        {"at FFFF:0010", 0x100000},
        {"at FFFF:FFF0", 0x10FFE0},
    };
    std::vector<Buf> out;
    for (const L& l : linear) {
        Buf b{l.kind, real, 0, 0, l.lin, nullptr, l.lin + len <= kRamEnd};
        if (l.lin < 0x100000) {
            b.seg = (uint16_t)(l.lin >> 4);
            b.off = l.lin & 15;
        } else {
            b.seg = 0xFFFF;
            b.off = l.lin - 0xFFFF0;
        }
        if (l.lin < kRamEnd) b.host = PcM()->conv + l.lin;
        // From protected mode: the same place in the machine block.
        if (!real) b.off = (uint32_t)(uintptr_t)(PcM()->conv + l.lin);
        out.push_back(b);
    }
    if (!real) {
        const uint32_t state = (uint32_t)(uintptr_t)&PcM()->dos.drives[0];
        // Its last byte is the block's first.
        const uint32_t before = (uint32_t)(uintptr_t)PcM() - len + 1;
        out.push_back({"in the program's own memory", 0, 0, (uint32_t)(uintptr_t)g_own, kNotLinear,
                       g_own, true});
        out.push_back({"on the machine's drive table", 0, 0, state, kNotLinear, nullptr, false});
        out.push_back(
            {"across the machine block's start", 0, 0, before, kNotLinear, nullptr, false, true});
    }
    return out;
}

struct ServiceBuffers : testing::Test {
    std::string dir = PcTestTempDir("pc-buffers");
    std::string font = dir + "/KANJI.BIN";
    std::unique_ptr<PcTestMachine> machine;
    Env env{};

    uint16_t Open(const char* name, uint8_t mode) {
        const uint32_t at = env.aux + 0x300;
        PcMemWrite(at, name, strlen(name) + 1);
        PcRegs r = PcTestRegs(0x3D00 | mode);
        r.edx = (uint32_t)(uintptr_t)PcConvPtr(at);
        PcInt86(0x21, &r);
        EXPECT_FALSE(r.eflags & PC_FLAG_CF) << name;
        return r.ax;
    }
    uint32_t Alloc(uint16_t paras) {
        PcRegs r = PcTestRegs(0x4800);
        r.bx = paras;
        PcInt86(0x21, &r);
        EXPECT_FALSE(r.eflags & PC_FLAG_CF);
        return (uint32_t)r.ax * 16;
    }
    void Redirect(uint16_t from, uint16_t to) {
        PcRegs r = PcTestRegs(0x4600);
        r.bx = from;
        r.cx = to;
        PcInt86(0x21, &r);
        EXPECT_FALSE(r.eflags & PC_FLAG_CF);
    }

    void SetUp() override {
        ASSERT_FALSE(dir.empty());
        // A glyph file of the font service's layout, all glyphs blank.
        std::string glyphs = "NPCKANJ1";
        glyphs.resize(8 + 94 * 94 * (24 + 32 + 72));
        PcTestWriteFile(font, glyphs);
        PcTestConfig cfg{};
        cfg.profile_text =
            "[drivers]\nLoad=PROTMAN.DOS DARAR.URI $ZEKOXMS.SYS\n[KVA]\nPresent=yes\n";
        machine = std::make_unique<PcTestMachine>(&cfg);
        ASSERT_TRUE(machine->ok);
        ASSERT_EQ(PcKanjiFontLoad(font.c_str()), 1);
        const std::string c = PcTestDrivePath(2);
        PcTestWriteFile(c + "/DATA.TXT", std::string(0x20000, 'd'));
        std::string keys;
        for (int i = 0; i < 2000; ++i) keys += "abc\r\n";
        PcTestWriteFile(c + "/KEYS.TXT", keys);
        PcTestWriteFile(c + "/OUT.TXT", "");
        PcTestWriteFile(c + "/SCRATCH.TXT", "");
        env.out_path = c + "/OUT.TXT";
        env.ram = Alloc(0x1000);
        env.aux = Alloc(0x100);
        env.data = Open("C:\\DATA.TXT", 0);
        env.scratch = Open("C:\\SCRATCH.TXT", 2);
        env.oxms = Open("$ZEKOXMS", 0);
        env.protman = Open("PROTMAN$", 2);
        Redirect(Open("C:\\KEYS.TXT", 0), 0);
        Redirect(Open("C:\\OUT.TXT", 1), 1);
        // What the first write of a file and the first bind change once.
        PcMemWrite(env.aux, "BIND", 4);
        for (uint16_t h : {env.scratch, env.protman, (uint16_t)1}) {
            PcRegs r = PcTestRegs(h == env.protman ? 0x4403 : 0x4000);
            r.bx = h;
            r.ecx = 4;
            r.edx = (uint32_t)(uintptr_t)PcConvPtr(env.aux);
            PcInt86(0x21, &r);
            ASSERT_FALSE(r.eflags & PC_FLAG_CF);
        }
    }
    void TearDown() override {
        machine.reset();
        PcKanjiFontLoad(nullptr);
        unlink(font.c_str());
        rmdir(dir.c_str());
    }
};

// Conventional RAM changed since the case's first call only inside the
// allowed ranges.
std::string RamChanges(std::initializer_list<std::pair<uint32_t, uint32_t>> allowed) {
    const uint8_t* now = PcConvPtr(0);
    for (uint32_t a = 0; a < kRamEnd; ++a) {
        if (now[a] == g_ram[a]) continue;
        bool ok = false;
        for (const auto& r : allowed) ok |= a >= r.first && a < r.second;
        if (!ok) {
            char b[64];
            snprintf(b, sizeof b, "RAM at %05Xh changed", a);
            return b;
        }
    }
    return "";
}

TEST_F(ServiceBuffers, FindFirstWithTheDtaAtTheTopOfMemoryLeavesTheDriveTableAlone) {
    std::vector<PcDosDrive> drives(PcM()->dos.drives, PcM()->dos.drives + PC_DOS_DRIVES);
    const PcStateHash before = PcHashMachineState();
    const Buf dta = {"top", 1, 0xFFFF, 0x000E, 0xFFFFE, nullptr, false};
    EXPECT_EQ(FindFirstNext(env, dta, 0x2B), kRefused);
    for (int d = 0; d < PC_DOS_DRIVES; ++d) {
        EXPECT_STREQ(PcM()->dos.drives[d].root, drives[d].root) << (char)('A' + d);
        EXPECT_STREQ(PcM()->dos.drives[d].cwd, drives[d].cwd) << (char)('A' + d);
    }
    const PcStateHash after = PcHashMachineState();
    EXPECT_EQ(after.state, before.state);
    EXPECT_EQ(after.drv, before.drv);
    EXPECT_EQ(after.upper, before.upper);
    EXPECT_EQ(after.beyond, before.beyond);
}

// A far call pushes its arguments and return address with the memory calls:
// a stack in the video window or a ROM takes nothing.
TEST_F(ServiceBuffers, AFarCallsStackOutsideRamLeavesTheRomsAlone) {
    const uint32_t entry = PcFarEntryOf(NET_FAR_OXMS_INTERFACE);
    for (uint16_t ss : {0xA000, 0xC000, 0xE000, 0xF000}) {
        SCOPED_TRACE(ss);
        const PcStateHash before = PcHashMachineState();
        PcRegs r = PcTestRegs(0);
        r.ss = ss;
        r.sp = 0x0200;
        PcPush16(&r, (uint16_t)(env.aux >> 4));
        PcPush16(&r, 0);
        PcFarCallReal((uint16_t)(entry >> 16), (uint16_t)entry, &r);
        // (The driver counts the call in its own state.)
        const PcStateHash after = PcHashMachineState();
        EXPECT_EQ(after.upper, before.upper);
        EXPECT_EQ(after.beyond, before.beyond);
    }
}

TEST_F(ServiceBuffers, EveryServiceServesABufferThatFitsAndRefusesOneThatDoesNot) {
    for (const Service& s : kServices) {
        for (int real = 1; real >= 0; --real) {
            if (!(s.modes & (real ? kReal : kProt))) continue;
            for (uint32_t len : s.lengths) {
                for (const Buf& b : Kinds(env, real, len)) {
                    if (s.linear_only && b.lin == kNotLinear) continue;
                    if (s.sized_by_contents && b.partly_outside) continue;
                    SCOPED_TRACE(std::string(s.name) + (real ? ", real mode, " : ", flat, ") +
                                 b.kind + ", " + std::to_string(len) + " bytes");
                    g_ram_taken = false;
                    const PcStateHash before = PcHashMachineState();
                    const Outcome o = s.run(env, b, len);
                    const PcStateHash after = PcHashMachineState();
                    EXPECT_STREQ(kOutcome[o], kOutcome[b.fits ? kDone : kRefused]);
                    EXPECT_EQ(after.state, before.state) << "the machine's own state changed";
                    EXPECT_EQ(after.drv, before.drv) << "the drivers' state changed";
                    EXPECT_EQ(after.upper, before.upper) << "video memory or ROM changed";
                    EXPECT_EQ(after.beyond, before.beyond) << "what lies past 1 MB changed";
                    // A buffer that fits is written; nothing else but the
                    // BIOS data area and the call's other arguments.
                    const uint32_t own = b.fits && b.lin != kNotLinear ? b.lin : 0;
                    EXPECT_EQ(RamChanges({{0x400, 0x500},
                                          {env.aux, env.aux + 0x1000},
                                          {own, own ? own + len : 0}}),
                              "");
                }
            }
        }
    }
}

}  // namespace
