// A path cannot leave its drive: ".." at the root stays at the root, a link
// that points out of the drive is refused, and a lead byte never reaches the
// link out that the lone lead byte 81h names: before '/' it is no character
// (the name is invalid), before '\' (5Ch, a valid second byte) it is one
// character with it, a name of the drive's own. A pipe on the drive is no
// file and no program.
#include <stdio.h>

#include "testlib.h"

static int Call(uint8_t ah, uint8_t al, const char* name, int* ax = nullptr) {
    PcRegs r{};
    r.ah = ah;
    r.al = al;
    r.edx = Flat(name);
    int e = Dos(r);
    if (ax) *ax = r.ax;
    return e;
}

static void Make(const char* name) {
    int h;
    int e = Call(0x3C, 0, name, &h);
    if (e) {
        dos_printf("create %s: error %d\n", name, e);
        return;
    }
    PcRegs r{};
    r.ah = 0x40;
    r.bx = (uint16_t)h;
    r.ecx = 4;
    r.edx = Flat("made");
    Dos(r);
    r = PcRegs{};
    r.ah = 0x3E;
    r.bx = (uint16_t)h;
    Dos(r);
    dos_printf("create %s: ok\n", name);
}

static void Expect(const char* what, int err) {
    dos_printf("%s: %s %d\n", what, err ? "error" : "ok", err);
}

int dos_main(int argc, char** argv) {
    Make("\\..\\..\\ESC1.TXT");
    Expect("open C:\\ESC1.TXT", Call(0x3D, 0, "C:\\ESC1.TXT"));
    Call(0x39, 0, "SUBD");
    Call(0x3B, 0, "SUBD");
    Make("..\\..\\..\\ESC2.TXT");
    Expect("open \\ESC2.TXT", Call(0x3D, 0, "\\ESC2.TXT"));
    Expect("chdir ..\\..\\..", Call(0x3B, 0, "..\\..\\.."));
    char cwd[80] = {};
    PcRegs r{};
    r.ah = 0x47;
    r.esi = Flat(cwd);
    Dos(r);
    dos_printf("current directory: \"%s\"\n", cwd);

    // LINK is a directory link, FLINK.TXT a file link, both pointing outside.
    Expect("open LINK\\SECRET.TXT", Call(0x3D, 0, "LINK\\SECRET.TXT"));
    Expect("create LINK\\NEW.TXT", Call(0x3C, 0, "LINK\\NEW.TXT"));
    Expect("chdir LINK", Call(0x3B, 0, "LINK"));
    Expect("mkdir LINK\\D", Call(0x39, 0, "LINK\\D"));
    Expect("open FLINK.TXT", Call(0x3D, 0, "FLINK.TXT"));
    Expect("open FLINK.TXT for writing", Call(0x3D, 1, "FLINK.TXT"));
    Expect("delete LINK\\SECRET.TXT", Call(0x41, 0, "LINK\\SECRET.TXT"));
    static uint8_t dta[43];
    r = PcRegs{};
    r.ah = 0x1A;
    r.edx = Flat(dta);
    Dos(r);
    r = PcRegs{};
    r.ah = 0x4E;
    r.cx = 0x16;
    r.edx = Flat("LINK\\*.*");
    Expect("search LINK\\*.*", Dos(r));

    // A lead byte followed by either separator.
    Make("C:\\MOVE.TXT");
    static const char* const kLead[] = {"\x81/", "\x81\\"};
    for (const char* pfx : kLead) {
        const char* sep = pfx[1] == '/' ? "/" : "\\";
        char name[64], what[80];
        snprintf(name, sizeof name, "%sSECRET.TXT", pfx);
        snprintf(what, sizeof what, "create <81h>%sSECRET.TXT", sep);
        Expect(what, Call(0x3C, 0, name));
        snprintf(what, sizeof what, "create new <81h>%sNEW.TXT", sep);
        snprintf(name, sizeof name, "%sNEW.TXT", pfx);
        Expect(what, Call(0x5B, 0, name));
        r = PcRegs{};
        r.ax = 0x6C00;
        r.bx = 0x2042;
        r.dx = 0x12;
        r.esi = Flat(name);
        snprintf(what, sizeof what, "extended open <81h>%sNEW.TXT", sep);
        Expect(what, Dos(r));
        snprintf(name, sizeof name, "%sD", pfx);
        snprintf(what, sizeof what, "mkdir <81h>%sD", sep);
        Expect(what, Call(0x39, 0, name));
        snprintf(name, sizeof name, "%sMOVED.TXT", pfx);
        r = PcRegs{};
        r.ah = 0x56;
        r.edx = Flat("C:\\MOVE.TXT");
        r.edi = Flat(name);
        snprintf(what, sizeof what, "rename MOVE.TXT to <81h>%sMOVED.TXT", sep);
        Expect(what, Dos(r));
        // The record outside names a real program of the PC: it must not run.
        snprintf(name, sizeof name, "%sRUN.EXE", pfx);
        int rc = dos_spawn(name, "");
        dos_printf("run <81h>%sRUN.EXE: %s %d\n", sep, rc < 0 ? "error" : "ran, code",
                   rc < 0 ? dos_doserrno : rc);
        char line[80];
        snprintf(line, sizeof line, "ECHO pwned > %sSECRET.TXT", pfx);
        dos_system(line);
        snprintf(line, sizeof line, "ECHO pwned >> %sSECRET.TXT", pfx);
        dos_system(line);
    }

    // A named pipe, as a file and as a program: refused at once.
    Expect("open PIPE.TXT", Call(0x3D, 0, "PIPE.TXT"));
    Expect("create PIPE.TXT", Call(0x3C, 0, "PIPE.TXT"));
    int rc = dos_spawn("PIPE.EXE", "");
    dos_printf("run PIPE.EXE: %s %d\n", rc < 0 ? "error" : "ran, code", rc < 0 ? dos_doserrno : rc);
    return 0;
}
