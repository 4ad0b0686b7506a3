// KVA adapter tests on a PC of their own: a profile that fits the adapter,
// the monitor-database files written from their format, and a small
// stand-in for the resident extender's int 15h 500Ch (it calls video BIOS
// 1F01h with ES:DI = BX:DI and hands back AL), with an optional fake video
// BIOS chain of several adapters.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "gfx_driver.h"
#include "gfx_kva.h"
#include "pc/pc.h"
#include "pc/pctest.h"

// Host files of the test (kva_host_test.cpp): a profile in a fresh
// temporary file (its path, "" on failure), removal, a file's bytes, a
// directory.
std::string KvaTempProfile(const std::string& text);
void KvaRemoveHostFile(const std::string& path);
bool KvaWriteHostFile(const std::string& path, const void* data, size_t n);
void KvaMakeHostDir(const std::string& path);

struct KvaProfileFile {
    std::string path;
    explicit KvaProfileFile(const std::string& text) : path(KvaTempProfile(text)) {}
    ~KvaProfileFile() {
        if (!path.empty()) KvaRemoveHostFile(path);
    }
};

// A monitor file: a 128-byte header whose words 22h and 7Eh give the end and
// the start of the mode section, then the mode section at the start offset.
struct KvaModeRecord {
    uint16_t width, height;
    std::vector<uint8_t> commands;
};
inline std::vector<uint8_t> KvaModeSection(const std::vector<KvaModeRecord>& recs) {
    std::vector<uint8_t> out;
    for (const KvaModeRecord& r : recs) {
        const size_t at = out.size(), len = 0x10 + r.commands.size();
        out.resize(at + len, 0);
        out[at] = (uint8_t)len;
        out[at + 1] = (uint8_t)(len >> 8);
        out[at + 2] = (uint8_t)r.width;
        out[at + 3] = (uint8_t)(r.width >> 8);
        out[at + 4] = (uint8_t)r.height;
        out[at + 5] = (uint8_t)(r.height >> 8);
        out[at + 0x0E] = 0x10;
        memcpy(out.data() + at + 0x10, r.commands.data(), r.commands.size());
    }
    return out;
}
inline std::vector<uint8_t> KvaMonitorFile(const std::vector<uint8_t>& section,
                                           uint16_t start = 0x100, int32_t end_delta = 0) {
    std::vector<uint8_t> f(start + section.size(), 0x11);
    const uint16_t end = (uint16_t)(start + section.size() + end_delta);
    f[0x22] = (uint8_t)end;
    f[0x23] = (uint8_t)(end >> 8);
    f[0x7E] = (uint8_t)start;
    f[0x7F] = (uint8_t)(start >> 8);
    memcpy(f.data() + start, section.data(), section.size());
    return f;
}

// One adapter record of a fake BIOS chain.
struct KvaFakeRecord {
    uint8_t instance, level;
    uint16_t io_base, engine16, mem16, monitor;
    uint8_t mem256k;
};

struct KvaIntStandIns {
    uint16_t old15_seg = 0, old15_off = 0, old10_seg = 0, old10_off = 0;
    std::vector<KvaFakeRecord> chain;  // empty: the PC's own video BIOS answers
    int calls500c = 0;
};
inline KvaIntStandIns* g_kva_standins;

inline void KvaFarCall(uint16_t seg, uint16_t off, PcRegs* r) { PcFarCallReal(seg, off, r); }

inline void KvaStandIn15(PcRegs* r, void*) {
    KvaIntStandIns* s = g_kva_standins;
    if (r->ax == 0x500C && r->cx == 0) {
        s->calls500c++;
        PcRegs v = {};
        v.ax = 0x1F01;
        v.es = r->bx;
        v.di = r->di;
        PcInt86Real(0x10, &v);
        r->al = v.al;
        r->ah = 0;
        r->eflags &= ~PC_FLAG_CF;
        return;
    }
    KvaFarCall(s->old15_seg, s->old15_off, r);
}

