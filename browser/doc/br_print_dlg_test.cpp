// The print dialog (207) in the whole browser, answered with the PC's keys
// and mouse while it is up: its texts and check boxes from the settings, the
// page fields taking digits only, a first page above the last refused, OK
// saving the print options into the profile (and the save's answer when the
// profile cannot be written), Cancel, a spooler without a printer, the
// unusable "PLEX" device, the printer's setup dialog, and the printer
// device context the printer list opens.
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "br_msg.h"
#include "br_print.h"
#include "br_program_fixture.h"
#include "br_settings.h"
#include "ctl.h"
#include "gfx_dc.h"
#include "gfx_print.h"
#include "glyphaid.h"
#include "pc/dosrt.h"
#include "test_picture.h"
#include "vu.h"
#include "vu_mouse.h"
#include "vu_profile.h"

const int g_StubDialUp = 0;

using namespace brtest;

namespace {

enum : uint32_t { kPrint = BR_PRINT_DIALOG, kSetup = 100, kBox = 65500 };
enum : uint16_t { KEY_DOWN = 0x5000 };
// The system pointers a message box shows as the icon of its style.
enum : uint32_t { kErrorIcon = 13, kInformationIcon = 11 };

// The printer sections of the window system's profile: the spooler's
// printer entry (port; driver.device; name), the default printer and the
// universal driver's settings.
std::string Printer(const char* device, int type = 9, int dpi = 180, const char* dflt = "PLEX") {
    return std::string("[VU_SPOOLER_PRINTER]\r\nPLEX=LPT1;MVQPLEX.") + device +
           ";PLEX;;;\r\n[VU_SPOOLER]\r\nPRINTER=" + dflt +
           "\r\n[PLEX_PRINTER_DRIVER]\r\nPrinterID=" + std::to_string(type) +
           "\r\nDPI=" + std::to_string(dpi) +
           "\r\nPaperID=0\r\nDirection=0\r\nOutlineFont=0\r\n"
           "Port=1\r\n";
}
const std::string kShipped = Printer("EPSON ESC/P (VP-550/1500)");
const std::string kNoPrinter = "[VU_SPOOLER]\r\nPRINTER=PLEX\r\n";

// The profile text without the printer sections.
std::string WithoutPrinters(const std::string& ini) {
    std::string out;
    bool skip = false;
    for (size_t at = 0; at < ini.size();) {
        size_t end = ini.find("\r\n", at);
        end = end == std::string::npos ? ini.size() : end + 2;
        const std::string line = ini.substr(at, end - at);
        if (line[0] == '[')
            skip = line.rfind("[VU_SPOOLER_PRINTER]", 0) == 0 ||
                   line.rfind("[VU_SPOOLER]", 0) == 0 ||
                   line.rfind("[PLEX_PRINTER_DRIVER]", 0) == 0;
        if (!skip) out += line;
        at = end;
    }
    return out;
}

std::string Section(const std::string& profile, const std::string& name) {
    const size_t at = profile.find("[" + name + "]\r\n");
    if (at == std::string::npos) return "";
    const size_t end = profile.find("\r\n[", at + 1);
    return profile.substr(at, end == std::string::npos ? std::string::npos : end + 2 - at);
}

std::string UserProfileValue(const char* section, const char* key) {
    char text[256] = "";
    VuQueryProfileString(VU_USER_PROFILE, section, key, "", text, sizeof text);
    return text;
}

struct PrintDialog : Program {
    DialogDriver driver;

