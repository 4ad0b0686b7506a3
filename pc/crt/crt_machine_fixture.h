// Test fixture: a fresh test PC with the given environment and the C
// runtime's state reset around it, so each test starts as a new program.
#pragma once
#include <gtest/gtest.h>

#include "internal.h"
#include "pc/pctest.h"

struct CrtMachineTest : ::testing::Test {
    explicit CrtMachineTest(const char* environment) : environment_(environment) {}
    void SetUp() override {
        PcCrtReset();
        PcTestConfig cfg{};
        cfg.environment = environment_;
        m = new PcTestMachine(&cfg);
        ASSERT_TRUE(m->ok);
    }
    void TearDown() override {
        PcCrtReset();
        delete m;
    }
    PcTestMachine* m = nullptr;

  private:
    const char* environment_;
};
