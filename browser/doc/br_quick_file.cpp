// The quicklist file: reading its pairs, appending the current page, and
// rewriting it whole.
//
// Pairs are read so that a stray line costs only itself: a "[title]" line
// waits for the "[url]" line right after it, any other line drops a waiting
// title, and a new "[title]" line starts a pair afresh. A damaged file
// therefore loses only its damaged pairs at the next save.
//
// The file is replaced whole (new content beside it, then renamed), so a
// save stopped at any moment leaves the old list or the new one; what an
// interrupted save left is put right before the file is read.
#include <string.h>

#include <initializer_list>
#include <new>

#include "br_frame.h"
#include "br_main.h"
#include "br_msg.h"
#include "br_quick.h"
#include "br_settings.h"
#include "ctl.h"
#include "doc_nav.h"
#include "vu.h"
#include "vu_codepage.h"
#include "vu_dos.h"
#include "vu_msgbox.h"

namespace {

const char kTitle[] = "[title]";
const char kUrl[] = "[url]";
enum : uint32_t {
    kTitleLength = sizeof kTitle - 1,
    kUrlLength = sizeof kUrl - 1,
    kListBox = 4,
    kPathSize = 260,
};

// The file could not be read whole at the last reading: the list in memory
// lacks what the file holds, so it must not replace the file.
bool s_partial;

bool BeginsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// Removes trailing line ends and tabs.
void Strip(char* line) {
    size_t n = strlen(line);
    while (n && (line[n - 1] == '\n' || line[n - 1] == '\r' || line[n - 1] == '\t')) line[--n] = 0;
}

// The length of at most max bytes of text that ends on a whole character.
size_t CutLength(const char* text, size_t max) {
    size_t n = 0;
    while (text[n] && n < max) {
        const size_t step = VuIsLeadByte((uint8_t)text[n]) && text[n + 1] ? 2 : 1;
        if (n + step > max) break;
        n += step;
    }
    return n;
}

QuickEntry* NewEntry(const char* title, size_t titleLength, const char* url, size_t urlLength) {
    QuickEntry* e =
        (QuickEntry*)VuAlloc((uint32_t)(sizeof(QuickEntry) + titleLength + urlLength + 2));
    if (!e) return nullptr;
    e->next = nullptr;
    e->title = (char*)(e + 1);
    memcpy(e->title, title, titleLength);
    e->title[titleLength] = 0;
    e->url = e->title + titleLength + 1;
    memcpy(e->url, url, urlLength);
    e->url[urlLength] = 0;
    return e;
}

// The names beside the file that a replacement writes and moves aside:
// the file's own name with the extension QL$ and QL~. False when the path is
// too long or the file itself bears one of them.
bool SideNames(const char* name, char* temp, char* backup) {
    const size_t n = strlen(name);
    if (!n || n + 5 > kPathSize) return false;
    const char* leaf = name;
    for (const char* p = name; *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':') leaf = p + 1;
    const char* dot = strrchr(leaf, '.');
    const size_t base = dot ? (size_t)(dot - name) : n;
    if (dot && (!strcasecmp(dot, ".QL$") || !strcasecmp(dot, ".QL~"))) return false;
    memcpy(temp, name, base);
    memcpy(temp + base, ".QL$", 5);
    memcpy(backup, name, base);
    memcpy(backup + base, ".QL~", 5);
    return true;
}

// The pairs of the file, taken as its bytes come.
struct Reader {
    QuickEntry* first = nullptr;
    QuickEntry** tail = &first;
    char line[QUICK_READ_LINE + 1];
    size_t length = 0;
    bool overlong = false;
    char title[QUICK_READ_LINE + 1];
    bool haveTitle = false;
    bool failed = false;

