// The parts of the machine, in start-up order: the one place that knows them
// all. The machine block's code walks this table, so the core names no part.
#include "kva_api.h"
#include "machine.h"

namespace {

void BiosInit(int boot) {
    if (boot) PcBiosBoot();
    PcBiosRegister();
}

void DevicesReset() { PcSetVideoWindow(nullptr, nullptr); }
void DosReset() { PcDosForgetDevices(); }

constexpr PcPart kParts[] = {
    {"traps", nullptr, PcCoreResetTraps},        // core/core_trap.cpp
    {"interrupts", nullptr, PcCoreResetIrq},     // core/core_irq.cpp
    {"processes", nullptr, PcCoreResetProc},     // core/core_proc.cpp
    {"dpmi", nullptr, PcCoreResetDpmi},          // core/core_dpmi.cpp
    {"ports", nullptr, PcCoreResetPorts},        // core/core_ports.cpp
    {"services", nullptr, PcCoreResetServices},  // core/core_int.cpp
    {"bios", BiosInit, PcCoreResetBios},         // bios/core_bios.cpp
    {"kanji font", PcKanjiFontInit, nullptr},    // bios/kanji_font.cpp
    {"dos", PcDosInit, DosReset},                // dos/dos_init.cpp
    {"devices", PcDevInit, DevicesReset},        // devices/dev_init.cpp
    {"kva", PcKvaInit, PcKvaForget},             // devices/kva_part.cpp (after the devices)
};

}  // namespace

std::span<const PcPart> PcParts() { return kParts; }
