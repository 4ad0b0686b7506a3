// The resource compiler's work: a resource source (tools/README.md) becomes
// the bytes of a ".RES" module, a chain of 12-byte headers (FFh, type, FFh,
// id, flags, size), each followed by its data, with string tables,
// accelerator tables, menu and dialog templates, pointers and bitmaps laid
// out as the window system reads them.
#include "rc.h"

#include <ctype.h>
#include <png.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

namespace {

// RcCompile runs a Parser over the source; each statement's method turns its text into finished
// bytes and hands them to Add, and the collected resources are then joined behind their headers.
// Lexer delivers one token at a time and Parser holds one in tok: a parsing method finds its first
// token there and leaves the token after its last. Strings are gathered until the source ends,
// because one table holds sixteen of them. Mistakes are thrown by Fail rather than returned. The
// source name and directory are globals set before parsing, so two compilations cannot run at
// once.
typedef std::vector<uint8_t> Bytes;

std::string g_source;     // source file name, for messages
std::string g_sourceDir;  // directory that image and data file names are relative to

// A mistake in the source ends the compilation; RcCompile reports it.
struct RcFailure {
    std::string message;
};

// The text is cut at 511 bytes. As this does not return, callers go on without an else branch;
// Number relies on that, since its v would otherwise stay unset.
[[noreturn]] void Fail(int line, const char* fmt, ...) {
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    throw RcFailure{g_source + ":" + std::to_string(line) + ": " + text};
}

void Put8(Bytes& b, uint32_t v) { b.push_back((uint8_t)v); }
// The low byte goes first and bits above the sixteenth are dropped, so a caller that cares about
// the range must check it before.
void Put16(Bytes& b, uint32_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Overwrites bytes that exist already; it serves for sizes, counts and offsets that are known only
// after later data has been added.
void Set16(Bytes& b, size_t at, uint32_t v) {
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}
void Set32(Bytes& b, size_t at, uint32_t v) {
    Set16(b, at, v & 0xFFFF);
    Set16(b, at + 2, v >> 16);
}
void PutText(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

// Adds to whatever out already holds, and may have added part of the file when it answers false.
bool ReadFile(const std::string& name, Bytes* out) {
    FILE* f = fopen(name.c_str(), "rb");
    if (!f) return false;
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    bool ok = !ferror(f);  // a directory opens but cannot be read
    fclose(f);
    return ok;
}

// ---- tokens ----

enum TokKind { T_END, T_NUM, T_STR, T_CHAR, T_WORD, T_LBRACE, T_RBRACE };

struct Token {
    TokKind kind;
    std::string text;  // word or string bytes
    long long value;   // number or character
    int line;
};

// Keeps a reference to the source bytes, which must outlive it. line grows as newlines are
// skipped, so a token carries the line it starts on.
struct Lexer {
    const Bytes& src;
    size_t pos = 0;
    int line = 1;
    bool dbcs = false;  // the source's strings are Shift-JIS
    explicit Lexer(const Bytes& s) : src(s) {}

    // False for any byte until CODEPAGE 932 has been read; before that a byte of 81h or more in a
    // string stands for itself.
    bool Lead(uint8_t c) const {
        return dbcs && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC));
    }
    // Bytes come back as 0-255 and the end as -1, so a zero byte in the source is not taken for
    // its end.
    int Peek(size_t k = 0) const { return pos + k < src.size() ? src[pos + k] : -1; }

    // Called with the backslash already passed. \x takes one or two digits, so \x41B is the byte
    // 41h and then the letter B; \0 takes no digits after it.
    int Escape() {
        int c = Peek();
        if (c < 0) Fail(line, "unterminated literal");
        pos++;
        switch (c) {
            case 'n': return '\n';
            case 'r': return '\r';
            case 't': return '\t';
            case '0': return 0;
            case '\\': return '\\';
            case '"': return '"';
            case '\'': return '\'';
            case 'x': {
                int v = 0, n = 0;
                while (n < 2 && isxdigit(Peek())) {
                    int d = Peek();
                    v = v * 16 + (isdigit(d) ? d - '0' : (tolower(d) - 'a' + 10));
                    pos++, n++;
                }
                if (!n) Fail(line, "\\x needs hex digits");
                return v;
            }
            default: Fail(line, "unknown escape \\%c", c);
        }
    }

    Token Next() {
        for (;;) {
            int c = Peek();
            if (c == '\n') line++;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                pos++;
                continue;
            }
            // The skipping stops before the newline, so that the next turn of the loop counts the
            // line.
            if (c == '#') {
                while (Peek() >= 0 && Peek() != '\n') pos++;
                continue;
            }
            break;
        }
        Token t{T_END, "", 0, line};
        int c = Peek();
        if (c < 0) return t;
        if (c == '{' || c == '}') {
            pos++;
            t.kind = c == '{' ? T_LBRACE : T_RBRACE;
            return t;
        }
        if (c == '"') {
            pos++;
            t.kind = T_STR;
            for (;;) {
                int d = Peek();
                // Strings may not run over a line end, so a missing quote is reported on its own
                // line and not at the end of the source.
                if (d < 0 || d == '\n') Fail(line, "unterminated string");
                pos++;
                if (d == '"') break;
                if (Lead((uint8_t)d)) {
                    // The second byte of a double-byte character is taken as
                    // it is, even when it looks like "\" or a quote.
                    t.text += (char)d;
                    int e = Peek();
                    if (e < 0 || e == '\n') Fail(line, "broken double-byte character");
                    t.text += (char)e;
                    pos++;
                    continue;
                }
                t.text += (char)(d == '\\' ? Escape() : d);
            }
            return t;
        }
        if (c == '\'') {
            pos++;
            int d = Peek();
            if (d < 0) Fail(line, "unterminated character");
            pos++;
            t.value = d == '\\' ? Escape() : d;
            if (Peek() != '\'') Fail(line, "character literal holds one character");
            pos++;
            t.kind = T_CHAR;
            return t;
        }
        // A minus sign belongs to a number only with a digit right behind it. The whole run of
        // letters and digits is taken, so 12ab is refused and not read as 12 and a word. Base 0
        // makes 0x10 sixteen and 010 eight.
        if (isdigit(c) || (c == '-' && isdigit(Peek(1)))) {
            size_t start = pos;
            pos++;
            while (isalnum(Peek())) pos++;
            std::string s((const char*)&src[start], pos - start);
            char* end = nullptr;
            t.value = strtoll(s.c_str(), &end, 0);
            if (*end) Fail(line, "bad number %s", s.c_str());
            t.kind = T_NUM;
            return t;
        }
        if (isalpha(c) || c == '_') {
            size_t start = pos;
            while (isalnum(Peek()) || Peek() == '_') pos++;
            t.text.assign((const char*)&src[start], pos - start);
            t.kind = T_WORD;
            return t;
        }
        Fail(line, "unexpected character '%c'", c);
    }
};

