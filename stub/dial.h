// The dialer's own calls, shared by its files: the link driver and its
// control record, the timer tick and delays, the modem text channel, going
// off-line, the connection attempt and the IP configuration record.
#pragma once
#include <stdint.h>

#include "stub.h"

// Line modes of the link driver (control record word 32h) and the modes its
// open and close functions take.
enum { DIAL_MODE_CLOSED = 0, DIAL_MODE_COMMAND = 1, DIAL_MODE_SLIP = 2, DIAL_MODE_PPP = 3 };

// Link protocols as the dial block gives them, and the dialer's own number
// for plain command mode.
enum { DIAL_PROTO_PPP = 0, DIAL_PROTO_SLIP = 1, DIAL_PROTO_NONE = 2, DIAL_PROTO_COMMAND = 3 };

// The port record handed to driver function 3 (21 bytes).
#pragma pack(push, 1)
struct DialPortRecord {
    uint16_t port;
    uint16_t ioBase;
    uint16_t unset;
    uint8_t irq;
    uint32_t rate;
    uint16_t dataBits;  // 8
    uint16_t parity;    // 0
    uint16_t stopBits;  // 1
    uint16_t lineControl;
    uint16_t further;  // 1
};
#pragma pack(pop)
static_assert(sizeof(DialPortRecord) == 21, "the driver's port record is 21 bytes");

// What the dialer keeps between calls.
struct DialState {
    uint32_t lcb;    // the control record's far address (segment << 16 | offset), 0 none
    uint32_t entry;  // the driver's far entry (segment << 16 | offset)
    uint16_t lineControl;
    uint16_t protocol;  // DIAL_PROTO_*: the one running, for leaving it
    uint8_t used;       // a connection attempt or a hang-up has run
    uint8_t callback;   // call-back switch
    uint8_t pap, chap, headerCompression, options80, options100;
    volatile uint8_t abort;  // Esc or stub function 46
    uint8_t textPending;
    uint32_t ownAddress, peerAddress, dns1, dns2, server1, server2;  // negotiated by PPP
};
extern DialState g_Dial;

// ---- Timer tick and delays (dial_tick.cpp) ----
// The dialer's state as at the stub's start (also its block of conventional
// memory for the handlers and the drivers' records); due once per program
// before any other dialer call.
void DialInit(void);
// The dialer's block of conventional memory (0 when none can be had) and
// where the records handed to the drivers stand in it.
uint16_t DialScratchSeg(void);
enum : uint16_t {
    DIAL_SCRATCH_PORT = 0x10,  // the port record of driver function 3
    DIAL_SCRATCH_BYTE = 0x30,  // the byte of driver function 5
    DIAL_SCRATCH_NCB = 0x40,   // the NetBIOS request block (64 bytes)
    DIAL_SCRATCH_RECORD = 0x80,
    DIAL_SCRATCH_RECORD_SIZE = 512,  // the IP configuration record
};
// Lets PC time pass in a wait loop (a clock read, where the tick is
// delivered); every loop that waits on the counters calls it, directly or
// through DialCheckKeyboard.
void DialIdle(void);
int DialTickInstalled(void);  // 1 while the tick is hooked
// Both counters advance by 55 at every timer tick while the tick is installed.
extern volatile uint32_t g_DialTimeoutMs;
extern volatile uint32_t g_DialDelayMs;
void DialInstallTick(void);
void DialRestoreTick(void);
// Waits ms milliseconds or until the user aborts; reads waiting keys (Esc
// aborts). Returns 0, or 1 when aborted. Hooks the tick for itself when it
// is not hooked.
int DialDelay(uint32_t ms);
// Reads a waiting key, if any; Esc sets the abort flag.
void DialCheckKeyboard(void);
// Restarts the time-out counter; DialSecondsElapsed compares it in seconds.
void DialStartTimeout(void);
uint32_t DialSecondsElapsed(void);

// ---- Link driver and its control record (dial_link.cpp) ----
int DialFindDriver(void);   // 1 found (g_Dial.lcb set)
int DialGetEntry(void);     // 1 with g_Dial.entry
int DialDriverReady(void);  // 1 ready
// Driver functions; each returns the driver's AX (0 success).
uint16_t DialOpenMode(uint16_t mode);
uint16_t DialCloseMode(uint16_t mode);
uint16_t DialSetPort(const DialPortRecord* record);
uint16_t DialSendByte(uint8_t byte);
int DialReceiveByte(uint8_t* byte);  // 1 when a byte came
void DialResetDriver(void);
// The control record's fields, by byte offset.
uint8_t DialLcb8(uint32_t offset);
uint16_t DialLcb16(uint32_t offset);
uint32_t DialLcb32(uint32_t offset);
void DialSetLcb8(uint32_t offset, uint8_t v);
void DialSetLcb16(uint32_t offset, uint16_t v);
void DialSetLcb32(uint32_t offset, uint32_t v);
void DialSetLcbBytes(uint32_t offset, const void* bytes, uint32_t count);
int DialCarrier(void);  // 1 when the modem reports the carrier
uint16_t DialStartLinkProtocol(uint16_t protocol, const DialBlock* block);
void DialLeaveLinkProtocol(uint16_t protocol);
uint16_t DialGoOffline(const char* escape, const char* hangup, uint16_t timeout, const char* reply);
int DialHangUpDialogue(const char* escape, const char* hangup, uint16_t timeout,
                       const char* reply);  // 1 line down
// Ctrl-C during a dialer operation counts as a user abort.
int DialInstallBreakHandler(void);  // 1 installed
void DialRemoveBreakHandler(void);

// ---- Modem text channel (dial_modem.cpp) ----
void DialClearModemText(void);
void DialCollectReplies(void);
int DialModemTextHas(const char* word);  // 1 when the text holds word
const char* DialModemText(void);
// The text's length (zero bytes received are not kept).
uint32_t DialModemTextLength(void);
// Sends a command string ("~" pauses 1 s, 56 ms after each character) and
// then a carriage return.
void DialSendCommand(const char* command);
// The same without the carriage return.
void DialSendText(const char* text);

// ---- Connection attempt (dial_connect.cpp) ----
// DialConnect and the modem-text stub functions are in stub.h.
