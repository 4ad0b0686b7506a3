// The address book: its file read in pairs and written whole (a writer
// killed at any step leaves the old book or the new one), the two dialogs
// driven with the PC's keys and mouse, a form field filled from the book,
// and a message's sender taken over.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "mail_dialog_fixture.h"
#include "pc/pctest_dos.h"
#include "test_files.h"
#include "vu_focus.h"

const int g_StubDialUp = 0;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

const char kBook[] = "C:\\MAIL\\address.dat";

std::string Entry(const std::string& name, const std::string& address) {
    return "[name]" + name + "\r\n[addr]" + address + "\r\n";
}

Pairs BookPairs(const MailAddressEntry* e) {
    Pairs out;
    for (; e; e = e->next) out.push_back({MailEntryName(e), MailEntryAddress(e)});
    return out;
}

// The state of dialog 205's items as a step saw it.
struct BookState {
    bool ok, change, del, list;
    uint32_t defaultId, focusId;
    bool operator==(const BookState& o) const {
        return ok == o.ok && change == o.change && del == o.del && list == o.list &&
               defaultId == o.defaultId && focusId == o.focusId;
    }
};
std::ostream& operator<<(std::ostream& s, const BookState& b) {
    return s << "ok " << b.ok << " change " << b.change << " delete " << b.del << " list " << b.list
             << " default " << b.defaultId << " focus " << b.focusId;
}

}  // namespace

struct AddressBook : MailDialogTest {
    static inline std::vector<BookState> states;
    static inline std::vector<std::vector<std::string>> lists;

    void SetUp() override {
        MailDialogTest::SetUp();
        states.clear();
        lists.clear();
    }
    static std::string HostBook() { return Folder() + "/ADDRESS.DAT"; }
    static void PutBook(const std::string& text) { PcTestWriteFile(HostBook(), text); }
    static std::string Book() { return PcTestReadFile(HostBook()); }
    static Pairs ReadBook() {
        MailAddressEntry* first = MailReadAddressBook(kBook);
        Pairs p = BookPairs(first);
        MailFreeAddressBook(first);
        return p;
    }
    // The files of the mail folder.
    static std::vector<std::string> FolderFiles() {
        std::vector<std::string> out = TestFindFiles(Folder(), {""});
        for (std::string& f : out) f = f.substr(Folder().size() + 1);
        return out;
    }
    // A step that notes the buttons, the list's items and the focus.
    static void Note() {
        On(MAIL_DLG_BOOK, [](VuHandle d) {
            auto on = [d](uint32_t id) { return VuIsWindowEnabled(VuWindowFromId(d, id)) != 0; };
            states.push_back({on(1), on(6), on(5), on(3), WindowId(VuFindDefaultButton(d)),
                              WindowId(VuQueryFocus(VU_HWND_DESKTOP))});
            lists.push_back(ListItems(d, 3));
        });
    }
    // Dialog 205 run as the compose page runs it; its answer, and the
    // chosen addresses in *output.
    uint32_t RunBook(int32_t fieldLength = 0, std::string* output = nullptr) {
        MailAddressBookDlg record = {};
        strcpy(record.path, kBook);
        record.fieldLength = fieldLength;
        const uint32_t r = BrRunDialog(VU_HWND_DESKTOP, g_PageView.topPageWindow,
                                       MailAddressBookDlgProc, 205, &record);
        if (output) *output = record.output;
        EXPECT_TRUE(StepsDone());
        return r;
    }
};

// ---- the file ----

