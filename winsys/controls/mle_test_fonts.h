// Test support for the multi-line edit's layout: a test PC whose drive D holds
// the font files the build made, Glyph Aid resident, the font table read from them, a screen
// presentation space on the test display, and a control instance measuring
// through it (code page 932 lead bytes, the system's word-break procedure).
#pragma once
#include <string.h>

#include <string>

#include <pc/dosrt.h>
#include <pc/pctest.h>

#include "font.h"
#include "gfx_internal.h"
#include "glyphaid.h"
#include "mle_internal.h"
#include "test_display.h"
#include "vu_anchor.h"
#include "vu_codepage.h"
#include "vu_profile.h"

struct MleFontBench {
    PcTestConfig cfg{};
    PcTestMachine* pc = nullptr;
    PresSpace* ps = nullptr;
    MleInstance* inst = nullptr;
    std::string fonts;
    bool ok = false;

    // Kinsoku: "。" may not begin a line, "「" may not end one.
    // fontDir: the host directory of the font files, drive D of the PC.
    int Up(const char* fontDir) {
        fonts = fontDir;
        cfg.drives[3] = fonts.c_str();
        pc = new PcTestMachine(&cfg);
        if (!pc->ok) return 0;
        DOS_FILE* f = dos_fopen("C:\\MICROVU.INI", "wb");
        if (!f) return 0;
        dos_fputs("[VU_ControlPanel]\r\nFontPath=D:\\\r\nCodePage=932\r\n", f);
        dos_fclose(f);
        if (VuOpenUserProfile() != 1) return 0;
        VuSetDbcsTables("\x81\x9F\xE0\xFC", "\x81\x75", "\x81\x42");
        if (!VuAllocTransferBuffer()) return 0;
        if (!GaSetUp(false)) return 0;  // double-byte glyphs for the Japanese fonts
        TestDisplayInstall(320, 120, 8);
        if (FontInitFontTable() != 1) return 0;
        FontInitGlyphCache();
        ps = TestScreenPs({0, 0, 320, 120}, {{0, 0, 320, 120}});
        ok = true;
        return 1;
    }

    void Down() {
        DropInstance();
        if (ps) TestScreenPsFree(ps);
        ps = nullptr;
        FontTermGlyphCache();
        FontFreeFontTable();
        GfxResetLinks();
        TestDisplayRemove();
        VuSetDbcsTables(nullptr, nullptr, nullptr);
        VuCloseUserProfile();
        delete pc;
        pc = nullptr;
    }

    // Binds local id 1 to the bitmap font face/cell and selects it.
    int Use(const char* face, int32_t cell) {
        FontTable* t = g_font_table;
        for (uint16_t i = 0; i < t->count; i++) {
            const FontMetricsBlock& m = t->fonts[i].metrics;
            if (strcmp(m.face, face) == 0 && m.cell_height == cell &&
                !(m.def_flags & FONT_DEF_OUTLINE)) {
                FontAttrs a = {};
                a.length = sizeof a;
                strcpy(a.face, face);
                a.height = cell;
                a.avg_width = m.avg_width;
                GfxDeleteLogicalFont(ps, 1);
                return GfxCreateLogicalFont(ps, nullptr, 1, &a) == 2 && GfxSetCharSet(ps, 1) == 1;
            }
        }
        return 0;
    }

    void DropInstance() {
        if (inst) CtlMleStoreDestroy(inst->store.segHead, 0);
        inst = nullptr;
    }

    // A fresh instance over text, measuring with the current font, with the
    // text rectangle {left, 0, right, top}; word wrap as asked. Not laid out.
    MleInstance* Make(const std::string& text, int32_t left, int32_t right, bool wrap,
                      int32_t top = 100) {
        DropInstance();
        inst = CtlMleCreateInstance(0);
        if (!inst) return nullptr;
        CtlMleLeadRanges(932, inst->leadTable);
        inst->wordBreak = VuWordBreakProc;
        inst->ps = ps;
        inst->textRect = {left, 0, right, top};
        inst->clientRect = {0, 0, right + left, top};
        CreateParams cp = {};
        cp.text = (uint32_t)(uintptr_t)text.c_str();
        if (!CtlMleInitText(inst, nullptr, &cp) || !CtlMleFontMetrics(inst) ||
            !CtlMleInitRows(inst))
            return nullptr;
        if (wrap) inst->formatFlags |= MLE_FMT_WORDWRAP;
        return inst;
    }
};
