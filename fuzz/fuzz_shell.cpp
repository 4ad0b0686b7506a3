// The command interpreter's line handling: hostile lines (of a batch file or
// typed) through batch expansion, redirections, command names, words, IF,
// labels and wildcard targets, and the double-byte path helpers.
//
// Input: lines. The first line gives the batch parameters (its words), every
// line is then handled as a command line, and each line is also a label to
// find and a wildcard pattern applied to the next line.
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_util.h"
#include "shell_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines = FuzzLines(data, size);
    if (lines.size() > 64) lines.resize(64);
    std::vector<std::string> params = ShellWords(lines[0]);
    auto env = [](const std::string& name) -> const char* {
        if (name == "PATH") return "C:\\;C:\\DOS";
        if (name == "LONG") return "%1%2%LONG%>>x<y|z";
        return name.size() % 3 ? nullptr : "value";
    };
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string& line = lines[i];
        for (int shift : {0, 1, 12}) ShellExpand(line, params, shift, env);
        std::string expanded = ShellExpand(line, params, 0, env);

        std::string command, error;
        ShellRedirs rd;
        if (ShellSplitRedirs(expanded, &command, &rd, &error)) {
            FUZZ_CHECK(command.size() <= expanded.size());
        } else {
            FUZZ_CHECK(!error.empty());
            command = expanded;
        }
        ShellCommand c = ShellSplitCommand(command);
        FUZZ_CHECK(c.name.size() + c.rest.size() <= command.size());
        ShellIsInternal(c.name);
        for (const std::string& w : ShellWords(c.rest)) FUZZ_CHECK(!w.empty());
        ShellIf cond;
        if (ShellParseIf(c.rest, &cond)) ShellParseIf(cond.command, &cond);

        int at = ShellFindLabel(lines, line);
        FUZZ_CHECK(at >= -1 && at < (int)lines.size());
        if (i + 1 < lines.size()) ShellApplyWildcard(line, lines[i + 1]);
        size_t sep = ShellLastSep(line);
        FUZZ_CHECK(sep == std::string::npos || sep < line.size());
        FUZZ_CHECK(ShellUpper(line).size() == line.size());
        FUZZ_CHECK(ShellTrim(line).size() <= line.size());
    }
    return 0;
}