TEST_F(AddressBook, ReadsPairsInOrderAndPassesOverPairsOutOfStep) {
    const struct {
        const char* file;
        Pairs want;
    } cases[] = {
        {"", {}},
        {"[name]Ann\r\n[addr]ann@a.test\r\n[name]Bob\r\n[addr]bob@b.test\r\n",
         {{"Ann", "ann@a.test"}, {"Bob", "bob@b.test"}}},
        // Trailing CR, LF and tabs go; blanks stay; a lone LF ends a line too.
        {"[name]Ann \t\r\n[addr]ann@a.test\t\t\n", {{"Ann ", "ann@a.test"}}},
        // An address line first: pairs are lost until a lone line puts the
        // order back.
        {"[addr]x@x.test\r\n[name]Ann\r\n[addr]ann@a.test\r\njunk\r\n[name]Bob\r\n"
         "[addr]bob@b.test\r\n",
         {{"Bob", "bob@b.test"}}},
        {"[addr]x@x.test\r\n[name]Ann\r\n[addr]ann@a.test\r\n[name]Bob\r\n[addr]bob@b.test\r\n",
         {}},
        {"[name]Ann\r\njunk\r\n[name]Bob\r\n[addr]bob@b.test\r\n", {{"Bob", "bob@b.test"}}},
        // Empty values are kept as the file has them.
        {"[name]\r\n[addr]\r\n", {{"", ""}}},
        // A last line without its pair is no entry.
        {"[name]Ann\r\n[addr]ann@a.test", {{"Ann", "ann@a.test"}}},
        {"[name]Ann\r\n", {}},
        // A line of 1000 characters is read whole.
        {nullptr, {{std::string(994, 'n'), "a@a.test"}}},
    };
    for (const auto& c : cases) {
        const std::string file = c.file ? c.file : Entry(std::string(994, 'n'), "a@a.test");
        PutBook(file);
        EXPECT_EQ(ReadBook(), c.want) << file;
    }
    // No file is an empty book.
    unlink(HostBook().c_str());
    EXPECT_EQ(MailReadAddressBook(kBook), nullptr);
}

TEST_F(AddressBook, WritesEachEntryAsTwoLinesAndAnEmptyBookAsAnEmptyFile) {
    MailAddressEntry* a = MailNewAddressEntry("Ann Lee", "ann@a.test");
    MailAddressEntry* b = MailNewAddressEntry("\x83\x41\x83\x93", "b@b.test");  // Shift-JIS
    a->next = b;
    b->previous = a;
    EXPECT_TRUE(MailWriteAddressBook(g_PageView.topPageWindow, kBook, a));
    EXPECT_EQ(Book(), Entry("Ann Lee", "ann@a.test") + Entry("\x83\x41\x83\x93", "b@b.test"));
    MailFreeAddressBook(a);
    EXPECT_TRUE(MailWriteAddressBook(g_PageView.topPageWindow, kBook, nullptr));
    EXPECT_TRUE(access(HostBook().c_str(), F_OK) == 0);
    EXPECT_EQ(Book(), "");
    EXPECT_EQ(FolderFiles(), std::vector<std::string>{"ADDRESS.DAT"});
    EXPECT_TRUE(boxes.empty());
}

// The reader takes lines of up to 1023 characters; a longer value from an
// edited file must not make the writer write a line the reader breaks in
// two, which would put every later pair out of step.
TEST_F(AddressBook, ALongValueIsWrittenSoThatTheBookReadsBackWhole) {
    const std::string longName(1017, 'n');  // "[name]" and it: a whole line
    PutBook("[name]" + longName + "[addr]a@a.test\r\n" + Entry("Bob", "bob@b.test"));
    MailAddressEntry* first = MailReadAddressBook(kBook);
    ASSERT_EQ(BookPairs(first).size(), 2u);
    EXPECT_EQ(MailEntryName(first), longName);
    EXPECT_TRUE(MailWriteAddressBook(g_PageView.topPageWindow, kBook, first));
    MailFreeAddressBook(first);
    const Pairs again = ReadBook();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].first, longName.substr(0, 1015));
    EXPECT_EQ(again[0].second, "a@a.test");
    EXPECT_EQ(again[1], std::make_pair(std::string("Bob"), std::string("bob@b.test")));
}

