// Test support for page printing: the page view on a test PC whose window
// system profile names one printer of a chosen type, resolution and port
// (LPT1 written to a host file, or a print file on drive C), a page given
// as HTML text, the page printed through BrPrintPage and decoded back with
// the printing tests' decoders, and the same page drawn directly at the
// printer's resolution into a printer-compatible memory page (no journal,
// no bands, no printer language) for comparison. A driver answers the
// modal boxes and dialogs a print shows, one step each, on a timer tick
// once the keys typed before have been read.
#pragma once
#include <gtest/gtest.h>
#include <pc/pctest.h>
#include <stdio.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "br_print.h"
#include "br_msg.h"
#include "br_print_steps.h"
#include "br_program_fixture.h"
#include "doc_display_fixture.h"
#include "doc_form.h"
#include "doc_nav.h"
#include "gfx_blit.h"
#include "gfx_driver.h"
#include "gfx_print.h"
#include "prn_decode.h"
#include "prn_fixture.h"
#include "test_files.h"
#include "vu_filedlg.h"
#include "vu_msgbox.h"

// The printer of the test PC.
struct PrintSetup {
    int type = 1;                 // PrinterID: the model type and its language
    int dpi = 150;                // DPI
    int paper = 0;                // PaperID
    int port = 1;                 // 1: LPT1, written to a host file; 0: a print file
    int codePage = 850;           // 850 or 932 (the window system's code page and country)
    bool printerFonts = false;    // OutlineFont: text the printer's fonts serve goes as text
    int bandKb = 64;              // PrintBmpSize
    const char* driver = "VESA";  // 256 colours: pictures are 8-bit bitmaps

    static PrintSetup Of(int type, int dpi) {
        PrintSetup p;
        p.type = type;
        p.dpi = dpi;
        return p;
    }
};

// The window system with the page view, under a code page, and one printer
// "PLEX" (to a print file) of the given type, resolution and printer fonts.
inline void StartPlexPrinter(PageView& v, int codePage, int type, int dpi, int outline) {
    v.s.Start([=](std::string& ini) {
        ini = ini.substr(0, ini.find("[VU_SPOOLER_PRINTER]"));
        const size_t at = ini.find("CodePage=932");
        ASSERT_NE(at, std::string::npos);
        ini.replace(at, 12, "CodePage=" + std::to_string(codePage));
        char b[400];
        snprintf(b, sizeof b,
                 "[VU_SPOOLER_PRINTER]\r\nPLEX=LPT1;MVQPLEX.X;PLEX;;;\r\n"
                 "[VU_SPOOLER]\r\nPRINTER=PLEX\r\n"
                 "[PLEX_PRINTER_DRIVER]\r\nPrinterID=%d\r\nDPI=%d\r\nPaperID=0\r\n"
                 "Direction=0\r\nOutlineFont=%d\r\nPort=0\r\n",
                 type, dpi, outline);
        ini += b;
        ASSERT_TRUE(GaSetUp(false));
    });
    ASSERT_NE(v.s.anchor, nullptr);
    v.StartSettings();
    ASSERT_TRUE(v.MakeClient(PageView::ClientProc));
    v.StartSession();
    ASSERT_TRUE(g_TopFrame);
}

// A click of the PC's mouse in the middle of a window.
inline void ClickMiddle(PageView& v, VuHandle w) {
    Rect r;
    VuQueryWindowRect(w, &r);
    Point p = {(r.left + r.right) / 2, (r.bottom + r.top) / 2};
    VuMapWindowPoints(w, VU_HWND_DESKTOP, &p, 1);
    v.Mouse(p.x, p.y, 1);
    v.Mouse(p.x, p.y, 0);
}

