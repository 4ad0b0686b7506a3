// Pointer images: pointer resources read whole or refused, loading from a
// resource module, the system pointers, the current pointer, hiding,
// showing and exclusion, and the pointer through the VGA driver where it
// sticks out of the screen on each side.
#include <gtest/gtest.h>
#include <stdio.h>

#include "disp_fixture.h"
#include "gfx_internal.h"
#include "vu_mouse_fixture.h"
#include "vu_resource.h"
#include "vu_test_value.h"

namespace {

BitmapRec* Read(const std::string& b) {
    return VuPointerFromResource((const uint8_t*)b.data(), (uint32_t)b.size());
}

// Writes the low byte first, so 0x40000000 becomes 00 00 00 40. The string keeps its length, so at
// + bytes must not run past its end.
void Patch(std::string& b, size_t at, uint32_t v, int bytes = 4) {
    for (int i = 0; i < bytes; i++) b[at + i] = (char)(v >> (8 * i));
}

TEST(PointerResource, ReadsAWholePointer) {
    // Counted before the read and compared after the destroy, so a block that either of them
    // leaves behind fails the test.
    uint32_t live = GfxLiveBlocks();
    std::string b = PointerResourceBytes(TestArt(7, 29));
    BitmapRec* p = Read(b);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(V(p->kind), 0);
    EXPECT_EQ(V(p->info.width), 40);
    EXPECT_EQ(V(p->info.height), 80);
    EXPECT_EQ(V(p->file.reserved1), 7);
    EXPECT_EQ(V(p->file.reserved2), 29);
    EXPECT_EQ(memcmp(&p->file, b.data(), PTR_BITS), 0);  // the header bytes
    EXPECT_EQ(memcmp(p->bits, b.data() + PTR_BITS, b.size() - PTR_BITS), 0);
    EXPECT_EQ(VuDestroyPointer(p), 1);
    EXPECT_EQ(GfxLiveBlocks(), live);
}

TEST(PointerResource, EveryTruncationIsRefused) {
    std::string b = PointerResourceBytes(TestArt(0, 39));
    // Tries each proper prefix, from 0 bytes to one byte short of the whole, so cuts fall inside
    // the headers as well as in the bits.
    for (size_t n = 0; n < b.size(); n++) {
        std::string cut = b.substr(0, n);
        EXPECT_EQ(Read(cut), nullptr) << n << " bytes";
    }
    EXPECT_EQ(VuPointerFromResource(nullptr, 1000), nullptr);
}

// Each case damages one field of an otherwise whole resource. For the overflowing height,
// 0x40000000 rows of 8 bytes make 0x200000000 bytes, which is 0 in 32 bits, so a size check done
// in 32 bits would let it through.
TEST(PointerResource, DamagedFieldsAreRefused) {
    const std::string good = PointerResourceBytes(TestArt(0, 39));
    const uint32_t size = (uint32_t)good.size();
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"second block far outside", 2, 0xFFFFFFF0u},
        {"second block's sizes past the end", 2, size - 33},
        {"bits far outside", 10, 0xFFFFFFFFu},
        {"bits at the very end", 10, size},
        {"a header too short for the record", 10, 29},
        {"negative mask width", 18, 0xFFFFFFFFu},
        {"zero mask width", 18, 0},
        {"huge mask width", 18, 0x7FFFFFFFu},
        {"zero mask height", 22, 0},
        {"mask height whose rows overflow 32 bits", 22, 0x40000000u},
        {"one mask row too many", 22, 81},
        {"negative colour width", PTR_SECOND + 26, 0xFFFFFFFBu},
        {"huge colour height", PTR_SECOND + 30, 0x7FFFFFFFu},
        {"one colour row too many", PTR_SECOND + 30, 41},
    };
    for (const Case& k : cases) {
        // A fresh copy for each case keeps one case's damage out of the next, so a refusal can
        // only come from the field named in it.
        std::string b = good;
        Patch(b, k.at, k.value);
        EXPECT_EQ(Read(b), nullptr) << k.what;
    }
    // A colour image smaller than the mask is whole as far as it goes; the
    // drivers' reads of the missing rows stay inside the copy (zeros).
    uint32_t live = GfxLiveBlocks();
    std::string small = good;
    Patch(small, PTR_SECOND + 30, 8);
    // Keeps 80 mask rows of 8 bytes and 8 colour rows of 20, 800 bytes of bits. A full image has
    // 640 + 800 = 1440, so the byte at 1439 checked below lies past what the resource supplied.
    small.resize(PTR_BITS + 80 * 8 + 8 * 20);
    BitmapRec* p = Read(small);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->bits[80 * 8 + 40 * 20 - 1], 0);
    VuDestroyPointer(p);
    EXPECT_EQ(GfxLiveBlocks(), live);
}

