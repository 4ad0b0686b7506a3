// Shared state of the stand-in drivers and of the serial ports inside the
// machine block: which drivers CONFIG.SYS (or the profile) loaded, the UARTs
// and the modem, the link driver, the NetBIOS records and the input-assist
// device. Plain records without pointers (every program maps the block at its
// own address).
#pragma once
#include "core_lock.h"
#include <stdint.h>

// Drivers by index into the driver table (net_drivers.cpp).
enum : uint32_t {
    PC_DRV_PROTMAN = 0,  // the protocol manager
    PC_DRV_TCPIP = 1,    // the TCP/IP driver: sockets, NetBIOS
    PC_DRV_LINK = 2,     // the PPP/SLIP link driver
    PC_DRV_OXMS = 3,     // the input-assist device
    PC_DRV_COUNT = 4,
};

constexpr int PC_COM_PORTS = 4;
constexpr uint32_t PC_UART_FIFO = 4096;

// One 8250-style UART as its ports show it, and the bytes the device on the
// line sent that the program has not read yet.
struct PcUartState {
    uint16_t base;  // 0: no such port
    uint8_t ier, lcr, mcr, scr, dll, dlm;
    uint8_t msr_seen;  // MSR as last read (for the delta bits)
    uint8_t pad[3];
    uint32_t rx_head, rx_tail;
    uint8_t rx[PC_UART_FIFO];
};

enum : uint32_t {
    PC_MODEM_IDLE = 0,        // command mode, no call
    PC_MODEM_DIALING = 1,     // waiting for the far end's answer
    PC_MODEM_ONLINE = 2,      // carrier, data mode
    PC_MODEM_ONLINE_CMD = 3,  // carrier, command mode after +++
};

// The Hayes modem on one port.
struct PcModemState {
    uint8_t port;  // 1-4, 0: no modem
    uint8_t echo, quiet, verbose;
    uint8_t s[32];          // S-registers
    uint32_t state;         // PC_MODEM_*
    uint32_t dial_result;   // PC_MODEM_R_* that the running dial ends with
    uint32_t rate;          // connect rate of the call
    uint32_t dials;         // dial commands seen since boot
    uint64_t dial_done_us;  // PC time the dial's result arrives
    uint64_t drop_us;       // PC time the far end hangs up (0 never)
    uint64_t last_rx_us;    // PC time of the last byte from the computer
    uint32_t plus_count;    // escape characters in a row (guarded)
    uint32_t line_len;
    char line[80];           // command line being typed
    char number[40];         // number of the call
    uint64_t ring_us;        // PC time of the far end's next ring (0 none)
    uint32_t rings;          // rings of the incoming call so far
    uint32_t callback_rate;  // rate the incoming call connects at
    uint32_t busy_dial;      // dials count of the last call answered busy
    char busy_number[40];    // its number
};

// The link driver: its control block lives in conventional memory (the
// dialer reads it directly); this is the driver's own bookkeeping.
struct PcLinkState {
    uint16_t lcb_seg;  // segment of the control block (offset 0)
    uint8_t port;      // serial port the driver was set to (1-4), 0 none
    uint8_t carrier_was;
    uint64_t last_us;     // PC time of the last tick
    uint64_t phase_us;    // PC time the current PPP step started
    uint32_t ppp_step;    // internal step of the walk
    uint32_t ms_frac_us;  // microseconds not yet counted on-line
};

constexpr int PC_LANA_MAX = 9;
constexpr int PC_NB_RECORD = 512;
struct PcNetbiosState {
    uint8_t present[PC_LANA_MAX];
    uint8_t pad[3];
    uint8_t record[PC_LANA_MAX][PC_NB_RECORD];
    // After a write the driver rebinds the adapter: for rebind_ms (all ones:
    // for good) of PC time reads give the record with major version 0.
    uint32_t rebind_ms[PC_LANA_MAX];
    uint64_t rebind_until_us[PC_LANA_MAX];
};

struct PcOxmsState {
    uint16_t seg;  // segment of the driver's records in conventional memory
    uint8_t active;
    uint8_t nls;
    uint16_t info;
    uint16_t pad;
    uint32_t calls;  // procedure calls served (tests)
};

struct PcDrvShared {
    PcSharedLock lock;  // over this section; survives a holder that dies in it
    uint32_t loaded;    // bit n: driver n loaded
    uint32_t bound;     // the protocol binding program ran
    uint32_t booted;
    PcUartState com[PC_COM_PORTS];
    PcModemState modem;
    PcLinkState link;
    PcNetbiosState netbios;
    PcOxmsState oxms;
};