TEST_F(AddressBook, AWriteThatFailsShowsItsBoxAndLeavesTheBook) {
    const std::string old = Entry("Ann", "ann@a.test");
    PutBook(old);
    MailAddressEntry* e = MailNewAddressEntry("Bob", "bob@b.test");
    {
        MailFullDisk full;
        EXPECT_FALSE(MailWriteAddressBook(g_PageView.topPageWindow, kBook, e));
    }
    EXPECT_EQ(boxes, std::vector<std::string>{Message(18)});
    EXPECT_EQ(titles, std::vector<std::string>{Message(20)});
    EXPECT_EQ(Book(), old);
    EXPECT_EQ(FolderFiles(), std::vector<std::string>{"ADDRESS.DAT"});
    // No temporary file can be made in a folder that is not there.
    boxes.clear();
    titles.clear();
    EXPECT_FALSE(MailWriteAddressBook(g_PageView.topPageWindow, "C:\\NOFOLDER\\address.dat", e));
    EXPECT_EQ(boxes, std::vector<std::string>{Message(19)});
    EXPECT_EQ(titles, std::vector<std::string>{Message(20)});
    MailFreeAddressBook(e);
}

TEST_F(AddressBook, KilledAtEachStepOfAWriteLeavesTheOldBookOrTheNew) {
    const std::string old = Entry("Ann", "ann@a.test") + Entry("Bob", "bob@b.test");
    const Pairs oldPairs = {{"Ann", "ann@a.test"}, {"Bob", "bob@b.test"}};
    const Pairs newPairs = {{"Bob", "bob@b.test"}, {"Cy", "cy@c.test"}};
    int steps = 0;
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 60);
        PutBook(old);
        fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            MailAddressEntry* first = MailReadAddressBook(kBook);
            if (!first || !first->next) _exit(3);
            MailAddressEntry* rest = first->next;
            rest->previous = nullptr;
            first->next = nullptr;
            MailFreeAddressBook(first);
            MailAddressEntry* c = MailNewAddressEntry("Cy", "cy@c.test");
            rest->next = c;
            c->previous = rest;
            PcTestKillAtDosStep(step);
            _exit(MailWriteAddressBook(g_PageView.topPageWindow, kBook, rest) ? 0 : 4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        const int rc = WEXITSTATUS(status);
        ASSERT_TRUE(rc == 0 || rc == 9) << "step " << step << " rc " << rc;
        const Pairs got = ReadBook();
        EXPECT_TRUE(got == oldPairs || got == newPairs) << "step " << step;
        // Reading put right what the kill left: the book alone is there.
        EXPECT_EQ(FolderFiles(), std::vector<std::string>{"ADDRESS.DAT"}) << "step " << step;
        if (rc == 0) {
            EXPECT_EQ(got, newPairs);
            EXPECT_EQ(Book(), Entry("Bob", "bob@b.test") + Entry("Cy", "cy@c.test"));
            steps = step;
            break;
        }
    }
    EXPECT_GE(steps, 5) << "made, written, closed, old moved aside, new renamed";
}

TEST_F(AddressBook, ABookOnAnotherDriveLeavesTheCurrentDrive) {
    ASSERT_EQ(dos_setdrive(4), 0);  // D:, the drive tree
    ASSERT_EQ(dos_getdrive(), 4);
    MailAddressEntry* e = MailNewAddressEntry("Ann", "ann@a.test");
    EXPECT_TRUE(MailWriteAddressBook(g_PageView.topPageWindow, kBook, e));
    MailFreeAddressBook(e);
    EXPECT_EQ(dos_getdrive(), 4);
    EXPECT_EQ(Book(), Entry("Ann", "ann@a.test"));
    dos_setdrive(3);
}

// ---- the address-book dialog ----

