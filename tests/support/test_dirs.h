// Host folders a test program makes (the servers' folders, the drives it
// fills), removed with all they hold when the program ends.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

struct TestDirsRemovedAtEnd : ::testing::Environment {
    static inline std::vector<std::string> dirs;
    void TearDown() override {
        for (const std::string& d : dirs) system(("rm -rf '" + d + "'").c_str());
    }
};
inline ::testing::Environment* const g_TestDirsRemovedAtEnd =
    ::testing::AddGlobalTestEnvironment(new TestDirsRemovedAtEnd);
