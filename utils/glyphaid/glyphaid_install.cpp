// Installation and removal: the command line, the messages, finding the
// resident copy, staying resident and leaving again.
#include <string.h>

#include "glyphaid.h"

namespace {

// The closing "$" of each text ends the output of DOS function 09h and is not printed itself.
const char kLoaded[] = "Glyph Aid loaded.\r\n$";
const char kAlready[] = "Glyph Aid already loaded.\r\n$";
const char kRemoved[] = "Glyph Aid removed from memory.\r\n$";
const char kNotLoaded[] = "Glyph Aid is not loaded.\r\n$";
const char kHelp[] =
    "Adds a new function to the int 15h call.\r\n\r\nGLYPHAID [/B] [/N] [/R]\r\n\r\n"
    "  /B  Make bold fonts.\r\n  /N  Don't show message.\r\n"
    "  /R  Remove Glyph Aid from memory.\r\n$";
const char kInvalid[] = "Invalid parameter.\r\n$";

// Takes effect as soon as /N is read: "/N /X" is refused silently, while "/X /N" still prints the
// refusal.
bool g_quiet;

// Zero means success. EFLAGS goes in with carry clear, and a failure that leaves AX at 0 is
// reported as 1 so that it can't pass for success.
int Dos(PcRegs& r) {
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x21, &r);
    return (r.eflags & PC_FLAG_CF) ? (r.ax ? r.ax : 1) : 0;
}

// DOS function 09h takes its text from conventional memory.
void Say(const char* text) {
    if (g_quiet) return;
    const size_t n = strlen(text);
    PcRegs r = {};
    r.ah = 0x48;
    // Rounds up to 16-byte paragraphs: the 20 characters of kLoaded need 2. The text's NUL isn't
    // counted or copied, since "$" ends it.
    r.bx = (uint16_t)((n + 15) / 16);
    if (Dos(r)) return;
    const uint16_t seg = r.ax;
    PcMemWrite(PcSegOff(seg, 0), text, n);
    r = {};
    r.ah = 0x09;
    r.ds = seg;
    r.dx = 0;
    Dos(r);
    r = {};
    r.ah = 0x49;
    r.es = seg;
    Dos(r);
}

// The segment is in the high half and the offset in the low half, the layout SetVector15 takes
// back.
uint32_t Vector15() {
    PcRegs r = {};
    r.ax = 0x3515;
    Dos(r);
    return (uint32_t)r.es << 16 | r.bx;
}

void SetVector15(uint32_t v) {
    PcRegs r = {};
    r.ax = 0x2515;
    r.ds = (uint16_t)(v >> 16);
    r.dx = (uint16_t)v;
    Dos(r);
}

bool HasSignature(uint16_t seg) {
    const uint8_t* p = PcConvPtr(PcSegOff(seg, GA_SIGNATURE_OFF));
    const uint8_t* end = PcConvPtr(PcSegOff(seg, GA_SIGNATURE_OFF + sizeof GA_SIGNATURE - 1));
    // Both ends of the range must map before it is compared; the length includes the signature's
    // terminating NUL.
    return p && end && memcmp(p, GA_SIGNATURE, sizeof GA_SIGNATURE) == 0;
}

// Far pointer of a glyph routine from the font service, 0 when none.
uint32_t Routine(uint16_t bx, uint16_t dx) {
    PcRegs r = {};
    r.ax = 0x5000;
    r.bx = bx;
    r.dx = dx;
    r.bp = 0;
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x15, &r);
    if (r.eflags & PC_FLAG_CF) return 0;
    return (uint32_t)r.es << 16 | r.bx;
}

bool Call5023(uint8_t bl) {
    PcRegs r = {};
    r.ax = 0x5023;
    r.bl = bl;
    r.dx = 0;
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x15, &r);
    return r.ah == 0;
}

void FreeBlock(uint16_t seg) {
    PcRegs r = {};
    r.ah = 0x49;
    r.es = seg;
    Dos(r);
}

int Remove() {
    const uint16_t seg = GaFindResident();
    if (!seg) {
        Say(kNotLoaded);
        return GA_NOT_LOADED;
    }
    GaResident* res = (GaResident*)PcConvPtr(PcSegOff(seg, 0));
    const uint32_t ours = (uint32_t)seg << 16 | GA_HANDLER_OFF;
    // Undoes the Call5023(0) of installation, and only if that call was accepted.
    if (res->accepted) Call5023(1);
    res->accepted = 0;
    if (Vector15() != ours) {
        // A later program's hook passes calls through this copy: it stays in
        // place as a mere link of the chain.
        res->passive = 1;
        Say(kRemoved);
        return GA_OK;
    }
    SetVector15(res->prev_int15);
    // The arena header sits one paragraph below the block, with the owner's segment at bytes 1 and
    // 2. It has to be read before the block is freed.
    const uint8_t* mcb = PcConvPtr(PcSegOff((uint16_t)(seg - 1), 0));
    const uint16_t owner = (uint16_t)(mcb[1] | mcb[2] << 8);
    // Freeing doesn't clear memory, so a signature left behind could still be matched by
    // GaFindResident.
    memset(res->signature, 0, sizeof res->signature);
    FreeBlock(seg);
    // The owner is the program segment prefix that Install left resident; it is a block of its own
    // and is freed separately.
    if (owner && owner != seg) FreeBlock(owner);
    Say(kRemoved);
    return GA_OK;
}