TEST_F(AddressBook, AnEmptyBookOffersOnlyAddAndAnEntryAddedIsWrittenAndListed) {
    Note();
    Click(MAIL_DLG_BOOK, 4);
    FillEntry("Ann Lee", "ann@a.test");
    Note();
    Press(MAIL_DLG_BOOK, {MAIL_KEY_ESC});
    EXPECT_EQ(RunBook(), 0u);
    ASSERT_EQ(states.size(), 2u);
    // Nothing to choose, change or delete: the list off, the focus on Add,
    // Add the default.
    EXPECT_EQ(states[0], (BookState{false, false, false, false, 4, 4}));
    EXPECT_EQ(lists[0], std::vector<std::string>{});
    EXPECT_EQ(lists[1], std::vector<std::string>{"Ann Lee"});
    EXPECT_TRUE(states[1].list);
    EXPECT_EQ(Book(), Entry("Ann Lee", "ann@a.test"));
    // The entry dialog's title: the book's, then the entry's.
    EXPECT_EQ(dialogTitles.front(), Message(218));
    EXPECT_TRUE(std::find(dialogTitles.begin(), dialogTitles.end(), Message(215) + Message(10)) !=
                dialogTitles.end());
}

TEST_F(AddressBook, TheButtonsFollowTheSelectionAndOkJoinsTheChosenAddresses) {
    PutBook(Entry("Ann", "ann@a.test") + Entry("Bob", "bob@b.test") + Entry("Cy", "cy@c.test"));
    Note();                                  // nothing selected: the focus on the list
    Press(MAIL_DLG_BOOK, {MAIL_KEY_SPACE});  // Ann
    Note();
    Press(MAIL_DLG_BOOK, {MAIL_KEY_DOWN, MAIL_KEY_DOWN, MAIL_KEY_SPACE});  // and Cy
    Note();
    Press(MAIL_DLG_BOOK, {MAIL_KEY_ENTER});
    std::string output;
    EXPECT_EQ(RunBook(0, &output), 1u);
    EXPECT_EQ(output, "ann@a.test, cy@c.test");
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(lists[0], (std::vector<std::string>{"Ann", "Bob", "Cy"}));
    EXPECT_EQ(states[0], (BookState{false, false, false, true, 4, 3}));
    EXPECT_EQ(states[1], (BookState{true, true, true, true, 1, 3}));
    EXPECT_EQ(states[2], (BookState{true, false, true, true, 1, 3}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AddressBook, ChosenAddressesMustLeaveRoomInTheField) {
    // Three addresses joined make 19 characters; with the field's text they
    // may make at most 253.
    PutBook(Entry("A", "a@a.a") + Entry("B", "b@b.b") + Entry("C", "c@c.c"));
    for (const auto& [fieldLength, fits] :
         {std::pair{234, true}, std::pair{235, false}, std::pair{240, false}, std::pair{0, true}}) {
        boxes.clear();
        titles.clear();
        Press(MAIL_DLG_BOOK, {MAIL_KEY_SPACE, MAIL_KEY_DOWN, MAIL_KEY_SPACE, MAIL_KEY_DOWN,
                              MAIL_KEY_SPACE, MAIL_KEY_ENTER});
        if (!fits) Press(MAIL_DLG_BOOK, {MAIL_KEY_ESC});  // the box leaves the dialog up
        std::string output;
        EXPECT_EQ(RunBook(fieldLength, &output), fits ? 1u : 0u) << fieldLength;
        if (fits) {
            EXPECT_EQ(output, "a@a.a, b@b.b, c@c.c");
            EXPECT_TRUE(boxes.empty()) << fieldLength;
        } else {
            EXPECT_EQ(boxes, std::vector<std::string>{Message(12)}) << fieldLength;
            EXPECT_EQ(titles, std::vector<std::string>{Message(13)}) << fieldLength;
        }
    }
}

TEST_F(AddressBook, ChangeReplacesTheEntryInTheFileAndTheList) {
    PutBook(Entry("Ann", "ann@a.test") + Entry("Bob", "bob@b.test"));
    Press(MAIL_DLG_BOOK, {MAIL_KEY_DOWN, MAIL_KEY_SPACE});  // Bob
    Click(MAIL_DLG_BOOK, 6);
    // The entry dialog comes filled with the entry.
    On(MAIL_DLG_ENTRY, [](VuHandle d) {
        lists.push_back({brtest::ItemText(d, 5), brtest::ItemText(d, 6)});
    });
    FillEntry("Robert", "rob@b.test");
    Note();
    Press(MAIL_DLG_BOOK, {MAIL_KEY_ESC});
    EXPECT_EQ(RunBook(), 0u);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], (std::vector<std::string>{"Bob", "bob@b.test"}));
    EXPECT_EQ(lists[1], (std::vector<std::string>{"Ann", "Robert"}));
    EXPECT_EQ(Book(), Entry("Ann", "ann@a.test") + Entry("Robert", "rob@b.test"));
    EXPECT_TRUE(std::find(dialogTitles.begin(), dialogTitles.end(), Message(215) + Message(11)) !=
                dialogTitles.end());
}