TEST(PointerResource, OutOfMemoryAnswersZeroAndLeavesNothing) {
    std::string b = PointerResourceBytes(TestArt(0, 39));
    uint32_t live = GfxLiveBlocks();
    // The read has to fail with the allocation failure set at 1 and at 2. It is switched off
    // before the blocks are counted, so it cannot hit a later allocation.
    for (uint32_t n = 1; n <= 2; n++) {
        GfxFailAllocAfter(n);
        EXPECT_EQ(Read(b), nullptr) << n;
        GfxFailAllocAfter(0);
        EXPECT_EQ(GfxLiveBlocks(), live);
    }
}

// Builds a 12-byte header and then the data: 0xFF and the type, 0xFF and the id, a zero word, and
// the data size in four bytes. Type 1 with id 101 starts FF 01 00 FF 65 00 00 00.
std::string ResourceRecord(uint16_t type, uint16_t id, const std::string& data) {
    std::string s;
    s += (char)0xFF;
    PutLE(s, type, 2);
    s += (char)0xFF;
    PutLE(s, id, 2);
    PutLE(s, 0, 2);
    PutLE(s, (uint32_t)data.size(), 4);
    return s + data;
}

// A module whose pointers tell themselves apart by their hot spot x; 7 is
// damaged.
struct Pointers : MouseFixture {
    // Stays null when SetUp stops early; TearDown still runs then and tests for it.
    ResourceModule* module = nullptr;
    void SetUp() override {
        MouseFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be looked for here before going on.
        if (HasFatalFailure()) return;
        std::string file;
        for (uint16_t id = 1; id <= VU_SYSTEM_POINTERS; id++)
            file += ResourceRecord(1, id, PointerResourceBytes(TestArt(id, 39)));
        // These get hot spot x 41 to 43, values that no id from 1 to 39 has, so a redirected load
        // can be told from a direct one.
        for (uint16_t id = 101; id <= 103; id++)
            file += ResourceRecord(1, id, PointerResourceBytes(TestArt(id - 60, 39)));
        std::string damaged = PointerResourceBytes(TestArt(0, 0));
        Patch(damaged, 22, 0x40000000u);
        file += ResourceRecord(1, 200, damaged);
        // The file is written to the host directory behind drive 2, which the loader below sees as
        // C:.
        std::string path = std::string(PcTestDrivePath(2)) + "/PTR.RES";
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(file.data(), 1, file.size(), f);
        fclose(f);
        ASSERT_EQ(VuLoadResourceModule(nullptr, 0, "C:\\PTR.RES", &module), 0u);
        g_vu.systemModule = module;
        // Each system pointer starts out mapped to the resource of its own number; a test can
        // remap some before it loads them.
        for (uint16_t id = 1; id <= VU_SYSTEM_POINTERS; id++) g_vu.pointerResource[id] = id;
    }
    // A test may leave a system pointer current, so the fixture's own pointer is put back before
    // the system pointers are freed. The module goes after them.
    void TearDown() override {
        VuSetPointer(1, pointer);
        VuFreeSystemPointers();
        if (module) VuFreeResourceModule(module);
        MouseFixture::TearDown();
    }
    // Answers -1 for no pointer, which keeps a refused load apart from a hot spot at 0.
    static int32_t Hx(BitmapRec* p) { return p ? p->file.reserved1 : -1; }
};

TEST_F(Pointers, LoadingFromModules) {
    // The "White" set: pointers 1 to 3 from resources 101 to 103, whichever
    // of the two ids is asked for.
    for (uint16_t k = 1; k <= 3; k++) g_vu.pointerResource[k] = (uint16_t)(100 + k);
    // Id 1 is mapped to resource 101, whose hot spot x is 101 - 60 = 41. Id 4 keeps its own
    // resource, 200 is the damaged one and 77 is not in the file.
    struct Case {
        uint32_t id;
        int32_t hx;
    } cases[] = {{1, 41}, {101, 41}, {3, 43}, {103, 43}, {4, 4}, {39, 39}, {200, -1}, {77, -1}};
    for (const Case& k : cases) {
        BitmapRec* p = VuLoadPointer(1, module, k.id);
        EXPECT_EQ(Hx(p), k.hx) << k.id;
        if (p) {
            EXPECT_EQ(VuDestroyPointer(p), 1);
        }
    }
    // Another module keeps its own ids.
    ResourceModule* other = nullptr;
    ASSERT_EQ(VuLoadResourceModule(nullptr, 0, "C:\\PTR.RES", &other), 0u);
    BitmapRec* p = VuLoadPointer(1, other, 1);
    EXPECT_EQ(Hx(p), 1);
    VuDestroyPointer(p);
    VuFreeResourceModule(other);
    EXPECT_EQ(VuLoadPointer(1, nullptr, 1), nullptr);
}

