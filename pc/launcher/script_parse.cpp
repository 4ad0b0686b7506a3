// Parsing of the input script: one command a line.
//   wait MS | wait-idle MS | type TEXT | key NAME | mouse X Y
//   click X Y [left|right] | drag X1 Y1 X2 Y2 | screenshot FILE | quit
// Blank lines and lines starting with # are ignored.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <sstream>

#include "datafile.h"
#include "dev_api.h"
#include "script_impl.h"

namespace {

// 4 * 1048576 bytes. The message PcFrontStart prints for an unreadable script names this 4 MB
// limit too, so the two must change together.
constexpr size_t kScriptMax = 4u << 20;

// Takes digits only, so a sign or a blank is refused and the result is never negative. At most
// nine digits means at most 999999999, which fits an int, so atoi cannot overflow.
bool Num(const std::string& s, int* out) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    *out = atoi(s.c_str());
    return true;
}

// Returns the parser's -1 so that a failed check can report and leave in one statement. The line
// number set earlier stays in cmd for the message.
int Bad(ScriptCmd* cmd, const std::string& msg) {
    cmd->kind = ScriptKind::Bad;
    cmd->text = msg;
    return -1;
}

// The first character of text the keyboard cannot type (as it is written in
// the line), or empty when it can type all of it.
std::string Untypable(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const uint8_t b = (uint8_t)text[i];
        // The length comes from the UTF-8 lead byte: 0xE6 masked with 0xF0 is 0xE0, so three bytes
        // are tested as one character.
        size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        // A sequence cut off by the end of the text is shortened to what is left, so i ends
        // exactly at text.size().
        if (i + len > text.size()) len = text.size() - i;
        const std::string ch = text.substr(i, len);
        uint16_t w[4];
        if (PcKeyWordsOfText(ch.c_str(), w, 4) == 0) {
            // Printable ASCII is shown in quotes, anything else as hex bytes such as E6 97 A5. A
            // character has at most four bytes, so at most 11 digits and blanks go into hex.
            if (b >= 0x20 && b < 0x7F) return "'" + ch + "'";
            char hex[48] = "";
            for (unsigned char c : ch) snprintf(hex + strlen(hex), 8, "%s%02X", *hex ? " " : "", c);
            return std::string("the bytes ") + hex;
        }
        i += len;
    }
    return "";
}

}  // namespace

int ScriptParseLine(const std::string& raw, int lineno, ScriptCmd* cmd) {
    *cmd = ScriptCmd{};
    cmd->line = lineno;
    // Line ends are stripped first, so in a file with CR LF endings the CR does not become part of
    // the typed text.
    std::string line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line[p] == '#') return 0;
    size_t e = line.find_first_of(" \t", p);
    const std::string word = line.substr(p, e == std::string::npos ? std::string::npos : e - p);
    // The rest: for type, exactly what follows the single separator.
    std::string rest = e == std::string::npos ? "" : line.substr(e + 1);
    std::vector<std::string> args;
    {
        std::istringstream in(rest);
        std::string a;
        while (in >> a) args.push_back(a);
    }
    // The count must match exactly, so surplus arguments fail like missing ones. On failure v may
    // be partly filled; the callers return without using it.
    auto nums = [&](size_t n, int* v) {
        if (args.size() != n) return false;
        for (size_t i = 0; i < n; i++)
            if (!Num(args[i], &v[i])) return false;
        return true;
    };
    int v[4];
    if (word == "wait" || word == "wait-idle") {
        if (!nums(1, v)) return Bad(cmd, word + " needs milliseconds");
        cmd->kind = word == "wait" ? ScriptKind::Wait : ScriptKind::WaitIdle;
        cmd->a = v[0];
        return 1;
    }
    // Uses rest and not args, so blanks inside the text survive: with two blanks after the word,
    // the second one is typed.
    if (word == "type") {
        if (rest.empty()) return Bad(cmd, "type needs text");
        const std::string no = Untypable(rest);
        if (!no.empty()) return Bad(cmd, "type: the keyboard cannot type " + no);
        cmd->kind = ScriptKind::Type;
        cmd->text = rest;
        return 1;
    }
    if (word == "key") {
        if (args.size() != 1) return Bad(cmd, "key needs one key name");
        cmd->key = PcKeyWordOfCombo(args[0].c_str());
        if (!cmd->key) return Bad(cmd, "unknown key " + args[0]);
        cmd->kind = ScriptKind::Key;
        cmd->mods = PcKeyComboMods(args[0].c_str());
        cmd->text = args[0];
        return 1;
    }
    if (word == "mouse") {
        if (!nums(2, v)) return Bad(cmd, "mouse needs X Y");
        cmd->kind = ScriptKind::Mouse;
        cmd->a = v[0];
        cmd->b = v[1];
        return 1;
    }
    if (word == "click") {
        // The optional button is taken off first, so the same two-number check serves both forms:
        // "click 10 20 right" leaves 10 and 20 with button 2. Without it the button stays at
        // ScriptCmd's default of 1.
        if (args.size() == 3) {
            if (strcasecmp(args[2].c_str(), "left") == 0)
                cmd->button = 1;
            else if (strcasecmp(args[2].c_str(), "right") == 0)
                cmd->button = 2;
            else
                return Bad(cmd, "click button must be left or right");
            args.pop_back();
        }
        if (!nums(2, v)) return Bad(cmd, "click needs X Y [left|right]");
        cmd->kind = ScriptKind::Click;
        cmd->a = v[0];
        cmd->b = v[1];
        return 1;
    }
    if (word == "drag") {
        if (!nums(4, v)) return Bad(cmd, "drag needs X1 Y1 X2 Y2");
        cmd->kind = ScriptKind::Drag;
        cmd->a = v[0];
        cmd->b = v[1];
        cmd->c = v[2];
        cmd->d = v[3];
        return 1;
    }
    if (word == "screenshot") {
        // Arguments are split at blanks, so a file name containing one is refused here.
        if (args.size() != 1) return Bad(cmd, "screenshot needs one file name");
        cmd->kind = ScriptKind::Screenshot;
        cmd->text = args[0];
        return 1;
    }
    if (word == "quit") {
        if (!args.empty()) return Bad(cmd, "quit takes nothing");
        cmd->kind = ScriptKind::Quit;
        return 1;
    }
    // Command words are compared exactly, so "Wait" ends here as well.
    return Bad(cmd, "unknown command " + word);
}

int ScriptLoad(const char* path, std::vector<ScriptCmd>* out) {
    // Only a regular file of a bounded size: a directory, a pipe or a device
    // is no script.
    std::string text;
    const char* why = nullptr;
    // On failure the caller's list is left as it was; it is cleared only once the file has been
    // read.
    if (!PcReadHostFile(path, kScriptMax, &text, &why)) return 0;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    out->clear();
    while (std::getline(in, line)) {
        ScriptCmd c;
        // n counts blank and comment lines too, so messages give the line's place in the file. Bad
        // lines (-1) are kept, which lets PcFrontStart list all of them before it refuses the
        // script.
        if (ScriptParseLine(line, ++n, &c) != 0) out->push_back(c);
    }
    return 1;
}