// The decoder of a printer type's language.
inline PrnLanguage PrintLanguageOf(int type) {
    static const PrnLanguage kLanguages[10] = {
        PrnLanguage::Lips,       PrnLanguage::Pcl,     PrnLanguage::Pcl,     PrnLanguage::Pcl,
        PrnLanguage::MakerPage,  PrnLanguage::EscPage, PrnLanguage::EscPage, PrnLanguage::MakerDot,
        PrnLanguage::MakerKanji, PrnLanguage::EscP24,
    };
    return type >= 0 && type < 10 ? kLanguages[type] : PrnLanguage::Pcl;
}

// Acts inside the modal loops of a print: each step runs once the active
// window has the id it names (a message box's is VU_MSGBOX_DIALOG), is
// painted, and the keys typed before have been taken.
struct PrintDriver {
    struct Step {
        uint32_t window;
        std::function<void(VuHandle)> act;
    };
    std::deque<Step> steps;
    int ran = 0;
    std::vector<std::string> unexpected;  // the texts of boxes no step waited for
    VuHandle ticker = 0;
    AnchorBlock* anchor = nullptr;

    static PrintDriver*& Current() {
        static PrintDriver* d;
        return d;
    }
    static bool Painted(VuHandle w) {
        Rect r = {};
        VuQueryUpdateRect(w, &r);
        if (r.left != r.right && r.bottom != r.top) return false;
        for (VuHandle c = VuQueryWindow(w, VU_QW_TOP); c; c = VuQueryWindow(c, VU_QW_NEXT))
            if (!Painted(c)) return false;
        return true;
    }
    static int32_t TickerProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
        if (msg == VM_TIMER) return 0;
        return VuDefWindowProc(w, msg, p1, p2);
    }
    static int32_t Hook(AnchorBlock*, MessageRec* m, uint32_t remove) {
        PrintDriver* d = Current();
        if (!d || !remove || !m || m->window != d->ticker || m->msg != VM_TIMER) return 0;
        if (!brtest::KeyBufferEmpty()) return 0;
        VuHandle active = VuQueryActiveWindow(VU_HWND_DESKTOP);
        // A box no step waits for is noted and answered, so that a test
        // fails instead of waiting for ever.
        if (active && VuQueryWindowWord16(active, VU_QWS_ID) == VU_MSGBOX_DIALOG &&
            (d->steps.empty() || d->steps.front().window != VU_MSGBOX_DIALOG) &&
            VuIsWindowVisible(active) && Painted(active)) {
            d->unexpected.push_back(BoxText(active));
            brtest::Type({0x1C0D});
            return 0;
        }
        if (d->steps.empty()) return 0;
        if (!active || VuQueryWindowWord16(active, VU_QWS_ID) != d->steps.front().window ||
            !VuIsWindowVisible(active) || !Painted(active))
            return 0;
        Step s = d->steps.front();
        d->steps.pop_front();
        d->ran++;
        s.act(active);
        return 0;
    }
    void Start(AnchorBlock* a) {
        if (ticker) return;
        anchor = a;
        Current() = this;
        VuRegisterClass(anchor, VuClassName("PrintTicker"), TickerProc, 0, 0);
        ticker = VuCreateWindow(VU_HWND_OBJECT, VuClassName("PrintTicker"), "", 0, 0, 0, 0, 0, 0,
                                VU_HWND_TOP, 0, nullptr, nullptr);
        VuStartTimer(anchor, ticker, 1, 20);
        VuSetHook(anchor, 0, VU_HOOK_INPUT, Hook, 0);
    }
    void Stop() {
        if (Current() != this) return;
        VuReleaseHook(anchor, 0, VU_HOOK_INPUT, Hook, 0);
        if (ticker) {
            VuStopTimer(anchor, ticker, 1);
            VuDestroyWindow(ticker);
        }
        ticker = 0;
        Current() = nullptr;
    }
    ~PrintDriver() { Stop(); }

    void On(uint32_t window, std::function<void(VuHandle)> act) {
        steps.push_back({window, std::move(act)});
    }
    void Keys(uint32_t window, std::vector<uint16_t> words) {
        EXPECT_LE(words.size(), 15u) << "more than the keyboard buffer holds";
        On(window, [words](VuHandle) { brtest::Type(words); });
    }
    // A message box answered with Enter (its default button), its text and
    // title kept.
    void AnswerBox(std::string* text = nullptr, std::string* title = nullptr) {
        On(VU_MSGBOX_DIALOG, [text, title](VuHandle box) {
            char buf[512] = "";
            if (title) {
                VuQueryWindowText(box, sizeof buf, buf);
                *title = buf;
            }
            if (text) *text = BoxText(box);
            brtest::Type({0x1C0D});
        });
    }
    // A message box answered with Esc (Cancel), its text kept.
    void CancelBox(std::string* text) {
        On(VU_MSGBOX_DIALOG, [text](VuHandle box) {
            *text = BoxText(box);
            brtest::Type({0x011B});
        });
    }
    // The longest static text of a box: its message.
    static std::string BoxText(VuHandle box) {
        std::string best;
        for (VuHandle c = VuQueryWindow(box, VU_QW_TOP); c; c = VuQueryWindow(c, VU_QW_NEXT)) {
            char buf[512] = "";
            VuQueryWindowText(c, sizeof buf, buf);
            if (strlen(buf) > best.size()) best = buf;
        }
        return best;
    }
};