inline void KvaStandIn10(PcRegs* r, void*) {
    KvaIntStandIns* s = g_kva_standins;
    if (r->ax == 0x1F00) {
        r->al = 0x1F;
        r->bx = (uint16_t)(s->chain.size() * 0x18 + 2);
        return;
    }
    if (r->ax == 0x1F01) {
        uint8_t* b = PcConvPtr(PcSegOff(r->es, r->di));
        memset(b, 0, s->chain.size() * 0x18 + 2);
        for (size_t i = 0; i < s->chain.size(); i++) {
            const KvaFakeRecord& k = s->chain[i];
            uint8_t* p = b + i * 0x18;
            p[0] = 0x18;
            p[2] = k.instance;
            p[3] = k.level;
            memcpy(p + 9, &k.io_base, 2);
            memcpy(p + 0x0B, &k.engine16, 2);
            memcpy(p + 0x11, &k.mem16, 2);
            memcpy(p + 0x13, &k.monitor, 2);
            p[0x15] = k.mem256k;
        }
        r->al = 0x1F;
        return;
    }
    KvaFarCall(s->old10_seg, s->old10_off, r);
}

// Hooks vector n with fn behind a one-paragraph block; answers the old vector.
inline void KvaHook(uint8_t n, PcTrapFn fn, uint16_t* seg, uint16_t* off) {
    PcRegs r = {};
    r.ax = (uint16_t)(0x3500 | n);
    PcInt86Real(0x21, &r);
    *seg = r.es;
    *off = r.bx;
    r = {};
    r.ax = 0x4800;
    r.bx = 1;
    PcInt86(0x21, &r);
    ASSERT_FALSE(r.eflags & PC_FLAG_CF);
    const uint16_t blk = r.ax;
    ASSERT_TRUE(PcSetTrap(PcSegOff(blk, 0), fn, nullptr));
    r = {};
    r.ax = (uint16_t)(0x2500 | n);
    r.ds = blk;
    r.dx = 0;
    PcInt86Real(0x21, &r);
}

struct KvaPc {
    std::unique_ptr<KvaProfileFile> profile;
    std::unique_ptr<PcTestMachine> pc;
    KvaIntStandIns standins;
    char dpxs[DISP_DPXSPATH_BUFFER];
    explicit KvaPc(const std::string& kva_keys) {
        profile = std::make_unique<KvaProfileFile>(kva_keys.empty() ? std::string("\n")
                                                                    : "[KVA]\n" + kva_keys);
        PcTestConfig c = {};
        c.profile = profile->path.c_str();
        pc = std::make_unique<PcTestMachine>(&c);
        g_kva_standins = &standins;
        DispKvaReset();
        memset(&g_disp_kva, 0, sizeof g_disp_kva);
        g_disp_dpxspath = nullptr;
    }
    ~KvaPc() {
        g_disp_dpxspath = nullptr;
        g_kva_standins = nullptr;
    }
    bool ok() const { return pc && pc->ok; }
    std::string Drive() const { return PcTestDrivePath(2); }
    // The resident extender's 500Ch.
    void Extender() { KvaHook(0x15, KvaStandIn15, &standins.old15_seg, &standins.old15_off); }
    // A video BIOS that reports the chain instead of the PC's own adapter.
    void FakeBios(std::vector<KvaFakeRecord> chain) {
        standins.chain = std::move(chain);
        KvaHook(0x10, KvaStandIn10, &standins.old10_seg, &standins.old10_off);
    }
    // The database directory as DispOpenDriver would hand it on.
    void DpxsPath(const char* dos_dir) {
        DispBuildDpxsPath(dpxs, dos_dir);
        g_disp_dpxspath = dpxs;
    }
    // A file of the database directory DIR of drive C.
    void File(const std::string& dir, const std::string& name, const void* data, size_t n) {
        const std::string d = Drive() + "/" + dir;
        KvaMakeHostDir(d);
        ASSERT_TRUE(KvaWriteHostFile(d + "/" + name, data, n));
    }
    void File(const std::string& dir, const std::string& name, const std::string& text) {
        File(dir, name, text.data(), text.size());
    }
};