TEST_F(AddressBook, TheEntryDialogWantsBothFieldsAndCancelChangesNothing) {
    PutBook(Entry("Ann", "ann@a.test"));
    Click(MAIL_DLG_BOOK, 4);
    FillEntry("Nobody", "");  // OK with an empty address: the box, the dialog stays
    Press(MAIL_DLG_ENTRY, {MAIL_KEY_ESC});
    Click(MAIL_DLG_BOOK, 4);
    FillEntry("Bob", "bob@b.test", false);
    Note();
    Press(MAIL_DLG_BOOK, {MAIL_KEY_ESC});
    EXPECT_EQ(RunBook(), 0u);
    EXPECT_EQ(boxes, std::vector<std::string>{Message(16)});
    EXPECT_EQ(titles, std::vector<std::string>{Message(17)});
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], std::vector<std::string>{"Ann"});
    EXPECT_EQ(Book(), Entry("Ann", "ann@a.test"));
}

TEST_F(AddressBook, TheDeleteKeyAsksAndRemovesEverySelectedEntry) {
    PutBook(Entry("Ann", "ann@a.test") + Entry("Bob", "bob@b.test") + Entry("Cy", "cy@c.test"));
    // Nothing selected: the Delete key does nothing.
    Press(MAIL_DLG_BOOK, {MAIL_KEY_DELETE});
    Note();
    // Ann and Cy; the question cancelled, then answered OK.
    Press(MAIL_DLG_BOOK,
          {MAIL_KEY_SPACE, MAIL_KEY_DOWN, MAIL_KEY_DOWN, MAIL_KEY_SPACE, MAIL_KEY_DELETE});
    Note();
    Press(MAIL_DLG_BOOK, {MAIL_KEY_DELETE});
    Note();
    Press(MAIL_DLG_BOOK, {MAIL_KEY_ESC});
    answers = {JS_TEST_ESCAPE, JS_TEST_ENTER};
    EXPECT_EQ(RunBook(), 0u);
    EXPECT_EQ(boxes, (std::vector<std::string>{Message(14), Message(14)}));
    EXPECT_EQ(titles, (std::vector<std::string>{Message(15), Message(15)}));
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0], (std::vector<std::string>{"Ann", "Bob", "Cy"}));
    EXPECT_EQ(lists[1], (std::vector<std::string>{"Ann", "Bob", "Cy"}));
    EXPECT_EQ(lists[2], std::vector<std::string>{"Bob"});
    EXPECT_EQ(Book(), Entry("Bob", "bob@b.test"));
}

