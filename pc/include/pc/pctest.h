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
    // The profile's text, when there is no path: written to a temporary file
    // that goes with the machine.
    const char* profile_text;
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
// The picture the display shows now: 00RRGGBBh pixels, rows top first, into
// rgb (room for 1280 x 1024 pixels); answers 1 with its size, 0 without a
// machine.
int PcTestScreen(uint32_t* rgb, int* w, int* h);
// A host pointer event at (x, y) of a w x h picture with the buttons (bit 0
// left, bit 1 right), as the window would send it; the mouse driver's handler
// sees it at the program's next call into the PC with interrupts enabled.
void PcTestMouse(int x, int y, int w, int h, unsigned buttons);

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
