// A stored header parsed into its index record, and the header-value
// helpers the rest of the mail client shares.
#include <ctype.h>
#include <initializer_list>
#include <string.h>

#include "br_kanji.h"
#include "br_settings.h"
#include "mail.h"
#include "vu_heap.h"
#include "vu_codepage.h"

namespace {

bool StartsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool DoubleByte() { return VuQueryCodePage(nullptr) == 932; }

// A decimal as the C library reads one (blanks, a sign, digits), held to a
// range in which the date arithmetic cannot overflow.
int32_t ReadDecimal(const char* text) {
    while (*text == ' ' || *text == '\t') text++;
    int sign = 1;
    if (*text == '+' || *text == '-') sign = *text++ == '-' ? -1 : 1;
    int32_t value = 0;
    for (; *text >= '0' && *text <= '9'; text++)
        if (value < 1000000) value = value * 10 + (*text - '0');
    return sign * value;
}

// The tokens of a date, as the C library's tokenizer cuts them: leading
// separators skipped, the token ends at the next separator (cut out) or at
// the end of the text.
struct Tokens {
    char* rest;
    char* Next(const char* separators) {
        if (!rest) return nullptr;
        rest += strspn(rest, separators);
        if (!*rest) {
            rest = nullptr;
            return nullptr;
        }
        char* token = rest;
        rest += strcspn(rest, separators);
        if (*rest)
            *rest++ = 0;
        else
            rest = nullptr;
        return token;
    }
};

struct ZoneName {
    const char* name;
    int16_t offset;
};
const ZoneName kZones[] = {
    {"JST", 900},  {"UT", 0},     {"GMT", 0},    {"EST", -500}, {"EDT", -400}, {"CST", -600},
    {"CDT", -500}, {"MST", -700}, {"MDT", -600}, {"PST", -800}, {"PDT", -700}, {"A", -100},
    {"B", -200},   {"C", -300},   {"D", -400},   {"E", -500},   {"F", -600},   {"G", -700},
    {"H", -800},   {"I", -900},   {"K", -1000},  {"L", -1100},  {"M", -1200},  {"N", 100},
    {"O", 200},    {"P", 300},    {"Q", 400},    {"R", 500},    {"S", 600},    {"T", 700},
    {"U", 800},    {"V", 900},    {"W", 1000},   {"X", 1100},   {"Y", 1200},
};
static_assert(sizeof kZones / sizeof kZones[0] == 35, "35 zone names");

// A zone as minutes east of Greenwich: a name of the table, or +hhmm.
int32_t ZoneMinutes(const char* zone) {
    int32_t value = 0;
    bool named = false;
    for (const ZoneName& z : kZones)
        if (strcmp(zone, z.name) == 0) {
            value = z.offset;
            named = true;
            break;
        }
    if (!named) value = ReadDecimal(zone);
    const int32_t magnitude = value < 0 ? -value : value;
    const int32_t minutes = magnitude / 100 * 60 + magnitude % 100;
    return value < 0 ? -minutes : minutes;
}

bool LeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32_t MonthLength(int32_t month, int32_t year) {
    static const uint8_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 31;
    return month == 2 && LeapYear(year) ? 29 : days[month - 1];
}

int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Whether a date's first token is the weekday: it ends with a comma or
// names a day. A date may begin with the day of the month instead.
bool IsWeekday(const char* token) {
    const size_t n = strlen(token);
    if (n && token[n - 1] == ',') return true;
    static const char* const days[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
    if (n < 3) return false;
    for (const char* d : days)
        if (tolower((unsigned char)token[0]) == d[0] && tolower((unsigned char)token[1]) == d[1] &&
            tolower((unsigned char)token[2]) == d[2])
            return true;
    return false;
}

// The first needle in text before end (a line that begins there or after
// it is not looked at).
const char* FindBefore(const char* text, const char* end, const char* needle) {
    const char* at = strstr(text, needle);
    return at && (!end || at < end) ? at : nullptr;
}

void ParseDate(MailIndexEntry& e, const char* header, const char* end) {
    const char* at = FindBefore(header, end, "\nDate: ");
    if (!at) return;
    char value[101];
    MailCopyHeaderValue(value, at + 7, 100);
    Tokens t{value};
    char* token = t.Next(" ");
    if (!token) return;
    if (IsWeekday(token) && !(token = t.Next(" "))) return;
    int32_t day = ReadDecimal(token);
    e.day = (uint8_t)day;
    if (!(token = t.Next(" "))) return;
    static const char months[] = "janfebmaraprmayjunjulaugsepoctnovdec";
    int32_t month = 1;
    if (strlen(token) >= 3) {
        char m[4] = {(char)tolower((unsigned char)token[0]), (char)tolower((unsigned char)token[1]),
                     (char)tolower((unsigned char)token[2]), 0};
        for (int i = 0; i < 12; i++)
            if (memcmp(months + i * 3, m, 3) == 0) month = i + 1;
    }
    e.month = (uint8_t)month;
    if (!(token = t.Next(" "))) return;
    int32_t year = ReadDecimal(token);
    if (year < 1000) year += year < 71 ? 2000 : 1900;
    e.year = (int16_t)year;
    if (!(token = t.Next(": "))) return;
    int32_t hour = ReadDecimal(token);
    e.hour = (uint8_t)hour;
    if (!(token = t.Next(":"))) return;
    int32_t minute = ReadDecimal(token);
    e.minute = (uint8_t)minute;
    if (!t.Next(" ")) return;  // the seconds
    if (!(token = t.Next(" \r"))) return;

    // Into the local zone: the difference in minutes, carried up through
    // the hour, the day, the month and the year.
    const char* local = g_Settings.timezone ? g_Settings.timezone : "";
    minute += ZoneMinutes(local) - ZoneMinutes(token);
    hour += FloorDiv(minute, 60);
    minute -= FloorDiv(minute, 60) * 60;
    day += FloorDiv(hour, 24);
    hour -= FloorDiv(hour, 24) * 24;
    // A month out of range cannot come from the parse; the day may.
    while (day < 1) {
        if (--month < 1) {
            month = 12;
            year--;
        }
        day += MonthLength(month, year);
    }
    while (day > MonthLength(month, year)) {
        day -= MonthLength(month, year);
        if (++month > 12) {
            month = 1;
            year++;
        }
    }
    e.year = (int16_t)(year < -32768 ? -32768 : year > 32767 ? 32767 : year);
    e.month = (uint8_t)month;
    e.day = (uint8_t)day;
    e.hour = (uint8_t)hour;
    e.minute = (uint8_t)minute;
}

// Copies the longest start of text, at most limit bytes with the sequence
// that closes a run still open, that splits no character: an escape
// sequence, a pair of a double-byte run, a Shift-JIS pair (code page 932)
// and, with entities set, a character entity outside a double-byte run
// are each whole or not copied at all.
void CopyWhole(char* destination, const char* text, int32_t limit, bool entities) {
    *destination = 0;
    if (!text || limit <= 0) return;
    static const char kClose[] = "\x1b(B";
    const size_t closeLength = 3, length = strlen(text), most = (size_t)limit;
    const bool sjis = DoubleByte();
    size_t cut = 0, i = 0;
    bool cutOpen = false, open = false, pairs = false, opened = false;
    for (;;) {
        // Right after the sequence that opens a run is no place to cut: an
        // empty run would be all that is kept of it.
        if (!opened && i + (open ? closeLength : 0) <= most) {
            cut = i;
            cutOpen = open;
        }
        if (i >= length || i >= most) break;
        const uint8_t c = (uint8_t)text[i];
        size_t step = 1;
        opened = false;
        if (c == 0x1b) {
            size_t j = i + 1;
            while (j < length && (uint8_t)text[j] >= 0x20 && (uint8_t)text[j] <= 0x2f) j++;
            if (j > i + 1 && j < length && (uint8_t)text[j] >= 0x30 && (uint8_t)text[j] <= 0x7e) {
                // ESC $ ... designates a double-byte set; ESC ( B and
                // ESC ( J go back to one-byte text; anything else is a
                // run to close too.
                pairs = text[i + 1] == '$';
                open = !(j == i + 2 && text[i + 1] == '(' && (text[j] == 'B' || text[j] == 'J'));
                opened = open;
                step = j + 1 - i;
            }
        } else if (pairs) {
            if (c >= 0x21 && c <= 0x7e && i + 1 < length && (uint8_t)text[i + 1] >= 0x21 &&
                (uint8_t)text[i + 1] <= 0x7e)
                step = 2;
        } else if (sjis && KanjiIsClass(c, KANJI_SJIS_FIRST) && i + 1 < length &&
                   KanjiIsClass((uint8_t)text[i + 1], KANJI_SJIS_SECOND)) {
            step = 2;
        } else if (entities && c == '&') {
            size_t j = i + 1;
            while (j < length && j - i < 12 && (isalnum((unsigned char)text[j]) || text[j] == '#'))
                j++;
            if (j < length && text[j] == ';') step = j + 1 - i;
        }
        i += step;
        // A character that ends past limit is no place to cut.
        if (i > most) break;
    }
    memcpy(destination, text, cut);
    if (cutOpen) memcpy(destination + cut, kClose, closeLength);
    destination[cut + (cutOpen ? closeLength : 0)] = 0;
}

}  // namespace

void MailParseHeader(int32_t position, const char* text, bool idOnly) {
    if (!text) return;
    // Only the header is read, even when a caller hands over the whole
    // message: a body quoting a header must not stand for this one.
    const char* end = strstr(text, "\r\n\r\n");
    MailIndexEntry* e = nullptr;
    if (!idOnly && g_MailBox.index && position >= 0 && position <= MailIndexSlots())
        e = &g_MailBox.index[position];
    if (e) {
        // 1. The kind of message from its marker line.
        e->flags = 0;
        if (StartsWith(text, "X-Nimbro: sent mail") || StartsWith(text, "Nimbro: sent mail"))
            e->flags |= MIF_SENT;
        if (StartsWith(text, "X-Nimbro: unread mail") || StartsWith(text, "Nimbro: unread mail"))
            e->flags |= MIF_UNREAD;
        // 2, 3. The date in the local zone.
        ParseDate(*e, text, end);
        // 4. The subject.
        const char* at = FindBefore(text, end, "\nSubject: ");
        if (at) {
            char subject[401];
            MailCopyHeaderValue(subject, at + 10, 400);
            MimeDecodeWords(subject);
            MailCopySubject(e->subject, subject, 100);
        } else {
            strcpy(e->subject, "No subject");
        }
        // 5. The correspondent: the addressee in the outbox, else the sender.
        const char* name = g_MailBox.sendBox ? "\nTo: " : "\nFrom: ";
        at = FindBefore(text, end, name);
        e->correspondent[0] = 0;
        if (at) {
            char value[401], person[401], address[401];
            MailCopyHeaderValue(value, at + strlen(name), 400);
            MailSplitAddress(value, person, address);
            char* shown = *person ? person : address;
            MimeDecodeWords(shown);
            char* escaped = MimeEscapeHtml(shown);
            if (escaped) {
                // Cut where neither an entity nor a character is split and
                // no double-byte run is left open.
                CopyWhole(e->correspondent, escaped, 50, true);
                VuFree(escaped);
            }
        }
    }
    // 6. The Message-ID, of this header only: a message without one must
    // not be taken for the one parsed before it.
    const char* id = FindBefore(text, end, "\nMessage-Id: ");
    if (!id) id = FindBefore(text, end, "\nMessage-ID: ");
    if (id)
        MailCopyHeaderValue(g_MailBox.lastMessageId, id + 13, sizeof g_MailBox.lastMessageId - 1);
    else
        g_MailBox.lastMessageId[0] = 0;
    // 7.
    if (e) e->flags |= MIF_PRESENT;
}

void MailCopyHeaderValue(char* destination, const char* source, int32_t limit) {
    if (!destination) return;
    int32_t n = 0;
    while (source && *source && n < limit) {
        if (source[0] == '\r' && source[1] == '\n') {
            // A folded line goes on after its one blank or tab.
            if (source[2] != ' ' && source[2] != '\t') break;
            source += 3;
            continue;
        }
        destination[n++] = *source++;
    }
    destination[n] = 0;
}

void MailSplitAddress(const char* text, char* name, char* address) {
    *name = *address = 0;
    if (!text) return;
    const char* open = nullptr;
    const char* close = nullptr;
    bool quoted = false;
    for (const char* p = text; *p; p++) {
        if (*p == '"')
            quoted = !quoted;
        else if (!quoted && !open && *p == '<')
            open = p;
        else if (!quoted && open && *p == '>') {
            close = p;
            break;
        }
    }
    if (open) {
        size_t n = 0;
        for (const char* p = text; p < open; p++)
            if (*p != '"') name[n++] = *p;
        name[n] = 0;
        const char* end = close ? close : open + strlen(open);
        memcpy(address, open + 1, (size_t)(end - open - 1));
        address[end - open - 1] = 0;
    } else if (const char* paren = strchr(text, '(')) {
        const char* end = strchr(paren + 1, ')');
        if (!end) end = paren + strlen(paren);
        memcpy(name, paren + 1, (size_t)(end - paren - 1));
        name[end - paren - 1] = 0;
        memcpy(address, text, (size_t)(paren - text));
        address[paren - text] = 0;
    } else {
        strcpy(address, text);
    }
    for (char* s : {name, address}) {
        size_t start = strspn(s, " \t");
        size_t n = strlen(s + start);
        memmove(s, s + start, n + 1);
        while (n && (s[n - 1] == ' ' || s[n - 1] == '\t')) s[--n] = 0;
    }
}

void MailCopySubject(char* destination, const char* subject, int32_t limit) {
    if (destination) CopyWhole(destination, subject, limit, false);
}
