// A part of a stored message saved, decoded, to a file the user names.
#include <stdlib.h>
#include <string.h>

#include "br_file.h"
#include "br_kanji.h"
#include "br_msg.h"
#include "br_settings.h"
#include "doc_file.h"
#include "mail.h"
#include "mime_walk.h"
#include "vu_codepage.h"
#include "vu_filedlg.h"
#include "vu_heap.h"

namespace {

// Finds the part with the number the page gave it.
struct Finder : MimeWalker {
    int32_t target = 0;
    MimePart found = {};
    void take(MimePart* part, int32_t number) {
        if (number != target) return;
        found = *part;
        found.next = nullptr;
        found.text = nullptr;
        found.name = nullptr;
        if (part->name) {
            found.name = (char*)VuAlloc((uint32_t)strlen(part->name) + 1);
            if (found.name) strcpy(found.name, part->name);
        }
        stop = true;
    }
    void numbered(MimePart* part, int32_t number) override { take(part, number); }
};

bool separator(uint8_t c) { return c == '\\' || c == '/' || c == ':'; }

// Under code page 932 a Shift-JIS pair is one character (its second byte
// may be "\"); under another code page every byte is one.
bool pairAt(const char* p, bool dbcs) {
    return dbcs && KanjiIsClass((uint8_t)p[0], KANJI_SJIS_FIRST) && p[1];
}

// DOS device names, which no file can have (with any extension).
bool deviceName(const char* name) {
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
    char base[9] = "";
    size_t n = 0;
    while (name[n] && name[n] != '.' && n < 8) {
        const char c = name[n];
        base[n++] = c >= 'a' && c <= 'z' ? (char)(c - 32) : c;
    }
    if (name[n] && name[n] != '.') return false;
    base[n] = 0;
    for (const char* d : kDevices)
        if (!strcmp(base, d)) return true;
    return n == 4 && (!strncmp(base, "COM", 3) || !strncmp(base, "LPT", 3)) && base[3] >= '1' &&
           base[3] <= '9';
}

// The name a message proposes, kept to its last component and inside the
// mail folder: no folder, drive, parent or device of its own can come from
// a message. Converted whole to Shift-JIS first, then cut to whole
// characters.
void proposedName(const char* name, char* out, size_t size) {
    out[0] = 0;
    const size_t length = name ? strlen(name) : 0;
    char* own = (char*)VuAlloc((uint32_t)length + 4);
    if (!own) return;
    memcpy(own, name ? name : "", length + 1);
    if (!KanjiJisToSjis(own)) {
        // A run left open: closed, so that it converts.
        strcat(own, "\x1B(B");
        KanjiJisToSjis(own);
    }
    const bool dbcs = VuQueryCodePage(nullptr) == 932;
    const char* last = own;
    for (const char* p = own; *p; p++) {
        if (pairAt(p, dbcs)) {
            p++;
            continue;
        }
        if (separator((uint8_t)*p)) last = p + 1;
    }
    // The name fits 255 bytes and the path's buffer after the folder.
    MailFolderPath(out, (int32_t)size, "");
    size_t room = size - 1 - strlen(out);
    if (room > 255) room = 255;
    char clean[257];
    size_t k = 0;
    clean[k++] = '_';  // room for the mark of a device name
    for (const char* p = last; *p && k + 1 + (pairAt(p, dbcs) ? 1 : 0) <= room; p++) {
        const uint8_t c = (uint8_t)*p;
        if (pairAt(p, dbcs)) {
            clean[k++] = *p++;
            clean[k++] = *p;
        } else if (c < ' ' || strchr("<>\"|?*", c)) {
            clean[k++] = '_';
        } else {
            clean[k++] = *p;
        }
    }
    clean[k] = 0;
    VuFree(own);
    const char* proposal = deviceName(clean + 1) ? clean : clean + 1;
    // Only dots, or nothing: the folder's files are shown, with no name.
    if (strspn(proposal, ".") == strlen(proposal)) proposal = "*.*";
    MailFolderPath(out, (int32_t)size, proposal);
}

// The part decoded into the file, piece by piece; false on a short write.
bool writeDecoded(BrSaveFile* save, MimePart* part) {
    enum { kPiece = 2048 };
    uint8_t* buf = (uint8_t*)VuAlloc(kPiece);
    if (!buf) return false;
    const int32_t length = part->end - part->bodyStart;
    int32_t offset = 0;
    bool ok = true;
    while (ok && offset < length) {
        const int32_t before = offset;
        const int32_t n = MimeDecodePart(part, buf, kPiece, &offset);
        if (offset == before) break;
        if (n > 0) ok = BrSaveWrite(save, buf, (uint32_t)n);
    }
    VuFree(buf);
    return ok;
}

}  // namespace

ResponseRec* MimeSaveAttachment(Frame* frame, const char* url, const char* argument) {
    (void)frame;
    (void)url;
    if (!argument || strlen(argument) < 6) return nullptr;
    char digits[5];
    memcpy(digits, argument, 4);
    digits[4] = 0;
    const int32_t slot = atoi(digits);
    Finder finder;
    finder.target = atoi(argument + 5);
    if (finder.target <= 0) return nullptr;
    DOS_FILE* file = MailOpenMessage(slot, "rb");
    if (!file) return nullptr;
    MimeWalk(&finder, file, 0);
    if (!finder.stop) {
        dos_fclose(file);
        return nullptr;
    }
    MimePart* part = &finder.found;
    part->file = file;

    FileDialogRec rec;
    memset(&rec, 0, sizeof rec);
    rec.size = sizeof rec;
    rec.flags = VU_FDS_ENABLEFILES | VU_FDS_SAVEAS | VU_FDS_CENTER | BR_ASK_REPLACE;
    rec.title = BrGetMessageText(43);
    rec.okText = BrGetMessageText(34);
    proposedName(part->name, rec.fullFile, sizeof rec.fullFile);
    if (BrAskFileName(&rec) && strnlen(rec.fullFile, sizeof rec.fullFile) < 256) {
        BrSaveFile save;
        if (!BrSaveOpen(&save, rec.fullFile)) {
            BrShowOpenError();
        } else if (!writeDecoded(&save, part)) {
            BrSaveDrop(&save);
            BrShowWriteError();
        } else if (!BrSaveCommit(&save, nullptr)) {
            BrShowWriteError();
        }
    }
    VuFree(part->name);
    dos_fclose(file);
    return nullptr;
}