// ---- parser state ----

struct Resource {
    uint32_t type, id;
    Bytes data;
};

struct Parser {
    Lexer lex;
    Token tok;
    // In the order of the module: the statements' resources as they come, then the string tables.
    std::vector<Resource> out;
    std::map<uint32_t, std::string> strings;
    // A name can be used only after its DEFINE, and a second DEFINE of it replaces the value.
    std::map<std::string, long long> names;  // DEFINE'd constants

    // The first token is read at once, so a bad character at the start of the source throws from
    // here already.
    explicit Parser(const Bytes& s) : lex(s) { tok = lex.Next(); }

    void Advance() { tok = lex.Next(); }
    bool IsWord(const char* w) const { return tok.kind == T_WORD && tok.text == w; }
    // Moves on only when the word matches and otherwise leaves tok alone, so alternatives can be
    // tried one after another. A quoted string with the same letters does not match.
    bool Accept(const char* w) {
        if (!IsWord(w)) return false;
        Advance();
        return true;
    }
    void Expect(TokKind k, const char* what) {
        if (tok.kind != k) Fail(tok.line, "expected %s", what);
        Advance();
    }
    long long Number(const char* what) {
        long long v;
        if (tok.kind == T_NUM || tok.kind == T_CHAR) {
            v = tok.value;
        } else if (tok.kind == T_WORD && names.count(tok.text)) {
            v = names[tok.text];
        } else {
            Fail(tok.line, "expected %s (a number)", what);
        }
        Advance();
        // "A | B" combines flags.
        while (tok.kind == T_WORD && tok.text == "OR") {
            Advance();
            // The inner call takes the rest of the chain: 0x10 OR 0x4 OR 1 gives 15h.
            v |= Number(what);
        }
        return v;
    }
    long long Ranged(const char* what, long long lo, long long hi) {
        // The line is noted before Number moves on, so the message names the line of the number.
        // The limits apply to the combined value of an OR chain.
        int line = tok.line;
        long long v = Number(what);
        if (v < lo || v > hi) Fail(line, "%s %lld outside %lld..%lld", what, v, lo, hi);
        return v;
    }
    uint32_t Id() { return (uint32_t)Ranged("identifier", 0, 65535); }
    std::string String(const char* what) {
        if (tok.kind != T_STR) Fail(tok.line, "expected %s (a string)", what);
        std::string s = tok.text;
        Advance();
        return s;
    }

