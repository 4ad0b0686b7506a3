// Vectors, ROM services, traps and the DPMI host, inside one process.
#include <gtest/gtest.h>

#include "machine.h"
#include "pc/pctest.h"
#include "pc/pctest_regs.h"

namespace {

struct Int : ::testing::Test {
    PcTestMachine pc;
    void SetUp() override { ASSERT_TRUE(pc.ok); }
};

void SetVector(uint8_t n, uint16_t seg, uint16_t off) {
    PcRegs r = PcTestRegs(0x0201);
    r.bl = n;
    r.cx = seg;
    r.dx = off;
    PcInt86(0x31, &r);
    ASSERT_FALSE(r.eflags & PC_FLAG_CF);
}

int g_service_calls;
int g_service_real;
void Service60(PcRegs* r, int real) {
    ++g_service_calls;
    g_service_real = real;
    r->bx = 0x6060;
}

struct TrapLog {
    int calls = 0;
    int iflag = -1;
    uint16_t ax = 0;
};
void Trap(PcRegs* r, void* ctx) {
    TrapLog* log = (TrapLog*)ctx;
    log->calls++;
    log->iflag = PcInterruptsEnabled();
    log->ax = r->ax;
    r->cx = 0x1234;
}

TEST_F(Int, UnusedVectorLeavesRegistersAndCarry) {
    for (uint32_t carry : {0u, (uint32_t)PC_FLAG_CF}) {
        PcRegs r{};
        r.eax = 0x11223344;
        r.ebx = 0x55667788;
        r.ecx = 0x99AABBCC;
        r.edx = 0xDDEEFF00;
        r.esi = 1;
        r.edi = 2;
        r.eflags = carry;
        r.es = 0x1234;
        const PcRegs before = r;
        PcInt86(0x66, &r);
        EXPECT_EQ(0, memcmp(&r, &before, sizeof r));
        PcInt86Real(0x66, &r);
        EXPECT_EQ(0, memcmp(&r, &before, sizeof r));
        // A far call to an address without a trap is an unused vector too.
        PcFarCallReal(0x3000, 0x0010, &r);
        EXPECT_EQ(0, memcmp(&r, &before, sizeof r));
    }
}

TEST_F(Int, VectorsHoldRomAddressesAndReachTheRegisteredService) {
    // Every vector starts at its own ROM stub, an IRET.
    for (int n : {0x10, 0x16, 0x21, 0x60, 0xFF}) {
        EXPECT_EQ(PcPeek16((uint32_t)n * 4 + 2), PC_ROM_SEG) << n;
        const uint16_t off = PcPeek16((uint32_t)n * 4);
        EXPECT_EQ(PcPeek8(PcSegOff(PC_ROM_SEG, off)), 0xCF) << n;
    }
    PcRegisterService(0x60, Service60);
    g_service_calls = 0;
    PcRegs r{};
    PcInt86(0x60, &r);
    EXPECT_EQ(g_service_real, 0);
    EXPECT_EQ(r.bx, 0x6060);
    PcInt86Real(0x60, &r);
    EXPECT_EQ(g_service_real, 1);
    // Chaining to a saved ROM vector is a far call to its stub.
    PcFarCallReal(PcPeek16(0x60 * 4 + 2), PcPeek16(0x60 * 4), &r);
    EXPECT_EQ(g_service_real, 1);
    EXPECT_EQ(g_service_calls, 3);
}

TEST_F(Int, HookedVectorReachesTheTrapFromBothModesAndChains) {
    PcRegisterService(0x60, Service60);
    // Handler bytes in conventional memory with a signature a client checks.
    PcRegs r = PcTestRegs(0x4800);
    r.ebx = 1;
    PcInt86(0x21, &r);
    ASSERT_FALSE(r.eflags & PC_FLAG_CF);
    const uint16_t seg = r.ax;
    PcMemWrite(PcSegOff(seg, 0), "\xEB\x04SIGN", 6);
    TrapLog log;
    ASSERT_TRUE(PcSetTrap(PcSegOff(seg, 0), Trap, &log));
    // The old vector, then the hook through int 21h 25h/35h.
    r = PcTestRegs(0x3560);
    PcInt86(0x21, &r);
    const uint16_t old_seg = r.es, old_off = r.bx;
    EXPECT_EQ(old_seg, PC_ROM_SEG);
    r = PcTestRegs(0x2560);
    r.ds = seg;
    r.edx = 0;
    PcInt86Real(0x21, &r);
    r = PcTestRegs(0x3560);
    PcInt86(0x21, &r);
    EXPECT_EQ(r.es, seg);
    EXPECT_EQ(r.bx, 0);
    char sig[4];
    PcMemRead(PcSegOff(r.es, r.bx) + 2, sig, 4);
    EXPECT_EQ(std::string(sig, 4), "SIGN");

    g_service_calls = 0;
    r = PcTestRegs(0xAB);
    PcInt86Real(0x60, &r);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.ax, 0xAB);
    EXPECT_EQ(r.cx, 0x1234);
    EXPECT_EQ(log.iflag, 0) << "an interrupt handler runs with interrupts disabled";
    EXPECT_TRUE(PcInterruptsEnabled());
    // From protected mode the default handler reflects to the hook.
    r = PcTestRegs(0xCD);
    PcInt86(0x60, &r);
    EXPECT_EQ(log.calls, 2);
    EXPECT_EQ(log.ax, 0xCD);
    EXPECT_EQ(g_service_calls, 0);
    // A far call keeps the interrupt flag.
    PcFarCallReal(seg, 0, &r);
    EXPECT_EQ(log.calls, 3);
    EXPECT_EQ(log.iflag, 1);
    // Chaining to the saved vector reaches the service behind it.
    PcFarCallReal(old_seg, old_off, &r);
    EXPECT_EQ(g_service_calls, 1);
    // A cleared trap is an unused address again.
    PcClearTrap(PcSegOff(seg, 0));
    r = PcTestRegs(0x77);
    r.ecx = 0;
    PcInt86Real(0x60, &r);
    EXPECT_EQ(log.calls, 3);
    EXPECT_EQ(r.cx, 0);
}

