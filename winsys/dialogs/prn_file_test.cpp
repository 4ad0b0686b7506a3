// Printing to a file through the real save-as dialog on a test PC with the
// build's modules: the name is typed into the dialog, a device name is
// refused with its message while the dialog stays, an existing file is
// replaced only after the question is answered with OK, and each chosen
// name is checked once.
#include <stdlib.h>

#include "gfx_print.h"
#include "prn_dialogs.h"
#include "vu_filedlg_fixture.h"

using namespace fdtest;

namespace {

struct PrintFile : FileDlgPc {
    PrintJob job{};
    std::string NewHostDir() override {
        char dir[] = "/tmp/fdlgPXXXXXX";
        return mkdtemp(dir) ? dir : "";
    }
    void RemoveHostDir(const std::string& dir) override {
        EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }
    std::string Panel() override { return "CodePage=850\r\nCountry=US\r\nPrnDataPath=C:\\OUT\r\n"; }
    void SetUp() override {
        FileDlgPc::SetUp();
        MkDirDos("C:\\OUT");
        PrnResetUi();
        job.size = sizeof job;
        job.settings.port = 0;
    }
    void TearDown() override {
        PrnResetUi();
        FileDlgPc::TearDown();
    }
    void Enter(const std::string& text) {
        Then([] {
            VuSetWindowText(Item(VU_FDID_NAME), "");
            VuSetFocus(VU_HWND_DESKTOP, Item(VU_FDID_NAME));
        });
        Type(text);
        Press(KEY_ENTER);
    }
    // Prints text into the file the steps choose.
    int32_t Print(const char* text) {
        int32_t r = PrnOpenOutput(&job);
        ExpectAllStepsRun();
        if (r) return r;
        EXPECT_EQ(PrnWriteOutput(&job, text, (uint32_t)strlen(text)), 0);
        PrnCloseOutput(&job);
        return 0;
    }
};

}  // namespace

// The dialog starts in the data path with the pattern, under the sink's
// title, as a save-as dialog; the typed name is where the print goes.
TEST_F(PrintFile, PrintToANameTypedInTheDialog) {
    std::string title, curdir, entry;
    bool filesEnabled = true;
    Then([&] {
        title = Text(Dialog());
        curdir = Text(Item(VU_FDID_CURDIR));
        entry = Text(Item(VU_FDID_NAME));
        filesEnabled = VuIsWindowEnabled(Item(VU_FDID_FILES));
    });
    Enter("PAGE.PRN");
    ASSERT_EQ(Print("page one"), 0);
    EXPECT_EQ(title, "Set File Name");
    EXPECT_EQ(curdir, "C:\\OUT");
    EXPECT_EQ(entry, "*.PRN");
    EXPECT_FALSE(filesEnabled);
    EXPECT_STREQ(job.output_file, "C:\\OUT\\PAGE.PRN");
    EXPECT_EQ(ReadDos("C:\\OUT\\PAGE.PRN"), "page one");
}

// A device name is refused with 5715 under 5716 and the dialog stays; CON
// the dialog itself never takes. Cancelling the dialog cancels the print.
TEST_F(PrintFile, DeviceNameIsRefusedAndTheDialogStays) {
    BoxSeen device;
    bool open = false, afterCon = false;
    Enter("lpt1");
    AnswerBox(&device);
    Then([&] { open = Dialog() != 0; });
    Enter("CON");
    Then([&] { afterCon = Dialog() != 0; });
    Press(KEY_ESC);
    EXPECT_EQ(Print("x"), -1);
    EXPECT_EQ(device.shown, 1);
    EXPECT_EQ(device.text, "This name belongs to a device. Choose another name.");
    EXPECT_EQ(device.title, "Print to File");
    EXPECT_TRUE(device.dialogDisabled);  // the box belongs to the dialog
    EXPECT_TRUE(open);
    EXPECT_TRUE(afterCon);
    for (const std::string& n : DosNames("C:\\OUT\\*.*")) EXPECT_NE(n, "LPT1");
}

// An existing file: Cancel keeps the dialog and the file; OK replaces it,
// with no second question after the dialog.
TEST_F(PrintFile, ExistingFileAsksBeforeReplacing) {
    WriteDos("C:\\OUT\\OLD.PRN", "old");
    BoxSeen first, second;
    bool open = false;
    Enter("OLD.PRN");
    AnswerBox(&first, KEY_ESC);
    Then([&] { open = Dialog() != 0; });
    Enter("OLD.PRN");
    AnswerBox(&second);
    ASSERT_EQ(Print("new"), 0);
    EXPECT_EQ(first.shown, 1);
    EXPECT_EQ(first.text, "The file already exists. Replace it?");
    EXPECT_EQ(first.title, "Print to File");
    EXPECT_TRUE(first.dialogDisabled);
    EXPECT_TRUE(open);
    EXPECT_EQ(second.shown, 1);
    EXPECT_EQ(ReadDos("C:\\OUT\\OLD.PRN"), "new");
}

// A name that does not fit the job is refused in the dialog (5702), not
// cut; the next name is taken.
TEST_F(PrintFile, NameTooLongForTheJobIsRefusedInTheDialog) {
    BoxSeen tooLong;
    std::string name(80 - strlen("C:\\OUT\\"), 'L');  // 80 bytes with the path: one too many
    Then([&] {
        VuSetWindowText(Item(VU_FDID_NAME), name.c_str());
        VuSetFocus(VU_HWND_DESKTOP, Item(VU_FDID_NAME));
    });
    Press(KEY_ENTER);
    AnswerBox(&tooLong);
    Enter("SHORT.PRN");
    ASSERT_EQ(Print("s"), 0);
    EXPECT_EQ(tooLong.shown, 1);
    EXPECT_EQ(tooLong.text, "The print file cannot be opened.");
    EXPECT_STREQ(job.output_file, "C:\\OUT\\SHORT.PRN");
}
