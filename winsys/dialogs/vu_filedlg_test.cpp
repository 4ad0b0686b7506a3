// The file dialog on a test PC with the build's modules: the lists it shows
// for fixture directories on drives A and C, typed places and patterns,
// Enter in the lists, a double click in the drive list, refusals by the
// application's procedure, device names and over-long names, a bad drive
// letter, bad records, save-as and Help, and the drives and directories put
// back afterwards. Keys are typed into the PC's keyboard buffer; the list
// items are clicked through messages.
#include "vu_filedlg_fixture.h"

#include <stdlib.h>

using namespace fdtest;

namespace {

typedef std::vector<std::string> Names;

// What the application's procedure saw of the check message, and its answers.
struct Checks {
    std::vector<std::string> asked;
    std::deque<int32_t> answers;  // empty: 1
    int helps = 0;
};
Checks& Chk() {
    static Checks c;
    return c;
}

int32_t AppProc(VuHandle dlg, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_FILEDLGVALIDATE) {
        Chk().asked.push_back((const char*)(uintptr_t)p1);
        if (Chk().answers.empty()) return VuDefFileDlgProc(dlg, msg, p1, p2);
        int32_t a = Chk().answers.front();
        Chk().answers.pop_front();
        return a;
    }
    return VuDefFileDlgProc(dlg, msg, p1, p2);
}

int32_t OwnerProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_HELP) Chk().helps++;
    return VuDefWindowProc(w, msg, p1, p2);
}

std::string CurrentDir(uint32_t drive) {
    char buf[80] = "";
    uint32_t len = sizeof buf;
    VuQueryCurrentDir(drive, buf, &len);
    return buf;
}
uint32_t CurrentDrive() {
    uint32_t d = 0;
    VuQueryCurrentDisk(&d, nullptr);
    return d;
}

struct FileDlg : FileDlgPc {
    FileDialogRec rec{};
    std::string NewHostDir() override {
        char dir[] = "/tmp/fdlgAXXXXXX";
        return mkdtemp(dir) ? dir : "";
    }
    void RemoveHostDir(const std::string& dir) override {
        EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }
    void SetUp() override {
        FileDlgPc::SetUp();
        Chk() = Checks{};
        // C:\WORK with three directories and four files; A:\DATA with one.
        MkDirDos("C:\\WORK");
        for (const char* d : {"ZED", "ALPHA", "SUB"}) MkDirDos(std::string("C:\\WORK\\") + d);
        for (const char* f : {"B.TXT", "A.TXT", "C.DOC", "NOTES"})
            WriteDos(std::string("C:\\WORK\\") + f, "x");
        WriteDos("C:\\WORK\\SUB\\IN.DOC", "x");
        WriteDos("C:\\WORK\\SUB\\IN.TXT", "x");
        MkDirDos("A:\\DATA");
        WriteDos("A:\\DATA\\X.TXT", "x");
        WriteDos("A:\\TOP.TXT", "x");
        rec.size = sizeof rec;
        rec.flags = VU_FDS_OPEN | VU_FDS_CENTER;
        rec.dialogProc = AppProc;
    }
    void Start(const char* name) { snprintf(rec.fullFile, sizeof rec.fullFile, "%s", name); }
    uint32_t Run() {
        uint32_t r = VuFileDialog(VU_HWND_DESKTOP, 0, &rec);
        ExpectAllStepsRun();
        return r;
    }
    // Types a text into the emptied entry field and presses Enter.
    void Enter(const std::string& text) {
        Then([] {
            VuSetWindowText(Item(VU_FDID_NAME), "");
            VuSetFocus(VU_HWND_DESKTOP, Item(VU_FDID_NAME));
        });
        Type(text);
        Press(KEY_ENTER);
    }
};

}  // namespace