struct PrintView : DisplayView {
    PrintSetup setup;
    std::string hostDir, lptPath, pcProfile;
    PrintDriver driver;

    ~PrintView() {
        driver.Stop();
        BrFreeMessageTable();
        Stop();
        if (!hostDir.empty()) TestRemoveDir(hostDir);
    }

    // The window system with the page view and the printer; the page fonts
    // and settings as the page tests have them.
    void StartPrint(const PrintSetup& p) {
        setup = p;
        hostDir = TestMakeDir("brprint");
        ASSERT_FALSE(hostDir.empty());
        lptPath = hostDir + "/lpt1.out";
        pcProfile = "[Printer]\r\nLPT1=" + lptPath + "\r\n";
        s.cfg.profile_text = pcProfile.c_str();
        s.Start([&](std::string& ini) {
            const bool japanese = p.codePage == 932;
            VuSystemPc::SetKey(ini, "CodePage", japanese ? "932" : "850");
            VuSystemPc::SetKey(ini, "Country", japanese ? "JP" : "US");
            VuSystemPc::SetKey(ini, "VideoDriver", p.driver);
            VuSystemPc::SetKey(ini, "PrinterID", std::to_string(p.type));
            VuSystemPc::SetKey(ini, "DPI", std::to_string(p.dpi));
            VuSystemPc::SetKey(ini, "PaperID", std::to_string(p.paper));
            VuSystemPc::SetKey(ini, "OutlineFont", p.printerFonts ? "1" : "0");
            VuSystemPc::SetKey(ini, "Port", std::to_string(p.port));
            VuSystemPc::SetKey(ini, "PrintBmpSize", std::to_string(p.bandKb));
            VuSystemPc::SetKey(ini, "PrnDataPath", "C:\\");
            ASSERT_TRUE(GaSetUp(false));
        });
        ASSERT_NE(s.anchor, nullptr);
        StartSettings();
        const uint8_t hsize[16] = {1, 2, 2, 3, 4, 5, 5, 5, 6, 7, 7, 8, 9, 10, 10, 10};
        memcpy(g_Settings.hsize, hsize, sizeof hsize);
        // No header or footer unless a test asks for them.
        g_SettingFlags1 &= (uint8_t) ~(SF1_PRINTURL | SF1_PRINTPAGE);
        ASSERT_TRUE(MakeClient(ClientProc));
        BrMeasureStatusFont(client);
        g_BrMain.anchor = s.anchor;
        // The print's boxes take their texts from the message module.
        ASSERT_EQ(BrLoadMessageTable(), 1);
        StartSession();
        driver.Start(s.anchor);
    }

