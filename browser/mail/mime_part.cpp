// A message file's MIME structure: part headers and multipart bodies,
// read from the file where they lie.
#include <string.h>

#include "mail.h"
#include "vu_heap.h"

namespace {

const int32_t kPiece = 2048;

char lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c; }

// True when s begins with word, letters in any case.
bool startsWith(const char* s, const char* word) {
    for (; *word; s++, word++)
        if (lower(*s) != lower(*word)) return false;
    return true;
}

const char* skipBlanks(const char* s) {
    while (*s == ' ' || *s == '\t') s++;
    return s;
}

int32_t fileLength(DOS_FILE* file) {
    const int32_t at = dos_ftell(file);
    dos_fseek(file, 0, 2);
    const int32_t n = dos_ftell(file);
    dos_fseek(file, at, 0);
    return n;
}

// Bytes [from, to) of the file as a new text.
char* readRange(DOS_FILE* file, int32_t from, int32_t to) {
    if (to < from) to = from;
    char* text = (char*)VuAlloc((uint32_t)(to - from) + 1);
    if (!text) return nullptr;
    size_t got = 0;
    if (dos_fseek(file, from, 0) == 0) got = dos_fread(text, 1, (size_t)(to - from), file);
    text[got] = 0;
    return text;
}

// The header block from the current position: up to the blank line
// (excluded), at most up to limit. The body starts after the blank line.
char* readHeaderBlock(DOS_FILE* file, int32_t limit, int32_t* bodyStart) {
    const int32_t start = dos_ftell(file);
    int32_t size = 0, capacity = 0;
    char* text = nullptr;
    int32_t cut = -1, skip = 0;
    while (cut < 0 && start + size < limit) {
        if (size + kPiece + 1 > capacity) {
            const int32_t grown = capacity * 2 + kPiece + 1;
            char* t = (char*)VuAlloc((uint32_t)grown);
            if (!t) {
                VuFree(text);
                return nullptr;
            }
            if (text) memcpy(t, text, (size_t)size);
            VuFree(text);
            text = t;
            capacity = grown;
        }
        int32_t want = limit - start - size;
        if (want > kPiece) want = kPiece;
        const int32_t got = (int32_t)dos_fread(text + size, 1, (size_t)want, file);
        if (got <= 0) break;
        // Search again from a little before, for a blank line across the
        // pieces.
        int32_t i = size > 2 ? size - 2 : 0;
        size += got;
        // A part whose header is empty: its body begins at once.
        if (i == 0 && (text[0] == '\n' || (size > 1 && text[0] == '\r' && text[1] == '\n'))) {
            cut = 0;
            skip = text[0] == '\n' ? 1 : 2;
            break;
        }
        for (; i < size && cut < 0; i++) {
            if (text[i] != '\n') continue;
            if (i + 1 < size && text[i + 1] == '\n') {
                cut = i;
                skip = 2;
            } else if (i + 2 < size && text[i + 1] == '\r' && text[i + 2] == '\n') {
                cut = i;
                skip = 3;
            }
        }
    }
    if (!text) {
        text = (char*)VuAlloc(1);
        if (!text) return nullptr;
    }
    if (cut < 0) {
        cut = size;
        skip = 0;
    } else if (cut > 0 && text[cut - 1] == '\r') {
        cut--;
        skip++;
    }
    text[cut] = 0;
    *bodyStart = start + cut + skip;
    dos_fseek(file, *bodyStart, 0);
    return text;
}

// The value of a header field (name with its colon, any case), its
// continuation lines joined; a new text, or null when there is none.
char* headerValue(const char* block, const char* name) {
    for (const char* line = block; *line;) {
        if (startsWith(line, name)) {
            const char* v = skipBlanks(line + strlen(name));
            const char* end = v;
            while (*end) {
                const char* eol = end;
                while (*eol && *eol != '\n') eol++;
                end = eol;
                if (*eol && (eol[1] == ' ' || eol[1] == '\t'))
                    end = eol + 1;
                else
                    break;
            }
            char* value = (char*)VuAlloc((uint32_t)(end - v) + 1);
            if (!value) return nullptr;
            char* o = value;
            for (const char* p = v; p < end; p++)
                if (*p != '\r' && *p != '\n') *o++ = *p;
            *o = 0;
            return value;
        }
        const char* eol = strchr(line, '\n');
        if (!eol) break;
        line = eol + 1;
    }
    return nullptr;
}

