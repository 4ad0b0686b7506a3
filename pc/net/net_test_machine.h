// The network tests' machine: a test PC booted from a profile text, with a
// block of conventional memory of the test's own for the records it hands
// the drivers.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>

#include "net_local.h"
#include "pc/pctest.h"

struct NetTestMachine : ::testing::Test {
    explicit NetTestMachine(uint16_t paragraphs) : paragraphs_(paragraphs) {}
    PcTestMachine* pc = nullptr;
    uint16_t seg = 0;  // the test's conventional memory
    void Boot(const char* profile) {
        PcTestConfig c{};
        c.profile_text = profile;
        pc = new PcTestMachine(&c);
        ASSERT_TRUE(pc->ok);
        PcRegs r{};
        r.ah = 0x48;
        r.bx = paragraphs_;
        PcInt86(0x21, &r);
        seg = r.ax;
    }
    void TearDown() override { delete pc; }

  private:
    uint16_t paragraphs_;
};
