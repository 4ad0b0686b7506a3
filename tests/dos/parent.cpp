// A parent shares conventional memory with its child: it allocates a buffer
// and a hook (handler bytes with a signature) in the DOS arena, points
// vector 61h at the hook, and runs the child with 4B00h. The child finds the
// signature, calls the vector (served here while the parent waits) and
// answers through the shared buffer.
#include "testlib.h"

static const char kSignature[8] = {'N', 'M', 'B', 'R', 'H', 'O', 'O', 'K'};
static int g_calls;
static uint16_t g_buffer;

static void Hook(PcRegs* r, void* ctx) {
    g_calls++;
    if (r->ax == 0x0001) {  // where is the buffer?
        r->ax = g_buffer;
        r->bx = 0x1234;
        r->eflags &= ~PC_FLAG_CF;
    } else {
        r->eflags |= PC_FLAG_CF;
    }
}

static uint16_t Alloc(uint16_t paras) {
    PcRegs r{};
    r.ah = 0x48;
    r.bx = paras;
    int e = DosReal(r);
    if (e) {
        dos_printf("allocate %u paragraphs: error %d\n", paras, e);
        return 0;
    }
    return r.ax;
}

static void Free(uint16_t seg) {
    PcRegs r{};
    r.ah = 0x49;
    r.es = seg;
    int e = DosReal(r);
    if (e) dos_printf("free: error %d\n", e);
}

int dos_main(int argc, char** argv) {
    uint16_t hook = Alloc(1);
    g_buffer = Alloc(4);
    if (!hook || !g_buffer) return 1;
    dos_printf("allocated hook and buffer\n");

    // jmp short over the signature, then iret.
    uint32_t h = PcSegOff(hook, 0);
    PcPoke8(h, 0xEB);
    PcPoke8(h + 1, 8);
    PcMemWrite(h + 2, kSignature, 8);
    PcPoke8(h + 10, 0xCF);
    if (!PcSetTrap(h, Hook, nullptr)) {
        dos_printf("trap table full\n");
        return 1;
    }
    const char hello[] = "hello from parent";
    PcMemWrite(PcSegOff(g_buffer, 0), hello, sizeof hello);

    PcRegs r{};
    r.ax = 0x3561;
    DosReal(r);
    uint16_t old_seg = r.es, old_off = r.bx;
    r = PcRegs{};
    r.ax = 0x2561;
    r.ds = hook;
    r.dx = 0;
    DosReal(r);

    int rc = dos_spawn("C:\\TESTS\\CHILD.EXE", " 61");
    dos_printf("child exit code: %d\n", rc);
    char reply[64] = {};
    PcMemRead(PcSegOff(g_buffer, 0), reply, sizeof reply - 1);
    dos_printf("buffer now: \"%s\"\n", reply);
    dos_printf("hook calls: %d\n", g_calls);

    r = PcRegs{};
    r.ax = 0x2561;
    r.ds = old_seg;
    r.dx = old_off;
    DosReal(r);
    PcClearTrap(h);
    Free(g_buffer);
    Free(hook);
    dos_printf("vector restored\n");
    return rc == 7 ? 0 : 1;
}