// A parameter of a field value (attribute in any case): quoted, up to its
// closing quote; else up to ";", a blank or the end. A new text, or null.
char* parameter(const char* value, const char* attribute) {
    if (!value) return nullptr;
    const size_t n = strlen(attribute);
    bool quoted = false;
    for (const char* p = value; *p; p++) {
        if (*p == '"') quoted = !quoted;
        if (quoted || *p != ';') continue;
        const char* a = skipBlanks(p + 1);
        if (!startsWith(a, attribute)) continue;
        const char* v = skipBlanks(a + n);
        if (*v != '=') continue;
        v = skipBlanks(v + 1);
        const char* end;
        if (*v == '"') {
            v++;
            end = strchr(v, '"');
            if (!end) end = v + strlen(v);
        } else {
            end = v;
            while (*end && *end != ';' && *end != ' ' && *end != '\t') end++;
        }
        char* out = (char*)VuAlloc((uint32_t)(end - v) + 1);
        if (!out) return nullptr;
        memcpy(out, v, (size_t)(end - v));
        out[end - v] = 0;
        return out;
    }
    return nullptr;
}

// The index of the first word that begins s (any case), or count.
int matchWord(const char* s, const char* const* words, int count) {
    for (int i = 0; i < count; i++)
        if (startsWith(s, words[i])) return i;
    return count;
}

const char* const kTypes[] = {"text/", "multipart/", "image/", "message/", "application/"};
const char* const kSubtypes[] = {"mixed", "alternative", "gif", "jpeg", "rfc822", "octet-stream"};
const char* const kEncodings[] = {"7bit", "base64", "quoted-printable"};
const char* const kDispositions[] = {"attachment", "inline"};

// The end of the range the part lies in: its end, or the file's.
int32_t limitOf(const MimePart* part) { return part->end > 0 ? part->end : fileLength(part->file); }

// The next delimiter line of the multipart at or after from and before
// limit: the delimiter at a line start, followed by "--" (the closing one,
// *closing set) or by blanks and a line end. Its offset, or -1; *next
// receives the offset after its line.
int32_t findDelimiter(DOS_FILE* file, const char* delimiter, int32_t from, int32_t limit,
                      bool* closing, int32_t* next) {
    const int32_t n = (int32_t)strlen(delimiter);
    dos_fseek(file, from, 0);
    while (MimeFindInFile(file, delimiter)) {
        const int32_t at = dos_ftell(file);
        if (at + n > limit) return -1;
        char before = '\n';
        if (at > 0) {
            dos_fseek(file, at - 1, 0);
            before = (char)dos_fgetc(file);
        }
        char tail[80];
        dos_fseek(file, at + n, 0);
        int32_t k = (int32_t)dos_fread(tail, 1, sizeof tail - 1, file);
        if (at + n + k > limit) k = limit - at - n;
        tail[k < 0 ? 0 : k] = 0;
        if (before == '\n') {
            if (tail[0] == '-' && tail[1] == '-') {
                *closing = true;
                *next = at + n + 2;
                return at;
            }
            int32_t i = 0;
            while (i < k && (tail[i] == ' ' || tail[i] == '\t')) i++;
            if (i == k || tail[i] == '\n' ||
                (tail[i] == '\r' && (i + 1 == k || tail[i + 1] == '\n'))) {
                *closing = false;
                *next = at + n + i + (i == k ? 0 : tail[i] == '\n' ? 1 : 2);
                if (*next > limit) *next = limit;
                return at;
            }
        }
        dos_fseek(file, at + 1, 0);
    }
    return -1;
}

// Where a part before a delimiter at offset at ends: the line end before
// the delimiter belongs to it.
int32_t endBefore(DOS_FILE* file, int32_t at, int32_t floor) {
    char two[2] = {0, 0};
    if (at >= 2) {
        dos_fseek(file, at - 2, 0);
        dos_fread(two, 1, 2, file);
    } else if (at == 1) {
        dos_fseek(file, 0, 0);
        dos_fread(two + 1, 1, 1, file);
    }
    int32_t end = at;
    if (two[1] == '\n') end -= two[0] == '\r' ? 2 : 1;
    return end < floor ? floor : end;
}

bool keepsText(const MimePart* part) {
    return part->type == MPT_TEXT || part->type == MPT_MULTIPART || part->type == MPT_MESSAGE;
}

}  // namespace

bool MimeFindInFile(DOS_FILE* file, const char* text) {
    if (!file || !text || !*text) return false;
    const int32_t n = (int32_t)strlen(text);
    // Large reads: each is a call into DOS.
    enum { kSearch = 16384 };
    if (n > 256) return false;
    char* buf = (char*)VuAlloc(kSearch);
    if (!buf) return false;
    int32_t at = dos_ftell(file);
    bool found = false;
    for (;;) {
        dos_fseek(file, at, 0);
        const int32_t got = (int32_t)dos_fread(buf, 1, kSearch, file);
        if (got < n) break;
        const char* hit = nullptr;
        for (const char* p = buf; p + n <= buf + got; p++) {
            p = (const char*)memchr(p, text[0], (size_t)(buf + got - n + 1 - p));
            if (!p) break;
            if (!memcmp(p, text, (size_t)n)) {
                hit = p;
                break;
            }
        }
        if (hit) {
            dos_fseek(file, at + (int32_t)(hit - buf), 0);
            found = true;
            break;
        }
        if (got < kSearch) break;
        at += got - n + 1;
    }
    VuFree(buf);
    return found;
}