TEST_F(AddressBook, DeletingEveryEntryWritesAnEmptyBook) {
    PutBook(Entry("Ann", "ann@a.test") + Entry("Bob", "bob@b.test"));
    Press(MAIL_DLG_BOOK, {MAIL_KEY_SPACE, MAIL_KEY_DOWN, MAIL_KEY_SPACE});
    Click(MAIL_DLG_BOOK, 5);
    Note();
    Press(MAIL_DLG_BOOK, {MAIL_KEY_ESC});
    EXPECT_EQ(RunBook(), 0u);
    EXPECT_EQ(boxes, std::vector<std::string>{Message(14)});
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0], (BookState{false, false, false, false, 4, 4}));
    EXPECT_TRUE(access(HostBook().c_str(), F_OK) == 0);
    EXPECT_EQ(Book(), "");
}

TEST_F(AddressBook, AChangeThatCannotBeWrittenIsTakenBack) {
    const std::string old = Entry("Ann", "ann@a.test") + Entry("Bob", "bob@b.test");
    PutBook(old);
    // Add: the box, the list as the file has it.
    Click(MAIL_DLG_BOOK, 4);
    FillEntry("Cy", "cy@c.test");
    Note();
    // Back from Add to the list (Shift+Tab over the buttons that are off),
    // then Ann deleted: the box again; the dialog reads the book again.
    Press(MAIL_DLG_BOOK, {MAIL_KEY_BACKTAB, MAIL_KEY_SPACE, MAIL_KEY_DELETE});
    Note();
    // What the file holds can still be chosen.
    Press(MAIL_DLG_BOOK, {MAIL_KEY_SPACE, MAIL_KEY_DOWN, MAIL_KEY_SPACE, MAIL_KEY_ENTER});
    std::string output;
    {
        MailFullDisk full;
        EXPECT_EQ(RunBook(0, &output), 1u);
    }
    EXPECT_EQ(output, "ann@a.test, bob@b.test");
    EXPECT_EQ(boxes, (std::vector<std::string>{Message(18), Message(14), Message(18)}));
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(lists[1], (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(Book(), old);
    EXPECT_EQ(FolderFiles(), std::vector<std::string>{"ADDRESS.DAT"});
}

// ---- the page actions ----

TEST_F(AddressBook, AFormFieldGetsTheChosenAddressesAfterItsText) {
    PutBook(Entry("Ann", "ann@a.test") + Entry("Bob", "bob@b.test"));
    Page("form.html", "<form><input name=to value=\"x@x.test\"><input name=cc value=\"\"></form>");
    ASSERT_EQ(Navigate(Url("form.html")), 1);
    ControlElement* to = MailFindControl(g_TopFrame, "to", false);
    ControlElement* cc = MailFindControl(g_TopFrame, "cc", false);
    ASSERT_NE(to, nullptr);
    ASSERT_NE(cc, nullptr);
    Press(MAIL_DLG_BOOK, {MAIL_KEY_DOWN, MAIL_KEY_SPACE, MAIL_KEY_ENTER});
    EXPECT_EQ(PageOf("mail://address/mail/to"), "");
    EXPECT_EQ(brtest::WindowText(to->window), "x@x.test, bob@b.test");
    Press(MAIL_DLG_BOOK, {MAIL_KEY_SPACE, MAIL_KEY_ENTER});
    EXPECT_EQ(PageOf("mail://address/mail/cc"), "");
    EXPECT_EQ(brtest::WindowText(cc->window), "ann@a.test");
    // Cancel leaves the field.
    Press(MAIL_DLG_BOOK, {MAIL_KEY_SPACE, MAIL_KEY_ESC});
    PageOf("mail://address/mail/cc");
    EXPECT_EQ(brtest::WindowText(cc->window), "ann@a.test");
    EXPECT_TRUE(StepsDone());
}

// The compose page's own link, loaded as the document engine loads it, fills
// the compose page's field and leaves the page shown.
TEST_F(AddressBook, TheComposePagesAddressBookLinkFillsItsField) {
    PutBook(Entry("Ann", "ann@a.test") + Entry("Bob", "bob@b.test"));
    Set(g_Settings.smtpserver, "127.0.0.1");  // the compose page wants one
    Navigate("mail://new/mail/x@x.test");
    ControlElement* to = MailFindControl(g_TopFrame, "to", false);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(brtest::WindowText(to->window), "x@x.test");
    Press(MAIL_DLG_BOOK, {MAIL_KEY_SPACE, MAIL_KEY_DOWN, MAIL_KEY_SPACE, MAIL_KEY_ENTER});
    Navigate("mail://address/mail/to");
    EXPECT_TRUE(StepsDone());
    to = MailFindControl(g_TopFrame, "to", false);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(brtest::WindowText(to->window), "x@x.test, ann@a.test, bob@b.test");
}

TEST_F(AddressBook, ASendersNameAndAddressAreOfferedAndAddedAtTheEnd) {
    PutBook(Entry("Ann", "ann@a.test"));
    const struct {
        const char* from;
        const char* name;
        const char* address;
    } cases[] = {
        {"\"Doe, John\" <jd@x.test>", "Doe, John", "jd@x.test"},
        {"=?ISO-8859-1?Q?J=F6rg?= <j@x.test>", "J\xF6rg", "j@x.test"},
        {"plain@x.test", "plain@x.test", "plain@x.test"},  // no name: the address
    };
    std::string book = Entry("Ann", "ann@a.test");
    for (const auto& c : cases) {
        WriteSlot("mail", 4,
                  std::string("X-Nimbro: unread mail\r\nSubject: hi\r\nFrom: ") + c.from +
                      "\r\nTo: user@nimbro.test\r\n\r\nbody\r\n");
        dialogTitles.clear();
        On(MAIL_DLG_ENTRY, [](VuHandle d) {
            lists.push_back({brtest::ItemText(d, 5), brtest::ItemText(d, 6)});
        });
        Press(MAIL_DLG_ENTRY, {MAIL_KEY_ENTER});
        EXPECT_EQ(PageOf("mail://addaddress/mail/0004"), "");
        EXPECT_TRUE(StepsDone());
        ASSERT_FALSE(lists.empty());
        EXPECT_EQ(lists.back(), (std::vector<std::string>{c.name, c.address})) << c.from;
        EXPECT_EQ(dialogTitles.at(0), Message(215) + Message(9));
        book += Entry(c.name, c.address);
        EXPECT_EQ(Book(), book) << c.from;
    }
    // Cancel adds nothing.
    Press(MAIL_DLG_ENTRY, {MAIL_KEY_ESC});
    PageOf("mail://addaddress/mail/0004");
    EXPECT_EQ(Book(), book);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AddressBook, AJapaneseSendersNameIsOfferedInShiftJisUnderCodePage932) {
    // "日本" in ISO-2022-JP as a B word; nkf gives 93 FA 96 7B for it in
    // Shift-JIS.
    const std::string from = "From: =?ISO-2022-JP?B?GyRCRnxLXBsoQg==?= <nihon@x.test>\r\n";
    WriteSlot("mail", 1, "X-Nimbro: unread mail\r\n" + from + "Subject: s\r\n\r\nbody\r\n");
    for (int cp : {932, 850}) {
        UseCodePage(cp);
        On(MAIL_DLG_ENTRY, [](VuHandle d) {
            lists.push_back({brtest::ItemText(d, 5), brtest::ItemText(d, 6)});
        });
        Press(MAIL_DLG_ENTRY, {MAIL_KEY_ESC});
        PageOf("mail://addaddress/mail/0001");
        EXPECT_TRUE(StepsDone());
    }
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], (std::vector<std::string>{"\x93\xFA\x96\x7B", "nihon@x.test"}));
    // Without code page 932 the name stays as decoded.
    EXPECT_EQ(lists[1], (std::vector<std::string>{"\x1B$BF|K\\\x1B(B", "nihon@x.test"}));
}