    void EndLine() {
        line[length] = 0;
        length = 0;
        overlong = false;
        Strip(line);
        if (BeginsWith(line, kTitle)) {
            memcpy(title, line, sizeof title);
            haveTitle = true;
            return;
        }
        if (haveTitle && BeginsWith(line, kUrl)) {
            QuickEntry* e = NewEntry(title, strlen(title), line, strlen(line));
            if (!e) {
                failed = true;
                return;
            }
            *tail = e;
            tail = &e->next;
        }
        haveTitle = false;
    }
    void Take(const char* bytes, uint32_t n) {
        for (uint32_t i = 0; i < n && !failed; i++) {
            const char c = bytes[i];
            if (c == '\n') {
                EndLine();
            } else if (length < QUICK_READ_LINE) {
                line[length++] = c;
            } else {
                // The rest of an over-long line is passed over.
                overlong = true;
            }
        }
    }
};

// Reads the file's pairs. *whole: the file was read to its end (a missing
// file, directory or drive is read whole: it holds nothing).
QuickEntry* Read(bool* whole) {
    *whole = false;
    const char* name = g_Settings.quicklist;
    if (!BrHasText(name)) {
        *whole = true;
        return nullptr;
    }
    char temp[kPathSize], backup[kPathSize];
    if (SideNames(name, temp, backup)) VuRecoverReplacedFile(name, temp, backup);
    uint32_t f = 0, action = 0;
    const uint32_t err = VuOpenFile(name, &f, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0);
    if (err) {
        // No file, no directory or no drive: nothing there can be lost.
        *whole = err == VUERR_FILE_NOT_FOUND || err == VUERR_PATH_NOT_FOUND ||
                 err == VUERR_INVALID_DRIVE;
        return nullptr;
    }
    Reader* r = (Reader*)VuAlloc(sizeof(Reader));
    if (!r) {
        VuCloseFile(f);
        return nullptr;
    }
    new (r) Reader();
    char block[512];
    bool ended = false;
    while (!r->failed) {
        uint32_t got = 0;
        if (VuReadFile(f, block, sizeof block, &got)) break;
        if (!got) {
            ended = true;
            break;
        }
        r->Take(block, got);
    }
    VuCloseFile(f);
    // A last line without its end still counts.
    if (ended && (r->length || r->overlong)) r->EndLine();
    QuickEntry* list = r->first;
    if (r->failed || !ended) {
        QuickFree(list);
        list = nullptr;
    } else {
        *whole = true;
    }
    VuFree(r);
    return list;
}

void Tell(VuHandle owner, uint32_t text) {
    VuMessageBox(VU_HWND_DESKTOP, owner, BrGetMessageText(text), BrGetMessageText(189), 1,
                 VU_MB_ERROR);
}

// The furthest step a replacement reached: from step 1 on its new file
// exists, so a failure after it is one of writing or replacing.
int s_step;
void NoteStep(int step) {
    if (step > s_step) s_step = step;
}

}  // namespace

QuickEntry* QuickLoad(void) {
    bool whole = false;
    QuickEntry* list = Read(&whole);
    s_partial = !whole;
    return list;
}

QuickEntry* QuickGet(int32_t index) {
    QuickEntry* list = QuickLoad();
    QuickEntry** at = &list;
    for (int32_t i = 0; *at && i < index; i++) at = &(*at)->next;
    QuickEntry* found = index >= 0 ? *at : nullptr;
    if (found) {
        *at = found->next;
        found->next = nullptr;
    }
    QuickFree(list);
    return found;
}

void QuickFree(QuickEntry* list) {
    while (list) {
        QuickEntry* next = list->next;
        VuFree(list);
        list = next;
    }
}

QuickEntry* QuickAppendCurrent(VuHandle dialog, QuickEntry* list) {
    char title[QUICK_WRITE_LINE + 1], url[BR_URL_BUFFER];
    memcpy(title, kTitle, kTitleLength);
    const char* pageTitle = g_TopFrame ? (const char*)g_TopFrame->title : nullptr;
    if (!pageTitle) pageTitle = "";
    const size_t n = CutLength(pageTitle, (size_t)QUICK_WRITE_LINE - kTitleLength);
    memcpy(title + kTitleLength, pageTitle, n);
    title[kTitleLength + n] = 0;
    memcpy(url, kUrl, kUrlLength);
    DocGetCurrentUrl(url + kUrlLength, (int32_t)(sizeof url - kUrlLength));
    Strip(title);
    Strip(url);
    if (!title[kTitleLength] && !url[kUrlLength]) return list;
    QuickEntry* e = NewEntry(title, strlen(title), url, CutLength(url, QUICK_WRITE_LINE));
    if (!e) return list;
    QuickEntry** tail = &list;
    while (*tail) tail = &(*tail)->next;
    *tail = e;
    if (dialog) {
        const char* text = e->title[kTitleLength] ? e->title + kTitleLength : e->url + kUrlLength;
        VuSendItemMessage(dialog, kListBox, VM_LISTINSERTITEM, (uint32_t)LIST_END,
                          (uint32_t)(uintptr_t)text);
    }
    return list;
}

bool QuickSave(VuHandle dialog, QuickEntry* list) {
    const char* name = g_Settings.quicklist;
    char temp[kPathSize], backup[kPathSize];
    if (!BrHasText(name) || !SideNames(name, temp, backup)) {
        Tell(dialog, 191);
        return false;
    }
    if (s_partial) {
        Tell(dialog, 190);
        return false;
    }
    uint32_t size = 0;
    for (const QuickEntry* e = list; e; e = e->next)
        size += (uint32_t)(CutLength(e->title, QUICK_WRITE_LINE) +
                           CutLength(e->url, QUICK_WRITE_LINE) + 4);
    char* text = (char*)VuAlloc(size + 1);
    if (!text) {
        Tell(dialog, 190);
        return false;
    }
    char* at = text;
    for (const QuickEntry* e = list; e; e = e->next)
        for (const char* line : {(const char*)e->title, (const char*)e->url}) {
            const size_t n = CutLength(line, QUICK_WRITE_LINE);
            memcpy(at, line, n);
            at += n;
            *at++ = '\r';
            *at++ = '\n';
        }
    s_step = -1;
    const uint32_t err = VuReplaceFile(name, temp, backup, text, size, NoteStep);
    VuFree(text);
    if (!err) return true;
    Tell(dialog, s_step >= 1 ? 190 : 191);
    return false;
}
