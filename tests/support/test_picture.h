// A whole picture of a test (pixels 0xRRGGBB, rows top first) against a
// stored PNG. PAGE_SHOT_DIR, when set, keeps the pictures that differ (or
// are missing), to look at and adopt.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "test_png.h"

inline ::testing::AssertionResult TestMatchesPicture(const std::vector<uint32_t>& got, int width,
                                                     int height, const std::string& dir,
                                                     const std::string& name) {
    const std::string ref = dir + "/" + name;
    std::vector<uint32_t> want;
    int rw = 0, rh = 0;
    const bool have = TestReadPng(ref, &want, &rw, &rh);
    const bool same = have && rw == width && rh == height && want == got;
    if (!same)
        if (const char* keep = getenv("PAGE_SHOT_DIR"))
            TestWritePng(std::string(keep) + "/" + name, got, width, height);
    if (!have) return ::testing::AssertionFailure() << "no picture " << ref;
    if (rw != width || rh != height)
        return ::testing::AssertionFailure() << "size " << width << "x" << height;
    if (same) return ::testing::AssertionSuccess();
    int bad = 0;
    ::testing::AssertionResult out = ::testing::AssertionFailure();
    for (size_t i = 0; i < got.size(); i++)
        if (got[i] != want[i] && bad++ < 5)
            out << "(" << i % width << "," << i / width << ") " << std::hex << want[i] << " got "
                << got[i] << std::dec << "; ";
    return out << bad << " pixels differ";
}