    // A file of drive C.
    static void PutDos(const std::string& name, const std::string& bytes) {
        uint32_t f = 0, action = 0, written = 0;
        ASSERT_EQ(
            VuOpenFile(name.c_str(), &f, &action, 0, 0, VU_CREATE_OR_TRUNCATE, VU_MODE_WRITE, 0),
            0u)
            << name;
        VuWriteFile(f, bytes.data(), (uint32_t)bytes.size(), &written);
        VuCloseFile(f);
    }
    static std::vector<uint8_t> ReadHostFile(const std::string& path) {
        const std::string t = TestReadFile(path);
        return std::vector<uint8_t>(t.begin(), t.end());
    }
    // A file of drive C as the host sees it.
    std::vector<uint8_t> ReadDrive(const std::string& name) {
        return ReadHostFile(std::string(PcTestDrivePath(2)) + "/" + name);
    }

    // The page opened from a file of drive C (its pictures beside it), as
    // a navigation loads it; the timers stopped.
    void Open(const std::string& html) {
        PutDos("C:\\PAGE.HTM", html);
        g_DocTargetFrame = g_TopFrame;
        ASSERT_EQ(DocNavigate("file:///C:\\PAGE.HTM"), LOAD_DONE);
        DocStopTimers(g_TopFrame);
        s.Drain();
    }

    // What the print dialog leaves for a print: the spooler's printer list
    // and the page range.
    void Range(int32_t first, int32_t last) {
        BrListPrinters(0);
        g_BrPrint.firstPage = first;
        g_BrPrint.lastPage = last;
    }

    // The pages from first to last printed through BrPrintPage to LPT1;
    // answers what reached the port.
    std::vector<uint8_t> Print(int32_t first = 1, int32_t last = 9999) {
        TestWriteFile(lptPath, "");
        Range(first, last);
        BrPrintPage(client, g_TopFrame);
        s.Drain();
        return ReadHostFile(lptPath);
    }

    // The printable page size in printer pixels and the resolution, from a
    // printer device context of the default printer as a print opens it.
    void PageSize(int32_t* w, int32_t* h, int32_t* dpi) {
        BrListPrinters(0);
        DeviceContext* dc = BrOpenPrinter(client);
        ASSERT_NE(dc, nullptr);
        PresSpace* ps = GfxCreatePresSpace(s.anchor, dc);
        int32_t size[2] = {0, 0};
        GfxQueryPageSize(ps, size);
        *w = size[0];
        *h = size[1];
        *dpi = 0;
        GfxQueryDeviceCaps(dc, CAPS_FONT_HRES, 1, dpi);
        GfxDestroyPresSpace(ps);
        GfxCloseDeviceContext(dc);
        BrFreePrinterList();
    }

    // Whether a page pixel prints: its colour's halftone level (exact for
    // black and white; greys the job diffuses over their neighbours).
    static int32_t Level(uint8_t index, int32_t dpi) {
        const uint32_t rgb = DevicePalette[index];
        const int32_t sum = (int32_t)((rgb & 0xFF) + ((rgb >> 8) & 0xFF) + ((rgb >> 16) & 0xFF));
        return PrnHalftoneLevel(sum, dpi);
    }
    static bool Inked(uint8_t index, int32_t dpi) { return Level(index, dpi) < 128; }

    // Where a printer type places its printable area on the decoded page:
    // at its offset (none for the dot-matrix types).
    static void Offset(int type, int32_t* ox, int32_t* oy) {
        const bool dot = type >= 7;
        const int32_t* caps = g_printer_caps[type];
        *ox = dot ? 0 : caps[5];
        *oy = dot ? 0 : caps[6] + (type == 4 ? 12 : 0);
    }