    // Type and id together must be unique. String tables pass through here too, so a RESOURCE
    // statement of type 5 can clash with one of them.
    void Add(uint32_t type, uint32_t id, Bytes data, int line) {
        for (const Resource& r : out)
            if (r.type == type && r.id == id)
                Fail(line, "resource type %u id %u given twice", type, id);
        out.push_back(Resource{type, id, std::move(data)});
    }

    void Run() {
        while (tok.kind != T_END) {
            int line = tok.line;
            if (Accept("CODEPAGE")) {
                long cp = Number("code page");
                // The token after the number has been read under the old setting; that makes no
                // difference to a statement word, and the strings that follow it are read under
                // the new one.
                lex.dbcs = cp == 932;
            } else if (Accept("DEFINE")) {
                if (tok.kind != T_WORD) Fail(line, "DEFINE needs a name");
                std::string n = tok.text;
                Advance();
                names[n] = Number("value");
            } else if (Accept("STRINGS")) {
                // Several STRINGS groups add to one common collection, so an id must be unique
                // across all of them.
                Strings();
            } else if (Accept("ACCELERATORS")) {
                Accelerators(line);
            } else if (Accept("MENU")) {
                Menu(line);
            } else if (Accept("DIALOG")) {
                Dialog(line);
            } else if (Accept("POINTER")) {
                Pointer(line);
            } else if (Accept("BITMAP")) {
                BitmapRes(line);
            } else if (Accept("RESOURCE")) {
                uint32_t type = (uint32_t)Ranged("type", 1, 65535);
                uint32_t id = Id();
                std::string file = String("file name");
                Bytes data;
                if (!ReadFile(g_sourceDir + file, &data))
                    Fail(line, "cannot read %s", file.c_str());
                Add(type, id, data, line);
            } else {
                Fail(line, "unknown statement %s", tok.text.c_str());
            }
        }
        // String tables: strings 16k..16k+15 in block k + 1.
        std::map<uint32_t, Bytes> blocks;
        for (auto& [id, text] : strings) {
            // String 37 belongs to block 3, which holds 32 to 47. Up to sixteen ids lead to the
            // same block, which is built in full when the first of them comes up.
            uint32_t k = id / 16 + 1;
            if (blocks.count(k)) continue;
            Bytes b;
            Put16(b, 0);
            for (uint32_t i = 0; i < 16; i++) {
                auto it = strings.find((k - 1) * 16 + i);
                if (it == strings.end()) {
                    Put8(b, 0);
                } else {
                    // The length counts the closing zero: OK is written as 3, O, K, 0. This is why
                    // Strings allows 254 bytes at most. An id without a string takes a single zero
                    // byte.
                    Put8(b, (uint32_t)it->second.size() + 1);
                    PutText(b, it->second);
                }
            }
            blocks[k] = b;
        }
        for (auto& [k, b] : blocks) Add(5, k, b, 0);
    }

    void Strings() {
        Expect(T_LBRACE, "{");
        while (tok.kind != T_RBRACE) {
            int line = tok.line;
            uint32_t id = Id();
            std::string s = String("text");
            if (s.size() > 254) Fail(line, "string %u is longer than 254 bytes", id);
            if (strings.count(id)) Fail(line, "string %u given twice", id);
            strings[id] = s;
        }
        Advance();
    }

