// The dialer's tests: a test PC booted from a profile text, with the dialer
// started afresh on it as at the stub's start, and the NetBIOS request the
// TCP/IP driver serves, made directly as an independent view of its records.
#pragma once
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "dial.h"
#include "pc/pc.h"
#include "pc/pctest.h"

struct DialTestPc {
    explicit DialTestPc(const std::string& profile) : text(profile) {
        PcTestConfig c{};
        c.profile_text = text.c_str();
        pc = new PcTestMachine(&c);
        ok = pc->ok;
        if (ok) DialInit();
    }
    ~DialTestPc() { delete pc; }
    DialTestPc(const DialTestPc&) = delete;
    DialTestPc& operator=(const DialTestPc&) = delete;

    std::string text;
    PcTestMachine* pc;
    int ok;
};

// Reads (sub 4) or writes (sub 5) the 512-byte record of lana through
// interrupt 5Ch, with a block of its own; AL of the answer.
inline uint8_t DialTestNetBios(uint8_t sub, uint8_t lana, uint8_t* record) {
    PcRegs r{};
    r.ah = 0x48;
    r.bx = (64 + 512) / 16;
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x21, &r);
    const uint16_t seg = r.ax;
    uint8_t ncb[64] = {0};
    ncb[0] = 0x50;
    ncb[3] = sub;
    ncb[4] = 64;
    ncb[6] = (uint8_t)seg;
    ncb[7] = (uint8_t)(seg >> 8);
    ncb[9] = 2;  // 512
    ncb[48] = lana;
    PcMemWrite(PcSegOff(seg, 0), ncb, sizeof ncb);
    PcMemWrite(PcSegOff(seg, 64), record, 512);
    r = PcRegs{};
    r.ax = 0x100;
    r.es = seg;
    PcInt86Real(0x5C, &r);
    PcMemRead(PcSegOff(seg, 64), record, 512);
    const uint8_t al = r.al;
    r = PcRegs{};
    r.ah = 0x49;
    r.es = seg;
    PcInt86Real(0x21, &r);
    return al;
}
