// The double-byte tables as start-up fills them from the delivered message
// modules.
#include <gtest/gtest.h>
#include <limits.h>
#include <pc/pctest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "vu_anchor.h"
#include "vu_codepage.h"
#include "vu_core_internal.h"
#include "vu_profile.h"
#include "vu_resource.h"

namespace {

// The tables as start-up fills them from the delivered message modules.
std::string BuiltModule(const char* name) {
    char exe[PATH_MAX] = {};
    // readlink adds no terminating zero and returns -1 on failure, so the string's length is taken
    // from n, and a failure gives an empty path.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string p(exe, n > 0 ? (size_t)n : 0);
    return p.substr(0, p.rfind('/')) + "/../../pc/C/NIMBRO/" + name;
}

void CopyToDrive(const std::string& from, const std::string& to) {
    FILE* in = fopen(from.c_str(), "rb");
    // A failed ASSERT leaves this helper alone; the test that called it runs on.
    ASSERT_TRUE(in) << from;
    FILE* out = fopen(to.c_str(), "wb");
    ASSERT_TRUE(out) << to;
    // An int, so that a 0xFF byte in the module is not taken for EOF.
    int c;
    while ((c = fgetc(in)) != EOF) fputc(c, out);
    fclose(in);
    fclose(out);
}

TEST(MessageModules, FillTheTables) {
    PcTestMachine machine;
    ASSERT_TRUE(machine.ok);
    ASSERT_NE(VuAllocTransferBuffer(), 0u);
    std::string c = PcTestDrivePath(2);
    CopyToDrive(BuiltModule("MVU932JP.RES"), c + "/MVU932JP.RES");
    CopyToDrive(BuiltModule("MVU850US.RES"), c + "/MVU850US.RES");
    // The profile has to be on the drive before VuOpenUserProfile for code page 932 to be found in
    // it.
    FILE* ini = fopen((c + "/MICROVU.INI").c_str(), "wb");
    fputs("[VU_ControlPanel]\r\nCodePage=932\r\n", ini);
    fclose(ini);
    ASSERT_EQ(VuOpenUserProfile(), 1);
    EXPECT_EQ(VuQueryCodePage(nullptr), 932);

    ResourceModule* jp = nullptr;
    ASSERT_EQ(VuLoadResourceModule(nullptr, 0, "MVU932JP", &jp), 0u);
    void* saved = g_vu.messageModule;
    g_vu.messageModule = jp;
    VuInitDbcsTables();
    for (int b = 0; b < 256; b++)
        EXPECT_EQ(VuIsLeadByte((uint8_t)b), (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))
            << b;
    // Each text is two double-byte characters, so offset 2 is the boundary between them: 0x88
    // 0x9F, then 0x81 0x42.
    EXPECT_EQ(VuCanBreakLine("\x88\x9F\x81\x42", 2), 0);  // 。 does not begin a line
    EXPECT_EQ(VuCanBreakLine("\x81\x75\x88\x9F", 2), 0);  // 「 does not end one
    EXPECT_EQ(VuCanBreakLine("\x88\x9F\x88\xA0", 2), 1);

    ResourceModule* us = nullptr;
    ASSERT_EQ(VuLoadResourceModule(nullptr, 0, "MVU850US", &us), 0u);
    g_vu.messageModule = us;
    VuInitDbcsTables();
    // Run after the Japanese fill, so this also shows that a second fill leaves none of the
    // earlier lead bytes behind.
    for (int b = 0; b < 256; b++) EXPECT_FALSE(VuIsLeadByte((uint8_t)b)) << b;
    // Under code page 850 the same bytes are one word of single-byte text.
    EXPECT_EQ(VuCanBreakLine("\x88\x9F\x88\xA0", 2), 0);

    // Put back before the two modules are freed, so that the global never points at a freed one.
    g_vu.messageModule = saved;
    VuSetDbcsTables(nullptr, nullptr, nullptr);
    VuFreeResourceModule(jp);
    VuFreeResourceModule(us);
    g_vuUserProfile->changed = 0;
    VuCloseUserProfile();
    VuFreeTransferBuffer();
}

}  // namespace
