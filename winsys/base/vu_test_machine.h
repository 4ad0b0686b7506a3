// Test support: a test PC with the DOS layer's transfer buffer, for tests of
// code that reaches its files through DOS. Boot in SetUp, Shutdown last in
// TearDown (after what the test itself takes down).
#pragma once
#include <gtest/gtest.h>
#include <pc/pctest.h>
#include <pc/pctest_files.h>

#include <string>

#include "vu_heap.h"

struct VuTestMachine {
    PcTestMachine* machine = nullptr;
    void BootMachine(const PcTestConfig* cfg = nullptr) {
        machine = new PcTestMachine(cfg);
        ASSERT_TRUE(machine->ok);
        ASSERT_NE(VuAllocTransferBuffer(), 0u);
    }
    void ShutdownMachine() {
        VuFreeTransferBuffer();
        delete machine;
        machine = nullptr;
    }
    // A path on drive C: as the host sees it.
    static std::string C(const std::string& rel) {
        return std::string(PcTestDrivePath(2)) + "/" + rel;
    }
    // Writes a file there.
    static void Put(const std::string& rel, const std::string& bytes) {
        PcTestWriteFile(C(rel), bytes);
    }
};
