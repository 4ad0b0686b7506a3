// The message files of the mail folder: their paths, reading them and
// marking a message read.
#include <stdio.h>
#include <string.h>

#include "br_msg.h"
#include "br_settings.h"
#include "mail.h"
#include "vu_heap.h"

namespace {

// Turns a slot number into a file of the current mail box and gives callers its text, its header
// block or an open file. Paths are built from g_Settings.mailfolder and g_MailBox.boxName, so both
// must be set before a slot is used. A reader can open a message, marking it read on the way, take
// the header block, and then read the body from where the file stands. Texts returned by the
// reading functions are VuAlloc blocks that the caller frees.
const char kMarker[] = "X-Nimbro: ";
const char kShortMarker[] = "Nimbro: ";
const char kUnread[] = "unread mail";

// A header block is read in pieces of this size.
enum : int32_t { kBlock = 2048 };

// A text shorter than the prefix does not match, since strncmp stops at its terminator.
bool StartsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

}  // namespace

// A null name gives the folder with its separator; a path too long for size is cut but still
// terminated.
void MailFolderPath(char* buffer, int32_t size, const char* name) {
    if (!buffer || size <= 0) return;
    const char* folder = g_Settings.mailfolder ? g_Settings.mailfolder : "";
    // A trailing 5Ch that is the second byte of a double-byte character is
    // not a separator.
    const char* separator = *folder && BrEndsWithBackslash(folder) ? "" : "\\";
    snprintf(buffer, size, "%s%s%s", folder, separator, name ? name : "");
}

// The buffer must hold MAIL_PATH_SIZE bytes. In box "mail", slot 3 gives mail0003.txt.
void MailMessagePath(char* buffer, int32_t slot) {
    char name[32];
    snprintf(name, sizeof name, "%s%04d.txt", g_MailBox.boxName, (int)slot);
    MailFolderPath(buffer, MAIL_PATH_SIZE, name);
}

DOS_FILE* MailOpenMessage(int32_t slot, const char* mode) {
    char path[MAIL_PATH_SIZE];
    MailMessagePath(path, slot);
    return dos_fopen(path, mode);
}

// Null means the file could not be opened or measured, or memory ran out; an empty file gives an
// empty text.
char* MailReadMessage(int32_t slot) {
    DOS_FILE* file = MailOpenMessage(slot, "rb");
    if (!file) return nullptr;
    char* text = nullptr;
    if (dos_fseek(file, 0, SEEK_END) == 0) {
        const int32_t size = dos_ftell(file);
        if (size >= 0 && dos_fseek(file, 0, SEEK_SET) == 0) {
            text = static_cast<char*>(VuAlloc((uint32_t)size + 1));
            if (text) {
                const size_t got = dos_fread(text, 1, (size_t)size, file);
                // Terminated at the count really read, so a short read exposes no uninitialised
                // bytes.
                text[got] = 0;
            }
        }
    }
    dos_fclose(file);
    return text;
}

// The marker is changed through a separate handle, closed before the file is opened again, so the
// caller starts at the first byte in its own mode.
DOS_FILE* MailOpenMarkRead(int32_t slot, const char* mode) {
    char path[MAIL_PATH_SIZE];
    MailMessagePath(path, slot);
    DOS_FILE* file = dos_fopen(path, "r+b");
    if (file) {
        char head[sizeof kMarker + sizeof kUnread] = "";
        // Reads at most 21 bytes: 10 of the longer marker and 11 of "unread mail".
        const size_t got = dos_fread(head, 1, sizeof head - 2, file);
        head[got] = 0;
        int32_t at = -1;
        if (StartsWith(head, kMarker) && StartsWith(head + strlen(kMarker), kUnread))
            at = (int32_t)strlen(kMarker);
        else if (StartsWith(head, kShortMarker) && StartsWith(head + strlen(kShortMarker), kUnread))
            at = (int32_t)strlen(kShortMarker);
        if (at >= 0 && dos_fseek(file, at, SEEK_SET) == 0) {
            // Eleven blanks replace the eleven letters in place, so the file keeps its length and
            // nothing after them moves.
            static const char blanks[] = "           ";
            dos_fwrite(blanks, 1, strlen(kUnread), file);
        }
        dos_fclose(file);
    }
    // A file that cannot be updated (read-only) is still shown.
    return dos_fopen(path, mode);
}

// Without a blank line the rest of the file is returned. The file must be open in binary mode,
// because the search needs the CR LF pairs as stored.
char* MailReadHeaderBlock(DOS_FILE* file) {
    if (!file) return nullptr;
    const int32_t start = dos_ftell(file);
    if (start < 0) return nullptr;
    // The text grows by doubling, so that a long file without a blank line
    // is not copied over and over.
    uint32_t capacity = kBlock + 1;
    char* text = static_cast<char*>(VuAlloc(capacity));
    if (!text) return nullptr;
    uint32_t length = 0;
    for (;;) {
        // One doubling is enough: after 2048 bytes the need is 4097, and 2049 becomes 4098.
        if (length + kBlock + 1 > capacity) {
            if (capacity > 0x40000000u) break;
            const uint32_t larger = capacity * 2;
            char* grown = static_cast<char*>(VuAlloc(larger));
            if (!grown) {
                VuFree(text);
                return nullptr;
            }
            memcpy(grown, text, length);
            VuFree(text);
            text = grown;
            capacity = larger;
        }
        const size_t got = dos_fread(text + length, 1, kBlock, file);
        // The blank line may straddle two pieces.
        const uint32_t from = length >= 3 ? length - 3 : 0;
        length += (uint32_t)got;
        text[length] = 0;
        // With CR LF CR at 2045 to 2047 and the last LF at 2048, the second search starts at 2045
        // and finds it.
        for (uint32_t i = from; i + 4 <= length; i++) {
            if (text[i] == '\r' && text[i + 1] == '\n' && text[i + 2] == '\r' &&
                text[i + 3] == '\n') {
                text[i] = 0;
                // Leaves the file at the first byte of the body.
                dos_fseek(file, start + (int32_t)i + 4, SEEK_SET);
                return text;
            }
        }
        if (got < (size_t)kBlock) break;
    }
    return text;
}

// Returns a pointer into text, not a copy, past any run of leading marker lines.
const char* MailSkipMarker(const char* text) {
    if (!text) return text;
    while (StartsWith(text, kMarker) || StartsWith(text, kShortMarker)) {
        const char* end = strchr(text, '\n');
        if (!end) return text + strlen(text);
        text = end + 1;
    }
    return text;
}

void MailFormatDate(char* buffer, int32_t size) {
    if (!buffer || size <= 0) return;
    static const char days[] = "SunMonTueWedThuFriSat";
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    dos_time_t now = dos_time(nullptr);
    const struct dos_tm* tm = dos_localtime(&now);
    if (!tm) {
        *buffer = 0;
        return;
    }
    // An out-of-range field falls back to entry 0, keeping the offset inside the table; weekday 4
    // gives offset 12, "Thu".
    const int wday = tm->tm_wday >= 0 && tm->tm_wday < 7 ? tm->tm_wday : 0;
    const int mon = tm->tm_mon >= 0 && tm->tm_mon < 12 ? tm->tm_mon : 0;
    // The fields of the conventional time text: the day padded with a blank.
    snprintf(buffer, size, "%.3s, %2d %.3s %d %02d:%02d:%02d", days + wday * 3, tm->tm_mday,
             months + mon * 3, tm->tm_year + 1900, tm->tm_hour, tm->tm_min, tm->tm_sec);
}