    void TearDown() override {
        BrFreePrinterList();
        driver.Stop();
        Program::TearDown();
    }
    // The program started with these lines of the browser's profile and
    // these printer sections in the window system's.
    void StartWith(const std::string& browser, const std::string& printers,
                   const char* country = "US") {
        ASSERT_TRUE(pc.Boot(browser, country, false));
        const std::string ini = TestReadFile(pc.dir + "/MICROVU.INI");
        ASSERT_NE(ini.find("[VU_SPOOLER_PRINTER]"), std::string::npos);
        TestWriteFile(pc.dir + "/MICROVU.INI", WithoutPrinters(ini) + printers);
        ASSERT_TRUE(BrStartProgram(nullptr));
        started = true;
        Drain();
        driver.Start();
    }
    // Runs the dialog as the print command does; every step must have run.
    uint32_t Run() {
        const uint32_t r =
            BrRunDialog(VU_HWND_DESKTOP, g_BrMain.client, BrPrintDlgProc, kPrint, nullptr);
        EXPECT_TRUE(driver.steps.empty())
            << driver.steps.size() << " steps left, the first for dialog "
            << (driver.steps.empty() ? 0 : driver.steps.front().dialog);
        driver.steps.clear();
        Drain();
        return r;
    }
    // Replaces a page field's text as the user does: clicked, emptied with
    // End and Backspace, the new text typed.
    void TypeInto(uint32_t item, const std::string& text) {
        driver.Click(kPrint, item);
        driver.Keys(kPrint, {KEY_END, KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE,
                             KEY_BACKSPACE});
        driver.Keys(kPrint, Keys(text));
    }
    // A message box is up with this text, title and icon (item 0 shows the
    // system pointer of the box's style): Enter closes it.
    void ExpectBox(uint32_t text, uint32_t title, uint32_t icon = kErrorIcon) {
        driver.On(kBox, [text, title, icon](VuHandle box) {
            EXPECT_EQ(WindowText(box), BrGetMessageText(title));
            EXPECT_EQ(ItemText(box, 9906), BrGetMessageText(text));
            const VuHandle shown = VuWindowFromId(box, 0);
            EXPECT_NE(shown, 0u) << "no icon with " << text;
            EXPECT_EQ((uintptr_t)VuSendMessage(shown, VM_STATICQUERYHANDLE, 0, 0),
                      (uintptr_t)VuQuerySysPointer(VU_HWND_DESKTOP, icon, 0))
                << text;
            Type({KEY_ENTER});
        });
    }
};

// ---- texts, check boxes, page fields ----

struct Options {
    const char* country;
    const char* print;
    bool url, page;
};
struct PrintDialogTexts : PrintDialog, ::testing::WithParamInterface<Options> {};

TEST_P(PrintDialogTexts, ShowItsTextsThePrinterAndTheOptionsCentred) {
    const Options& c = GetParam();
    StartWith(std::string("[Print]\r\n") + c.print, kShipped, c.country);
    driver.On(kPrint, [&c](VuHandle d) {
        EXPECT_EQ(WindowText(d), BrGetMessageText(239));
        const uint32_t texts[][2] = {{1, 242}, {2, 209}, {4, 243}, {5, 240},
                                     {6, 241}, {7, 246}, {9, 244}, {11, 245}};
        for (const auto& t : texts) {
            EXPECT_NE(ItemText(d, t[0]), "") << t[0];
            EXPECT_EQ(ItemText(d, t[0]), BrGetMessageText(t[1])) << t[0];
        }
        EXPECT_EQ(ItemText(d, BR_PRINT_ITEM_DEVICE), "EPSON ESC/P (VP-550/1500)");
        EXPECT_TRUE(Enabled(d, BR_PRINT_ITEM_OK));
        EXPECT_EQ(Checked(d, BR_PRINT_ITEM_URL), c.url);
        EXPECT_EQ(Checked(d, BR_PRINT_ITEM_PAGES), c.page);
        EXPECT_EQ(ItemText(d, BR_PRINT_ITEM_FIRST), "1");
        EXPECT_EQ(ItemText(d, BR_PRINT_ITEM_LAST), "9999");
        PositionRec pos, screen;
        ASSERT_TRUE(VuQueryWindowPos(d, &pos));
        ASSERT_TRUE(VuQueryWindowPos(VU_HWND_DESKTOP, &screen));
        EXPECT_EQ(pos.x, (screen.cx - pos.cx) / 2);
        EXPECT_EQ(pos.y, (screen.cy - pos.cy) / 2);
    });
    driver.Keys(kPrint, {KEY_ESC});
    const std::string before = pc.Profile();
    EXPECT_EQ(Run(), 0u);
    EXPECT_EQ(pc.Profile(), before) << "Cancel writes nothing";
    ASSERT_NE(g_BrPrint.printerList, nullptr) << "kept for the print command";
    EXPECT_EQ(g_BrPrint.printerList[0], 1u);
    BrFreePrinterList();
    EXPECT_EQ(g_BrPrint.printerList, nullptr);
}

// The dialog's picture with each dialog module and its message module: the
// Japanese one in the fonts of the ready drive with Glyph Aid resident, as
// AUTOEXEC.BAT starts it. The pointer waits in a corner of the screen.
TEST_P(PrintDialogTexts, ThePicture) {
    const Options& c = GetParam();
    ASSERT_TRUE(pc.Boot(std::string("[Print]\r\n") + c.print, c.country, false));
    if (!strcmp(c.country, "JP")) {
        ASSERT_NE(GaSetUp(false), 0);
    }
    ASSERT_TRUE(BrStartProgram(nullptr));
    started = true;
    Drain();
    MouseAway();
    Drain();
    driver.Start();
    const std::string name =
        std::string("print-207-") + (strcmp(c.country, "JP") ? "us" : "jp") + "-vga.png";
    driver.On(kPrint, [name](VuHandle dialog) {
        int w = 0, h = 0;
        const std::vector<uint32_t> got = Shot(dialog, &w, &h);
        EXPECT_TRUE(TestMatchesPicture(got, w, h, NIMBRO_PAGE_DATA, name));
        Type({KEY_ESC});
    });
    EXPECT_EQ(Run(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Countries, PrintDialogTexts,
    ::testing::Values(Options{"US", "PrintURL=on\r\nPrintPage=off\r\n", true, false},
                      Options{"JP", "PrintURL=off\r\nPrintPage=on\r\n", false, true}),
    [](const ::testing::TestParamInfo<Options>& i) { return std::string(i.param.country); });

TEST_F(PrintDialog, PageFieldsTakeDigitsAndRefuseOtherCharactersWithABeep) {
    StartWith("", kShipped);
    for (uint32_t field : {BR_PRINT_ITEM_FIRST, BR_PRINT_ITEM_LAST}) {
        const std::string was = field == BR_PRINT_ITEM_FIRST ? "1" : "9999";
        driver.Click(kPrint, field);
        driver.Keys(kPrint, {KEY_END});
        driver.On(kPrint, [](VuHandle) { PcClearBeeps(); });
        // The characters next to the digits ('/' below 0, ':' above 9) too.
        driver.Keys(kPrint, Keys("a-.xA/:"));
        driver.On(kPrint, [field, was](VuHandle d) {
            EXPECT_EQ(Beeps880(), 7u) << field;
            EXPECT_EQ(ItemText(d, field), was) << field;
            PcClearBeeps();
        });
        // Cursor keys and Backspace pass; digits go in where the cursor is;
        // five digits at most.
        driver.Keys(kPrint, {KEY_HOME, KEY_BACKSPACE, KEY_END, KEY_BACKSPACE});
        // (The lowest and highest digits.)
        driver.Keys(kPrint, Keys("0"));
        driver.Keys(kPrint, {KEY_HOME});
        driver.Keys(kPrint, Keys("9"));
        driver.On(kPrint, [field, was](VuHandle d) {
            EXPECT_EQ(Beeps880(), 0u);
            EXPECT_EQ(ItemText(d, field), "9" + was.substr(0, was.size() - 1) + "0") << field;
        });
        driver.Keys(kPrint, Keys("123456"));
        driver.On(kPrint,
                  [field](VuHandle d) { EXPECT_EQ(ItemText(d, field).size(), 5u) << field; });
    }
    driver.Keys(kPrint, {KEY_ESC});
    EXPECT_EQ(Run(), 0u);
}

TEST_F(PrintDialog, AFirstPageAboveTheLastIsRefusedWithABeepAndTheDialogStays) {
    StartWith("", kShipped);
    TypeInto(BR_PRINT_ITEM_FIRST, "5");
    TypeInto(BR_PRINT_ITEM_LAST, "3");
    driver.On(kPrint, [](VuHandle) { PcClearBeeps(); });
    driver.Click(kPrint, BR_PRINT_ITEM_OK);
    driver.On(kPrint, [](VuHandle d) {
        EXPECT_EQ(Beeps880(), 1u);
        EXPECT_TRUE(VuIsWindowVisible(d));
        PcClearBeeps();
    });
    // The same page twice is a range.
    TypeInto(BR_PRINT_ITEM_LAST, "5");
    driver.Keys(kPrint, {KEY_ENTER});
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(g_BrPrint.firstPage, 5);
    EXPECT_EQ(g_BrPrint.lastPage, 5);
    // The next dialog offers the whole document again.
    driver.On(kPrint, [](VuHandle d) {
        EXPECT_EQ(ItemText(d, BR_PRINT_ITEM_FIRST), "1");
        EXPECT_EQ(ItemText(d, BR_PRINT_ITEM_LAST), "9999");
    });
    driver.Keys(kPrint, {KEY_ENTER});
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(g_BrPrint.firstPage, 1);
    EXPECT_EQ(g_BrPrint.lastPage, 9999);
}

// ---- the print options ----

TEST_F(PrintDialog, EachBoxChangesOnlyItsOwnOptionAndOkSavesBothKeys) {
    StartWith("proxyserver=keep\r\n[Print]\r\nPrintURL=off\r\nPrintPage=on\r\n[Other]\r\nx=1\r\n",
              kShipped);
    const std::string before = pc.Profile();
    driver.Click(kPrint, BR_PRINT_ITEM_PAGES);
    driver.On(kPrint, [](VuHandle d) {
        EXPECT_FALSE(Checked(d, BR_PRINT_ITEM_PAGES));
        EXPECT_FALSE(Checked(d, BR_PRINT_ITEM_URL));
        EXPECT_FALSE(g_SettingFlags1 & SF1_PRINTPAGE);
        EXPECT_FALSE(g_SettingFlags1 & SF1_PRINTURL);
    });
    driver.Click(kPrint, BR_PRINT_ITEM_URL);
    driver.On(kPrint, [](VuHandle d) {
        EXPECT_TRUE(Checked(d, BR_PRINT_ITEM_URL));
        EXPECT_FALSE(Checked(d, BR_PRINT_ITEM_PAGES));
        EXPECT_TRUE(g_SettingFlags1 & SF1_PRINTURL);
        EXPECT_FALSE(g_SettingFlags1 & SF1_PRINTPAGE);
    });
    driver.Click(kPrint, BR_PRINT_ITEM_OK);
    EXPECT_EQ(Run(), 1u);
    std::string want = before;
    const size_t at = want.find("PrintURL=off\r\nPrintPage=on\r\n");
    ASSERT_NE(at, std::string::npos);
    want.replace(at, strlen("PrintURL=off\r\nPrintPage=on\r\n"),
                 "PrintURL=on\r\nPrintPage=off\r\n");
    EXPECT_EQ(pc.Profile(), want) << "the two keys alone change";
    // The space bar on the focused box.
    driver.Click(kPrint, BR_PRINT_ITEM_PAGES);
    driver.Keys(kPrint, {KEY_SPACE});
    driver.On(kPrint, [](VuHandle d) {
        EXPECT_FALSE(Checked(d, BR_PRINT_ITEM_PAGES));
        EXPECT_FALSE(g_SettingFlags1 & SF1_PRINTPAGE);
    });
    driver.Keys(kPrint, {KEY_SPACE});
    driver.On(kPrint, [](VuHandle d) { EXPECT_TRUE(Checked(d, BR_PRINT_ITEM_PAGES)); });
    driver.Keys(kPrint, {KEY_ENTER});
    EXPECT_EQ(Run(), 1u);
    EXPECT_TRUE(g_SettingFlags1 & SF1_PRINTPAGE);
    EXPECT_EQ(Section(pc.Profile(), "Print"), "[Print]\r\nPrintURL=on\r\nPrintPage=on\r\n");
}

// A box clicked twice in quick succession (a double click) changes twice,
// and its option with it.
TEST_F(PrintDialog, ADoubleClickedBoxAndItsOptionStayAlike) {
    StartWith("[Print]\r\nPrintURL=off\r\nPrintPage=off\r\n", kShipped);
    for (uint32_t box : {BR_PRINT_ITEM_URL, BR_PRINT_ITEM_PAGES, BR_PRINT_ITEM_URL}) {
        driver.Click(kPrint, box);
        driver.Click(kPrint, box);
        driver.On(kPrint, [box](VuHandle d) {
            EXPECT_FALSE(Checked(d, box)) << box;
            EXPECT_FALSE(g_SettingFlags1 & (SF1_PRINTURL | SF1_PRINTPAGE)) << box;
        });
    }
    driver.Click(kPrint, BR_PRINT_ITEM_URL);
    driver.Click(kPrint, BR_PRINT_ITEM_PAGES);
    driver.Click(kPrint, BR_PRINT_ITEM_URL);
    driver.On(kPrint, [](VuHandle d) {
        EXPECT_FALSE(Checked(d, BR_PRINT_ITEM_URL));
        EXPECT_TRUE(Checked(d, BR_PRINT_ITEM_PAGES));
        EXPECT_EQ(g_SettingFlags1 & (SF1_PRINTURL | SF1_PRINTPAGE), SF1_PRINTPAGE);
    });
    driver.Click(kPrint, BR_PRINT_ITEM_OK);
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(Section(pc.Profile(), "Print"), "[Print]\r\nPrintURL=off\r\nPrintPage=on\r\n");
}

// Without the section both options are on; OK writes it.
TEST_F(PrintDialog, OkWritesThePrintSectionIntoAProfileThatHasNone) {
    StartWith("", kShipped);
    ASSERT_EQ(Section(pc.Profile(), "Print"), "");
    driver.On(kPrint, [](VuHandle d) {
        EXPECT_TRUE(Checked(d, BR_PRINT_ITEM_URL));
        EXPECT_TRUE(Checked(d, BR_PRINT_ITEM_PAGES));
    });
    driver.Click(kPrint, BR_PRINT_ITEM_URL);
    driver.Click(kPrint, BR_PRINT_ITEM_OK);
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(pc.Profile(),
              "[Nimbro]\r\nnimbrodir=D:\\NIMBRO\r\n[Print]\r\nPrintURL=off\r\nPrintPage=on\r\n");
}

TEST_F(PrintDialog, CancelKeepsTheProfileAndTheDialogsRunsLeaveNoHeapBlock) {
    StartWith("[Print]\r\nPrintURL=on\r\nPrintPage=on\r\n", kShipped);
    const std::string before = pc.Profile();
    size_t heap = 0;
    for (int run = 0; run < 3; run++) {
        TypeInto(BR_PRINT_ITEM_LAST, "2");
        driver.Click(kPrint, BR_PRINT_ITEM_CANCEL);
        EXPECT_EQ(Run(), 0u);
        BrFreePrinterList();
        Drain();
        // The first run settles what the window system keeps.
        if (run == 1) heap = mallinfo2().uordblks;
        if (run == 2) {
            EXPECT_EQ(mallinfo2().uordblks, heap);
        }
    }
    EXPECT_EQ(pc.Profile(), before);
}

// The options saved answer whether both keys were written: not while the
// profile's name is taken by a directory (the dialog closes all the same and
// nothing is written there), and once the file is back, yes.
TEST_F(PrintDialog, SavingTheOptionsAnswersWhetherTheProfileWasWritten) {
    StartWith("[Print]\r\nPrintURL=on\r\nPrintPage=on\r\n", kShipped);
    const std::string before = pc.Profile();
    EXPECT_TRUE(BrSavePrintOptions());
    EXPECT_EQ(pc.Profile(), before);
    const std::string file = pc.dir + "/NIMBRO.INI", aside = pc.dir + "/KEPT.INI";
    ASSERT_EQ(rename(file.c_str(), aside.c_str()), 0);
    ASSERT_EQ(mkdir(file.c_str(), 0755), 0);
    ASSERT_EQ(dos_getattr("C:\\NIMBRO.INI") & DOS_A_SUBDIR, DOS_A_SUBDIR);
    const std::vector<std::string> files = TestFindFiles(pc.dir, {""});
    driver.Click(kPrint, BR_PRINT_ITEM_URL);
    driver.Click(kPrint, BR_PRINT_ITEM_OK);
    EXPECT_EQ(Run(), 1u);
    EXPECT_FALSE(g_SettingFlags1 & SF1_PRINTURL);
    EXPECT_FALSE(BrSavePrintOptions());
    EXPECT_EQ(TestFindFiles(pc.dir, {""}), files) << "no file made there or beside it";
    ASSERT_EQ(rmdir(file.c_str()), 0);
    ASSERT_EQ(rename(aside.c_str(), file.c_str()), 0);
    EXPECT_TRUE(BrSavePrintOptions());
    EXPECT_EQ(Section(pc.Profile(), "Print"), "[Print]\r\nPrintURL=off\r\nPrintPage=on\r\n");
}

// Without LW_INI there is no profile to save into.
TEST_F(PrintDialog, SavingTheOptionsWithoutLwIniAnswersNo) {
    ASSERT_TRUE(pc.Boot("[Print]\r\nPrintURL=on\r\n", "US", false, false, false));
    const std::string before = pc.Profile();
    EXPECT_FALSE(BrSavePrintOptions());
    EXPECT_EQ(pc.Profile(), before);
}

// ---- printers ----

TEST_F(PrintDialog, WithoutAPrinterEachUseSaysSo) {
    StartWith("", kNoPrinter);
    ExpectBox(50, 49);
    driver.On(kPrint, [](VuHandle d) { EXPECT_EQ(ItemText(d, BR_PRINT_ITEM_DEVICE), ""); });
    driver.Click(kPrint, BR_PRINT_ITEM_SETUP);
    ExpectBox(50, 49);
    // (Enter would press the focused setup button again.)
    driver.Click(kPrint, BR_PRINT_ITEM_OK);
    EXPECT_EQ(Run(), 1u);
    ASSERT_NE(g_BrPrint.printerList, nullptr);
    EXPECT_EQ(g_BrPrint.printerList[0], 0u);
    EXPECT_EQ(BrDefaultPrinter(), nullptr);
    ExpectBox(50, 49);
    EXPECT_EQ(BrOpenPrinter(g_BrMain.client), nullptr);
    EXPECT_TRUE(driver.steps.empty());
}

// A printer that is not the spooler's default is not printed on.
TEST_F(PrintDialog, APrinterThatIsNotTheDefaultIsNotUsed) {
    StartWith("", Printer("EPSON ESC/P (VP-550/1500)", 9, 180, "OTHER"));
    driver.On(kPrint, [](VuHandle d) { EXPECT_EQ(ItemText(d, BR_PRINT_ITEM_DEVICE), ""); });
    driver.Keys(kPrint, {KEY_ENTER});
    EXPECT_EQ(Run(), 1u);
    ASSERT_NE(g_BrPrint.printerList, nullptr);
    EXPECT_EQ(g_BrPrint.printerList[0], 1u);
    EXPECT_EQ(BrDefaultPrinter(), nullptr);
    ExpectBox(50, 49);
    EXPECT_EQ(BrOpenPrinter(g_BrMain.client), nullptr);
}

TEST_F(PrintDialog, ThePlexDeviceCannotBeUsedOkStaysDisabled) {
    StartWith("", Printer("PLEX"));
    ExpectBox(292, 291, kInformationIcon);
    driver.On(kPrint, [](VuHandle d) {
        EXPECT_EQ(ItemText(d, BR_PRINT_ITEM_DEVICE), BrGetMessageText(293));
        EXPECT_FALSE(Enabled(d, BR_PRINT_ITEM_OK));
    });
    // Neither a click on OK nor Enter prints.
    driver.Click(kPrint, BR_PRINT_ITEM_OK);
    driver.Keys(kPrint, {KEY_ENTER});
    driver.On(kPrint, [](VuHandle d) { EXPECT_TRUE(VuIsWindowVisible(d)); });
    driver.Click(kPrint, BR_PRINT_ITEM_CANCEL);
    EXPECT_EQ(Run(), 0u);
}

// The device context of the default printer: its name, driver, job
// properties and copies, at the resolution of the printer's settings.
struct Model {
    const char* name;
    const char* device;
    int type, dpi;
};
struct PrintDialogPrinter : PrintDialog, ::testing::WithParamInterface<Model> {};

TEST_P(PrintDialogPrinter, TheDefaultPrinterOpensAPrinterDeviceContext) {
    const Model& c = GetParam();
    StartWith("", Printer(c.device, c.type, c.dpi));
    driver.On(kPrint, [&c](VuHandle d) { EXPECT_EQ(ItemText(d, BR_PRINT_ITEM_DEVICE), c.device); });
    driver.Keys(kPrint, {KEY_ENTER});
    EXPECT_EQ(Run(), 1u);
    ASSERT_NE(BrDefaultPrinter(), nullptr);
    DeviceContext* dc = BrOpenPrinter(g_BrMain.client);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->type, DC_PRINTER);
    EXPECT_STREQ(dc->printer_name, "PLEX");
    EXPECT_STREQ(dc->driver_name, "MVQPLEX");
    EXPECT_STREQ(dc->parameter_string, "COP=1");
    ASSERT_NE(dc->job_properties, nullptr);
    const JobProperties* jp = (const JobProperties*)dc->job_properties;
    EXPECT_EQ(jp->size, sizeof(JobProperties));
    EXPECT_EQ(jp->settings.printer_type, c.type);
    int32_t dpi = 0;
    EXPECT_TRUE(GfxQueryDeviceCaps(dc, CAPS_FONT_HRES, 1, &dpi));
    EXPECT_EQ(dpi, c.dpi);
    EXPECT_EQ(GfxCloseDeviceContext(dc), 1);
    // Once the list is freed there is no printer to open.
    BrFreePrinterList();
    ExpectBox(50, 49);
    EXPECT_EQ(BrOpenPrinter(g_BrMain.client), nullptr);
    EXPECT_TRUE(driver.steps.empty());
}

INSTANTIATE_TEST_SUITE_P(Models, PrintDialogPrinter,
                         ::testing::Values(Model{"DotMatrix", "EPSON ESC/P (VP-550/1500)", 9, 180},
                                           Model{"Laser", "HP PCL5 (LaserJet III/IIID)", 1, 300}),
                         [](const ::testing::TestParamInfo<Model>& i) {
                             return std::string(i.param.name);
                         });

// The setup button runs the printer's own setup dialog; another model
// chosen there is the printer's from then on, shown in the dialog and used
// by the device context; Cancel there changes nothing.
TEST_F(PrintDialog, TheSetupButtonRunsThePrintersSetupDialog) {
    StartWith("", kShipped);
    driver.Click(kPrint, BR_PRINT_ITEM_SETUP);
    driver.On(kSetup, [](VuHandle) {});
    driver.Keys(kSetup, {KEY_ESC});
    driver.On(kPrint, [](VuHandle d) {
        EXPECT_EQ(ItemText(d, BR_PRINT_ITEM_DEVICE), "EPSON ESC/P (VP-550/1500)");
        EXPECT_EQ(UserProfileValue("PLEX_PRINTER_DRIVER", "PrinterID"), "9");
    });
    driver.Click(kPrint, BR_PRINT_ITEM_SETUP);
    // The model list has the focus: the next model down is the first
    // laser printer.
    driver.Keys(kSetup, {KEY_DOWN});
    driver.Keys(kSetup, {KEY_ENTER});
    driver.On(kPrint, [](VuHandle d) {
        EXPECT_EQ(ItemText(d, BR_PRINT_ITEM_DEVICE), "HP PCL5 (LaserJet III/IIID)");
        EXPECT_TRUE(Enabled(d, BR_PRINT_ITEM_OK));
        EXPECT_EQ(UserProfileValue("VU_SPOOLER_PRINTER", "PLEX"),
                  "LPT1;MVQPLEX.HP PCL5 (LaserJet III/IIID);PLEX;;;");
        EXPECT_EQ(UserProfileValue("PLEX_PRINTER_DRIVER", "PrinterID"), "1");
    });
    driver.Click(kPrint, BR_PRINT_ITEM_OK);
    EXPECT_EQ(Run(), 1u);
    DeviceContext* dc = BrOpenPrinter(g_BrMain.client);
    ASSERT_NE(dc, nullptr);
    int32_t dpi = 0;
    EXPECT_TRUE(GfxQueryDeviceCaps(dc, CAPS_FONT_HRES, 1, &dpi));
    EXPECT_EQ(dpi, 150) << "the laser printer's lower resolution";
    EXPECT_EQ(((const JobProperties*)dc->job_properties)->settings.printer_type, 1);
    GfxCloseDeviceContext(dc);
}

}  // namespace