// The lists of C:\WORK for the pattern *.TXT: directories sorted with ".."
// on top, the matching files sorted, the present drives; the title, the
// current directory and the entry's text.
TEST_F(FileDlg, OpenListsTheStartingDirectory) {
    Start("C:\\WORK\\*.TXT");
    Names dirs, files, drives;
    std::string title, curdir, entry;
    bool help = true, okEnabled = false;
    Then([&] {
        dirs = ListItems(VU_FDID_DIRS);
        files = ListItems(VU_FDID_FILES);
        drives = ListItems(VU_FDID_DRIVES);
        title = Text(Dialog());
        curdir = Text(Item(VU_FDID_CURDIR));
        entry = Text(Item(VU_FDID_NAME));
        help = Item(VU_FDID_HELP) != 0;
        okEnabled = VuIsWindowEnabled(Item(VU_FDID_OK));
    });
    Press(KEY_ESC);
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(rec.result, 2u);
    EXPECT_EQ(rec.error, 0u);
    EXPECT_EQ(dirs, (Names{"..", "ALPHA", "SUB", "ZED"}));
    EXPECT_EQ(files, (Names{"A.TXT", "B.TXT"}));
    EXPECT_EQ(drives, (Names{"A:", "C:", "D:"}));
    EXPECT_EQ(title, "Open");
    EXPECT_EQ(curdir, "C:\\WORK");
    EXPECT_EQ(entry, "*.TXT");
    EXPECT_FALSE(help);
    EXPECT_TRUE(okEnabled);
}

// A root offers no ".."; an empty starting name lists every file.
TEST_F(FileDlg, RootHasNoParentEntry) {
    Start("");
    Names dirs, files;
    Then([] { SelectInList(VU_FDID_DRIVES, "A:"); });
    Press(KEY_ENTER);
    Then([&] {
        dirs = ListItems(VU_FDID_DIRS);
        files = ListItems(VU_FDID_FILES);
    });
    Press(KEY_ESC);
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(dirs, (Names{"DATA"}));
    EXPECT_EQ(files, (Names{"TOP.TXT"}));
}

// Typing a directory and a pattern, then OK, shows that place with only the
// matching files; a name typed then is accepted as a full path.
TEST_F(FileDlg, TypedDirectoryAndPatternChangePlace) {
    Start("C:\\WORK\\*.*");
    Names files;
    std::string curdir;
    Enter("C:\\WORK\\SUB\\*.DOC");
    Then([&] {
        files = ListItems(VU_FDID_FILES);
        curdir = Text(Item(VU_FDID_CURDIR));
    });
    Enter("new.doc");
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(files, (Names{"IN.DOC"}));
    EXPECT_EQ(curdir, "C:\\WORK\\SUB");
    EXPECT_EQ(rec.result, 1u);
    EXPECT_STREQ(rec.fullFile, "C:\\WORK\\SUB\\new.doc");
    EXPECT_EQ(Chk().asked, (Names{"C:\\WORK\\SUB\\new.doc"}));
}

// Enter in the directory list opens the directory and leaves the dialog
// open; ".." goes back up. A file chosen in the list is the entry's text.
TEST_F(FileDlg, EnterInTheDirectoryListOpensIt) {
    Start("C:\\WORK\\*.TXT");
    std::string inSub, backUp, entry;
    Names subFiles;
    Then([] { SelectInList(VU_FDID_DIRS, "SUB"); });
    Press(KEY_ENTER);
    Then([&] {
        inSub = Text(Item(VU_FDID_CURDIR));
        subFiles = ListItems(VU_FDID_FILES);
        SelectInList(VU_FDID_DIRS, "..");
    });
    Press(KEY_ENTER);
    Then([&] {
        backUp = Text(Item(VU_FDID_CURDIR));
        SelectInList(VU_FDID_FILES, "B.TXT");
        entry = Text(Item(VU_FDID_NAME));
    });
    Press(KEY_ESC);
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(rec.result, 2u);
    EXPECT_EQ(inSub, "C:\\WORK\\SUB");
    EXPECT_EQ(subFiles, (Names{"IN.TXT"}));
    EXPECT_EQ(backUp, "C:\\WORK");
    EXPECT_EQ(entry, "B.TXT");
    EXPECT_TRUE(Chk().asked.empty());
}

// Enter in the file list accepts the file once.
TEST_F(FileDlg, EnterInTheFileListAcceptsIt) {
    Start("C:\\WORK\\*.TXT");
    Then([] { SelectInList(VU_FDID_FILES, "A.TXT"); });
    Press(KEY_ENTER);
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(rec.result, 1u);
    EXPECT_STREQ(rec.fullFile, "C:\\WORK\\A.TXT");
    EXPECT_EQ(Chk().asked, (Names{"C:\\WORK\\A.TXT"}));
}

