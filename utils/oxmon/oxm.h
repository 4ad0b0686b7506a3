// oxmon and oxmoff: switch the input-assist driver (the character device
// "$ZEKOXMS") on and off through the far-pointer chain it hands out.
#pragma once
#include <stdint.h>

// The values handed to the driver's switch procedures.
struct OxmValues {
    uint8_t nls;    // NLS byte
    uint16_t info;  // information flag word (bits 0 to 7 used)
};

constexpr OxmValues OXM_ON_DEFAULTS = {0x00, 0x0013};

// oxmon's command tail as DOS left it in the program segment prefix (after
// the length byte): "/hh hh" from the second character on, else the
// defaults.
OxmValues OxmParseTail(const char* tail, uint8_t len);

// Exit codes.
enum : int {
    OXM_OK = 0,          // switched, or no device to switch
    OXM_NOT_DEVICE = 1,  // "$ZEKOXMS" opened but is not the driver
};

// Opens the device and runs the chain: status, then activation with v (on)
// or deactivation and a second status (off). Without the device nothing
// happens and the answer is OXM_OK.
int OxmSwitch(bool on, OxmValues v);

// The two programs.
int OxmOnRun(const char* tail, uint8_t len);
int OxmOffRun(void);
