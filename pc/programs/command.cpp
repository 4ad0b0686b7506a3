// COMMAND.COM: the command interpreter as a program. "/C line" runs one
// line; without it, lines are read from standard input.
#include <string.h>

#include "internal.h"
#include "pc/dosrt.h"

int dos_main(int argc, char** argv) {
    // The raw command tail keeps the line as typed (quotes, blanks).
    const char* tail = dos_command_tail();
    const char* p = tail;
    while (*p == ' ' || *p == '\t') p++;
    if (p[0] == '/' && (p[1] == 'C' || p[1] == 'c')) {
        p += 2;
        if (*p == ' ' || *p == '\t') p++;
        dos_setenv("COMSPEC", "C:\\COMMAND.COM", 0);
        return PcShellRun(p);
    }
    return PcShellRunStdin();
}