// A double click in the drive list changes to that drive's current
// directory; afterwards the current drive and every directory are back.
TEST_F(FileDlg, DriveListDoubleClickAndEverythingRestored) {
    ASSERT_EQ(VuSetCurrentDir("A:\\DATA"), 0u);
    ASSERT_EQ(VuSetCurrentDir("C:\\WORK\\ZED"), 0u);
    Start("C:\\WORK\\*.*");
    std::string onA, onSub;
    Names aDirs, aFiles;
    Then([] { DoubleClick(VU_FDID_DRIVES, "A:"); });
    Then([&] {
        onA = Text(Item(VU_FDID_CURDIR));
        aFiles = ListItems(VU_FDID_FILES);
        SelectInList(VU_FDID_DIRS, "..");
    });
    Press(KEY_ENTER);
    Then([&] { aDirs = ListItems(VU_FDID_DIRS); });
    Enter("C:\\WORK\\SUB\\");
    Then([&] { onSub = Text(Item(VU_FDID_CURDIR)); });
    Press(KEY_ESC);
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(onA, "A:\\DATA");
    EXPECT_EQ(aFiles, (Names{"X.TXT"}));
    EXPECT_EQ(aDirs, (Names{"DATA"}));
    EXPECT_EQ(onSub, "C:\\WORK\\SUB");
    EXPECT_EQ(CurrentDrive(), 3u);
    EXPECT_EQ(CurrentDir(1), "DATA");
    EXPECT_EQ(CurrentDir(3), "WORK\\ZED");
}

// The application refuses the first name: the dialog stays with the whole
// text selected in the focused entry field; the second is accepted.
TEST_F(FileDlg, RefusedNameKeepsTheDialogWithTheTextSelected) {
    Start("C:\\WORK\\*.*");
    Chk().answers = {0};
    uint32_t sel = 0;
    bool focused = false, open = false;
    Enter("KEPT.TXT");
    Then([&] {
        open = Dialog() != 0;
        sel = (uint32_t)VuSendMessage(Item(VU_FDID_NAME), VM_ENTRYQUERYSEL, 0, 0);
        focused = VuQueryFocus(VU_HWND_DESKTOP) == Item(VU_FDID_NAME);
    });
    Enter("TAKE.TXT");
    EXPECT_EQ(Run(), 1u);
    EXPECT_TRUE(open);
    EXPECT_EQ(sel, 8u << 16);
    EXPECT_TRUE(focused);
    EXPECT_EQ(Chk().asked, (Names{"C:\\WORK\\KEPT.TXT", "C:\\WORK\\TAKE.TXT"}));
    EXPECT_STREQ(rec.fullFile, "C:\\WORK\\TAKE.TXT");
}

// A name refused from the file list's Enter leaves the focus on the entry
// field, after the list has finished with the key.
TEST_F(FileDlg, RefusedFromTheFileListFocusesTheEntry) {
    Start("C:\\WORK\\*.TXT");
    Chk().answers = {0};
    bool focused = false;
    Then([] { SelectInList(VU_FDID_FILES, "B.TXT"); });
    Press(KEY_ENTER);
    Then([&] { focused = VuQueryFocus(VU_HWND_DESKTOP) == Item(VU_FDID_NAME); });
    Press(KEY_ESC);
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(rec.result, 2u);
    EXPECT_TRUE(focused);
    EXPECT_EQ(Chk().asked, (Names{"C:\\WORK\\B.TXT"}));
}

// Device names are never accepted, with or without an extension, in any
// case. CON is a place to look at (no check message); the others are
// refused even when the application accepts them. Names that only look
// alike are files.
TEST_F(FileDlg, DeviceNamesAreNeverAccepted) {
    Start("C:\\WORK\\*.*");
    const Names devices = {"CON",      "con.txt", "PRN",      "aux",    "NUL.X",         "LPT1",
                           "lpt9.prn", "COM1",    "Com9.txt", "CLOCK$", "C:\\WORK\\LPT2"};
    std::vector<int> stillOpen;
    for (const std::string& d : devices) {
        Enter(d);
        Then([&] { stillOpen.push_back(Dialog() != 0); });
    }
    Enter("CONSOLE.TXT");
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(stillOpen, std::vector<int>(devices.size(), 1));
    EXPECT_EQ(rec.result, 1u);
    EXPECT_STREQ(rec.fullFile, "C:\\WORK\\CONSOLE.TXT");
    Names asked;
    for (const std::string& d : devices)
        if (d != "CON" && d != "con.txt")
            asked.push_back(d.find('\\') == std::string::npos ? "C:\\WORK\\" + d : d);
    asked.push_back("C:\\WORK\\CONSOLE.TXT");
    EXPECT_EQ(Chk().asked, asked);
}