    // Accelerator table: count, code page, then (flags, key, command) entries.
    void Accelerators(int line) {
        uint32_t id = Id();
        Expect(T_LBRACE, "{");
        // The entries are gathered apart because their count goes in front of them.
        Bytes entries;
        uint32_t n = 0;
        while (tok.kind != T_RBRACE) {
            // CHAR, VKEY and SCAN exclude one another, while the words after them only add bits:
            // VKEY with CTRL and COMMAND gives 12h.
            uint32_t flags = 0, key = 0;
            if (Accept("CHAR")) {
                flags = 1;
                key = (uint32_t)Ranged("character", 0, 65535);
            } else if (Accept("VKEY")) {
                flags = 2;
                key = (uint32_t)Ranged("virtual key", 0, 65535);
            } else if (Accept("SCAN")) {
                flags = 4;
                key = (uint32_t)Ranged("scan code", 0, 255);
            } else {
                Fail(tok.line, "accelerator entry begins with CHAR, VKEY or SCAN");
            }
            for (;;) {
                if (Accept("SHIFT"))
                    flags |= 8;
                else if (Accept("CTRL"))
                    flags |= 0x10;
                else if (Accept("ALT"))
                    flags |= 0x20;
                else if (Accept("LONE"))
                    flags |= 0x40;
                else
                    break;
            }
            // COMMAND adds no bit, but one of the three words must be there.
            if (Accept("COMMAND")) {
            } else if (Accept("SYSCOMMAND")) {
                flags |= 0x100;
            } else if (Accept("HELP")) {
                flags |= 0x200;
            } else {
                Fail(tok.line,
                     "accelerator entry ends with COMMAND, SYSCOMMAND or HELP and a number");
            }
            uint32_t cmd = (uint32_t)Ranged("command", 0, 65535);
            Put16(entries, flags);
            Put16(entries, key);
            Put16(entries, cmd);
            n++;
        }
        Advance();
        Bytes b;
        Put16(b, n);
        // Any code page other than 932 is written as 850.
        Put16(b, lex.dbcs ? 932 : 850);
        b.insert(b.end(), entries.begin(), entries.end());
        Add(8, id, b, line);
    }

    // Menu template: size, version, two words, item count, then the items;
    // an item with a submenu is followed by the submenu's own template.
    void MenuLevel(Bytes& b, uint32_t version) {
        // Size and count are held open with zeros and filled in at the end. A submenu is appended
        // by a nested call before that, so the size of a level takes in the levels below it.
        size_t start = b.size();
        Put16(b, 0);
        Put16(b, version);
        Put16(b, 0);
        Put16(b, 0);
        size_t countAt = b.size();
        Put16(b, 0);
        if (version == 1) Put16(b, 0);  // no presentation parameters
        uint32_t n = 0;
        Expect(T_LBRACE, "{");
        while (tok.kind != T_RBRACE) {
            uint32_t style = 0, attr = 0, id = 0;
            std::string text;
            bool hasText = true;
            if (Accept("ITEM")) {
                text = String("item text");
                id = Id();
                style = 1;
            } else if (Accept("BITMAPITEM")) {
                // The bitmap's number is stored as text: 12 becomes #12.
                text = "#" + std::to_string(Ranged("bitmap id", 1, 65535));
                id = Id();
                style = 2;
            } else if (Accept("SEPARATOR")) {
                style = 4;
                hasText = false;
            } else {
                Fail(tok.line, "menu entry begins with ITEM, BITMAPITEM or SEPARATOR");
            }
            for (;;) {
                if (Accept("STYLE"))
                    style |= (uint32_t)Ranged("style", 0, 65535);
                else if (Accept("ATTR"))
                    attr |= (uint32_t)Ranged("attribute", 0, 65535);
                else
                    break;
            }
            // An opening brace after the item starts its submenu, and style 10h is then set
            // without being asked for.
            bool sub = tok.kind == T_LBRACE;
            if (sub) style |= 0x10;
            // Bits 4 and 8 are tested here. The text of an ITEM with STYLE 8 must still be given
            // in the source, but it is not written.
            if (style & 0xC) hasText = false;  // separators and owner-drawn items carry no text
            Put16(b, style);
            Put16(b, attr);
            Put16(b, id);
            if (hasText) PutText(b, text);
            // Style 10h announces a template right behind the item, so the bit is refused when no
            // submenu follows.
            if (sub)
                MenuLevel(b, version);
            else if (style & 0x10)
                Fail(tok.line, "item with STYLE 0x10 needs a submenu");
            n++;
        }
        Advance();
        Set16(b, countAt, n);
        Set16(b, start, (uint32_t)(b.size() - start));
    }