int Install(bool bold) {
    if (const uint16_t seg = GaFindResident()) {
        GaResident* res = (GaResident*)PcConvPtr(PcSegOff(seg, 0));
        if (!res->passive) {
            Say(kAlready);
            return GA_ALREADY;
        }
        // A copy left in the chain by an earlier removal comes back to life.
        res->bold = bold;
        res->accepted = Call5023(0);
        // Drops any key sequence left half read when the copy went passive.
        res->kbd_state = GA_KBD_IDLE;
        res->passive = 0;
        Say(kLoaded);
        return GA_OK;
    }
    PcRegs r = {};
    r.ah = 0x62;
    Dos(r);
    const uint16_t psp = r.bx;
    const uint16_t env = PcPeek16(PcSegOff(psp, 0x2C));
    if (env) {
        FreeBlock(env);
        // The prefix must not keep pointing at a freed environment block.
        PcPoke16(PcSegOff(psp, 0x2C), 0);
    }
    if (!GaSetUp(bold)) return GA_ALREADY;
    Say(kLoaded);
    r = {};
    r.ax = 0x3100;
    // Keeps 16 paragraphs, 256 bytes. The GaResident block is a separate allocation, so it stays
    // without being counted here.
    r.dx = 16;  // the program segment prefix
    Dos(r);
    return GA_OK;
}

}  // namespace

// Returns the segment of the new copy, or 0 on failure. The block is filled and its trap set
// before the vector is changed, so no interrupt reaches a half-built copy, and a failed trap
// leaves the vector as it was.
uint16_t GaSetUp(bool bold) {
    PcRegs r = {};
    r.ah = 0x48;
    r.bx = (uint16_t)((sizeof(GaResident) + 15) / 16);
    if (Dos(r)) return 0;
    const uint16_t seg = r.ax;
    GaResident res = {};
    res.glyph12 = Routine(0x0100, 0x0C0C);
    res.glyph16 = Routine(0x0100, 0x1010);
    res.glyph24b = Routine(0x0102, 0x1818);
    res.glyph24 = Routine(0x0100, 0x1818);
    res.bold = bold;
    res.accepted = Call5023(0);
    res.handler[0] = 0xCF;  // IRET
    memcpy(res.signature, GA_SIGNATURE, sizeof res.signature);
    res.prev_int15 = Vector15();
    PcMemWrite(PcSegOff(seg, 0), &res, sizeof res);
    // The segment travels as the trap's context, which lets several copies share GaInt15.
    if (!PcSetTrap(PcSegOff(seg, GA_HANDLER_OFF), GaInt15, (void*)(uintptr_t)seg)) {
        FreeBlock(seg);
        return 0;
    }
    SetVector15((uint32_t)seg << 16 | GA_HANDLER_OFF);
    return seg;
}

// Also finds passive copies, so callers that care must check that field.
uint16_t GaFindResident(void) {
    const uint16_t head = (uint16_t)(Vector15() >> 16);
    if (HasSignature(head)) return head;
    // Under a later hook: the copy is still a block of the memory arena.
    for (uint32_t s = 0x40; s + 1 < 0xA000; s++) {
        const uint8_t* mcb = PcConvPtr(s * 16);
        if (!mcb || (mcb[0] != 'M' && mcb[0] != 'Z')) continue;
        const uint16_t owner = (uint16_t)(mcb[1] | mcb[2] << 8);
        const uint16_t size = (uint16_t)(mcb[3] | mcb[4] << 8);
        if (!owner || size * 16u < sizeof(GaResident)) continue;
        if (HasSignature((uint16_t)(s + 1))) return (uint16_t)(s + 1);
    }
    return 0;
}

int GaRun(const char* tail, uint8_t len) {
    g_quiet = false;
    bool bold = false, remove = false;
    for (int i = 0; i < len; i++) {
        const char c = tail[i];
        if (c == ' ' || c == '\t') continue;
        if (c == '\r' || c == 0) break;
        // "/" and one letter; anything else is refused.
        const char k = c == '/' && i + 1 < len ? (char)(tail[i + 1] | 0x20) : 0;
        switch (k) {
            case 'b': bold = true; break;
            case 'n': g_quiet = true; break;
            case 'r': remove = true; break;
            case '?': Say(kHelp); return GA_OK;
            default: Say(kInvalid); return GA_BAD_OPTION;
        }
        // Steps over the letter, so "/N/R" is read as two options without a space.
        i++;
    }
    // /R wins over /B, whatever their order.
    return remove ? Remove() : Install(bold);
}