// A full path of 259 bytes fits the record and is taken whole; one more
// byte is refused with the dialog open and nothing copied.
TEST_F(FileDlg, NamesLongerThanTheRecordAreRefused) {
    Start("C:\\WORK\\*.*");
    std::string fits(259 - strlen("C:\\WORK\\"), 'F');
    std::string tooLong = fits + "G";
    bool open = false;
    uint32_t sel = 0;
    Then([&] {
        VuSetWindowText(Item(VU_FDID_NAME), tooLong.c_str());
        VuSetFocus(VU_HWND_DESKTOP, Item(VU_FDID_NAME));
    });
    Press(KEY_ENTER);
    Then([&] {
        open = Dialog() != 0;
        sel = (uint32_t)VuSendMessage(Item(VU_FDID_NAME), VM_ENTRYQUERYSEL, 0, 0);
        VuSetWindowText(Item(VU_FDID_NAME), fits.c_str());
    });
    Press(KEY_ENTER);
    EXPECT_EQ(Run(), 1u);
    EXPECT_TRUE(open);
    EXPECT_EQ(sel, (uint32_t)tooLong.size() << 16);
    EXPECT_EQ(rec.result, 1u);
    EXPECT_EQ(std::string(rec.fullFile), "C:\\WORK\\" + fits);
    EXPECT_EQ(Chk().asked.size(), 1u);
}

// A starting name that is not a text within the record's field is not read
// past it: the fallback name is offered.
TEST_F(FileDlg, UnterminatedStartingNameOffersTheFallback) {
    memset(rec.fullFile, 'N', sizeof rec.fullFile);
    std::string entry, curdir;
    Then([&] {
        entry = Text(Item(VU_FDID_NAME));
        curdir = Text(Item(VU_FDID_CURDIR));
    });
    Press(KEY_ENTER);
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(entry, "FILE.TMP");
    EXPECT_EQ(curdir, "C:\\");
    EXPECT_STREQ(rec.fullFile, "C:\\FILE.TMP");
}

// A drive letter that names no drive shows string 300 under the dialog's
// title with an icon; the dialog stays and the current drive is still C.
TEST_F(FileDlg, BadDriveLetterShowsTheMessage) {
    Start("C:\\WORK\\*.*");
    rec.title = "Pick";
    BoxSeen seen;
    uint32_t drive = 0;
    Enter("Q:X.TXT");
    AnswerBox(&seen);
    Enter("B:X.TXT");  // B: is absent with one diskette drive
    BoxSeen second;
    AnswerBox(&second);
    Then([&] { drive = CurrentDrive(); });
    Press(KEY_ESC);
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(rec.result, 2u);
    EXPECT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.text, "The drive is not available.");
    EXPECT_EQ(seen.title, "Pick");
    EXPECT_TRUE(seen.icon);
    EXPECT_TRUE(seen.dialogDisabled);
    EXPECT_EQ(second.shown, 1);
    EXPECT_EQ(drive, 3u);
    EXPECT_TRUE(Chk().asked.empty());
}

// A typed drive letter that works leaves the current drive with the shown
// directory, so a relative name typed next still means that directory.
TEST_F(FileDlg, GoodDriveLetterKeepsRelativeNamesInPlace) {
    Start("C:\\WORK\\*.*");
    Chk().answers = {0};
    Enter("A:X.TXT");
    Enter("REL.TXT");
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(Chk().asked, (Names{"A:\\X.TXT", "C:\\WORK\\REL.TXT"}));
    EXPECT_STREQ(rec.fullFile, "C:\\WORK\\REL.TXT");
}