    void Menu(int line) {
        uint32_t id = Id();
        uint32_t version = 0;
        if (Accept("VERSION")) version = (uint32_t)Ranged("version", 0, 1);
        Bytes b;
        MenuLevel(b, version);
        Add(3, id, b, line);
    }

    // Dialog template: 14-byte header, then 30-byte item records depth
    // first, then the texts, class names and control data they point at.
    struct Item {
        // Chooses between className and cls. The frame has neither in the source and is written
        // with class 0.
        bool namedClass = false;
        uint32_t cls = 0;
        std::string className, text;
        uint32_t style = 0, id = 0;
        int32_t x = 0, y = 0, cx = 0, cy = 0;
        Bytes ctlData;
        // Tells an empty CTLDATA group from none at all: the first is written with an offset, the
        // second with FFFFh.
        bool hasCtlData = false;
        std::vector<Item> children;
    };

    // own marks the FRAME, which has no class in the source and alone may give FLAGS. STYLE and
    // CTLDATA may come in any order and more than once, adding up. Children are read by the same
    // method, to any depth.
    void ItemBody(Item& it, bool own) {
        if (!own) {
            if (tok.kind == T_STR) {
                it.namedClass = true;
                it.className = String("class name");
            } else {
                it.cls = (uint32_t)Ranged("class", 1, 65535);
            }
        }
        it.text = String("text");
        it.id = Id();
        it.x = (int32_t)Ranged("x", -32768, 32767);
        it.y = (int32_t)Ranged("y", -32768, 32767);
        it.cx = (int32_t)Ranged("cx", -32768, 32767);
        it.cy = (int32_t)Ranged("cy", -32768, 32767);
        for (;;) {
            if (Accept("STYLE")) {
                // Number and not Ranged, since a style may use all 32 bits.
                it.style |= (uint32_t)Number("style");
            } else if (own && Accept("FLAGS")) {
                // Frame-create flags: the first 32 bits of the control data.
                it.hasCtlData = true;
                Bytes f;
                Put32(f, (uint32_t)Number("frame-create flags"));
                // Put in front of what is there, so the result is the same whether FLAGS or
                // CTLDATA comes first.
                it.ctlData.insert(it.ctlData.begin(), f.begin(), f.end());
            } else if (Accept("CTLDATA")) {
                it.hasCtlData = true;
                Expect(T_LBRACE, "{");
                while (tok.kind != T_RBRACE) Put16(it.ctlData, (uint32_t)Ranged("word", 0, 65535));
                Advance();
            } else {
                break;
            }
        }
        if (tok.kind == T_LBRACE) {
            Advance();
            while (tok.kind != T_RBRACE) {
                if (!Accept("CONTROL")) Fail(tok.line, "dialog children begin with CONTROL");
                Item c;
                ItemBody(c, false);
                it.children.push_back(std::move(c));
            }
            Advance();
        }
    }

    // An item goes before its children: a frame with A and B, where A holds C, gives frame, A, C,
    // B. With the child counts in the records the tree can be rebuilt. The list points into the
    // tree, which must not change while the list is in use.
    void Flatten(const Item& it, std::vector<const Item*>& list) {
        list.push_back(&it);
        for (const Item& c : it.children) Flatten(c, list);
    }