TEST_F(AddressBook, AMessageWithoutFromOrWithoutAFileOffersNothing) {
    WriteSlot("mail", 2, "X-Nimbro: unread mail\r\nSubject: no sender\r\n\r\nbody\r\n");
    EXPECT_EQ(PageOf("mail://addaddress/mail/0002"), "");
    EXPECT_EQ(PageOf("mail://addaddress/mail/0009"), "");
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(access(HostBook().c_str(), F_OK) == 0);
}

TEST_F(AddressBook, ASenderInTheBodyOnlyIsNoSender) {
    // A quoted message's From line below the header is not the sender.
    WriteSlot("mail", 3,
              "X-Nimbro: unread mail\r\nSubject: s\r\n\r\nFrom: b <b@x.test>\r\n"
              "\r\nFrom: c <c@x.test>\r\n");
    EXPECT_EQ(PageOf("mail://addaddress/mail/0003"), "");
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(access(HostBook().c_str(), F_OK) == 0);
}

namespace {

// The book there but unreadable: its opening refused (as with every handle
// taken), or each read of it failing (as on a bad disk).
PcHandlerFn g_bookDos;
bool g_refuseOpen;
int g_bookHandle = -1;
void UnreadableBook(PcRegs* r) {
    if (r->ah == 0x3F && r->bx == g_bookHandle) {
        r->ax = 0x1E;  // read fault
        r->eflags |= PC_FLAG_CF;
        return;
    }
    if (r->ah == 0x3E && r->bx == g_bookHandle) g_bookHandle = -1;
    const bool book = r->ah == 0x3D && (r->al & 7) == 0 &&
                      strcasestr((const char*)(uintptr_t)r->edx, "address.dat");
    if (book && g_refuseOpen) {
        r->ax = 4;  // too many open files
        r->eflags |= PC_FLAG_CF;
        return;
    }
    g_bookDos(r);
    if (book && !(r->eflags & PC_FLAG_CF)) g_bookHandle = r->ax;
}

}  // namespace

