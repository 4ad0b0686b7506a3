// Start-up with the fonts of the ready drive tree: the window system builds
// its font table as it starts and frees it at shut-down.
#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <pc/pctest.h>
#include <pc/pctest_files.h>

#include "font.h"
#include "glyphaid.h"
#include "vu_anchor.h"
#include "vu_codepage.h"
#include "vu_profile.h"

namespace {

std::string BuildDir() {
    char exe[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string p(exe, n > 0 ? (size_t)n : 0);
    return p.substr(0, p.rfind('/')) + "/../../";  // .../winsys/wire
}

// The window system's start-up from the sample profile builds the font table
// from the fonts of the ready drive tree and frees it at shut-down; with no
// font file in FontPath the start-up fails.
TEST(FontStartUp, SampleProfileBuildsTheTableFromTheReadyDriveTree) {
    const std::string ready = BuildDir() + "pc/C/NIMBRO/";
    const std::string text = PcTestReadFile(ready + "MICROVU.INI");
    ASSERT_FALSE(text.empty());
    const std::string key = "FontPath=C:\\NIMBRO";
    ASSERT_NE(text.find(key), std::string::npos);
    struct Case {
        const char* font_path;
        bool fonts;
    } cases[] = {{"C:\\NIMBRO", true}, {"C:\\EMPTY", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.font_path);
        PcTestConfig cfg{};
        cfg.environment = "MVU_INI=C:\\NIMBRO\\MICROVU.INI\0";
        PcTestMachine pc(&cfg);
        ASSERT_TRUE(pc.ok);
        const std::string c = PcTestDrivePath(2);
        mkdir((c + "/NIMBRO").c_str(), 0755);
        mkdir((c + "/EMPTY").c_str(), 0755);
        DIR* d = opendir(ready.c_str());
        ASSERT_TRUE(d);
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            const std::string ext = n.size() > 4 ? n.substr(n.size() - 4) : "";
            if (ext != ".FON" && ext != ".ofm" && ext != ".RES") continue;
            PcTestWriteFile(c + "/NIMBRO/" + n, PcTestReadFile(ready + n));
        }
        closedir(d);
        std::string ini = text;
        ini.replace(ini.find(key), key.size(), std::string("FontPath=") + k.font_path);
        PcTestWriteFile(c + "/NIMBRO/MICROVU.INI", ini);
        ASSERT_NE(GaSetUp(false), 0);  // as AUTOEXEC.BAT makes it resident
        AnchorBlock* a = VuInitialize(0);
        if (!k.fonts) {
            EXPECT_EQ(a, nullptr);
            EXPECT_EQ(g_font_table, nullptr);
            continue;
        }
        ASSERT_NE(a, nullptr);
        ASSERT_NE(g_font_table, nullptr);
        const FontTable* t = g_font_table;
        std::vector<std::string> faces;
        int outline = 0;
        for (uint16_t i = 0; i < t->count; i++) {
            const FontRec& r = t->fonts[i];
            if (r.metrics.def_flags & FONT_DEF_OUTLINE) {
                outline++;
                continue;
            }
            if (r.scale != 1) continue;
            const std::string face = r.metrics.face;
            if (faces.empty() || faces.back() != face) faces.push_back(face);
        }
        // Every font file of the tree (in the order the folder lists them),
        // every outline face, Japanese ones too: Glyph Aid serves their glyphs.
        std::sort(faces.begin(), faces.end());
        EXPECT_EQ(faces,
                  (std::vector<std::string>{"Courier", "GOTHIC System", "Helv",
                                            "MINCHO Proportional", "MINCHO System", "Tms Rmn"}));
        EXPECT_EQ(outline, 7);
        EXPECT_EQ(FontCodePage(), 932);
        EXPECT_EQ(VuQuerySysValue(a, 30), t->fonts[t->default_font].metrics.cell_height + 6);
        // The table takes the transfer buffer with it on this double-byte
        // system; the profile is still written after it at shut-down.
        VuWriteProfileString(VU_USER_PROFILE, "FontStartUp", "Key", "kept");
        EXPECT_EQ(VuTerminate(a), 1);
        EXPECT_EQ(g_font_table, nullptr);
        EXPECT_NE(PcTestReadFile(c + "/NIMBRO/MICROVU.INI").find("Key=kept"), std::string::npos);
    }
}

}  // namespace