TEST_F(Pointers, SystemPointersAndTheCurrentPointer) {
    VuLoadSystemPointers();
    BitmapRec* arrow = VuQuerySysPointer(1, 1, 0);
    EXPECT_EQ(Hx(arrow), 1);
    EXPECT_EQ(VuQuerySysPointer(1, 1, 0), arrow);  // shared
    EXPECT_EQ(VuQuerySysPointer(0, 1, 0), nullptr);
    EXPECT_EQ(VuQuerySysPointer(1, 0, 0), nullptr);
    EXPECT_EQ(VuQuerySysPointer(1, 40, 0), nullptr);
    // With 1 as the last argument the caller gets a pointer of its own and has to destroy it; with
    // 0 it gets the shared one.
    BitmapRec* copy = VuQuerySysPointer(1, 5, 1);
    EXPECT_EQ(Hx(copy), 5);
    EXPECT_NE(copy, VuQuerySysPointer(1, 5, 0));
    EXPECT_EQ(VuDestroyPointer(copy), 1);

    VuSetSystemPointer(5);
    EXPECT_EQ(VuQueryPointer(1), VuQuerySysPointer(1, 5, 0));
    EXPECT_EQ(V(g_mouse.rec.hotspotX), 5);
    EXPECT_EQ(V(g_mouse.rec.hotspotY), 39);
    // The resource's mask is 80 rows high, but the driver is given a pointer of 40.
    EXPECT_EQ(V(g_mouse.rec.height), 40);
    // Setting the pointer that is current asks the driver nothing.
    size_t calls = g_test_display.calls.size();
    VuSetSystemPointer(5);
    EXPECT_EQ(g_test_display.calls.size(), calls);
    // The current pointer is not deleted and stays usable.
    BitmapRec* current = VuQueryPointer(1);
    EXPECT_EQ(VuDestroyPointer(current), 0);
    EXPECT_EQ(VuDestroyPointer(nullptr), 0);
    PointerArt five = TestArt(5, 39);
    // Hiding and showing again draws the pointer anew, which proves that the refused destroy left
    // its image intact.
    VuShowPointer(1, 0);
    EXPECT_TRUE(ShowsNoPointer());
    VuShowPointer(1, 1);
    EXPECT_EQ(g_test_display.fb, WithPointer(background, five, 320, 240));
    VuSetPointer(1, pointer);
    EXPECT_TRUE(ShowsPointerAt(320, 240));
}

// A rectangle's right and top edges are outside it, so one that starts at 357 or ends at 317 only
// touches the pointer. The rectangle from 356, 243 shares just one pixel with it and must hide it.
TEST_F(Pointers, HidingShowingAndExclusion) {
    // The pointer covers 317..357 x 204..244 (hot spot 3, 36 on 320, 240).
    struct Case {
        Rect r;
        int hides;
    } cases[] = {
        {{357, 0, 400, 100}, 0},   {{0, 244, 640, 480}, 0},   {{0, 0, 317, 480}, 0},
        {{0, 0, 640, 204}, 0},     {{356, 243, 400, 300}, 1}, {{0, 0, 318, 205}, 1},
        {{330, 210, 331, 211}, 1},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(VuExcludePointer(&k.r), k.hides) << k.r.left << "," << k.r.bottom;
        // Value 44 reads how many hides are outstanding. The second exclusion below must not add
        // one, or the single restore would not bring the pointer back.
        EXPECT_EQ(VuQuerySysValue(nullptr, 44), k.hides);
        if (k.hides) {
            EXPECT_TRUE(ShowsNoPointer());
            EXPECT_EQ(VuExcludePointer(&k.r), 0);  // already off the screen
            EXPECT_EQ(VuRestorePointer(), 1);
        }
        EXPECT_TRUE(ShowsPointerAt(320, 240));
    }
    // A null rectangle hides the pointer wherever it is. The hide that follows makes the count 2,
    // so the first show only brings it to 1 and the pointer stays off until the restore.
    EXPECT_EQ(VuExcludePointer(nullptr), 1);
    EXPECT_EQ(VuShowPointer(1, 0), 1);
    EXPECT_EQ(VuQuerySysValue(nullptr, 44), 2);
    // Moves while hidden draw nothing; showing draws at the latest place.
    HostMouse(100, 100, 0);
    EXPECT_TRUE(ShowsNoPointer());
    VuShowPointer(1, 1);
    EXPECT_TRUE(ShowsNoPointer());
    VuRestorePointer();
    EXPECT_TRUE(ShowsPointerAt(100, 100));
    // Never below 0.
    VuShowPointer(1, 1);
    EXPECT_EQ(VuQuerySysValue(nullptr, 44), 0);
    // Had the extra show taken the count to -1, this hide would only bring it back to 0 and the
    // pointer would still be seen.
    VuShowPointer(1, 0);
    EXPECT_TRUE(ShowsNoPointer());
    VuShowPointer(1, 1);
    EXPECT_TRUE(ShowsPointerAt(100, 100));
}