TEST_F(AddressBook, ABookThatCannotBeReadIsNeverWrittenOver) {
    const std::string book =
        Entry("Ann", "ann@a.test") + Entry("Bob", "bob@b.test") + Entry("Cy", "cy@c.test");
    WriteSlot("mail", 0,
              "X-Nimbro: unread mail\r\nFrom: Dee <dee@d.test>\r\nSubject: s\r\n\r\nbody\r\n");
    for (bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "open refused" : "read fault");
        PutBook(book);
        g_refuseOpen = refuse;
        g_bookHandle = -1;
        boxes.clear();
        titles.clear();
        // The sender taken over, then an entry added in the dialog.
        Press(MAIL_DLG_ENTRY, {MAIL_KEY_ENTER});
        Click(MAIL_DLG_BOOK, 4);
        FillEntry("Eve", "eve@e.test");
        Press(MAIL_DLG_BOOK, {MAIL_KEY_ESC});
        g_bookDos = PcTestHookDos(UnreadableBook);
        PageOf("mail://addaddress/mail/0000");
        RunBook();
        PcTestHookDos(g_bookDos);
        EXPECT_EQ(Book(), book);
        EXPECT_EQ(boxes, (std::vector<std::string>{Message(18), Message(18)}));
        EXPECT_EQ(titles, (std::vector<std::string>{Message(20), Message(20)}));
        EXPECT_EQ(FolderFiles().size(), 2u);  // the book and the message: no temporary file
    }
    // Readable again, the book is taken whole and the sender added to it.
    Press(MAIL_DLG_ENTRY, {MAIL_KEY_ENTER});
    PageOf("mail://addaddress/mail/0000");
    EXPECT_TRUE(StepsDone());
    EXPECT_EQ(Book(), book + Entry("Dee", "dee@d.test"));
}