bool MimeParsePart(MimePart* part) {
    if (!part || !part->file) return false;
    part->type = MPT_TEXT;
    part->subtype = MPS_OTHER;
    part->encoding = MPE_OTHER;
    part->disposition = MPD_NONE;
    VuFree(part->name);
    VuFree(part->text);
    part->name = part->text = nullptr;
    part->headerStart = dos_ftell(part->file);
    const int32_t limit = limitOf(part);
    if (part->headerStart >= limit) return false;
    char* block = readHeaderBlock(part->file, limit, &part->bodyStart);
    if (!block) return false;

    char* type = headerValue(block, "Content-Type:");
    if (type) {
        const char* t = skipBlanks(type);
        const int k = matchWord(t, kTypes, 5);
        if (k < 5) {
            part->type = (uint8_t)k;
            t = skipBlanks(t + strlen(kTypes[k]));
            part->subtype = (uint8_t)matchWord(t, kSubtypes, 6);
        }
        if (part->type == MPT_MULTIPART) {
            char* boundary = parameter(type, "boundary");
            if (boundary && *boundary) {
                part->name = (char*)VuAlloc((uint32_t)strlen(boundary) + 3);
                if (part->name) {
                    memcpy(part->name, "--", 2);
                    strcpy(part->name + 2, boundary);
                }
            }
            VuFree(boundary);
        } else if (part->type != MPT_MESSAGE) {
            part->name = parameter(type, "name");
        }
    }
    char* encoding = headerValue(block, "Content-Transfer-Encoding:");
    if (encoding) part->encoding = (uint8_t)matchWord(encoding, kEncodings, 3);
    char* disposition = headerValue(block, "Content-Disposition:");
    if (disposition) {
        part->disposition = (uint8_t)matchWord(disposition, kDispositions, 2);
        if (!part->name && part->type != MPT_MULTIPART)
            part->name = parameter(disposition, "filename");
    }
    if (part->name && part->type != MPT_MULTIPART) MimeDecodeWords(part->name);
    VuFree(type);
    VuFree(encoding);
    VuFree(disposition);
    part->text = block;
    return true;
}

bool MimeSplitMultipart(MimePart* part) {
    if (!part || !part->file || !part->name) return false;
    const int32_t limit = limitOf(part);
    bool closing = false;
    int32_t next = 0;
    int32_t at = findDelimiter(part->file, part->name, part->bodyStart, limit, &closing, &next);
    if (at < 0) return false;
    // The multipart's text: its header and preamble.
    char* text =
        readRange(part->file, part->headerStart, endBefore(part->file, at, part->bodyStart));
    if (text) {
        VuFree(part->text);
        part->text = text;
    }
    MimePart* last = nullptr;
    while (!closing) {
        // The part's header ends at the next delimiter at the latest, so
        // that a part without its blank line leaves the next part whole.
        const int32_t start = next;
        at = findDelimiter(part->file, part->name, start, limit, &closing, &next);
        // Delimiters one after another enclose no part.
        if (at == start) continue;
        MimePart* p = (MimePart*)VuAlloc(sizeof(MimePart));
        if (!p) return false;
        memset(p, 0, sizeof *p);
        p->file = part->file;
        p->end = at < 0 ? limit : at;
        dos_fseek(part->file, start, 0);
        if (!MimeParsePart(p)) {
            MimeFreeParts(p);
            return false;
        }
        // The parts hang behind the multipart itself.
        (last ? last : part)->next = p;
        last = p;
        p->end = at < 0 ? limit : endBefore(part->file, at, p->bodyStart);
        if (keepsText(p)) {
            char* whole = readRange(part->file, p->headerStart, p->end);
            if (whole) {
                VuFree(p->text);
                p->text = whole;
            }
        }
        if (at < 0) return false;
    }
    dos_fseek(part->file, next, 0);
    return true;
}

bool MimeReadPart(MimePart* part) {
    if (!MimeParsePart(part)) return false;
    if (part->end <= 0) part->end = fileLength(part->file);
    if (part->type == MPT_MULTIPART && part->name) {
        MimeSplitMultipart(part);
        return true;
    }
    char* whole = readRange(part->file, part->headerStart, part->end);
    if (whole) {
        VuFree(part->text);
        part->text = whole;
    }
    return true;
}

void MimeFreeParts(MimePart* first) {
    while (first) {
        MimePart* next = first->next;
        VuFree(first->name);
        VuFree(first->text);
        VuFree(first);
        first = next;
    }
}
