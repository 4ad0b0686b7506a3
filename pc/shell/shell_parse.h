// The command interpreter's line handling that needs no machine: expansion of
// batch parameters and variables, redirections, command names, words and IF.
#pragma once
#include <functional>
#include <string>
#include <vector>

// Batch expansion: %0-%9 (counted after SHIFT), %NAME% from the environment,
// %% for one percent sign; a lone percent sign is dropped.
std::string ShellExpand(const std::string& line, const std::vector<std::string>& params, int shift,
                        const std::function<const char*(const std::string&)>& getenv);

struct ShellRedirs {
    std::string in;   // "< file"
    std::string out;  // "> file" or ">> file"
    bool append = false;
};
// Takes the redirections out of a line (outside double quotes). Answers false
// with *error set when a redirection has no file name or a pipe is used.
bool ShellSplitRedirs(const std::string& line, std::string* command, ShellRedirs* r,
                      std::string* error);

// Splits "NAME rest" the way the interpreter reads a command name: the name
// ends at a blank or one of / < > | = , ; +, and an internal command's name
// also ends at . \ : or " ("ECHO.", "CD..", "CD\"). rest keeps everything
// after the name, including the delimiter. The name is upper-cased.
struct ShellCommand {
    std::string name;
    std::string rest;
};
ShellCommand ShellSplitCommand(const std::string& line);
bool ShellIsInternal(const std::string& upper_name);

// Words of an argument text: blanks, commas, semicolons and equal signs
// separate; a double-quoted run stays in one word with its quotes; a slash
// starts a new word (a switch).
std::vector<std::string> ShellWords(const std::string& args);

// IF [NOT] ERRORLEVEL n cmd | IF [NOT] EXIST file cmd | IF [NOT] a==b cmd.
struct ShellIf {
    enum Kind { ERRORLEVEL, EXIST, EQUAL } kind = EQUAL;
    bool negate = false;
    int level = 0;
    std::string a, b;  // EXIST: a is the file
    std::string command;
};
bool ShellParseIf(const std::string& args, ShellIf* out);

// Index of the line holding ":label" (case-insensitive), or -1.
int ShellFindLabel(const std::vector<std::string>& lines, const std::string& label);

// Name that a wildcard target makes from a source name ("*.BAK" on
// "FILE.TXT" gives "FILE.BAK").
std::string ShellApplyWildcard(const std::string& pattern, const std::string& name);

// Shift-JIS: a lead byte and the byte after it are one character, and the
// second byte may look like "\\" or "|"; these helpers skip such pairs.
bool ShellIsLead(unsigned char c);
// Position of the last "\\" or ":" outside double-byte characters, or npos.
size_t ShellLastSep(const std::string& path);
std::string ShellUpper(std::string s);
std::string ShellTrim(const std::string& s);