// ---- through the VGA driver ----

const uint32_t kVga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                           0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                           0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

TEST(PointerOnVga, ClippedAtEveryEdge) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    BareSpine spine;
    DisplayConfig cfg = {};
    cfg.driver_id = DispDriverId('V', 'G');
    cfg.screen_width = 640;
    cfg.screen_height = 480;
    ASSERT_EQ(DispSelectDriver(&cfg), 0);
    // Stripes across and bands up, drawn by the driver and by hand.
    RefScreen ref;
    ref.Reset(640, 480);
    // Draws the same rectangle through the driver and into the reference, which holds colour
    // indexes. A failed assertion leaves only the lambda, not the test.
    auto fill = [&](int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c) {
        DriverRequest r = {};
        r.target_x = x;
        r.target_y = y;
        r.width = w;
        r.height = h;
        r.fg_colour = c;
        r.fg_mix = 2;
        ASSERT_EQ(DispFillRect(&r), 0);
        for (int32_t j = y; j < y + h; j++)
            for (int32_t i = x; i < x + w; i++) ref.At(i, j) = (uint8_t)c;
    };
    // Sixteen stripes of 40 fill the 640 columns; the bands lie 30 rows apart in the opposite
    // colour order. Pixels put back in the wrong place are therefore likely to differ from the
    // reference.
    for (int32_t k = 0; k < 16; k++) fill(k * 40, 0, 40, 480, (uint32_t)k);
    for (int32_t k = 0; k < 16; k++) fill(0, k * 30, 640, 7, (uint32_t)(15 - k));
    const std::vector<uint8_t> background = ref.px;

    ASSERT_EQ(VuMouseSetUp(640, 480), 2);
    PointerArt art = TestArt(9, 30);
    std::string bytes = PointerResourceBytes(art);
    BitmapRec* p = VuPointerFromResource((const uint8_t*)bytes.data(), (uint32_t)bytes.size());
    ASSERT_NE(p, nullptr);
    VuSetPointer(1, p);
    VuShowPointer(1, 1);
    // With hot spot 9, 30 the image covers x - 9 to x + 31 and y - 30 to y + 10. At 3, 240 it
    // starts at -6, so 6 columns are cut off; at 8, 29 one column and one row are.
    struct Case {
        const char* edges;
        int32_t x, y;
    } cases[] = {
        {"none", 320, 240},       {"left", 3, 240},           {"bottom", 300, 4},
        {"right", 636, 200},      {"top", 200, 475},          {"left and top", 0, 479},
        {"bottom right", 639, 0}, {"left and bottom", 8, 29}, {"top right", 631, 449},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.edges);
        HostMouse(k.x, k.y, 0);
        // Built from the clean background each time, so anything left over from the previous
        // position counts as a mismatch.
        ref.px = WithPointer(background, art, k.x, k.y, true);
        EXPECT_TRUE(DispTestMatches(ref, kVga));
    }
    VuShowPointer(1, 0);
    ref.px = background;
    EXPECT_TRUE(DispTestMatches(ref, kVga));
    VuMouseShutDown();
    // The current pointer is not deleted, so it is taken out of use before it is destroyed.
    VuSetPointer(1, nullptr);
    VuDestroyPointer(p);
    DispCloseDriver();
    // The driver table is global, so it is cleared for the tests that run after this one.
    memset(&g_driver_table, 0, sizeof g_driver_table);
}

}  // namespace