TEST_F(FileDlg, BadFlagsAreRefusedWithoutADialog) {
    for (uint32_t flags : {0u, (uint32_t)(VU_FDS_OPEN | VU_FDS_SAVEAS), (uint32_t)VU_FDS_CENTER}) {
        rec.flags = flags;
        rec.result = 77;
        EXPECT_EQ(VuFileDialog(VU_HWND_DESKTOP, 0, &rec), 0u) << flags;
        EXPECT_EQ(rec.error, 3u) << flags;
        EXPECT_EQ(rec.result, 0u) << flags;
    }
    EXPECT_EQ(VuFileDialog(VU_HWND_DESKTOP, 0, nullptr), 0u);
}

// An initial drive that is absent or no letter ends the dialog at once;
// a usable one is the drive the dialog starts on.
TEST_F(FileDlg, InitialDrive) {
    for (const char* d : {"Q", "1", "B:"}) {
        rec.initialDrive = d;
        rec.result = 77;
        EXPECT_EQ(Run(), 1u) << d;
        EXPECT_EQ(rec.result, 0u) << d;
        EXPECT_EQ(rec.error, 4u) << d;
        EXPECT_EQ(CurrentDrive(), 3u) << d;
    }
    rec.initialDrive = "a";
    std::string curdir;
    Then([&] { curdir = Text(Item(VU_FDID_CURDIR)); });
    Press(KEY_ESC);
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(rec.error, 0u);
    EXPECT_EQ(curdir, "A:\\");
    EXPECT_EQ(CurrentDrive(), 3u);
}

// Save-as: its own title, the file list and its label disabled unless
// flag 800h keeps them.
TEST_F(FileDlg, SaveAsDisablesTheFileListWithoutTheFlag) {
    for (uint32_t keep : {0u, (uint32_t)VU_FDS_ENABLEFILES}) {
        rec.flags = VU_FDS_SAVEAS | keep;
        Start("C:\\WORK\\*.TXT");
        bool files = false, label = false;
        std::string title;
        Then([&] {
            files = VuIsWindowEnabled(Item(VU_FDID_FILES));
            label = VuIsWindowEnabled(Item(VU_FDID_FILELABEL));
            title = Text(Dialog());
        });
        Press(KEY_ESC);
        EXPECT_EQ(Run(), 1u);
        EXPECT_EQ(files, keep != 0);
        EXPECT_EQ(label, keep != 0);
        EXPECT_EQ(title, "Save As");
    }
}

// With flag 8h the Help button stays; it asks the owner and the dialog
// goes on. The OK text of the record is the button's.
TEST_F(FileDlg, HelpButtonAsksTheOwner) {
    VuRegisterClass(anchor, VuClassName("FdOwner"), OwnerProc, 0, 0);
    VuHandle owner = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("FdOwner"), "", VU_STYLE_VISIBLE,
                                    0, 0, 50, 50, 0, VU_HWND_TOP, 0, nullptr, nullptr);
    rec.flags |= VU_FDS_HELPBUTTON;
    rec.okText = "Load";
    Start("C:\\WORK\\*.*");
    std::string okText;
    bool open = false;
    Then([&] {
        okText = Text(Item(VU_FDID_OK));
        VuSendMessage(Item(VU_FDID_HELP), VM_BUTTONCLICK, 1, 0);
    });
    Then([&] { open = Dialog() != 0; });
    Press(KEY_ESC);
    EXPECT_EQ(VuFileDialog(VU_HWND_DESKTOP, owner, &rec), 1u);
    ExpectAllStepsRun();
    EXPECT_EQ(okText, "Load");
    EXPECT_TRUE(open);
    EXPECT_EQ(Chk().helps, 1);
    EXPECT_EQ(rec.result, 2u);
    VuDestroyWindow(owner);
}

// OK is enabled exactly while the entry field holds text; Enter with an
// empty field in a list does not make the next OK a no-op.
TEST_F(FileDlg, OkOnlyWithText) {
    Start("C:\\WORK\\*.*");
    bool empty = true, typed = false;
    Then([&] {
        VuSetWindowText(Item(VU_FDID_NAME), "");
        empty = VuIsWindowEnabled(Item(VU_FDID_OK));
        SelectInList(VU_FDID_DIRS, "SUB");
    });
    Press(KEY_ENTER);
    Then([] { VuSetFocus(VU_HWND_DESKTOP, Item(VU_FDID_NAME)); });
    Type("Y.TXT");
    Then([&] { typed = VuIsWindowEnabled(Item(VU_FDID_OK)); });
    Press(KEY_ENTER);
    EXPECT_EQ(Run(), 1u);
    EXPECT_FALSE(empty);
    EXPECT_TRUE(typed);
    EXPECT_STREQ(rec.fullFile, "C:\\WORK\\SUB\\Y.TXT");
}

