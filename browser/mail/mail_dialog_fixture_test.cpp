// The dialog driver of the mail tests: the file dialog answered by keys,
// the box it asks with answered from the mail fixture's queue.
#include "doc_file.h"
#include "mail_dialog_fixture.h"

const int g_StubDialUp = 0;

namespace {

// A save-as request as the mail pages make one.
bool AskSave(const char* proposed, std::string* chosen) {
    FileDialogRec r{};
    r.size = sizeof r;
    r.flags = VU_FDS_CENTER | VU_FDS_SAVEAS | BR_ASK_REPLACE;
    strcpy(r.fullFile, proposed);
    const bool ok = BrAskFileName(&r);
    *chosen = r.fullFile;
    return ok;
}

}  // namespace

TEST_F(MailDialogTest, TheFileDialogTakesATypedPathAndEscCancels) {
    std::string chosen;
    ChooseFile("C:\\MAIL\\OUT.TXT");
    EXPECT_TRUE(AskSave("c:\\archive.txt", &chosen));
    EXPECT_TRUE(StepsDone());
    EXPECT_EQ(chosen, "C:\\MAIL\\OUT.TXT");
    CancelFile();
    EXPECT_FALSE(AskSave("c:\\archive.txt", &chosen));
    EXPECT_TRUE(StepsDone());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MailDialogTest, ABoxOverTheFileDialogIsAnsweredFromTheQueue) {
    PcTestWriteFile(Folder() + "/OLD.TXT", "old");
    std::string chosen;
    // The replace question: Esc keeps the dialog open, then a new name.
    answers = {JS_TEST_ESCAPE};
    ChooseFile("C:\\MAIL\\OLD.TXT");
    ChooseFile("C:\\MAIL\\NEW.TXT");
    EXPECT_TRUE(AskSave("mail.txt", &chosen));
    EXPECT_EQ(chosen, "C:\\MAIL\\NEW.TXT");
    EXPECT_EQ(boxes, std::vector<std::string>{Message(42)});
}
