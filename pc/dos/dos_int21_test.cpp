// int 21h as a program sees it, on a test machine (drive C at a temporary
// directory, virtual clock). Calls come from protected mode with flat
// pointers, as the suite's calls do, unless a test says otherwise.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dev_api.h"
#include "dos_impl.h"
#include "internal.h"
#include "machine.h"
#include "pc/pctest.h"

namespace {

struct Dos : ::testing::Test {
    PcTestMachine pc;
    std::string c = PcTestDrivePath(2) ? PcTestDrivePath(2) : "";

    void SetUp() override { ASSERT_TRUE(pc.ok); }

    static PcRegs R(uint32_t eax) {
        PcRegs r{};
        r.eax = eax;
        return r;
    }
    // Issues int 21h; answers the carry flag.
    static bool Call(PcRegs& r) {
        r.eflags &= ~PC_FLAG_CF;
        PcInt86(0x21, &r);
        return (r.eflags & PC_FLAG_CF) != 0;
    }
    static uint32_t Flat(const void* p) { return (uint32_t)(uintptr_t)p; }

    // Handle, or -(DOS error).
    int Open(const char* name, uint8_t mode) {
        PcRegs r = R(0x3D00 | mode);
        r.edx = Flat(name);
        return Call(r) ? -(int)r.ax : (int)r.ax;
    }
    int Create(const char* name, uint16_t attr = 0, uint8_t fn = 0x3C) {
        PcRegs r = R((uint32_t)fn << 8);
        r.ecx = attr;
        r.edx = Flat(name);
        return Call(r) ? -(int)r.ax : (int)r.ax;
    }
    int Write(int h, const std::string& s) {
        PcRegs r = R(0x4000);
        r.ebx = (uint32_t)h;
        r.ecx = (uint32_t)s.size();
        r.edx = Flat(s.data());
        return Call(r) ? -(int)r.ax : (int)r.eax;
    }
    std::string Read(int h, uint32_t n, int* err = nullptr) {
        std::vector<char> buf(n + 1);
        PcRegs r = R(0x3F00);
        r.ebx = (uint32_t)h;
        r.ecx = n;
        r.edx = Flat(buf.data());
        bool cf = Call(r);
        if (err) *err = cf ? r.ax : 0;
        return cf ? std::string() : std::string(buf.data(), r.eax);
    }
    int Close(int h) {
        PcRegs r = R(0x3E00);
        r.ebx = (uint32_t)h;
        return Call(r) ? r.ax : 0;
    }
    // An int 21h function with a name at DS:EDX; 0 or the DOS error.
    int NameCall(uint16_t ax, const char* name, uint16_t cx = 0) {
        PcRegs r = R(ax);
        r.edx = Flat(name);
        r.ecx = cx;
        return Call(r) ? r.ax : 0;
    }
    std::string HostRead(const std::string& rel) {
        std::ifstream f(c + "/" + rel, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    void HostWrite(const std::string& rel, const std::string& text) {
        std::ofstream(c + "/" + rel, std::ios::binary) << text;
    }
    bool HostExists(const std::string& rel) {
        struct stat st;
        return lstat((c + "/" + rel).c_str(), &st) == 0;
    }
};

TEST_F(Dos, VersionIsSixTwenty) {
    PcRegs r = R(0x3000);
    Call(r);
    EXPECT_EQ(r.al, 6);
    EXPECT_EQ(r.ah, 20);
    r = R(0x3305);
    Call(r);
    EXPECT_EQ(r.dl, 3);  // booted from C:
}

// The DOS clock is worked out of the BIOS tick count, so the hundredths move
// once a tick (about every 55 ms) by 5 or 6: a program that counts their
// changes to time a wait counts 182 in ten seconds.
TEST_F(Dos, HundredthsMoveInTimerTicks) {
    auto cs = [](const PcRegs& r) { return ((r.ch * 60 + r.cl) * 60 + r.dh) * 100 + r.dl; };
    PcRegs a = R(0x2C00);
    Call(a);
    const uint64_t t0 = PcClockPeek();
    int changes = 0;
    while (PcClockPeek() - t0 < 10000000) {
        PcTestAdvanceClock(2);
        PcRegs b = R(0x2C00);
        Call(b);
        const int d = (cs(b) - cs(a) + 8640000) % 8640000;
        if (d) {
            ++changes;
            EXPECT_GE(d, 5);
            EXPECT_LE(d, 6);
        }
        a = b;
    }
    EXPECT_GE(changes, 181);
    EXPECT_LE(changes, 183);
}

TEST_F(Dos, SetTimeAndDateReadBack) {
    PcRegs r = R(0x2D00);
    r.ch = 23;
    r.cl = 59;
    r.dh = 59;
    r.dl = 50;
    Call(r);
    EXPECT_EQ(r.al, 0);
    r = R(0x2B00);
    r.cx = 1998;
    r.dh = 7;
    r.dl = 15;
    Call(r);
    EXPECT_EQ(r.al, 0);
    r = R(0x2A00);
    Call(r);
    EXPECT_EQ(r.cx, 1998);
    EXPECT_EQ(r.dh, 7);
    EXPECT_EQ(r.dl, 15);
    EXPECT_EQ(r.al, 3);  // a Wednesday
    // The day turns over at midnight.
    PcTestAdvanceClock(600);
    r = R(0x2A00);
    Call(r);
    EXPECT_EQ(r.dl, 16);
    EXPECT_EQ(r.al, 4);
    r = R(0x2C00);
    Call(r);
    EXPECT_EQ(r.ch, 0);
    EXPECT_EQ(r.cl, 0);
    // Bad values are refused and change nothing.
    struct {
        uint16_t y;
        uint8_t m, d;
    } bad[] = {{1979, 1, 1}, {1999, 2, 29}, {2000, 13, 1}, {2000, 4, 31}};
    for (auto& b : bad) {
        r = R(0x2B00);
        r.cx = b.y;
        r.dh = b.m;
        r.dl = b.d;
        Call(r);
        EXPECT_EQ(r.al, 0xFF) << b.y << "-" << (int)b.m << "-" << (int)b.d;
    }
    r = R(0x2B00);
    r.cx = 2000;
    r.dh = 2;
    r.dl = 29;
    Call(r);
    EXPECT_EQ(r.al, 0);
    r = R(0x2D00);
    r.ch = 24;
    Call(r);
    EXPECT_EQ(r.al, 0xFF);
}

TEST_F(Dos, WriteSeekReadAndClose) {
    int h = Create("test.txt");
    ASSERT_GE(h, 5);                      // 0-4 are the standard devices
    EXPECT_TRUE(HostExists("TEST.TXT"));  // created in upper case
    EXPECT_EQ(Write(h, "hello, world"), 12);
    PcRegs r = R(0x4200);  // from the start
    r.ebx = (uint32_t)h;
    r.ecx = 0;
    r.edx = 7;
    ASSERT_FALSE(Call(r));
    EXPECT_EQ(r.ax, 7);
    EXPECT_EQ(r.dx, 0);
    EXPECT_EQ(Read(h, 100), "world");
    r = R(0x4202);  // from the end, backwards
    r.ebx = (uint32_t)h;
    r.ecx = 0xFFFF;
    r.edx = 0xFFFB;  // -5
    ASSERT_FALSE(Call(r));
    EXPECT_EQ(r.ax, 7);
    EXPECT_EQ(Read(h, 3), "wor");
    r = R(0x4201);
    r.ebx = (uint32_t)h;
    r.ecx = 0;
    r.edx = 0;
    Call(r);
    EXPECT_EQ(r.ax, 10);
    // A write of nothing cuts the file at the pointer.
    EXPECT_EQ(Write(h, ""), 0);
    EXPECT_EQ(Close(h), 0);
    EXPECT_EQ(Close(h), 6);
    EXPECT_EQ(HostRead("TEST.TXT"), "hello, wor");
    // Names match the host's in any case.
    h = Open("TeSt.TxT", 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(Read(h, 100), "hello, wor");
    int err = 0;
    EXPECT_EQ(Write(h, "x"), -5);  // opened for reading
    Close(h);
    h = Open("test.txt", 1);
    Read(h, 1, &err);
    EXPECT_EQ(err, 5);  // opened for writing
    Close(h);
}

// The pointer may wrap before the start, but no file on a drive grows past
// what a DOS drive holds (2 GB): a write there is short, as on a full disk.
TEST_F(Dos, WritesStopAtTheLargestDosFile) {
    int h = Create("wrap.txt");
    ASSERT_GE(h, 0);
    EXPECT_EQ(Write(h, "abcd"), 4);
    PcRegs r = R(0x4201);  // 16 bytes back from 4
    r.ebx = (uint32_t)h;
    r.ecx = 0xFFFF;
    r.edx = 0xFFF0;
    ASSERT_FALSE(Call(r));
    EXPECT_EQ(r.dx, 0xFFFF);
    EXPECT_EQ(r.ax, 0xFFF4);
    EXPECT_EQ(Write(h, "x"), 0);  // nothing written, no error
    EXPECT_EQ(Write(h, ""), -5);  // and the end cannot be set there
    struct stat st;
    ASSERT_EQ(stat((c + "/WRAP.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4);
    // Just below the limit only what fits is written.
    r = R(0x4200);
    r.ebx = (uint32_t)h;
    r.ecx = 0x7FFF;
    r.edx = 0xFFFD;
    ASSERT_FALSE(Call(r));
    EXPECT_EQ(Write(h, "wxyz"), 2);
    ASSERT_EQ(stat((c + "/WRAP.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0x7FFFFFFF);
    Close(h);
    unlink((c + "/WRAP.TXT").c_str());
}

TEST_F(Dos, OpenErrorsAsDosGivesThem) {
    mkdir((c + "/DIR").c_str(), 0777);
    HostWrite("RO.TXT", "r");
    chmod((c + "/RO.TXT").c_str(), 0444);
    struct {
        const char* name;
        uint8_t mode;
        int err;
    } cases[] = {
        {"MISSING.TXT", 0, 2}, {"NODIR\\X.TXT", 0, 3}, {"Q:\\X.TXT", 0, 15},
        {"DIR", 0, 5},         {"RO.TXT", 2, 5},       {"RO.TXT", 3, 12},
    };
    for (auto& k : cases) EXPECT_EQ(Open(k.name, k.mode), -k.err) << k.name;
    int h = Open("RO.TXT", 0);
    EXPECT_GE(h, 0);
    Close(h);
    EXPECT_EQ(Create("RO.TXT"), -5);
    EXPECT_EQ(Create("DIR"), -5);
    EXPECT_EQ(Create("NODIR\\X"), -3);
    EXPECT_EQ(NameCall(0x4100, "MISSING.TXT"), 2);
    EXPECT_EQ(NameCall(0x4100, "RO.TXT"), 5);
    EXPECT_EQ(NameCall(0x4100, "DIR"), 5);
    EXPECT_EQ(Close(99), 6);
    EXPECT_EQ(Close(19), 6);
}

TEST_F(Dos, CreateNewOnAnExistingFileGivesEighty) {
    HostWrite("KEEP.TXT", "precious");
    EXPECT_EQ(Create("keep.txt", 0, 0x5B), -80);
    EXPECT_EQ(HostRead("KEEP.TXT"), "precious");
    int h = Create("fresh.txt", 0, 0x5B);
    EXPECT_GE(h, 0);
    Close(h);
    EXPECT_TRUE(HostExists("FRESH.TXT"));
}

TEST_F(Dos, ExtendedOpenActions) {
    struct {
        bool exists;
        uint8_t action;
        uint16_t mode;
        int err;            // 0 success
        uint16_t taken;     // CX on success
        const char* after;  // host content afterwards (null: no file)
    } cases[] = {
        {true, 0x01, 0x2040, 0, 1, "old"},    {false, 0x01, 0x2040, 2, 0, nullptr},
        {false, 0x10, 0x2041, 0, 2, ""},      {true, 0x10, 0x2041, 80, 0, "old"},
        {true, 0x12, 0x2042, 0, 3, ""},       {false, 0x12, 0x2042, 0, 2, ""},
        {true, 0x02, 0x2011, 0, 3, ""},       {true, 0x00, 0x2040, 80, 0, "old"},
        {false, 0x00, 0x2040, 2, 0, nullptr}, {true, 0x03, 0x2040, 1, 0, "old"},
        {true, 0x02, 0x2040, 0, 3, ""},       {true, 0x01, 0x2043, 12, 0, "old"},
    };
    for (auto& k : cases) {
        unlink((c + "/EXT.DAT").c_str());
        if (k.exists) HostWrite("EXT.DAT", "old");
        const char* name = "ext.dat";
        PcRegs r = R(0x6C00);
        r.ebx = k.mode;
        r.ecx = 0;
        r.edx = k.action;
        r.esi = Flat(name);
        bool cf = Call(r);
        std::string what =
            "action " + std::to_string(k.action) + (k.exists ? " existing" : " missing");
        if (k.err) {
            EXPECT_TRUE(cf) << what;
            EXPECT_EQ(r.ax, k.err) << what;
        } else {
            ASSERT_FALSE(cf) << what << " error " << r.ax;
            EXPECT_EQ(r.cx, k.taken) << what;
            Close(r.ax);
        }
        if (k.after)
            EXPECT_EQ(HostRead("EXT.DAT"), k.after) << what;
        else
            EXPECT_FALSE(HostExists("EXT.DAT")) << what;
    }
}

TEST_F(Dos, RenameAndDelete) {
    HostWrite("A.TXT", "a");
    HostWrite("B.TXT", "b");
    mkdir((c + "/SUB").c_str(), 0777);
    PcRegs r = R(0x5600);
    const char* from = "a.txt";
    const char* to = "sub\\moved.txt";
    r.edx = Flat(from);
    r.edi = Flat(to);
    ASSERT_FALSE(Call(r)) << r.ax;
    EXPECT_EQ(HostRead("SUB/MOVED.TXT"), "a");
    EXPECT_FALSE(HostExists("A.TXT"));
    const char* onto = "b.txt";
    r = R(0x5600);
    r.edx = Flat(to);
    r.edi = Flat(onto);
    EXPECT_TRUE(Call(r));
    EXPECT_EQ(r.ax, 5);  // the target exists
    const char* other = "D:\\X.TXT";
    r = R(0x5600);
    r.edx = Flat(onto);
    r.edi = Flat(other);
    EXPECT_TRUE(Call(r));
    EXPECT_EQ(r.ax, 15);  // no drive D:
    const char* gone = "gone.txt";
    r = R(0x5600);
    r.edx = Flat(gone);
    r.edi = Flat(other);
    EXPECT_TRUE(Call(r));
    EXPECT_EQ(NameCall(0x4100, "sub\\moved.txt"), 0);
    EXPECT_FALSE(HostExists("SUB/MOVED.TXT"));
}

TEST_F(Dos, AttributesGetAndSet) {
    HostWrite("F.TXT", "f");
    mkdir((c + "/D").c_str(), 0777);
    PcRegs r = R(0x4300);
    const char* f = "f.txt";
    r.edx = Flat(f);
    ASSERT_FALSE(Call(r));
    EXPECT_EQ(r.cx, 0x20);
    EXPECT_EQ(NameCall(0x4301, "f.txt", 0x01), 0);
    r = R(0x4300);
    r.edx = Flat(f);
    Call(r);
    EXPECT_EQ(r.cx & 0x01, 0x01);
    EXPECT_EQ(Open("f.txt", 2), -5);
    EXPECT_EQ(NameCall(0x4301, "f.txt", 0x20), 0);
    int h = Open("f.txt", 2);
    EXPECT_GE(h, 0);
    Close(h);
    const char* d = "d";
    r = R(0x4300);
    r.edx = Flat(d);
    Call(r);
    EXPECT_EQ(r.cx & 0x10, 0x10);
    EXPECT_EQ(NameCall(0x4301, "f.txt", 0x10), 5);
    EXPECT_EQ(NameCall(0x4300, "none.txt"), 2);
}

TEST_F(Dos, DirectoriesAndTheCurrentDirectory) {
    EXPECT_EQ(NameCall(0x3900, "sub"), 0);
    EXPECT_EQ(NameCall(0x3900, "sub\\deep"), 0);
    EXPECT_EQ(NameCall(0x3900, "sub"), 5);
    EXPECT_EQ(NameCall(0x3900, "none\\x"), 3);
    struct stat st;
    EXPECT_EQ(stat((c + "/SUB/DEEP").c_str(), &st), 0);
    char buf[64];
    auto cwd = [&](uint8_t drive) {
        memset(buf, 'x', sizeof buf);
        PcRegs r = R(0x4700);
        r.dl = drive;
        r.esi = Flat(buf);
        bool cf = Call(r);
        return cf ? std::string("error ") + std::to_string(r.ax) : std::string(buf);
    };
    EXPECT_EQ(cwd(0), "");  // the root: empty
    EXPECT_EQ(NameCall(0x3B00, "sub\\deep"), 0);
    EXPECT_EQ(cwd(0), "SUB\\DEEP");  // no drive letter, no leading backslash
    EXPECT_EQ(cwd(3), "SUB\\DEEP");
    EXPECT_EQ(cwd(4), "error 15");
    EXPECT_EQ(NameCall(0x3A00, "\\sub\\deep"), 16);  // the current directory
    EXPECT_EQ(NameCall(0x3B00, ".."), 0);
    EXPECT_EQ(cwd(0), "SUB");
    EXPECT_EQ(NameCall(0x3A00, "\\sub"), 16);  // it is current
    EXPECT_EQ(NameCall(0x3B00, "..\\..\\.."), 0);
    EXPECT_EQ(cwd(0), "");
    EXPECT_EQ(NameCall(0x3A00, "sub"), 5);  // not empty
    EXPECT_EQ(NameCall(0x3B00, "nowhere"), 3);
    EXPECT_EQ(NameCall(0x3A00, "sub\\deep"), 0);
    EXPECT_EQ(NameCall(0x3A00, "sub"), 0);
    EXPECT_EQ(NameCall(0x3A00, "sub"), 3);
    // Relative names follow the current directory.
    NameCall(0x3900, "w");
    NameCall(0x3B00, "w");
    int h = Create("in.txt");
    Close(h);
    EXPECT_TRUE(HostExists("W/IN.TXT"));
}

TEST_F(Dos, DrivesCurrentAndCount) {
    PcRegs r = R(0x1900);
    Call(r);
    EXPECT_EQ(r.al, 2);
    r = R(0x0E00);
    r.dl = 10;  // K: does not exist
    Call(r);
    EXPECT_GE(r.al, 5);
    r = R(0x1900);
    Call(r);
    EXPECT_EQ(r.al, 2);
    r = R(0x3600);
    Call(r);
    EXPECT_NE(r.ax, 0xFFFF);
    EXPECT_EQ(r.cx, 512);
    EXPECT_GT((uint32_t)r.ax * r.dx, 0u);
    EXPECT_LE(r.bx, r.dx);
    r = R(0x3600);
    r.dl = 4;
    Call(r);
    EXPECT_EQ(r.ax, 0xFFFF);
}

struct Found {
    std::string name;
    uint8_t attr;
    uint32_t size;
};

TEST_F(Dos, FindFirstNextWithAttributeMasks) {
    HostWrite("PLAIN.TXT", "12345");
    HostWrite("HID.TXT", "h");
    HostWrite("readme", "r");
    HostWrite("longfilename.txt", "invisible");
    mkdir((c + "/DIR").c_str(), 0777);
    HostWrite("DIR/INNER.C", "i");
    ASSERT_EQ(NameCall(0x4301, "hid.txt", 0x22), 0);
    uint8_t dta[43];
    PcRegs r = R(0x1A00);
    r.edx = Flat(dta);
    Call(r);
    auto find = [&](const char* pattern, uint16_t mask, int* err) {
        std::vector<Found> out;
        PcRegs q = R(0x4E00);
        q.ecx = mask;
        q.edx = Flat(pattern);
        bool cf = Call(q);
        while (!cf) {
            Found f;
            f.attr = dta[0x15];
            memcpy(&f.size, dta + 0x1A, 4);
            f.name = (const char*)dta + 0x1E;
            out.push_back(f);
            q = R(0x4F00);
            cf = Call(q);
        }
        *err = q.ax;
        return out;
    };
    auto names = [](const std::vector<Found>& v) {
        std::set<std::string> s;
        for (auto& f : v) s.insert(f.name);
        return s;
    };
    int err;
    auto v = find("*.*", 0x00, &err);
    EXPECT_EQ(err, 18);
    EXPECT_EQ(names(v), (std::set<std::string>{"PLAIN.TXT", "README"}));
    v = find("*.*", 0x02, &err);
    EXPECT_EQ(names(v), (std::set<std::string>{"PLAIN.TXT", "README", "HID.TXT"}));
    v = find("*.*", 0x10, &err);
    EXPECT_EQ(names(v), (std::set<std::string>{"PLAIN.TXT", "README", "DIR"}));
    v = find("*.txt", 0x16, &err);
    EXPECT_EQ(names(v), (std::set<std::string>{"PLAIN.TXT", "HID.TXT"}));
    v = find("*", 0x00, &err);
    EXPECT_EQ(names(v), (std::set<std::string>{"README"}));
    v = find("plain.txt", 0x00, &err);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].size, 5u);
    EXPECT_EQ(v[0].attr, 0x20);
    // Below the root come "." and "..".
    v = find("dir\\*.*", 0x10, &err);
    EXPECT_EQ(names(v), (std::set<std::string>{".", "..", "INNER.C"}));
    for (auto& f : v) {
        if (f.name[0] == '.') {
            EXPECT_EQ(f.attr, 0x10);
        }
    }
    v = find("*.zzz", 0x00, &err);
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(err, 18);
    v = find("nodir\\*.*", 0x00, &err);
    EXPECT_EQ(err, 3);
    // The search lives in the DTA: two DTAs search independently.
    uint8_t dta2[43];
    PcRegs q = R(0x4E00);
    const char* all = "*.*";
    q.edx = Flat(all);
    q.ecx = 0;
    ASSERT_FALSE(Call(q));
    std::string first = (const char*)dta + 0x1E;
    q = R(0x1A00);
    q.edx = Flat(dta2);
    Call(q);
    q = R(0x4E00);
    const char* dirp = "dir\\*.c";
    q.edx = Flat(dirp);
    ASSERT_FALSE(Call(q));
    EXPECT_STREQ((const char*)dta2 + 0x1E, "INNER.C");
    q = R(0x1A00);
    q.edx = Flat(dta);
    Call(q);
    q = R(0x4F00);
    ASSERT_FALSE(Call(q));
    EXPECT_NE(std::string((const char*)dta + 0x1E), first);
    q = R(0x2F00);
    Call(q);
    EXPECT_EQ(q.ebx, Flat(dta));
}

TEST_F(Dos, MemoryBlocks) {
    PcRegs r = R(0x4800);
    r.ebx = 0xFFFF;
    ASSERT_TRUE(Call(r));
    EXPECT_EQ(r.ax, 8);
    uint16_t largest = r.bx;
    EXPECT_GT(largest, 0x8000);
    r = R(0x4800);
    r.ebx = 0x100;
    ASSERT_FALSE(Call(r));
    uint16_t seg = r.ax;
    EXPECT_EQ(PcPeek8((uint32_t)(seg - 1) * 16), 'M');
    EXPECT_EQ(PcPeek16((uint32_t)(seg - 1) * 16 + 1), PcCurrentPsp());
    EXPECT_EQ(PcPeek16((uint32_t)(seg - 1) * 16 + 3), 0x100);
    r = R(0x4A00);
    r.es = seg;
    r.ebx = 0xFFFF;
    ASSERT_TRUE(Call(r));
    EXPECT_EQ(r.ax, 8);
    EXPECT_EQ(r.bx, largest);  // it was the last block: all the rest
    r = R(0x4A00);
    r.es = seg;
    r.ebx = 0x80;
    EXPECT_FALSE(Call(r));
    r = R(0x4900);
    r.es = seg;
    EXPECT_FALSE(Call(r));
    r = R(0x4900);
    r.es = (uint16_t)(seg + 1);
    EXPECT_TRUE(Call(r));
    EXPECT_EQ(r.ax, 9);
}

TEST_F(Dos, IoctlDeviceAndDriveQueries) {
    PcRegs r = R(0x4400);
    r.ebx = 1;
    ASSERT_FALSE(Call(r));
    EXPECT_EQ(r.dx & 0x80, 0x80);  // a device
    EXPECT_EQ(r.dx & 0x03, 0x03);  // console input and output
    int h = Create("io.txt");
    r = R(0x4400);
    r.ebx = (uint32_t)h;
    Call(r);
    EXPECT_EQ(r.dx & 0x80, 0);
    EXPECT_EQ(r.dx & 0x3F, 2);     // drive C:
    EXPECT_EQ(r.dx & 0x40, 0x40);  // not written yet
    Write(h, "x");
    r = R(0x4400);
    r.ebx = (uint32_t)h;
    Call(r);
    EXPECT_EQ(r.dx & 0x40, 0);
    Close(h);
    r = R(0x4400);
    r.ebx = (uint32_t)h;
    EXPECT_TRUE(Call(r));
    EXPECT_EQ(r.ax, 6);
    char buf[16];
    r = R(0x4402);  // the console has no control channel
    r.ebx = 0;
    r.ecx = sizeof buf;
    r.edx = Flat(buf);
    EXPECT_TRUE(Call(r));
    EXPECT_EQ(r.ax, 1);
    r = R(0x4408);
    r.bl = 3;
    ASSERT_FALSE(Call(r));
    EXPECT_EQ(r.ax, 1);  // fixed
    r = R(0x4409);
    r.bl = 0;
    ASSERT_FALSE(Call(r));
    EXPECT_EQ(r.dx & 0x1000, 0);  // local
    r = R(0x4409);
    r.bl = 2;  // B:
    EXPECT_TRUE(Call(r));
    EXPECT_EQ(r.ax, 15);
}

TEST_F(Dos, DevicesByName) {
    int h = Open("NUL", 2);
    ASSERT_GE(h, 0);
    EXPECT_EQ(Write(h, "gone"), 4);
    EXPECT_EQ(Read(h, 10), "");
    PcRegs r = R(0x4400);
    r.ebx = (uint32_t)h;
    Call(r);
    EXPECT_EQ(r.dx & 0x84, 0x84);
    Close(h);
    mkdir((c + "/SUB").c_str(), 0777);
    h = Open("c:\\sub\\nul.txt", 1);  // a device in any directory, any extension
    ASSERT_GE(h, 0);
    Close(h);
    EXPECT_FALSE(HostExists("SUB/NUL.TXT"));
    h = Create("con");
    ASSERT_GE(h, 0);
    r = R(0x4400);
    r.ebx = (uint32_t)h;
    Call(r);
    EXPECT_EQ(r.dx & 0x83, 0x83);
    Close(h);
    EXPECT_FALSE(HostExists("CON"));
}

TEST_F(Dos, DuplicatedHandlesShareTheFile) {
    int h = Create("dup.txt");
    PcRegs r = R(0x4500);
    r.ebx = (uint32_t)h;
    ASSERT_FALSE(Call(r));
    int d = r.ax;
    EXPECT_NE(d, h);
    Write(h, "abc");
    Close(h);
    EXPECT_EQ(Write(d, "def"), 3);  // the duplicate still works, same position
    Close(d);
    EXPECT_EQ(HostRead("DUP.TXT"), "abcdef");
    // Redirecting standard output to a file and back.
    r = R(0x4500);
    r.ebx = 1;
    Call(r);
    int saved = r.ax;
    int f = Create("out.txt");
    r = R(0x4600);
    r.ebx = (uint32_t)f;
    r.ecx = 1;
    ASSERT_FALSE(Call(r));
    Close(f);
    const char* msg = "to the file$";
    r = R(0x0900);
    r.edx = Flat(msg);
    Call(r);
    r = R(0x4600);
    r.ebx = (uint32_t)saved;
    r.ecx = 1;
    Call(r);
    Close(saved);
    EXPECT_EQ(HostRead("OUT.TXT"), "to the file");
    r = R(0x4400);
    r.ebx = 1;
    Call(r);
    EXPECT_EQ(r.dx & 0x83, 0x83);  // the console again
}

TEST_F(Dos, PathsCannotLeaveTheDrive) {
    std::string outside = c + "/../dos-outside-" + std::to_string(getpid());
    mkdir(outside.c_str(), 0777);
    std::ofstream(outside + "/SECRET.TXT") << "secret";
    symlink(outside.c_str(), (c + "/LINK").c_str());
    symlink("/etc/passwd", (c + "/PASSWD").c_str());
    EXPECT_EQ(Open("..\\..\\..\\..\\etc\\passwd", 0), -3);
    EXPECT_EQ(Open("LINK\\SECRET.TXT", 0), -5);
    EXPECT_EQ(Open("PASSWD", 0), -5);
    EXPECT_EQ(Create("LINK\\NEW.TXT"), -5);
    EXPECT_EQ(NameCall(0x3B00, "LINK"), 5);
    (void)system(("rm -rf '" + outside + "'").c_str());
}

// A lead byte before '/' once made one "double-byte" name of both, and the
// host path then ran through an entry DOS cannot name: a link out called by
// the lone lead byte. '/' is no second byte: every call that makes, changes
// or reads a file through such a name is refused. A lead byte before '\'
// is one character with it, a name inside the drive: the link is never
// reached either. Nothing outside changes.
TEST_F(Dos, LeadByteAndSeparatorNeverReachAHostEntry) {
    std::string outside = c + "/../dos-lead-" + std::to_string(getpid());
    mkdir(outside.c_str(), 0777);
    std::ofstream(outside + "/SECRET.TXT") << "secret";
    ASSERT_EQ(symlink(outside.c_str(), (c + "/\x81").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (c + "/\xE0").c_str()), 0);
    HostWrite("MINE.TXT", "mine");
    static uint8_t dta[43];
    PcRegs d = R(0x1A00);
    d.edx = Flat(dta);
    Call(d);
    for (const char* pfx : {"\x81/", "\\\xE0/", "C:\x81/", "\xE0/\\"}) {
        std::string secret = std::string(pfx) + "SECRET.TXT";
        std::string fresh = std::string(pfx) + "NEW.TXT";
        SCOPED_TRACE(secret);
        EXPECT_LT(Create(secret.c_str()), 0);
        EXPECT_LT(Create(fresh.c_str()), 0);
        EXPECT_LT(Create(fresh.c_str(), 0, 0x5B), 0);
        EXPECT_LT(Open(secret.c_str(), 1), 0);
        EXPECT_LT(Open(secret.c_str(), 0), 0);
        for (uint8_t action : {0x12, 0x10, 0x02}) {
            PcRegs r = R(0x6C00);
            r.ebx = 0x2042;
            r.edx = action;
            r.esi = Flat(secret.c_str());
            EXPECT_TRUE(Call(r)) << (int)action;
            r = R(0x6C00);
            r.ebx = 0x2042;
            r.edx = action;
            r.esi = Flat(fresh.c_str());
            EXPECT_TRUE(Call(r)) << (int)action;
        }
        EXPECT_NE(NameCall(0x3900, (std::string(pfx) + "D").c_str()), 0);
        EXPECT_NE(NameCall(0x4100, secret.c_str()), 0);
        EXPECT_NE(NameCall(0x4301, secret.c_str(), 1), 0);
        PcRegs r = R(0x5600);
        r.edx = Flat("MINE.TXT");
        r.edi = Flat(fresh.c_str());
        EXPECT_TRUE(Call(r));
        r = R(0x4E00);
        r.ecx = 0x16;
        std::string pattern = std::string(pfx) + "*.*";
        r.edx = Flat(pattern.c_str());
        EXPECT_TRUE(Call(r));
    }
    EXPECT_EQ(HostRead("MINE.TXT"), "mine");
    // Before '\' the lead byte is a character: the names are the drive's own.
    for (const char* pfx : {"\x81\\", "C:\xE0\\"}) {
        std::string secret = std::string(pfx) + "SECRET.TXT";
        SCOPED_TRACE(secret);
        const int h = Create(secret.c_str());
        ASSERT_GE(h, 0);
        EXPECT_EQ(Write(h, "mine too"), 8);
        Close(h);
        const char* lead = pfx[0] == 'C' ? "\xE0" : "\x81";
        EXPECT_EQ(HostRead(std::string(lead) + "\\SECRET.TXT"), "mine too");
        EXPECT_EQ(NameCall(0x4100, secret.c_str()), 0);
        EXPECT_NE(NameCall(0x3900, (std::string(pfx) + "..\\D").c_str()), 0);
    }
    std::string listing;
    if (FILE* p = popen(("ls -A '" + outside + "'").c_str(), "r")) {
        char buf[128];
        while (fgets(buf, sizeof buf, p)) listing += buf;
        pclose(p);
    }
    EXPECT_EQ(listing, "SECRET.TXT\n");
    std::ifstream f(outside + "/SECRET.TXT");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "secret");
    (void)system(("rm -rf '" + outside + "'").c_str());
}

// Double-byte characters whose second byte is 5Ch (表, ソ, 能, 予) or a small
// letter (Ｂ, 82h 61h) are characters like any other, as on a Japanese DOS:
// such names are made, written, read, listed, renamed and removed, in the
// root and in a directory so named, and stay on the host byte for byte (the
// second bytes neither split nor upper-cased; a device name after them is
// part of the name).
TEST_F(Dos, NamesWithSecondBytesThatLookLikeSeparatorsOrSmallLetters) {
    struct Case {
        const char* dos;
        const char* host;
    } cases[] = {
        {"\x95\x5C.txt", "\x95\x5C.TXT"},                              // 表.txt
        {"\x83\x5C\x83\x74\x83\x67", "\x83\x5C\x83\x74\x83\x67"},      // ソフト
        {"a\x94\x5C\x97\x5C.\x95\x5C", "A\x94\x5C\x97\x5C.\x95\x5C"},  // a能予.表
        {"\x82\x61x.dat", "\x82\x61X.DAT"},                            // Ｂx.dat
        {"\x95\x5CNUL", "\x95\x5CNUL"},                                // 表NUL
    };
    static uint8_t dta[43];
    PcRegs d = R(0x1A00);
    d.edx = Flat(dta);
    Call(d);
    auto list = [&](const char* pattern) {
        std::set<std::string> names;
        PcRegs q = R(0x4E00);
        q.ecx = 0x10;
        q.edx = Flat(pattern);
        for (bool cf = Call(q); !cf; cf = Call(q)) {
            names.insert((const char*)dta + 0x1E);
            q = R(0x4F00);
        }
        return names;
    };
    std::set<std::string> made;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.host);
        const int h = Create(k.dos);
        ASSERT_GE(h, 0) << -h;
        EXPECT_EQ(Write(h, k.host), (int)strlen(k.host));
        EXPECT_EQ(Close(h), 0);
        EXPECT_EQ(HostRead(k.host), k.host);
        const int o = Open(k.dos, 0);
        ASSERT_GE(o, 0) << -o;
        EXPECT_EQ(Read(o, 64), k.host);
        Close(o);
        EXPECT_EQ(list(k.dos), std::set<std::string>{k.host});
        made.insert(k.host);
    }
    EXPECT_EQ(list("*.*"), made);  // the root: no "." or ".."

    // A directory so named, as the current directory.
    ASSERT_EQ(NameCall(0x3900, "\x95\x5C"), 0);
    ASSERT_EQ(NameCall(0x3B00, "\\\x95\x5C"), 0);
    char cwd[64] = {};
    PcRegs r = R(0x4700);
    r.esi = Flat(cwd);
    ASSERT_FALSE(Call(r));
    EXPECT_STREQ(cwd, "\x95\x5C");
    const int h = Create("\x83\x5C.txt");
    ASSERT_GE(h, 0) << -h;
    Close(h);
    EXPECT_TRUE(HostExists("\x95\x5C/\x83\x5C.TXT"));
    char full[128] = {};
    r = R(0x6000);
    r.esi = Flat("\x83\x5C.txt");
    r.edi = Flat(full);
    ASSERT_FALSE(Call(r));
    EXPECT_STREQ(full, "C:\\\x95\x5C\\\x83\x5C.TXT");
    EXPECT_EQ(list("*.*"), (std::set<std::string>{".", "..", "\x83\x5C.TXT"}));
    EXPECT_EQ(NameCall(0x3B00, "\\"), 0);
    EXPECT_EQ(list("\x95\x5C\\*.*"), (std::set<std::string>{".", "..", "\x83\x5C.TXT"}));

    // Renamed (into the directory too) and removed.
    r = R(0x5600);
    r.edx = Flat("\x95\x5C.txt");
    r.edi = Flat("\x95\x5C\\\x97\x5C.txt");
    ASSERT_FALSE(Call(r)) << r.ax;
    EXPECT_FALSE(HostExists("\x95\x5C.TXT"));
    EXPECT_EQ(HostRead("\x95\x5C/\x97\x5C.TXT"), "\x95\x5C.TXT");
    EXPECT_EQ(NameCall(0x3A00, "\x95\x5C"), 5);  // not empty
    for (const char* gone : {"\x95\x5C\\\x97\x5C.txt", "\x95\x5C\\\x83\x5C.txt"})
        EXPECT_EQ(NameCall(0x4100, gone), 0);
    EXPECT_EQ(NameCall(0x3A00, "\x95\x5C"), 0);
    EXPECT_FALSE(HostExists("\x95\x5C"));
    for (const Case& k : cases) {
        if (HostExists(k.host)) {
            EXPECT_EQ(NameCall(0x4100, k.dos), 0) << k.host;
        }
    }
    EXPECT_EQ(list("*.*"), std::set<std::string>{});
}

// A named pipe or socket on a drive is no file: opening it answers 5 at
// once, whatever the call and mode. (A watchdog opens the pipe's other end
// should a call block, so that a fault fails the test instead of hanging
// it.)
TEST_F(Dos, PipesAndSocketsAreRefusedWithoutBlocking) {
    ASSERT_EQ(mkfifo((c + "/PIPE.TXT").c_str(), 0666), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    snprintf(a.sun_path, sizeof a.sun_path, "%s/SOCK.TXT", c.c_str());
    ASSERT_EQ(bind(sock, (sockaddr*)&a, sizeof a), 0);
    ASSERT_EQ(symlink("PIPE.TXT", (c + "/PLINK.TXT").c_str()), 0);
    std::atomic<bool> done{false};
    const std::string pipe = c + "/PIPE.TXT";
    std::thread watchdog([&] {
        for (int i = 0; i < 300 && !done; ++i) usleep(10000);
        while (!done) {
            int fd = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
            usleep(50000);
            if (fd >= 0) close(fd);
        }
    });
    auto started = std::chrono::steady_clock::now();
    for (const char* name : {"PIPE.TXT", "SOCK.TXT", "PLINK.TXT"}) {
        SCOPED_TRACE(name);
        for (uint8_t mode : {0, 1, 2}) EXPECT_EQ(Open(name, mode), -5) << (int)mode;
        EXPECT_EQ(Create(name), -5);
        EXPECT_EQ(Create(name, 0, 0x5B), -80);
        for (uint8_t action : {0x01, 0x02, 0x11, 0x12}) {
            PcRegs r = R(0x6C00);
            r.ebx = 0x2040;
            r.edx = action;
            r.esi = Flat(name);
            EXPECT_TRUE(Call(r)) << (int)action;
            EXPECT_EQ(r.ax, 5) << (int)action;
        }
    }
    done = true;
    watchdog.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    close(sock);
}

TEST_F(Dos, ConsoleOutputIsATeletypeOnTheTextScreen) {
    PcPoke16(0x450, 0);  // cursor at the top left
    const char* s = "AB\r\nC";
    int n = Write(1, s);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(PcPeek8(0xB8000), 'A');
    EXPECT_EQ(PcPeek8(0xB8002), 'B');
    EXPECT_EQ(PcPeek8(0xB8000 + 160), 'C');
    EXPECT_EQ(PcPeek8(0xB8000 + 161), 0x07);
    EXPECT_EQ(PcPeek8(0x450), 1);  // column
    EXPECT_EQ(PcPeek8(0x451), 1);  // row
    // Tabs reach the next multiple of eight.
    Write(1, "\tx");
    EXPECT_EQ(PcPeek8(0xB8000 + 160 + 16), 'x');
    Write(1, "\r\nC");
    // Backspace moves left; at the bottom the screen scrolls.
    PcRegs r = R(0x0200);
    r.dl = 8;
    Call(r);
    EXPECT_EQ(PcPeek8(0x450), 0);
    for (int i = 0; i < 23; ++i) Write(1, "\r\n");
    EXPECT_EQ(PcPeek8(0x451), 24);
    EXPECT_EQ(PcPeek8(0xB8000), 'C');  // the first line scrolled away
    EXPECT_EQ(PcPeek8(0xB8000 + 24 * 160), ' ');
    EXPECT_EQ(PcPeek8(0xB8000 + 24 * 160 + 1), 0x07);
}

TEST_F(Dos, FileTimeStamps) {
    int h = Create("stamp.txt");
    PcRegs r = R(0x5701);
    r.ebx = (uint32_t)h;
    r.ecx = (uint16_t)((10 << 11) | (30 << 5) | 5);
    r.edx = (uint16_t)((18 << 9) | (3 << 5) | 4);
    ASSERT_FALSE(Call(r));
    r = R(0x5700);
    r.ebx = (uint32_t)h;
    ASSERT_FALSE(Call(r));
    EXPECT_EQ(r.cx, (10 << 11) | (30 << 5) | 5);
    EXPECT_EQ(r.dx, (18 << 9) | (3 << 5) | 4);
    Close(h);
}

// Files and directories that programs make or change are dated by the DOS
// clock (here set to 1998), not by the host's; a date given with 5701h stays,
// and a file only read keeps its date.
TEST_F(Dos, FilesAreDatedByTheDosClock) {
    PcRegs r = R(0x2B00);
    r.cx = 1998;
    r.dh = 7;
    r.dl = 15;
    ASSERT_FALSE(Call(r));
    ASSERT_EQ(r.al, 0);
    r = R(0x2D00);
    r.ch = 10;
    r.cl = 20;
    r.dh = 30;
    r.dl = 0;
    ASSERT_FALSE(Call(r));
    const uint16_t day = (uint16_t)((18 << 9) | (7 << 5) | 15);
    HostWrite("OLD.TXT", "old");
    struct timespec old[2] = {{0, UTIME_OMIT},
                              {(time_t)DosUnixOf((uint16_t)((12 << 9) | (1 << 5) | 2), 0), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (c + "/OLD.TXT").c_str(), old, 0), 0);
    uint8_t dta[43];
    r = R(0x1A00);
    r.edx = Flat(dta);
    Call(r);
    // Date and time of a name through a directory search.
    auto stamp = [&](const char* name, uint16_t* time) -> uint16_t {
        PcRegs q = R(0x4E00);
        q.ecx = 0x10;
        q.edx = Flat(name);
        if (Call(q)) return 0;
        *time = (uint16_t)(dta[0x16] | dta[0x17] << 8);
        return (uint16_t)(dta[0x18] | dta[0x19] << 8);
    };
    auto near = [](uint16_t t) {  // within a minute of 10:20:30
        int secs = (t >> 11) * 3600 + ((t >> 5) & 63) * 60 + (t & 31) * 2;
        return secs >= 10 * 3600 + 20 * 60 + 30 && secs < 10 * 3600 + 21 * 60 + 30;
    };
    uint16_t t = 0;

    int h = Create("new.txt");
    ASSERT_GE(h, 0);
    EXPECT_EQ(Write(h, "data"), 4);
    Close(h);
    EXPECT_EQ(stamp("new.txt", &t), day);
    EXPECT_TRUE(near(t)) << std::hex << t;

    h = Create("empty.txt");  // made, never written
    Close(h);
    EXPECT_EQ(stamp("empty.txt", &t), day);

    h = Open("old.txt", 0);  // only read: its date stays
    EXPECT_EQ(Read(h, 10), "old");
    Close(h);
    EXPECT_EQ(stamp("old.txt", &t), (12 << 9) | (1 << 5) | 2);

    h = Open("old.txt", 2);  // written: dated now
    EXPECT_EQ(Write(h, "new"), 3);
    Close(h);
    EXPECT_EQ(stamp("old.txt", &t), day);

    h = Create("given.txt");  // a date of its own survives the close
    Write(h, "x");
    r = R(0x5701);
    r.ebx = (uint32_t)h;
    r.ecx = (uint16_t)((8 << 11) | (9 << 5) | 10);
    r.edx = (uint16_t)((10 << 9) | (11 << 5) | 12);
    ASSERT_FALSE(Call(r));
    Close(h);
    EXPECT_EQ(stamp("given.txt", &t), (10 << 9) | (11 << 5) | 12);
    EXPECT_EQ(t, (8 << 11) | (9 << 5) | 10);

    const char* name = "ext.txt";  // made by the extended open
    r = R(0x6C00);
    r.ebx = 0x2042;
    r.edx = 0x12;
    r.esi = Flat(name);
    ASSERT_FALSE(Call(r));
    Close(r.ax);
    EXPECT_EQ(stamp("ext.txt", &t), day);

    ASSERT_EQ(NameCall(0x3900, "newdir"), 0);
    EXPECT_EQ(stamp("newdir", &t), day);
    EXPECT_TRUE(near(t)) << std::hex << t;
}

TEST_F(Dos, RealModeCallsUseSegmentOffsetPointers) {
    PcRegs r = R(0x4800);
    r.ebx = 0x10;
    ASSERT_FALSE(Call(r));
    uint16_t seg = r.ax;
    const char name[] = "REAL.TXT";
    PcMemWrite(PcSegOff(seg, 0), name, sizeof name);
    r = R(0x3C00);
    r.ds = seg;
    r.edx = 0xABCD0000;  // the upper half is not part of a real-mode pointer
    r.ecx = 0;
    r.eflags = 0;
    PcInt86Real(0x21, &r);
    ASSERT_FALSE(r.eflags & PC_FLAG_CF) << r.ax;
    EXPECT_TRUE(HostExists("REAL.TXT"));
    uint16_t h = r.ax;
    PcMemWrite(PcSegOff(seg, 0x20), "data", 4);
    r = R(0x4000);
    r.ebx = h;
    r.ecx = 4;
    r.ds = seg;
    r.edx = 0x20;
    PcInt86Real(0x21, &r);
    EXPECT_EQ(r.ax, 4);
    Close(h);
    EXPECT_EQ(HostRead("REAL.TXT"), "data");
}

int g_ctlReads;
int32_t CtlRead(void* buf, uint32_t n) {
    g_ctlReads++;
    const char block[] = "CTL";
    uint32_t k = n < 4 ? n : 4;
    memcpy(buf, block, k);
    return (int32_t)k;
}
int32_t DevWrite(const void*, uint32_t n) { return n > 2 ? 2 : (int32_t)n; }

TEST_F(Dos, InstalledDeviceControlChannel) {
    PcDosDevice dev{};
    dev.name = "TESTDRV$";
    dev.info = 0xC080;
    dev.ioctl_read = CtlRead;
    dev.write = DevWrite;
    PcDosRegisterDevice(&dev);
    int h = Open("testdrv$", 2);
    ASSERT_GE(h, 0);
    PcRegs r = R(0x4400);
    r.ebx = (uint32_t)h;
    Call(r);
    EXPECT_EQ(r.dx, 0xC080);
    char buf[16] = {};
    r = R(0x4402);
    r.ebx = (uint32_t)h;
    r.ecx = sizeof buf;
    r.edx = Flat(buf);
    ASSERT_FALSE(Call(r));
    EXPECT_EQ(r.ax, 4);
    EXPECT_STREQ(buf, "CTL");
    // A count of 0 reads nothing, whatever the pointer: the device is not
    // asked.
    const int reads = g_ctlReads;
    r = R(0x4402);
    r.ebx = (uint32_t)h;
    r.ecx = 0;
    r.edx = 0;
    ASSERT_FALSE(Call(r));
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(g_ctlReads, reads);
    r = R(0x4403);  // no write channel
    r.ebx = (uint32_t)h;
    r.ecx = 1;
    r.edx = Flat(buf);
    EXPECT_TRUE(Call(r));
    EXPECT_EQ(r.ax, 1);
    EXPECT_EQ(Write(h, "abcd"), 2);
    int err = 0;
    Read(h, 4, &err);
    EXPECT_EQ(err, 30);  // no read function
    Close(h);
    EXPECT_FALSE(HostExists("TESTDRV$"));
}

void Keys(const char* s) {
    for (; *s; ++s) PcKeyPush((uint16_t)(0x1E00 | (uint8_t)*s));
}

TEST_F(Dos, ConsoleInputThroughTheKeyboardBios) {
    PcRegs r = R(0x0B00);
    Call(r);
    EXPECT_EQ(r.al, 0x00);  // nothing typed
    r = R(0x0600);
    r.dl = 0xFF;
    Call(r);
    EXPECT_TRUE(r.eflags & PC_FLAG_ZF);
    Keys("q");
    r = R(0x0B00);
    Call(r);
    EXPECT_EQ(r.al, 0xFF);
    r = R(0x0800);
    Call(r);
    EXPECT_EQ(r.al, 'q');
    // An extended key: 0, then its scan code.
    PcKeyPush(0x4800);
    r = R(0x0700);
    Call(r);
    EXPECT_EQ(r.al, 0);
    r = R(0x0700);
    Call(r);
    EXPECT_EQ(r.al, 0x48);
    // Reading CON gives an edited line with CR LF, echoed on the screen.
    PcPoke16(0x450, 0);
    Keys("abx\bc\r");
    EXPECT_EQ(Read(0, 3), "abc");
    EXPECT_EQ(Read(0, 10), "\r\n");
    EXPECT_EQ(PcPeek8(0xB8000), 'a');
    EXPECT_EQ(PcPeek8(0xB8004), 'c');
    EXPECT_EQ(PcPeek8(0x451), 1);
    // Buffered input keeps to the buffer's size.
    Keys("hello\r");
    uint8_t buf[8] = {4};
    r = R(0x0A00);
    r.edx = Flat(buf);
    Call(r);
    EXPECT_EQ(buf[1], 3);
    EXPECT_EQ(std::string((char*)buf + 2, 4), "hel\r");
    // 0Ch throws away what was typed ahead.
    Keys("zz");
    r = R(0x0C00);
    Call(r);
    r = R(0x0B00);
    Call(r);
    EXPECT_EQ(r.al, 0x00);
}

struct ChildArgs {
    int shared, priv;
};

int32_t ChildWrite(int h, const char* s) {
    PcRegs r{};
    r.ah = 0x40;
    r.ebx = (uint32_t)h;
    r.ecx = (uint32_t)strlen(s);
    r.edx = (uint32_t)(uintptr_t)s;
    PcInt86(0x21, &r);
    return (r.eflags & PC_FLAG_CF) ? -(int32_t)r.ax : (int32_t)r.eax;
}

// Answers a bit for each thing that went wrong in the child.
int ChildBody(void* p) {
    ChildArgs* a = (ChildArgs*)p;
    int bad = 0;
    if (ChildWrite(a->shared, "child ") != 6) bad |= 1;
    if (ChildWrite(a->priv, "x") != -6) bad |= 2;  // not inherited
    if (ChildWrite(1, "") != 0) bad |= 4;          // standard output is there
    // A file of its own, left open: closed when the child ends.
    PcRegs r{};
    r.ah = 0x3C;
    const char* n = "CHILD.TXT";
    r.edx = (uint32_t)(uintptr_t)n;
    PcInt86(0x21, &r);
    if (r.eflags & PC_FLAG_CF) bad |= 8;
    return bad;
}

TEST_F(Dos, ChildProgramsInheritHandlesAndShareThePosition) {
    int h = Create("shared.txt");
    ASSERT_GE(h, 0);
    Write(h, "parent ");
    HostWrite("PRIV.TXT", "");
    int priv = Open("priv.txt", 0x82);  // read/write, not inherited
    ASSERT_GE(priv, 0);
    int used_before = 0;
    for (int i = 0; i < PC_DOS_SFT_SIZE; ++i) used_before += PcM()->dos.sft[i].kind != PC_SFT_FREE;
    ChildArgs a{h, priv};
    int rc = PcProcForkProgram(ChildBody, &a);
    EXPECT_EQ(rc & 0xFF, 0) << "child failures " << (rc & 0xFF);
    EXPECT_EQ(Write(h, "again"), 5);
    Close(h);
    EXPECT_EQ(HostRead("SHARED.TXT"), "parent child again");
    EXPECT_TRUE(HostExists("CHILD.TXT"));
    EXPECT_EQ(Write(priv, "p"), 1);
    Close(priv);
    // The child's own file was closed when it ended; the parent's entries
    // are as they were (less the two just closed).
    int used_after = 0;
    for (int i = 0; i < PC_DOS_SFT_SIZE; ++i) used_after += PcM()->dos.sft[i].kind != PC_SFT_FREE;
    EXPECT_EQ(used_after, used_before - 2);
}

int CrashingChild(void* p) {
    ChildArgs* a = (ChildArgs*)p;
    PcRegs r{};
    r.ah = 0x3C;
    const char* n = "CRASH.TXT";
    r.edx = (uint32_t)(uintptr_t)n;
    PcInt86(0x21, &r);
    ChildWrite(a->shared, "child ");
    _exit(3);  // no int 21h 4Ch
}

TEST_F(Dos, HandlesOfAProgramThatCrashedAreReleased) {
    int h = Create("keep.txt");
    auto used = [] {
        int n = 0;
        for (int i = 0; i < PC_DOS_SFT_SIZE; ++i) n += PcM()->dos.sft[i].kind != PC_SFT_FREE;
        return n;
    };
    int before = used();
    int refs_before = 0;
    for (int i = 0; i < PC_DOS_SFT_SIZE; ++i) refs_before += PcM()->dos.sft[i].refs;
    ChildArgs a{h, -1};
    PcProcForkProgram(CrashingChild, &a);
    EXPECT_TRUE(HostExists("CRASH.TXT"));
    // The next program's start finds the references nobody holds any more.
    ChildArgs none{-1, -1};
    PcProcForkProgram([](void*) { return 0; }, &none);
    EXPECT_EQ(used(), before);
    int refs_after = 0;
    for (int i = 0; i < PC_DOS_SFT_SIZE; ++i) refs_after += PcM()->dos.sft[i].refs;
    EXPECT_EQ(refs_after, refs_before);
    EXPECT_EQ(Write(h, "parent"), 6);
    Close(h);
    EXPECT_EQ(HostRead("KEEP.TXT"), "child parent");
}

TEST_F(Dos, TwentyHandlesPerProgram) {
    std::vector<int> hs;
    for (int i = 5; i < 20; ++i) {
        int h = Create(("F" + std::to_string(i) + ".TXT").c_str());
        ASSERT_EQ(h, i);  // always the lowest free handle
        hs.push_back(h);
    }
    EXPECT_EQ(Create("ONEMORE.TXT"), -4);
    EXPECT_EQ(Open("F5.TXT", 0), -4);
    PcRegs r = R(0x4500);
    r.ebx = 1;
    EXPECT_TRUE(Call(r));
    EXPECT_EQ(r.ax, 4);
    Close(hs[3]);
    EXPECT_EQ(Open("F5.TXT", 0), hs[3]);
}

TEST_F(Dos, CanonicalNames) {
    mkdir((c + "/SUB").c_str(), 0777);
    NameCall(0x3B00, "sub");
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"file.txt", "C:\\SUB\\FILE.TXT"},
                 {"..\\x", "C:\\X"},
                 {"c:/a/../b.c", "C:\\B.C"},
                 {"\\", "C:\\"},
                 {"*.*", "C:\\SUB\\*.*"}};
    for (auto& k : cases) {
        char out[128] = "";
        PcRegs q = R(0x6000);
        q.esi = Flat(k.in);
        q.edi = Flat(out);
        ASSERT_FALSE(Call(q)) << k.in;
        EXPECT_STREQ(out, k.out) << k.in;
    }
    char out[128];
    EXPECT_EQ(PcDosFullPath("nodir\\x", out, sizeof out), 3);
    EXPECT_EQ(PcDosFullPath("e:x", out, sizeof out), 15);
}

}  // namespace

namespace {

TEST(DosProfile, VersionCdromAndMemorySizeFromTheProfile) {
    char dir[] = "/tmp/dosprofXXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    std::string prof = std::string(dir) + "/pc.ini", d = std::string(dir) + "/D";
    mkdir(d.c_str(), 0777);
    std::ofstream(prof) << "[dos]\nVersion=5.0\nCDROM=D\n[bios]\nMemoryKB=512\n";
    PcTestConfig cfg{};
    cfg.profile = prof.c_str();
    cfg.drives[3] = d.c_str();
    {
        PcTestMachine pc(&cfg);
        ASSERT_TRUE(pc.ok);
        PcRegs r{};
        r.ah = 0x30;
        PcInt86(0x21, &r);
        EXPECT_EQ(r.al, 5);
        EXPECT_EQ(r.ah, 0);
        r = PcRegs{};
        r.ax = 0x4409;
        r.bl = 4;
        PcInt86(0x21, &r);
        EXPECT_FALSE(r.eflags & PC_FLAG_CF);
        EXPECT_EQ(r.dx & 0x1000, 0x1000);  // the CD-ROM drive is redirected
        r = PcRegs{};
        r.ax = 0x4409;
        r.bl = 3;
        PcInt86(0x21, &r);
        EXPECT_EQ(r.dx & 0x1000, 0);
        r = PcRegs{};
        r.ax = 0x4408;
        r.bl = 4;
        PcInt86(0x21, &r);
        EXPECT_TRUE(r.eflags & PC_FLAG_CF);
        // The arena stops at 512 KB: the last block ends at 8000h.
        r = PcRegs{};
        r.ah = 0x48;
        r.ebx = 0xFFFF;
        PcInt86(0x21, &r);
        uint16_t largest = r.bx;
        r = PcRegs{};
        r.ah = 0x48;
        r.ebx = largest;
        PcInt86(0x21, &r);
        ASSERT_FALSE(r.eflags & PC_FLAG_CF);
        uint16_t seg = r.ax;
        EXPECT_EQ(PcPeek8((uint32_t)(seg - 1) * 16), 'Z');
        EXPECT_EQ(seg + largest, 0x8000);
    }
    (void)system((std::string("rm -rf '") + dir + "'").c_str());
}

}  // namespace

namespace {

struct DosClockReading {
    int year, month, day, hour, minute, second, hundredths;
};

DosClockReading ReadDosClock() {
    PcRegs r{};
    r.ah = 0x2A;
    PcInt86(0x21, &r);
    DosClockReading c{r.cx, r.dh, r.dl, 0, 0, 0, 0};
    r = PcRegs{};
    r.ah = 0x2C;
    PcInt86(0x21, &r);
    c.hour = r.ch;
    c.minute = r.cl;
    c.second = r.dh;
    c.hundredths = r.dl;
    return c;
}

// A run on the virtual clock started from [dos] Start reads the same clock
// every time; a malformed value falls back to the host's time.
TEST(DosProfile, StartTimeMakesTheClockRepeat) {
    char dir[] = "/tmp/dosstartXXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string prof = std::string(dir) + "/pc.ini";
    std::ofstream(prof) << "[dos]\nStart=2024-02-29 23:59:58\n";
    PcTestConfig cfg{};
    cfg.profile = prof.c_str();
    DosClockReading first[2];
    for (DosClockReading& c : first) {
        PcTestMachine pc(&cfg);
        ASSERT_TRUE(pc.ok);
        c = ReadDosClock();
    }
    EXPECT_EQ(first[0].year, 2024);
    EXPECT_EQ(first[0].month, 2);
    EXPECT_EQ(first[0].day, 29);
    EXPECT_EQ(first[0].hour, 23);
    EXPECT_EQ(first[0].minute, 59);
    EXPECT_EQ(first[0].second, 58);
    EXPECT_EQ(0, memcmp(&first[0], &first[1], sizeof first[0]));
    {
        // Two PC seconds later the date has rolled over to 1 March.
        PcTestMachine pc(&cfg);
        ASSERT_TRUE(pc.ok);
        PcTestAdvanceClock(2500);
        DosClockReading c = ReadDosClock();
        EXPECT_EQ(c.month, 3);
        EXPECT_EQ(c.day, 1);
        EXPECT_EQ(c.hour, 0);
    }
    std::ofstream(prof) << "[dos]\nStart=2024-13-01 00:00:00\n";
    {
        PcTestMachine pc(&cfg);
        ASSERT_TRUE(pc.ok);
        EXPECT_GE(ReadDosClock().year, 2026);
    }
    unlink(prof.c_str());
    rmdir(dir);
}

}  // namespace
