// The start-up code of every DOS program: attach to the machine the PC
// started this process on, then argc/argv from the program segment prefix
// (argv[0] the full upper-case path of the program), dos_main, and the end
// through int 21h 4Ch with the runtime's streams flushed.
#include <stdio.h>

#include "internal.h"
#include "machine.h"
#include "pc/dosrt.h"

// Exec runs only host programs that carry this text.
extern "C" __attribute__((used)) const char nimbro_pc_program_marker[] = kPcProgramMarker;

int main(int, char**) {
    if (!PcProcAttachFromEnvironment()) {
        fprintf(stderr, "This program runs on the stand-in PC: start it from nimbro-pc.\n");
        return 1;
    }
    char** argv = nullptr;
    const int argc = PcCrtMakeArgs(&argv);
    dos_exit(dos_main(argc, argv));
}