    void Dialog(int line) {
        uint32_t id = Id();
        uint32_t focus = 0xFFFF;
        if (Accept("FOCUS")) focus = Id();
        Expect(T_LBRACE, "{");
        if (!Accept("FRAME")) Fail(tok.line, "a dialog holds one FRAME");
        Item own;
        ItemBody(own, true);
        Expect(T_RBRACE, "}");
        std::vector<const Item*> items;
        Flatten(own, items);
        // All records are laid down as zeros first, so what is appended later lies behind them.
        // With two items the first appended text starts at 14 + 60 = 74.
        Bytes b(14 + 30 * items.size(), 0);
        Set16(b, 2, lex.dbcs ? 932 : 850);
        Set16(b, 4, 14);
        Set16(b, 10, focus);
        auto offsetOf = [&](size_t at) {
            // FFFFh stands for no control data in the last field of a record, so it cannot serve
            // as an offset too.
            if (at > 0xFFFE) Fail(line, "dialog template larger than 64 KB");
            return (uint32_t)at;
        };
        for (size_t i = 0; i < items.size(); i++) {
            const Item& it = *items[i];
            size_t r = 14 + 30 * i;
            Set16(b, r + 0, 30);
            Set16(b, r + 2, (uint32_t)it.children.size());
            Set16(b, r + 4, it.namedClass ? 1 : 0);
            if (it.namedClass) {
                // The offset is the size before the name is added, so this must come before
                // PutText. Without a named class the same field holds the class number, and the
                // word before it tells which.
                Set16(b, r + 6, offsetOf(b.size()));
                PutText(b, it.className);
            } else {
                Set16(b, r + 6, it.cls);
            }
            // The closing zero is not counted here, unlike in the string tables.
            Set16(b, r + 8, (uint32_t)it.text.size());
            Set16(b, r + 10, offsetOf(b.size()));
            PutText(b, it.text);
            Set32(b, r + 12, it.style);
            // Negative positions are kept as 16-bit two's complement: -5 becomes FFFBh.
            Set16(b, r + 16, (uint32_t)it.x & 0xFFFF);
            Set16(b, r + 18, (uint32_t)it.y & 0xFFFF);
            Set16(b, r + 20, (uint32_t)it.cx & 0xFFFF);
            Set16(b, r + 22, (uint32_t)it.cy & 0xFFFF);
            Set16(b, r + 24, it.id);
            Set16(b, r + 26, 0xFFFF);
            if (it.hasCtlData) {
                Set16(b, r + 28, offsetOf(b.size()));
                b.insert(b.end(), it.ctlData.begin(), it.ctlData.end());
            } else {
                Set16(b, r + 28, 0xFFFF);
            }
        }
        Set16(b, 0, offsetOf(b.size()));
        Add(4, id, b, line);
    }

    // ---- images ----

    struct Image {
        uint32_t w = 0, h = 0;
        std::vector<uint8_t> rgba;  // top row first
        // Four bytes a pixel, row after row; x and y must be below w and h.
        const uint8_t* At(uint32_t x, uint32_t y) const { return &rgba[(y * w + x) * 4]; }
    };

