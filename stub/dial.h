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
// Both counters advance by 55 at every timer tick while the tick is installed.
extern volatile uint32_t g_DialTimeoutMs;
extern volatile uint32_t g_DialDelayMs;
void DialInstallTick(void);
void DialRestoreTick(void);
// Waits ms milliseconds or until the user aborts; reads waiting keys (Esc
// aborts). Returns 0, or 1 when aborted.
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
uint16_t DialGoOffline(const char* escape, const char* hangup, uint16_t timeout,
                       const char* reply);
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
// Sends a command string ("~" pauses 1 s, 56 ms after each character) and
// then a carriage return.
void DialSendCommand(const char* command);

// ---- Connection attempt (dial_connect.cpp) ----
// DialConnect and the modem-text stub functions are in stub.h.
