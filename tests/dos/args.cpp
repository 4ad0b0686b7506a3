// Shows its arguments as the start-up code split them, and with /IN the
// lines of its standard input.
#include "testlib.h"

int dos_main(int argc, char** argv) {
    dos_printf("argc %d:", argc - 1);
    bool in = false;
    for (int i = 1; i < argc; i++) {
        dos_printf(" [%s]", argv[i]);
        if (strcmp(argv[i], "/IN") == 0) in = true;
    }
    dos_printf("\n");
    if (in) {
        char line[128];
        while (dos_fgets(line, sizeof line, dos_stdin)) dos_printf("stdin: %s", line);
    }
    return 0;
}