    // Whatever colour type the file has, libpng delivers red, green, blue and alpha bytes. The
    // format must be set between the two calls, because PNG_IMAGE_SIZE and the decoding depend on
    // it.
    Image LoadPng(const std::string& file, int line) {
        std::string path = g_sourceDir + file;
        png_image img;
        memset(&img, 0, sizeof img);
        img.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&img, path.c_str()))
            Fail(line, "cannot read %s: %s", file.c_str(), img.message);
        img.format = PNG_FORMAT_RGBA;
        Image out;
        out.w = img.width;
        out.h = img.height;
        out.rgba.resize(PNG_IMAGE_SIZE(img));
        if (!png_image_finish_read(&img, nullptr, out.rgba.data(), 0, nullptr))
            Fail(line, "cannot decode %s: %s", file.c_str(), img.message);
        return out;
    }

    // The 16 colours of the VGA driver's colour table.
    static const uint8_t (*Vga())[3] {
        // In the order red, green, blue; the place in the table is the 4-bit pixel value.
        static const uint8_t pal[16][3] = {
            {0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
            {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
            {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
            {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
        };
        return pal;
    }
    // Takes the least sum of squared differences; on a tie the lower number stays. Grey 160 lies
    // 32 from both 192 and 128 and becomes colour 7.
    static uint32_t Nearest(const uint8_t* px) {
        uint32_t best = 0, bestD = ~0u;
        for (uint32_t i = 0; i < 16; i++) {
            int dr = px[0] - Vga()[i][0], dg = px[1] - Vga()[i][1], db = px[2] - Vga()[i][2];
            uint32_t d = (uint32_t)(dr * dr + dg * dg + db * db);
            if (d < bestD) bestD = d, best = i;
        }
        return best;
    }
    static bool Opaque(const uint8_t* px) { return px[3] >= 128; }
    // The weights add up to 100, hence the limit of 128 * 100. Pure red gives 7650 and is dark,
    // pure green gives 15045 and is not. A transparent pixel is never dark.
    static bool Dark(const uint8_t* px) {
        return Opaque(px) && (px[0] * 30 + px[1] * 59 + px[2] * 11) < 128 * 100;
    }
    // The bitmap information header: one plane and no compression, for which the image size may be
    // left 0.
    static void InfoHeader(Bytes& b, uint32_t w, uint32_t h, uint32_t bits, uint32_t colours) {
        Put32(b, 40);
        Put32(b, w);
        Put32(b, h);
        Put16(b, 1);
        Put16(b, bits);
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, 2835);
        Put32(b, 2835);
        Put32(b, colours);
        Put32(b, 0);
    }
    // Blue goes first and a zero byte last. The 16 entries make the 64 bytes that Pointer adds
    // into its sizes.
    static void VgaTable(Bytes& b) {
        for (int i = 0; i < 16; i++) {
            Put8(b, Vga()[i][2]);
            Put8(b, Vga()[i][1]);
            Put8(b, Vga()[i][0]);
            Put8(b, 0);
        }
    }

    // Pointer: a 1-bit image twice the pointer's height (XOR half in the
    // lower rows, AND half in the upper rows) and a 4-bit colour image of the
    // pointer's size, both 40 x 40 pixels as the display drivers want them.
    void Pointer(int line) {
        uint32_t id = Id();
        std::string file = String("PNG file name");
        uint32_t hx = 0, hy = 0;
        if (!Accept("HOTSPOT")) Fail(tok.line, "POINTER needs HOTSPOT x y");
        hx = (uint32_t)Ranged("hotspot x", 0, 39);
        hy = (uint32_t)Ranged("hotspot y", 0, 39);  // from the lower-left corner
        Image img = LoadPng(file, line);
        // The row buffers and offsets below are fixed for this size.
        if (img.w != 40 || img.h != 40) Fail(line, "%s: pointers are 40 x 40 pixels", file.c_str());
        const uint32_t W = 40, H = 40;
        // A 14-byte file header, the 40-byte information header and two colours of 4 bytes make
        // 62. With the second block's headers and colours the pixels start at 62 + 126 = 188.
        const uint32_t A = 62;  // second image block
        const uint32_t bitsAt = A + 8 + 14 + 40 + 64;
        Bytes b;
        Put8(b, 'C');
        Put8(b, 'P');
        Put32(b, A);
        Put16(b, hx);
        Put16(b, hy);
        Put32(b, bitsAt);
        InfoHeader(b, W, 2 * H, 1, 2);
        Put32(b, 0x000000);
        Put32(b, 0xFFFFFF);
        // Second block: an 8-byte entry header, then the colour image's
        // file and information headers and the VGA colour table.
        Put8(b, 'B');
        Put8(b, 'A');
        Put32(b, 8 + 14 + 40 + 64);
        Put16(b, 0);
        Put8(b, 'C');
        Put8(b, 'P');
        Put32(b, 14 + 40 + 64);
        Put16(b, hx);
        Put16(b, hy);
        // The colour rows lie behind both masks: 188 + 2 * 40 * 8 = 828.
        Put32(b, bitsAt + 2 * H * 8);
        InfoHeader(b, W, H, 4, 16);
        VgaTable(b);
        // Catches a change to the headers above that was not carried over to the offsets already
        // written in them.
        if (b.size() != bitsAt) Fail(line, "internal: pointer header size");
        // Mask rows of 8 bytes, bottom row first: the XOR half, then the AND half.
        Bytes xorRows, andRows, colourRows;
        for (uint32_t r = 0; r < H; r++) {
            uint32_t y = H - 1 - r;  // image rows are top first
            // At one bit, 40 pixels need 5 bytes, filled up to 8 because rows are a multiple of
            // four bytes; at four bits they need 20, which is one already.
            uint8_t x8[8] = {}, a8[8] = {}, c20[20] = {};
            for (uint32_t x = 0; x < W; x++) {
                const uint8_t* px = img.At(x, y);
                if (!Opaque(px)) {
                    // A transparent pixel has AND 1 and XOR 0, which leaves the screen as it is.
                    // An opaque one has AND 0, and XOR then decides: 0 for dark, 1 for light.
                    a8[x / 8] |= (uint8_t)(0x80 >> (x % 8));
                    continue;
                }
                uint32_t c = Nearest(px);
                if (!Dark(px)) x8[x / 8] |= (uint8_t)(0x80 >> (x % 8));
                // The left pixel of a pair takes the upper four bits, so x = 5 goes into the lower
                // half of byte 2.
                c20[x / 2] |= (uint8_t)(x % 2 ? c : c << 4);
            }
            xorRows.insert(xorRows.end(), x8, x8 + 8);
            andRows.insert(andRows.end(), a8, a8 + 8);
            colourRows.insert(colourRows.end(), c20, c20 + 20);
        }
        // The offsets written above count on this order.
        b.insert(b.end(), xorRows.begin(), xorRows.end());
        b.insert(b.end(), andRows.begin(), andRows.end());
        b.insert(b.end(), colourRows.begin(), colourRows.end());
        Add(1, id, b, line);
    }

    // Bitmap: a BMP file image. MONO: 1 bit, dark opaque pixels are 1 (drawn
    // in the foreground colour); COLOR: 4 bits in the VGA colours; TRUE: 24.
    void BitmapRes(int line) {
        uint32_t id = Id();
        std::string file = String("PNG file name");
        uint32_t bits = 4;
        if (Accept("MONO"))
            bits = 1;
        else if (Accept("COLOR"))
            bits = 4;
        else if (Accept("TRUE"))
            bits = 24;
        Image img = LoadPng(file, line);
        uint32_t colours = bits == 1 ? 2 : bits == 4 ? 16 : 0;
        // Rows are filled up to 32 bits: 33 pixels at one bit take 8 bytes, 5 pixels at 24 bits
        // take 16.
        uint32_t row = ((img.w * bits + 31) / 32) * 4;
        // This gives 62 for MONO, 118 for COLOR and 54 for TRUE, which has no colour table.
        uint32_t offBits = 14 + 40 + colours * 4;
        Bytes b;
        Put8(b, 'B');
        Put8(b, 'M');
        Put32(b, offBits + row * img.h);
        Put16(b, 0);
        Put16(b, 0);
        Put32(b, offBits);
        InfoHeader(b, img.w, img.h, bits, colours);
        if (bits == 1) {
            Put32(b, 0x000000);
            Put32(b, 0xFFFFFF);
        } else if (bits == 4) {
            VgaTable(b);
        }
        for (uint32_t r = 0; r < img.h; r++) {
            uint32_t y = img.h - 1 - r;
            Bytes line8(row, 0);
            for (uint32_t x = 0; x < img.w; x++) {
                const uint8_t* px = img.At(x, y);
                if (bits == 1) {
                    if (Dark(px)) line8[x / 8] |= (uint8_t)(0x80 >> (x % 8));
                } else if (bits == 4) {
                    // Transparent pixels become white, colour 15. In MONO they are left 0, and
                    // TRUE takes the colour bytes without looking at alpha.
                    uint32_t c = Opaque(px) ? Nearest(px) : 15;
                    line8[x / 2] |= (uint8_t)(x % 2 ? c : c << 4);
                } else {
                    line8[x * 3 + 0] = px[2];
                    line8[x * 3 + 1] = px[1];
                    line8[x * 3 + 2] = px[0];
                }
            }
            b.insert(b.end(), line8.begin(), line8.end());
        }
        Add(2, id, b, line);
    }
};

}  // namespace

bool RcCompile(const std::vector<uint8_t>& source, const std::string& name, const std::string& dir,
               std::vector<uint8_t>* module, std::string* error) {
    // Both are set before the Parser is made, since its constructor can already fail and needs the
    // name for the message.
    g_source = name;
    g_sourceDir = dir;
    // The bytes are gathered here and handed over at the end, so the caller's vector stays as it
    // was when the compilation fails.
    Bytes res;
    try {
        Parser p(source);
        p.Run();
        for (const Resource& r : p.out) {
            Put8(res, 0xFF);
            Put16(res, r.type);
            Put8(res, 0xFF);
            Put16(res, r.id);
            Put16(res, 0);
            Put32(res, (uint32_t)r.data.size());
            res.insert(res.end(), r.data.begin(), r.data.end());
        }
    } catch (const RcFailure& f) {
        // error may be null when the caller does not want the message.
        if (error) *error = f.message;
        return false;
    }
    *module = std::move(res);
    return true;
}