// Names from the drive are taken up to their field: a full 8.3 name and
// one with bytes above 7Fh are listed as they are.
TEST_F(FileDlg, OddNamesFromTheDrive) {
    WriteDos("C:\\WORK\\ABCDEFGH.TXT", "x");
    WriteDos("C:\\WORK\\\x8E\x99.TXT", "x");
    Start("C:\\WORK\\*.TXT");
    Names files;
    Then([&] { files = ListItems(VU_FDID_FILES); });
    Press(KEY_ESC);
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(files, (Names{"A.TXT", "ABCDEFGH.TXT", "B.TXT", "\x8E\x99.TXT"}));
}

namespace {

struct FileDlgJapanese : FileDlg {
    std::string Panel() override { return "CodePage=932\r\nCountry=JP\r\n"; }
};

}  // namespace

// On code page 932 a directory with a double-byte name (its second byte in
// the letters' range) is opened and left again whole.
TEST_F(FileDlgJapanese, DoubleByteDirectoryName) {
    const std::string so = "\x83\x5B\x93\xFA";
    MkDirDos("C:\\WORK\\" + so);
    WriteDos("C:\\WORK\\" + so + "\\IN.TXT", "x");
    Start("C:\\WORK\\*.*");
    std::string inside, back, title;
    Names files;
    Then([&] {
        title = Text(Dialog());
        SelectInList(VU_FDID_DIRS, so);
    });
    Press(KEY_ENTER);
    Then([&] {
        inside = Text(Item(VU_FDID_CURDIR));
        files = ListItems(VU_FDID_FILES);
        SelectInList(VU_FDID_DIRS, "..");
    });
    Press(KEY_ENTER);
    Then([&] { back = Text(Item(VU_FDID_CURDIR)); });
    Press(KEY_ESC);
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(title, "\x8A\x4A\x82\xAD");
    EXPECT_EQ(inside, "C:\\WORK\\" + so);
    EXPECT_EQ(files, (Names{"IN.TXT"}));
    EXPECT_EQ(back, "C:\\WORK");
}

// A modeless dialog is shown and handed back; its Cancel ends it with the
// result in the record, and the program destroys it.
TEST_F(FileDlg, ModelessDialogIsHandedBack) {
    rec.flags |= VU_FDS_MODELESS;
    Start("C:\\WORK\\*.*");
    VuHandle dlg = VuFileDialog(VU_HWND_DESKTOP, 0, &rec);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(Dialog(), dlg);
    EXPECT_EQ(ListItems(VU_FDID_DIRS), (Names{"..", "ALPHA", "SUB", "ZED"}));
    EXPECT_EQ(CurrentDir(3), "WORK");
    VuSendMessage(dlg, VM_COMMAND, 2, 0);
    EXPECT_EQ(rec.result, 2u);
    EXPECT_EQ(Dialog(), 0u);
    EXPECT_EQ(CurrentDir(3), "");
    EXPECT_EQ(VuDestroyWindow(dlg), 1);
}

// A quit message ends the modal loop from outside the dialog: the drives
// and directories are put back all the same.
TEST_F(FileDlg, QuitDuringTheDialogStillRestoresTheDrives) {
    Start("C:\\WORK\\SUB\\*.*");
    Then([] { DoubleClick(VU_FDID_DRIVES, "A:"); });
    Then([] { SelectInList(VU_FDID_DIRS, "DATA"); });
    Press(KEY_ENTER);
    Then([] { VuPostMessage(0, VM_QUIT, 0, 0); });
    EXPECT_EQ(Run(), 1u);
    EXPECT_EQ(rec.result, 2u);
    EXPECT_EQ(CurrentDrive(), 3u);
    EXPECT_EQ(CurrentDir(1), "");
    EXPECT_EQ(CurrentDir(3), "");
    MessageRec m;
    EXPECT_TRUE(VuPeekMessage(anchor, &m, 0, VM_QUIT, VM_QUIT, 1));  // posted again
}
