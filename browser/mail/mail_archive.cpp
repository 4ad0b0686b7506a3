// Archive and export, both saves to a file the user chooses, written
// through the safe rewrite: "mail://archive/" box writes every message of
// the box into one text file, newest first, each followed by a line of
// asterisks; "mail://export/" box "/" slot saves one message as text, in
// Shift-JIS under code page 932. The page dispatch has made the box the
// current one; the argument is what follows it.
#include <string.h>

#include "br_kanji.h"
#include "br_load.h"
#include "br_main.h"
#include "br_msg.h"
#include "doc_file.h"
#include "doc_page.h"
#include "mail.h"
#include "mail_page_internal.h"
#include "vu_codepage.h"
#include "vu_heap.h"
#include "vu_msgbox.h"

namespace {

enum : int32_t { kBlock = 2048, kLine = 1024 };
enum : uint32_t { kSaveFlags = VU_FDS_CENTER | VU_FDS_ENABLEFILES | BR_ASK_REPLACE };
const char kSeparator[] =
    "**************************************************************************\r\n";
static_assert(sizeof kSeparator - 1 == 76, "74 asterisks and CR LF");

// Fills path only when the dialog is accepted. The copy is always sizeof r.fullFile bytes, so path
// must be at least that large; both callers pass VU_FD_PATH bytes.
bool AskSave(uint32_t title, uint32_t button, const char* proposed, char* path) {
    FileDialogRec r = {};
    r.size = sizeof r;
    r.flags = kSaveFlags;
    r.title = BrGetMessageText(title);
    r.okText = BrGetMessageText(button);
    // r starts zeroed and the copy stops one byte short, so even a proposed name that is too long
    // stays terminated.
    strncpy(r.fullFile, proposed, sizeof r.fullFile - 1);
    if (!BrAskFileName(&r)) return false;
    memcpy(path, r.fullFile, sizeof r.fullFile);
    return true;
}

void ShowWriteError(void) {
    VuMessageBox(VU_HWND_DESKTOP, g_BrMain.frame ? g_BrMain.frame : g_PageView.topPageWindow,
                 BrGetMessageText(48), BrGetMessageText(47), 1, VU_MB_OK | VU_MB_ERROR);
}

// The length is tested before each memcmp because the block is raw file data with no terminating
// zero and may be shorter than the prefix.
bool IsMarker(const char* text, size_t n) {
    return (n >= 10 && !memcmp(text, "X-Nimbro: ", 10)) || (n >= 8 && !memcmp(text, "Nimbro: ", 8));
}

// One message file copied in blocks, its marker line left out; false when
// a write failed.
bool CopyMessage(DOS_FILE* in, BrSaveFile* out, char* block) {
    // skipping outlives a block: if the marker line has no newline within the first 2048 bytes,
    // that block is dropped whole and the search goes on in the next.
    bool first = true, skipping = false;
    for (;;) {
        const size_t n = dos_fread(block, 1, kBlock, in);
        if (!n) return true;
        size_t from = 0;
        // Tested on the first block only, so a later block that happens to begin with "Nimbro: "
        // is copied unchanged.
        if (first && IsMarker(block, n)) skipping = true;
        first = false;
        if (skipping) {
            const char* end = (const char*)memchr(block, '\n', n);
            if (!end) continue;
            skipping = false;
            // For "Nimbro: read mail\r\n" the newline is at offset 18, so copying starts at 19.
            from = (size_t)(end + 1 - block);
        }
        if (!BrSaveWrite(out, block + from, (uint32_t)(n - from))) return false;
    }
}

}  // namespace

// Returns nullptr on every path, as the result is the file and not a page. The dialog comes first,
// so cancelling leaves nothing to undo.
ResponseRec* MailArchivePage(Frame* frame, const char* url, const char* argument) {
    (void)url;
    char path[VU_FD_PATH];
    (void)frame;
    (void)argument;
    if (!AskSave(89, 34, "c:\\archive.txt", path)) return nullptr;
    BrSaveFile* out = MailOpenTempFile(path, "wb");
    if (!out) return nullptr;
    char* block = (char*)VuAlloc(kBlock);
    if (!block) {
        MailDropTempFile(out);
        return nullptr;
    }
    // The loop below walks the index upwards, so this sort alone decides the order in the file.
    MailSortByDate();
    bool ok = true;
    for (int32_t i = 0; ok && g_MailBox.index && i <= MailIndexSlots(); i++) {
        // Counts index positions, not messages, so absent entries advance it too.
        if (i % 5 == 0) BrReportProgress(PC_CLEAR);
        const MailIndexEntry& e = g_MailBox.index[i];
        if (!(e.flags & MIF_PRESENT)) continue;
        DOS_FILE* in = MailOpenMessage(e.slot, "rb");
        // A message that cannot be opened is left out together with its separator, and the archive
        // goes on.
        if (!in) continue;
        ok = CopyMessage(in, out, block) && BrSaveWrite(out, kSeparator, sizeof kSeparator - 1);
        dos_fclose(in);
    }
    VuFree(block);
    // The temporary file ends in either a drop or a commit; after a drop the file at path keeps
    // its old content.
    if (!ok) {
        MailDropTempFile(out);
        ShowWriteError();
    } else if (MailCommitTempFile(out, path)) {
        ShowWriteError();
    }
    return nullptr;
}

ResponseRec* MailExportPage(Frame* frame, const char* url, const char* argument) {
    (void)url;
    char path[VU_FD_PATH];
    (void)frame;
    const int32_t slot = MailSlotOf(argument);
    if (slot < 0 || !AskSave(39, 38, "mail.txt", path)) return nullptr;
    DOS_FILE* in = MailOpenMessage(slot, "rb");
    if (!in) return nullptr;
    BrSaveFile* out = MailOpenTempFile(path, "wb");
    // line is null if either the temporary file or the buffer was not obtained, so one branch
    // undoes both.
    char* line = out ? (char*)VuAlloc(kLine) : nullptr;
    if (!line) {
        dos_fclose(in);
        MailDropTempFile(out);
        return nullptr;
    }
    BrReportProgress(PC_CLEAR);
    const bool japanese = VuQueryCodePage(nullptr) == 932;
    bool ok = true, first = true;
    while (ok && dos_fgets(line, kLine, in)) {
        char* text = first ? (char*)MailSkipMarker(line) : line;
        first = false;
        // Converts in place, so the length is taken afterwards.
        if (japanese) KanjiJisToSjis(text);
        ok = BrSaveWrite(out, text, (uint32_t)strlen(text));
    }
    dos_fclose(in);
    VuFree(line);
    if (!ok) {
        MailDropTempFile(out);
        ShowWriteError();
    } else if (MailCommitTempFile(out, path)) {
        ShowWriteError();
    } else {
        // Reported only once the commit has succeeded.
        BrReportProgress(PC_FILE_SAVED);
    }
    return nullptr;
}
