// A path cannot leave its drive: ".." at the root stays at the root, and a
// link that points out of the drive is refused.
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
    return 0;
}