TEST_F(Int, TrapTableFillsAndReusesAnAddress) {
    TrapLog a, b;
    ASSERT_TRUE(PcSetTrap(0x5000, Trap, &a));
    ASSERT_TRUE(PcSetTrap(0x5000, Trap, &b));  // the same address again
    PcRegs r{};
    PcFarCallReal(0x0500, 0, &r);
    EXPECT_EQ(a.calls, 0);
    EXPECT_EQ(b.calls, 1);
    int set = 1;
    for (uint32_t i = 1; i < 2 * PC_TRAP_MAX && PcSetTrap(0x5000 + i, Trap, &a); ++i) ++set;
    // Other parts of the PC may hold a few traps of their own.
    EXPECT_LE(set, PC_TRAP_MAX);
    EXPECT_GT(set, PC_TRAP_MAX - 32);
    EXPECT_FALSE(PcSetTrap(0x9000, Trap, &a));
    PcClearTrap(0x5001);
    EXPECT_TRUE(PcSetTrap(0x9000, Trap, &a));
}

int g_pm_calls;
void PmHandler(PcRegs* r) {
    ++g_pm_calls;
    r->dx = 0xBEEF;
}

TEST_F(Int, ProtectedModeVectorComesFirstAndDefaultRestores) {
    PcRegisterService(0x60, Service60);
    PcRegs r = PcTestRegs(0x0204);
    r.bl = 0x60;
    PcInt86(0x31, &r);
    ASSERT_FALSE(r.eflags & PC_FLAG_CF);
    const uint32_t def = r.edx;
    const uint16_t sel = r.cx;
    ASSERT_NE(def, 0u);
    r = PcTestRegs(0x0205);
    r.bl = 0x60;
    r.cx = sel;
    r.edx = (uint32_t)(uintptr_t)PmHandler;
    PcInt86(0x31, &r);
    g_pm_calls = g_service_calls = 0;
    r = PcTestRegs(0);
    PcInt86(0x60, &r);
    EXPECT_EQ(g_pm_calls, 1);
    EXPECT_EQ(r.dx, 0xBEEF);
    EXPECT_EQ(g_service_calls, 0);
    // Real-mode callers do not see the protected-mode vector.
    PcInt86Real(0x60, &r);
    EXPECT_EQ(g_pm_calls, 1);
    EXPECT_EQ(g_service_calls, 1);
    // The saved default, called as a handler, reflects to real mode; stored
    // back, it restores the vector.
    ((PcHandlerFn)(uintptr_t)def)(&r);
    EXPECT_EQ(g_service_calls, 2);
    r = PcTestRegs(0x0205);
    r.bl = 0x60;
    r.cx = sel;
    r.edx = def;
    PcInt86(0x31, &r);
    r = PcTestRegs(0);
    PcInt86(0x60, &r);
    EXPECT_EQ(g_pm_calls, 1);
    EXPECT_EQ(g_service_calls, 3);
}

