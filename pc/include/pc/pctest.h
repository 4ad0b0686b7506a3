// A PC inside a test process: unit tests of program code make a machine of
// their own (drives at temporary directories, virtual clock, headless display)
// and then run as the DOS program of that machine.
#pragma once
#include <stdint.h>

struct PcTestConfig {
    // Host directories for drives A: to Z: (null for no drive). When drive C
    // is null a fresh temporary directory is made (and removed at the end).
    const char* drives[26];
    int current_drive;        // 1 = A:, 0 = the default, C:
    int real_clock;           // 0: virtual clock (the default in tests)
    uint32_t clock_step_us;   // virtual clock step per clock read, default 1000
    const char* environment;  // "NAME=value\0NAME=value\0\0", or null
    const char* profile;      // host path of the PC's own profile, or null
};

// Makes the machine and attaches the calling process to it as its program.
// Returns 1, or 0 when the machine cannot be made.
int PcTestBoot(const PcTestConfig* cfg);
// Ends the program and powers the machine off; temporary drives are removed.
void PcTestShutdown(void);
// Host directory of a drive (0 = A:), or null.
const char* PcTestDrivePath(int drive);
// Advances the virtual clock.
void PcTestAdvanceClock(uint32_t ms);

#ifdef __cplusplus
// RAII form for tests.
struct PcTestMachine {
    explicit PcTestMachine(const PcTestConfig* cfg = nullptr) {
        PcTestConfig c{};
        ok = PcTestBoot(cfg ? cfg : &c);
    }
    ~PcTestMachine() {
        if (ok) PcTestShutdown();
    }
    PcTestMachine(const PcTestMachine&) = delete;
    PcTestMachine& operator=(const PcTestMachine&) = delete;
    int ok;
};
#endif
