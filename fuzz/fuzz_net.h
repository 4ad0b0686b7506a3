// Helpers of the network kit's targets: one test PC per process with four
// serial ports, the modem on COM1 and every stand-in driver loaded; a
// hostile profile text swapped in per input; conventional memory of the
// target's own; snapshots that tell which bytes a call changed.
#pragma once
#include <string.h>

#include <string>
#include <vector>

#include <pc/pctest.h>

#include "fuzz_util.h"
#include "machine.h"
#include "net_local.h"

// Boots the PC (once); extra is added to the boot profile. Answers the
// scratch directory.
inline std::string FuzzNetBoot(const char* tag, const std::string& extra = "") {
    const std::string dir = FuzzScratchDir(tag);
    const std::string prof = dir + "/pc.ini";
    const std::string text =
        "[bios]\nSerialPorts=4\n[modem]\nPort=1\n"
        "[drivers]\nLoad=PROTMAN.DOS DARAR.URI ZODAVA.EXE $ZEKOXMS.SYS\n" +
        extra;
    if (!FuzzWriteFile(prof, text.data(), text.size())) abort();
    static std::string kept;  // the machine reads it while it runs
    kept = prof;
    PcTestConfig cfg{};
    cfg.profile = kept.c_str();
    if (!PcTestBoot(&cfg)) abort();
    return dir;
}

// A hostile profile in place of the boot one (the drivers stay loaded).
inline void FuzzNetProfile(const std::string& text) {
    PcProfileLoadText(text.data(), (uint32_t)text.size());
}

// Paragraphs of conventional memory of the target: the segment.
inline uint16_t FuzzNetAlloc(uint16_t paras) {
    PcRegs r{};
    r.ah = 0x48;
    r.bx = paras;
    PcInt86(0x21, &r);
    if (r.eflags & PC_FLAG_CF) abort();
    return r.ax;
}

// Conventional RAM (below A0000h) as a call found it, in one of two fixed
// slots (0 for the input, 1 for one call), so that no run allocates it.
struct FuzzNetSnapshot {
    static constexpr uint32_t kSize = 0xA0000;
    uint8_t* ram;
    explicit FuzzNetSnapshot(int slot) {
        static uint8_t pool[2][kSize];
        ram = pool[slot];
        memcpy(ram, PcConvPtr(0), kSize);
    }
    // Every byte from 500h up that changed lies in one of the ranges
    // [first, end).
    bool OnlyChanged(std::initializer_list<std::pair<uint32_t, uint32_t>> ranges) const {
        const uint8_t* now = PcConvPtr(0);
        constexpr uint32_t kChunk = 0x1000;
        for (uint32_t c = 0; c < 0xA0000; c += kChunk) {
            if (Same(now + c, ram + c, kChunk)) continue;
            for (uint32_t a = c < 0x500 ? 0x500 : c; a < c + kChunk; ++a) {
                if (now[a] == ram[a]) continue;
                bool ok = false;
                for (const auto& r : ranges) ok |= a >= r.first && a < r.second;
                if (!ok) {
                    fprintf(stderr, "fuzz: byte %05Xh changed\n", a);
                    return false;
                }
            }
        }
        return true;
    }
    // Outside the coverage the fuzzer steers by: a plain compare of words.
    __attribute__((no_sanitize("coverage", "address"))) static bool Same(const uint8_t* a,
                                                                         const uint8_t* b,
                                                                         uint32_t n) {
        uint64_t diff = 0;
        for (uint32_t i = 0; i < n; i += 8) {
            uint64_t x, y;
            __builtin_memcpy(&x, a + i, 8);
            __builtin_memcpy(&y, b + i, 8);
            diff |= x ^ y;
        }
        return diff == 0;
    }
    // Puts back what a hostile pointer overwrote.
    void Restore() const { memcpy(PcConvPtr(0), ram, kSize); }
};

inline uint16_t FuzzWord(const std::string& s, size_t i) {
    return (uint16_t)((i < s.size() ? (uint8_t)s[i] : 0) |
                      (i + 1 < s.size() ? (uint8_t)s[i + 1] : 0) << 8);
}