TEST_F(Int, DpmiConventionalBlocksAndRealModeCalls) {
    PcRegs r = PcTestRegs(0x0100);
    r.ebx = 0x20;
    PcInt86(0x31, &r);
    ASSERT_FALSE(r.eflags & PC_FLAG_CF);
    const uint16_t seg = r.ax, sel = r.dx;
    uint8_t* p = PcConvPtr(PcSegOff(seg, 0));
    ASSERT_NE(p, nullptr);
    p[0] = 0x5A;
    EXPECT_EQ(PcPeek8((uint32_t)seg * 16), 0x5A);
    r = PcTestRegs(0x0006);
    r.ebx = sel;
    PcInt86(0x31, &r);
    EXPECT_EQ((uint32_t)r.cx << 16 | r.dx, (uint32_t)seg * 16);
    r = PcTestRegs(0x0102);
    r.ebx = 0x40;
    r.edx = sel;
    PcInt86(0x31, &r);
    EXPECT_FALSE(r.eflags & PC_FLAG_CF);
    // Far more than there is: refused with the largest block.
    r = PcTestRegs(0x0100);
    r.ebx = 0xFFFF;
    PcInt86(0x31, &r);
    EXPECT_TRUE(r.eflags & PC_FLAG_CF);
    EXPECT_EQ(r.ax, 8);
    EXPECT_GT(r.bx, 0);
    EXPECT_LT(r.bx, 0xA000);

    // 0300h: simulated real-mode interrupt with a call structure.
    PcRegisterService(0x60, Service60);
    PcRmcs c{};
    c.eax = 0x1111;
    c.ebx = 0;
    c.flags = 0;
    r = PcTestRegs(0x0300);
    r.ebx = 0x60;
    r.edi = (uint32_t)(uintptr_t)&c;
    g_service_real = -1;
    PcInt86(0x31, &r);
    EXPECT_FALSE(r.eflags & PC_FLAG_CF);
    EXPECT_EQ(g_service_real, 1);
    EXPECT_EQ(c.ebx & 0xFFFF, 0x6060u);
    // 0301h: far call to a trap.
    TrapLog log;
    ASSERT_TRUE(PcSetTrap(PcSegOff(seg, 0x10), Trap, &log));
    c = PcRmcs{};
    c.eax = 0x4242;
    c.cs = seg;
    c.ip = 0x10;
    r = PcTestRegs(0x0301);
    r.edi = (uint32_t)(uintptr_t)&c;
    PcInt86(0x31, &r);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.ax, 0x4242);
    EXPECT_EQ(c.ecx & 0xFFFF, 0x1234u);
    r = PcTestRegs(0x0101);
    r.edx = sel;
    PcInt86(0x31, &r);
    EXPECT_FALSE(r.eflags & PC_FLAG_CF);
    r = PcTestRegs(0x0A00);
    PcInt86(0x31, &r);
    EXPECT_TRUE(r.eflags & PC_FLAG_CF);
    EXPECT_EQ(r.ax, 0x8001);
}

TEST_F(Int, RealModeVectorGetAndSet) {
    SetVector(0x61, 0x1234, 0x5678);
    PcRegs r = PcTestRegs(0x0200);
    r.bl = 0x61;
    PcInt86(0x31, &r);
    EXPECT_EQ(r.cx, 0x1234);
    EXPECT_EQ(r.dx, 0x5678);
    EXPECT_EQ(PcPeek32(0x61 * 4), 0x12345678u);
}

TEST_F(Int, MemoryHelpersAndRomProtection) {
    PcPoke32(0x7000, 0xA1B2C3D4);
    EXPECT_EQ(PcPeek16(0x7002), 0xA1B2);
    EXPECT_EQ(PcPeek8(0x7000), 0xD4);
    uint8_t* p = PcConvPtr(0x7000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PcLinearOf(p + 3), 0x7003u);
    EXPECT_EQ(PcConvPtr(0xA0000), nullptr);
    int local;
    EXPECT_EQ(PcLinearOf(&local), 0xFFFFFFFFu);
    // The ROM segment of the services cannot be overwritten.
    const uint32_t stub = PC_ROM_INT_LINEAR + 4 * 0x21;
    PcPoke8(stub, 0x90);
    EXPECT_EQ(PcPeek8(stub), 0xCF);
    // Nor the video ROM (its mode list).
    const uint8_t mode_list = PcPeek8(0xC0140);
    PcPoke8(0xC0140, (uint8_t)~mode_list);
    PcMemWrite(0xC0140, "xy", 2);
    EXPECT_EQ(PcPeek8(0xC0140), mode_list);
    // Real-mode pointer arguments wrap the offset at 64 KB.
    EXPECT_EQ(PcArgBuf(1, 0x100, 0x12340010, 1), PcConvPtr(0x1010));
    EXPECT_EQ(PcArgBuf(1, 0xA000, 0, 1), nullptr);
    EXPECT_EQ(PcArgBuf(0, 0, (uint32_t)(uintptr_t)&local, sizeof local), (void*)&local);
}

}  // namespace