    // Page n of the document drawn directly into a page-sized
    // printer-compatible memory bitmap, with the steps of a print around
    // the pages (the range n to n), as the printer would place it on
    // paper: ink where the page is not white, at the printable area's
    // offset of the printer type (none for the dot-matrix types).
    // grey, when given, gets the pixels of colours between black and white
    // (halftoned on paper), and *ink the ink they should give (the sum of
    // their darkness, 1 a black pixel).
    PrnPicture Direct(int32_t n, Frame* f = nullptr, PrnPicture* grey = nullptr,
                      double* ink = nullptr) {
        if (!f) f = g_TopFrame;
        int32_t w = 0, h = 0, dpi = 0;
        PageSize(&w, &h, &dpi);
        PrnDirectPage page;
        page.Make(w, h);
        g_BrPrint.pageWidth = w;
        g_BrPrint.pageHeight = h;
        g_BrPrint.resolution = dpi;
        g_BrPrint.firstPage = g_BrPrint.lastPage = n;
        g_BrPrint.page = 1;
        BrKeepFormValues(f);
        EXPECT_EQ(GfxMemBltAllocBuffers(), 1);
        BrSetupPrinterFonts(page.ps, f);
        BrBeginPrintLayout(page.ps, f);
        BrPrintPages(client, page.ps, f);
        BrEndPrintLayout(f);
        BrDeletePrinterFonts(page.ps);
        GfxMemBltFreeBuffers();
        s.Drain();
        int32_t ox = 0, oy = 0;
        Offset(setup.type, &ox, &oy);
        PrnPicture want;
        want.Make(w + ox + 8, h + oy + 8);
        if (grey) grey->Make(want.w, want.h);
        if (ink) *ink = 0;
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++) {
                const int32_t level = Level(page.At(x, y), dpi);
                if (level < 128) want.Set(x + ox, h - 1 - y + oy);
                if (level > 0 && level < 255 && grey) {
                    grey->Set(x + ox, h - 1 - y + oy);
                    if (ink) *ink += (255 - level) / 255.0;
                }
            }
        page.Free();
        return want;
    }

    // The first page of printer output decoded into a picture of the size
    // of like.
    ::testing::AssertionResult Decode(const std::vector<uint8_t>& out, const PrnPicture& like,
                                      PrnPicture* got) {
        got->Make(like.w, like.h);
        std::string err;
        if (!PrnDecode(PrintLanguageOf(setup.type), out, got, &err))
            return ::testing::AssertionFailure() << "does not decode: " << err;
        return ::testing::AssertionSuccess();
    }

    // Page n printed alone (the range n to n) decodes to the page drawn
    // directly: pixel for pixel in black and white, and where the page is
    // grey, with the ink its greys should give (within a tenth).
    ::testing::AssertionResult PrintsAsDrawn(int32_t n) {
        PrnPicture grey;
        double greyInk = 0;
        const PrnPicture want = Direct(n, nullptr, &grey, &greyInk);
        const std::vector<uint8_t> out = Print(n, n);
        PrnPicture got;
        ::testing::AssertionResult r = Decode(out, want, &got);
        if (!r) return r;
        if (want.Count() == 0) return ::testing::AssertionFailure() << "the page is empty";
        size_t diff = 0, inGrey = 0;
        for (int32_t y = 0; y < want.h; y++)
            for (int32_t x = 0; x < want.w; x++) {
                if (grey.At(x, y))
                    inGrey += got.At(x, y);
                else
                    diff += want.At(x, y) != got.At(x, y);
            }
        if (diff)
            return ::testing::AssertionFailure()
                   << diff << " pixels differ of " << want.Count() << " inked";
        const double area = (double)grey.Count();
        if (area > 0 && (inGrey < greyInk - area / 10 || inGrey > greyInk + area / 10))
            return ::testing::AssertionFailure() << "grey areas of " << area << " pixels took "
                                                 << inGrey << " ink, not " << greyInk;
        return ::testing::AssertionSuccess();
    }
};
