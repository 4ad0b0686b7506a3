// What no call may change through the buffers it is handed: the machine's
// own state (the sections of its parts), the video memory and ROMs above
// conventional RAM, and what lies past 1 MB. Hashes for tests and fuzz
// targets, taken without the fields that move by themselves (locks, clock,
// doorbells, the picture's serial) and with free table entries as cleared.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "machine.h"

struct PcStateHash {
    uint64_t state;   // the sections of the core, DOS and the devices
    uint64_t drv;     // the stand-in drivers' section (NetBIOS records are theirs to write)
    uint64_t upper;   // A0000h-FFFFFh as bytes: beneath the video window, the ROMs
    uint64_t beyond;  // past 1 MB
    bool operator==(const PcStateHash&) const = default;
};

namespace pc_statehash {

// FNV-1a over words: plenty to tell a changed byte. Megabytes of video
// memory go through it at every call of a fuzz target: not instrumented.
#if defined(__clang__)
__attribute__((no_sanitize("address", "coverage")))
#endif
inline uint64_t
Hash(const uint8_t* p, size_t n) {
    uint64_t h = 0xCBF29CE484222325ull;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        __builtin_memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001B3ull;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

// The sections as one record, the moving fields cleared.
struct Sections {
    PcDosShared dos;
    PcDevShared dev;
    PcCoreShared core;
    PcDrvShared drv;
};
constexpr size_t kDrvAt = offsetof(Sections, drv);

inline void Normalise(Sections* s) {
    memset(&s->dev.lock, 0, sizeof s->dev.lock);
    memset(&s->core.lock, 0, sizeof s->core.lock);
    memset(&s->drv.lock, 0, sizeof s->drv.lock);
    s->dev.frame_serial = 0;
    PcCoreShared& c = s->core;
    c.virtual_us = c.ticks_delivered = c.granted_us = 0;
    c.last_day = 0;
    c.release = 0;
    for (PcProcEntry& p : c.procs) p.doorbell = p.waiting = 0;
    for (PcDosSftEntry& e : s->dos.sft)
        if (e.kind == PC_SFT_FREE) e = PcDosSftEntry{};
}

}  // namespace pc_statehash

inline PcStateHash PcHashMachineState() {
    using namespace pc_statehash;
    static std::vector<uint8_t> copy(sizeof(Sections));
    Sections* s = (Sections*)copy.data();
    PcMachine* m = PcM();
    memcpy(&s->dos, &m->dos, sizeof s->dos);
    memcpy(&s->dev, &m->dev, sizeof s->dev);
    memcpy(&s->core, &m->core, sizeof s->core);
    memcpy(&s->drv, &m->drv, sizeof s->drv);
    Normalise(s);
    PcStateHash h;
    h.state = Hash(copy.data(), kDrvAt);
    h.drv = Hash(copy.data() + kDrvAt, copy.size() - kDrvAt);
    h.upper = Hash(m->conv + 0xA0000, PC_CONV_SIZE - 0xA0000);
    // Whatever follows the first megabyte in the block.
    const size_t past = offsetof(PcMachine, conv) + PC_CONV_SIZE;
    h.beyond = Hash((const uint8_t*)m + past, sizeof(PcMachine) - past);
    return h;
}
