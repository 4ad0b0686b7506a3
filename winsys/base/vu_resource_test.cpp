// Resource modules: the directory reader and the string-table reader on
// bytes, checked on modules the resource compiler made at build time from
// data/test/*.rc (read back by the layouts the window system's readers
// use), and on damaged copies of them.
#include "vu_resource.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <pc/pctest.h>

#include "vu_heap.h"
#include "vu_codepage.h"
#include "vu_dos.h"
#include "vu_test_machine.h"
#include "vu_profile.h"

namespace {

typedef std::vector<uint8_t> Bytes;

std::string BuildDir() {
    char exe[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string p(exe, n > 0 ? (size_t)n : 0);
    p = p.substr(0, p.rfind('/'));  // .../winsys/base
    return p + "/../../";
}

Bytes ReadHost(const std::string& name) {
    Bytes b;
    FILE* f = fopen(name.c_str(), "rb");
    EXPECT_TRUE(f) << name;
    if (!f) return b;
    int c;
    while ((c = fgetc(f)) != EOF) b.push_back((uint8_t)c);
    fclose(f);
    return b;
}

Bytes Fixture(const char* name) { return ReadHost(BuildDir() + "data/test/" + name); }

uint32_t ReadMem(void* ctx, uint32_t off, void* buf, uint32_t len, uint32_t* got) {
    const Bytes* b = (const Bytes*)ctx;
    uint32_t n = off < b->size() ? std::min<uint32_t>(len, (uint32_t)b->size() - off) : 0;
    if (n) memcpy(buf, b->data() + off, n);
    *got = n;
    return 0;
}

struct Module {
    Bytes file;
    ResourceModule* m = nullptr;
    uint32_t err = 0;
    explicit Module(Bytes b) : file(std::move(b)) {
        err = VuReadResourceDirectory(ReadMem, &file, (uint32_t)file.size(), &m);
    }
    ~Module() {
        if (m) VuFreeResourceModule(m);
    }
    const ResourceEntry* Find(uint32_t type, uint32_t id) const {
        for (uint32_t i = 0; m && i < m->count; i++)
            if (m->entries[i].header.type == type && m->entries[i].header.id == id)
                return &m->entries[i];
        return nullptr;
    }
    Bytes Data(uint32_t type, uint32_t id) const {
        const ResourceEntry* e = Find(type, id);
        if (!e) return {};
        return Bytes(file.begin() + e->offset, file.begin() + e->offset + e->header.size);
    }
};

uint32_t U16(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t U32(const Bytes& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }
std::string Sz(const Bytes& b, size_t at) { return std::string((const char*)&b[at]); }

std::string String(const Module& mod, uint32_t id, bool* found = nullptr) {
    Bytes block = mod.Data(VU_RT_STRING, id / 16 + 1);
    const uint8_t* text = nullptr;
    uint32_t n = 0;
    int ok = VuStringFromBlock(block.data(), (uint32_t)block.size(), id % 16, &text, &n);
    if (found) *found = ok;
    return ok ? std::string((const char*)text, n) : std::string("<damaged>");
}

TEST(ResourceCompiler, DirectoryHoldsEveryResourceInOrder) {
    Module mod(Fixture("rctest.RES"));
    ASSERT_EQ(mod.err, 0u);
    struct {
        uint32_t type, id;
    } want[] = {{8, 7},  {3, 10}, {3, 11},  {4, 40}, {1, 1}, {2, 20},
                {2, 21}, {2, 22}, {9, 398}, {5, 1},  {5, 2}, {5, 19}};
    uint32_t count = mod.m->count;
    ASSERT_EQ(count, sizeof want / sizeof want[0]);
    uint32_t pos = 0;
    for (uint32_t i = 0; i < mod.m->count; i++) {
        const ResourceEntry& e = mod.m->entries[i];
        uint32_t type = e.header.type, id = e.header.id, size = e.header.size, off = e.offset;
        uint32_t m1 = e.header.marker1, m2 = e.header.marker2;
        EXPECT_EQ(type, want[i].type) << i;
        EXPECT_EQ(id, want[i].id) << i;
        EXPECT_EQ(m1, 0xFFu);
        EXPECT_EQ(m2, 0xFFu);
        EXPECT_EQ(off, pos + 12);
        pos = off + size;
    }
    EXPECT_EQ(pos, mod.file.size());
}

TEST(ResourceCompiler, StringTables) {
    Module mod(Fixture("rctest.RES"));
    EXPECT_EQ(String(mod, 0), std::string("zero\0", 5));  // block 1, entry 0
    EXPECT_EQ(String(mod, 15), std::string("fifteen\0", 8));
    EXPECT_EQ(String(mod, 16), std::string("sixteen\0", 8));  // block 2, entry 0
    EXPECT_EQ(String(mod, 31),
              std::string("thirty-one \"quoted\" \\ A\0", 24));  // block 2, entry 15
    EXPECT_EQ(String(mod, 300), std::string("three hundred\0", 14));
    EXPECT_EQ(String(mod, 301), std::string("\0", 1));
    EXPECT_EQ(String(mod, 1), "");  // missing in its block: length 0
    EXPECT_EQ(mod.Find(VU_RT_STRING, 3), nullptr);

    Module jp(Fixture("rcjp.RES"));
    EXPECT_EQ(String(jp, 1), std::string("\x95\x5C\x8E\xA6\\\x83\x5C\0", 8));
    EXPECT_EQ(String(jp, 128), std::string("\x81\x9F\xE0\xFC\0", 5));
}

TEST(ResourceCompiler, AcceleratorTable) {
    Module mod(Fixture("rctest.RES"));
    Bytes a = mod.Data(VU_RT_ACCELTABLE, 7);
    ASSERT_EQ(a.size(), 4u + 6 * 4);
    EXPECT_EQ(U16(a, 0), 4u);
    uint32_t want[4][3] = {
        {0x01, 'a', 100}, {0x122, 35, 0x8004}, {0x21C, 0x3B, 5}, {0x142, 11, 0x8006}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(U16(a, 4 + 6 * i), want[i][0]) << i;
        EXPECT_EQ(U16(a, 6 + 6 * i), want[i][1]) << i;
        EXPECT_EQ(U16(a, 8 + 6 * i), want[i][2]) << i;
    }
}

TEST(ResourceCompiler, MenuTemplates) {
    Module mod(Fixture("rctest.RES"));
    Bytes m = mod.Data(VU_RT_MENU, 10);
    EXPECT_EQ(U16(m, 0), m.size());
    EXPECT_EQ(U16(m, 2), 0u);  // version 0: items at 10
    EXPECT_EQ(U16(m, 8), 3u);
    size_t p = 10;
    EXPECT_EQ(U16(m, p), 0x11u);  // text with submenu
    EXPECT_EQ(U16(m, p + 4), 1u);
    EXPECT_EQ(Sz(m, p + 6), "~File");
    p += 6 + 6;
    // The nested template follows the item.
    size_t sub = p;
    EXPECT_EQ(U16(m, sub + 8), 3u);
    p = sub + 10;
    EXPECT_EQ(U16(m, p), 1u);
    EXPECT_EQ(U16(m, p + 4), 101u);
    EXPECT_EQ(Sz(m, p + 6), "~Open");
    p += 6 + 6;
    EXPECT_EQ(U16(m, p), 4u);  // separator: no text
    p += 6;
    EXPECT_EQ(U16(m, p + 2), 0x4000u);
    EXPECT_EQ(Sz(m, p + 6), "E~xit");
    p += 6 + 6;
    EXPECT_EQ(p - sub, U16(m, sub));
    EXPECT_EQ(U16(m, p), 2u);  // bitmap item
    EXPECT_EQ(Sz(m, p + 6), "#20");
    p += 6 + 4;
    EXPECT_EQ(U16(m, p), 0x201u);
    EXPECT_EQ(Sz(m, p + 6), "~Help");
    EXPECT_EQ(p + 6 + 6, m.size());

    Bytes v1 = mod.Data(VU_RT_MENU, 11);
    EXPECT_EQ(U16(v1, 2), 1u);
    EXPECT_EQ(U16(v1, 10), 0u);  // no presentation parameters; items at 12
    EXPECT_EQ(Sz(v1, 12 + 6), "One");
}

TEST(ResourceCompiler, DialogTemplate) {
    Module mod(Fixture("rctest.RES"));
    Bytes d = mod.Data(VU_RT_DIALOG, 40);
    EXPECT_EQ(U16(d, 10), 12u);  // focus item
    auto rec = [&](int i) { return (size_t)(14 + 30 * i); };
    // The frame: class 0 (#1), title, client rectangle, frame-create flags.
    size_t r = rec(0);
    EXPECT_EQ(U16(d, r + 2), 4u);
    EXPECT_EQ(U16(d, r + 4), 0u);
    EXPECT_EQ(U16(d, r + 6), 0u);
    EXPECT_EQ(U16(d, r + 8), 5u);
    EXPECT_EQ(Sz(d, U16(d, r + 10)), "Title");
    EXPECT_EQ(U32(d, r + 12), 0x10000000u);
    EXPECT_EQ(U16(d, r + 16), 10u);
    EXPECT_EQ(U16(d, r + 18), 20u);
    EXPECT_EQ(U16(d, r + 20), 200u);
    EXPECT_EQ(U16(d, r + 22), 100u);
    EXPECT_EQ(U16(d, r + 24), 40u);
    EXPECT_EQ(U16(d, r + 26), 0xFFFFu);
    EXPECT_EQ(U32(d, U16(d, r + 28)), 0x101u);
    // Children depth first: label, entry, group (named class) with its child, last.
    struct {
        uint32_t children, named, cls, id;
        const char* text;
    } want[] = {{0, 0, 5, 11, "Label"},
                {0, 0, 6, 12, ""},
                {1, 1, 0, 13, "group"},
                {0, 0, 3, 14, "In"},
                {0, 0, 3, 15, "Last"}};
    for (int i = 0; i < 5; i++) {
        r = rec(i + 1);
        EXPECT_EQ(U16(d, r + 2), want[i].children) << i;
        EXPECT_EQ(U16(d, r + 4) != 0, want[i].named != 0) << i;
        if (!want[i].named) {
            EXPECT_EQ(U16(d, r + 6), want[i].cls) << i;
        }
        EXPECT_EQ(U16(d, r + 24), want[i].id) << i;
        EXPECT_EQ(Sz(d, U16(d, r + 10)), want[i].text) << i;
        EXPECT_EQ(U16(d, r + 8), strlen(want[i].text)) << i;
    }
    EXPECT_EQ(Sz(d, U16(d, rec(3) + 6)), "MyClass");
    // Entry-field control data: four words.
    size_t cd = U16(d, rec(2) + 28);
    EXPECT_EQ(U16(d, cd), 8u);
    EXPECT_EQ(U16(d, cd + 2), 259u);
    EXPECT_EQ(U16(d, rec(1) + 28), 0xFFFFu);
    EXPECT_EQ(U32(d, rec(1) + 12), 0x80000001u);
    // Negative positions are 16-bit two's complement.
    EXPECT_EQ((int16_t)U16(d, rec(5) + 16), -5);
    EXPECT_EQ((int16_t)U16(d, rec(5) + 18), -6);
    EXPECT_EQ(U16(d, 0), d.size());
}

TEST(ResourceCompiler, PointerLayout) {
    Module mod(Fixture("rctest.RES"));
    Bytes p = mod.Data(VU_RT_POINTER, 1);
    uint32_t A = U32(p, 2);
    uint32_t bits = U32(p, 10);
    EXPECT_EQ(U16(p, 6), 0u);   // hot spot x
    EXPECT_EQ(U16(p, 8), 39u);  // hot spot y, from the bottom
    EXPECT_EQ(U32(p, 18), 40u);
    EXPECT_EQ(U32(p, 22), 80u);
    EXPECT_EQ(U32(p, A + 26), 40u);
    EXPECT_EQ(U32(p, A + 30), 40u);
    EXPECT_EQ(U16(p, A + 36), 4u);
    ASSERT_EQ(p.size(), bits + 80 * 8 + 40 * 20);
    // The arrow's tip is the top-left pixel: black and drawn. The AND rows
    // start 320 bytes into the bits, the colour rows 640 bytes in.
    const uint8_t* andRows = &p[bits + 320];
    const uint8_t* colour = &p[bits + 640];
    EXPECT_EQ(andRows[39 * 8] & 0x80, 0);
    EXPECT_EQ(colour[39 * 20] >> 4, 0);
    // Inside the arrow (x 1, second row from the top): drawn, dark blue (1).
    EXPECT_EQ(andRows[37 * 8] & 0x40, 0);
    EXPECT_EQ((colour[37 * 20] & 0x0F), 1);
    // The bottom-right corner is transparent.
    EXPECT_EQ(andRows[0 * 8 + 4] & 0x01, 0x01);
}

TEST(ResourceCompiler, Bitmaps) {
    Module mod(Fixture("rctest.RES"));
    // 5 x 3: top row black/white alternating, middle red, bottom transparent.
    Bytes mono = mod.Data(VU_RT_BITMAP, 20);
    EXPECT_EQ(mono[0], 'B');
    EXPECT_EQ(mono[1], 'M');
    EXPECT_EQ(U32(mono, 2), mono.size());
    uint32_t off = U32(mono, 10);
    EXPECT_EQ(off, 14u + 40 + 8);
    EXPECT_EQ(U32(mono, 18), 5u);
    EXPECT_EQ(U32(mono, 22), 3u);
    EXPECT_EQ(U16(mono, 28), 1u);
    EXPECT_EQ(mono.size(), off + 3 * 4);  // rows padded to 4 bytes
    EXPECT_EQ(mono[off + 0], 0x00);       // bottom row first: transparent
    EXPECT_EQ(mono[off + 4], 0xF8);       // red counts as dark
    EXPECT_EQ(mono[off + 8], 0xA8);       // X o X o X

    Bytes c4 = mod.Data(VU_RT_BITMAP, 21);
    off = U32(c4, 10);
    EXPECT_EQ(off, 14u + 40 + 64);
    EXPECT_EQ(U16(c4, 28), 4u);
    EXPECT_EQ(c4[off + 8], 0x0F);  // black, white
    EXPECT_EQ(c4[off + 4], 0xCC);  // red is VGA colour 12
    EXPECT_EQ(c4[off + 0], 0xFF);  // transparent becomes white

    Bytes t = mod.Data(VU_RT_BITMAP, 22);
    off = U32(t, 10);
    EXPECT_EQ(U16(t, 28), 24u);
    EXPECT_EQ(t.size(), off + 3 * 16);
    EXPECT_EQ(t[off + 16 + 2], 255);  // red's red byte (stored blue, green, red)
    EXPECT_EQ(t[off + 16 + 0], 0);

    std::string src = __FILE__;
    EXPECT_EQ(mod.Data(VU_RT_DATA, 398),
              ReadHost(src.substr(0, src.rfind('/')) + "/../../data/test/tiny.png"));
}

// The modules the build places in the ready drive tree hold everything the
// window system reads from them.
TEST(SystemModules, HoldWhatTheWindowSystemReads) {
    Module mvu(ReadHost(BuildDir() + "pc/C/NIMBRO/MVU.RES"));
    ASSERT_EQ(mvu.err, 0u);
    for (uint32_t id = 1; id <= 39; id++) EXPECT_TRUE(mvu.Find(VU_RT_POINTER, id)) << id;
    for (uint32_t id = 101; id <= 103; id++) EXPECT_TRUE(mvu.Find(VU_RT_POINTER, id)) << id;
    for (uint32_t id : {6u, 23u, 101u, 102u, 103u, 104u})
        EXPECT_TRUE(mvu.Find(VU_RT_BITMAP, id)) << id;
    for (uint32_t id = 35; id <= 48; id++) EXPECT_TRUE(mvu.Find(VU_RT_BITMAP, id)) << id;
    EXPECT_TRUE(mvu.Find(VU_RT_ACCELTABLE, 1));
    // The check sheet divides into 4 x 3 cells.
    Bytes sheet = mvu.Data(VU_RT_BITMAP, 48);
    EXPECT_EQ(U32(sheet, 18) % 4, 0u);
    EXPECT_EQ(U32(sheet, 22) % 3, 0u);
    // The message box's items and the file dialog's items.
    auto ids = [](const Bytes& d) {
        // Records are depth first; a record's span is itself and its children's spans.
        std::function<size_t(size_t)> span = [&](size_t i) {
            size_t n = 1, j = i + 1;
            for (uint32_t k = 0; k < U16(d, 14 + 30 * i + 2); k++) {
                size_t s = span(j);
                n += s;
                j += s;
            }
            return n;
        };
        std::vector<uint32_t> v;
        for (size_t i = 1; i < span(0); i++) v.push_back(U16(d, 14 + 30 * i + 24));
        return v;
    };
    Bytes box = mvu.Data(VU_RT_DIALOG, 65500);
    std::vector<uint32_t> boxIds = ids(box);
    for (uint32_t id : {9901u, 9902u, 9903u, 9904u, 9906u})
        EXPECT_NE(std::find(boxIds.begin(), boxIds.end(), id), boxIds.end()) << id;
    EXPECT_EQ(U32(box, U16(box, 14 + 28)) & 1, 1u);  // a title bar
    Bytes file = mvu.Data(VU_RT_DIALOG, 256);
    std::vector<uint32_t> fileIds = ids(file);
    for (uint32_t id : {1u, 2u, 257u, 258u, 259u, 260u, 263u, 264u, 265u, 266u, 267u, 280u})
        EXPECT_NE(std::find(fileIds.begin(), fileIds.end(), id), fileIds.end()) << id;

    for (const char* name : {"MVU850US.RES", "MVU932JP.RES"}) {
        Module msg(ReadHost(BuildDir() + "pc/C/NIMBRO/" + name));
        ASSERT_EQ(msg.err, 0u) << name;
        std::vector<uint32_t> want = {1,   2,   3,   4,   5,   6,   7,   8,   9,  128,
                                      129, 130, 256, 257, 258, 259, 260, 261, 300};
        for (uint32_t id : want) {
            bool found = false;
            std::string s = String(msg, id, &found);
            EXPECT_TRUE(found && !s.empty() && s.back() == 0) << name << " " << id;
            if (id >= 1 && id <= 9) {
                EXPECT_LE(s.size(), 32u) << name << " " << id;  // labels: 31 bytes
            }
            if (id == 128) {
                EXPECT_LE(s.size(), 10u);
            }
        }
    }
    Module us(ReadHost(BuildDir() + "pc/C/NIMBRO/MVU850US.RES"));
    EXPECT_EQ(String(us, 1), std::string("Ok\0", 3));
    EXPECT_EQ(String(us, 3), std::string("~Abort\0", 7));
    EXPECT_EQ(String(us, 9), std::string("Enter\0", 6));
    EXPECT_EQ(String(us, 128), std::string("\0", 1));
    Module jp(ReadHost(BuildDir() + "pc/C/NIMBRO/MVU932JP.RES"));
    EXPECT_EQ(String(jp, 128), std::string("\x81\x9F\xE0\xFC\0", 5));
    // The line-start table holds the ideographic full stop, the line-end
    // table the opening corner bracket.
    EXPECT_NE(String(jp, 130).find("\x81\x42"), std::string::npos);
    EXPECT_NE(String(jp, 129).find("\x81\x75"), std::string::npos);
}

TEST(ResourceModules, DamagedModulesAreRefused) {
    Bytes good = Fixture("rctest.RES");
    ASSERT_GT(good.size(), 100u);
    // Cut inside the last resource's data: its size now runs past the end.
    Module cut(Bytes(good.begin(), good.end() - 1));
    EXPECT_EQ(cut.err, VUERR_BAD_FORMAT);
    EXPECT_EQ(cut.m, nullptr);
    // A size field that points far past the end.
    Bytes huge = good;
    huge[8] = 0xFF, huge[9] = 0xFF, huge[10] = 0xFF, huge[11] = 0x7F;
    EXPECT_EQ(Module(huge).err, VUERR_BAD_FORMAT);
    Bytes wrap = good;
    wrap[8] = 0xF8, wrap[9] = 0xFF, wrap[10] = 0xFF, wrap[11] = 0xFF;  // p + 12 + size wraps
    EXPECT_EQ(Module(wrap).err, VUERR_BAD_FORMAT);
    // Fewer than 12 bytes after the last resource end the file.
    Bytes tail = good;
    tail.insert(tail.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    Module t(tail);
    EXPECT_EQ(t.err, 0u);
    uint32_t count = t.m->count;
    EXPECT_EQ(count, 12u);
    // An empty file is a module without resources.
    Module e(Bytes{});
    EXPECT_EQ(e.err, 0u);
    count = e.m->count;
    EXPECT_EQ(count, 0u);
}

TEST(ResourceModules, DamagedStringBlocks) {
    const uint8_t* text;
    uint32_t n;
    // A length byte that runs past the block.
    uint8_t bad[] = {0, 0, 3, 'a', 'b', 0, 9, 'x'};
    EXPECT_EQ(VuStringFromBlock(bad, sizeof bad, 0, &text, &n), 1);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(VuStringFromBlock(bad, sizeof bad, 1, &text, &n), 0);
    // Entries missing at the end of a short block.
    EXPECT_EQ(VuStringFromBlock(bad, 6, 1, &text, &n), 0);
    EXPECT_EQ(VuStringFromBlock(bad, 1, 0, &text, &n), 0);
    EXPECT_EQ(VuStringFromBlock(bad, sizeof bad, 16, &text, &n), 0);
}

// ---- on a test PC: modules loaded from files ----

struct ModuleFiles : ::testing::Test, VuTestMachine {
    void SetUp() override { BootMachine(); }
    void TearDown() override {
        if (g_vuUserProfile) {
            g_vuUserProfile->changed = 0;
            VuCloseUserProfile();
        }
        VuSetDbcsTables(nullptr, nullptr, nullptr);
        ShutdownMachine();
    }
    void Put(const std::string& rel, const Bytes& b) {
        VuTestMachine::Put(rel, std::string(b.begin(), b.end()));
    }
};

TEST_F(ModuleFiles, LoadsByNameAndReadsResources) {
    Put("RCTEST.RES", Fixture("rctest.RES"));
    ResourceModule* m = nullptr;
    char err[16] = "untouched";
    ASSERT_EQ(VuLoadResourceModule(err, sizeof err, "RCTEST", &m), 0u);
    EXPECT_STREQ(err, "untouched");
    EXPECT_STREQ(m->path, "C:\\RCTEST.RES");
    EXPECT_EQ(m->count, 12u);
    uint32_t size = 0;
    EXPECT_EQ(VuQueryResourceSize(m, VU_RT_ACCELTABLE, 7, &size), 0u);
    EXPECT_EQ(size, 28u);
    void* data = nullptr;
    ASSERT_EQ(VuGetResource(m, VU_RT_ACCELTABLE, 7, &data), 0u);
    EXPECT_EQ(memcmp(data, Module(Fixture("rctest.RES")).Data(VU_RT_ACCELTABLE, 7).data(), 28), 0);
    VuFreeResource(data);
    EXPECT_EQ(VuGetResource(m, VU_RT_ACCELTABLE, 8, &data), 87u);
    EXPECT_EQ(VuQueryResourceSize(m, 77, 7, &size), 87u);
    // The built-in block is empty.
    EXPECT_EQ(VuGetResource(nullptr, VU_RT_ACCELTABLE, 7, &data), 6u);
    EXPECT_EQ(VuQueryResourceSize(nullptr, VU_RT_ACCELTABLE, 7, &size), 6u);
    EXPECT_EQ(VuFindBuiltinModule("MVU", &m), 123u);

    char buf[32];
    EXPECT_EQ(VuLoadString(nullptr, m, 0, sizeof buf, buf), 4);
    EXPECT_STREQ(buf, "zero");
    EXPECT_EQ(VuLoadString(nullptr, m, 31, sizeof buf, buf), 23);
    EXPECT_EQ(VuLoadString(nullptr, m, 300, 6, buf), 5);  // cut and terminated
    EXPECT_STREQ(buf, "three");
    EXPECT_EQ(VuLoadString(nullptr, m, 301, sizeof buf, buf), 0);
    EXPECT_STREQ(buf, "");
    memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(VuLoadString(nullptr, m, 1000, sizeof buf, buf), 0);  // no such block
    EXPECT_EQ(buf[0], 'Z');
    EXPECT_EQ(VuLoadString(nullptr, m, 0, 0, buf), 0);
    EXPECT_EQ(buf[0], 'Z');
    EXPECT_EQ(VuLoadString(nullptr, m, 0, 1, buf), 0);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(VuFreeResourceModule(m), 0u);
}

TEST_F(ModuleFiles, NamesWithAndWithoutExtension) {
    Put("RCTEST.BIN", Fixture("rctest.RES"));
    ResourceModule* m = nullptr;
    EXPECT_EQ(VuLoadResourceModule(nullptr, 0, "RCTEST", &m), 2u);  // gets ".RES"
    ASSERT_EQ(VuLoadResourceModule(nullptr, 0, "C:\\RCTEST.BIN", &m), 0u);
    VuFreeResourceModule(m);
    EXPECT_EQ(VuLoadResourceModule(nullptr, 0, nullptr, &m), 87u);
}

TEST_F(ModuleFiles, FoundThroughResourcePath) {
    mkdir(C("RES").c_str(), 0755);
    Put("RES/RCJP.RES", Fixture("rcjp.RES"));
    FILE* f = fopen(C("MICROVU.INI").c_str(), "wb");
    fputs("[VU_ControlPanel]\r\nResourcePath=C:\\RES\r\n", f);
    fclose(f);
    ASSERT_EQ(VuOpenUserProfile(), 1);
    ResourceModule* m = nullptr;
    ASSERT_EQ(VuLoadResourceModule(nullptr, 0, "RCJP", &m), 0u);
    EXPECT_STREQ(m->path, "C:\\RES\\RCJP.RES");
    // A string cut to the buffer keeps whole double-byte characters.
    VuSetDbcsTables("\x81\x9F\xE0\xFC", nullptr, nullptr);
    char buf[8];
    EXPECT_EQ(VuLoadString(nullptr, m, 1, 4, buf), 2);
    EXPECT_STREQ(buf, "\x95\x5C");
    EXPECT_EQ(VuLoadString(nullptr, m, 1, 8, buf), 7);
    EXPECT_STREQ(buf, "\x95\x5C\x8E\xA6\\\x83\x5C");
    VuFreeResourceModule(m);
    // Missing everywhere: 2, and the name cut into the error buffer.
    char err[6] = "";
    EXPECT_EQ(VuLoadResourceModule(err, sizeof err, "NOSUCHMODULE", &m), 2u);
    EXPECT_STREQ(err, "NOSUC");
    // A name too long to be opened at all is reported the same way.
    std::string longName(300, 'L');
    char err2[8] = "";
    EXPECT_EQ(VuLoadResourceModule(err2, sizeof err2, longName.c_str(), &m), 2u);
    EXPECT_STREQ(err2, "LLLLLLL");
}

TEST_F(ModuleFiles, FirstOfTwoEqualResourcesWins) {
    Bytes both = Fixture("rctest.RES");
    Bytes jp = Fixture("rcjp.RES");
    both.insert(both.end(), jp.begin(), jp.end());
    Put("BOTH.RES", both);
    ResourceModule* m = nullptr;
    ASSERT_EQ(VuLoadResourceModule(nullptr, 0, "BOTH", &m), 0u);
    char buf[32];
    EXPECT_EQ(VuLoadString(nullptr, m, 0, sizeof buf, buf), 4);    // block 1 of rctest
    EXPECT_EQ(VuLoadString(nullptr, m, 128, sizeof buf, buf), 4);  // block 9 of rcjp
    VuFreeResourceModule(m);
}

TEST_F(ModuleFiles, DamagedFilesAreRefused) {
    Bytes good = Fixture("rctest.RES");
    Put("CUT.RES", Bytes(good.begin(), good.end() - 3));
    ResourceModule* m = nullptr;
    EXPECT_EQ(VuLoadResourceModule(nullptr, 0, "CUT", &m), 11u);
    // A module whose file shrinks after loading: the request fails instead
    // of handing out a block with undefined bytes.
    Put("SHRINK.RES", good);
    ASSERT_EQ(VuLoadResourceModule(nullptr, 0, "SHRINK", &m), 0u);
    Put("SHRINK.RES", Bytes(good.begin(), good.begin() + 40));
    void* data = nullptr;
    EXPECT_EQ(VuGetResource(m, VU_RT_DIALOG, 40, &data), 11u);
    char buf[8] = "x";
    EXPECT_EQ(VuLoadString(nullptr, m, 0, sizeof buf, buf), 0);
    EXPECT_STREQ(buf, "x");
    VuFreeResourceModule(m);
}

}  // namespace
