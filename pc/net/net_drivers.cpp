// The stand-in drivers that CONFIG.SYS DEVICE= lines (or the profile's
// [drivers] Load=) switch on, recognised by file name. A loaded driver is
// recorded in the machine block; its services, ports and devices are
// registered in every process that attaches.
#include <ctype.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "net_local.h"

namespace {

struct StandInDriver {
    const char* file;               // upper case, without directory
    int (*boot)(const char* args);  // once, when loaded: 1 loaded, 0 failed
    void (*attach)(void);           // in every process of the machine
};

const StandInDriver kDrivers[PC_DRV_COUNT] = {
    {"PROTMAN.DOS", NetProtmanBoot, NetProtmanAttach},
    {"DARAR.URI", NetTcpipBoot, NetTcpipAttach},
    {"ZODAVA.EXE", NetLinkBoot, NetLinkAttach},
    {"$ZEKOXMS.SYS", NetOxmsBoot, NetOxmsAttach},
};

}  // namespace

PcDrvShared* NetDrv() { return &PcM()->drv; }

// The sections under the lock are short updates of plain fields: a holder
// that died in one leaves nothing to repair beyond the lock itself.
void NetLock() {
    int32_t dead = 0;
    if (PcSharedLockTake(&NetDrv()->lock, &dead) < 0) PcSharedLockMend(&NetDrv()->lock);
}

void NetUnlock() { PcSharedLockGive(&NetDrv()->lock); }

int NetDriverLoaded(uint32_t drv) {
    return PcM() && drv < PC_DRV_COUNT &&
           (__atomic_load_n(&NetDrv()->loaded, __ATOMIC_ACQUIRE) >> drv & 1);
}

uint32_t NetParseAddress(const char* text) {
    unsigned a, b, c, d;
    char tail;
    if (!text || sscanf(text, " %u.%u.%u.%u %c", &a, &b, &c, &d, &tail) != 4) return 0;
    if (a > 255 || b > 255 || c > 255 || d > 255) return 0;
    return a | b << 8 | c << 16 | d << 24;
}

uint32_t NetProfileAddress(const char* section, const char* key) {
    return NetParseAddress(PcProfileValue(section, key));
}

int NetProfileInt(const char* section, const char* key, int fallback) {
    const char* v = PcProfileValue(section, key);
    if (!v || !*v) return fallback;
    char* end;
    long n = strtol(v, &end, 0);
    return end == v ? fallback : (int)n;
}

int PcStandInLoad(const char* file, const char* args) {
    if (!PcM()) return -1;
    for (uint32_t i = 0; i < PC_DRV_COUNT; ++i) {
        if (strcasecmp(kDrivers[i].file, file) != 0) continue;
        if (NetDriverLoaded(i)) return 1;  // a second line loads nothing more
        if (!kDrivers[i].boot(args ? args : "")) return -1;
        __atomic_or_fetch(&NetDrv()->loaded, 1u << i, __ATOMIC_ACQ_REL);
        kDrivers[i].attach();
        if (PcTraceOn()) PcTrace("config: loaded the stand-in driver %s\n", kDrivers[i].file);
        return 1;
    }
    return 0;
}

void PcDriversInit(int boot) {
    PcDrvShared* d = NetDrv();
    if (boot) {
        memset(d, 0, sizeof *d);
        PcSharedLockInit(&d->lock);
        NetSerialBoot();
        d->booted = 1;
    }
    NetSerialAttach();
    NetWindowsAttach();
    for (uint32_t i = 0; i < PC_DRV_COUNT; ++i)
        if (NetDriverLoaded(i)) kDrivers[i].attach();
    if (!boot) return;
    // Drivers the profile loads, as if CONFIG.SYS had named them first.
    if (const char* list = PcProfileValue("drivers", "Load")) {
        std::string word;
        for (const char* p = list;; ++p) {
            if (*p && !isspace((unsigned char)*p) && *p != ',') {
                word += *p;
                continue;
            }
            if (!word.empty()) {
                std::string base = word.substr(word.find_last_of("\\/:") + 1);
                if (PcStandInLoad(base.c_str(), "") <= 0)
                    PcTrace("pc: [drivers] Load=%s: no such stand-in driver\n", word.c_str());
            }
            word.clear();
            if (!*p) break;
        }
    }
}
