// The browser's side of interrupt 7Ah: finding the network stub, the single
// gate every call goes through, and one thin wrapper per function.
#pragma once
#include <stdint.h>

#include "pc/pc.h"
#include "stub_buffer.h"

// Gate states.
enum : uint8_t { STUB_GATE_UNPROBED = 0, STUB_GATE_ABSENT = 1, STUB_GATE_PRESENT = 2 };

struct StubGate {
    uint8_t state;
    PcRmcs call;          // the real-mode call structure of DPMI 0300h
    uint16_t result;      // AX after the last call
    uint16_t dx, bx;      // DX and BX after the last call
    uint32_t bufferFlat;  // flat address of the stub's buffer, 0 until known
    uint8_t initialised;  // function 1 has answered 0 once
};
extern StubGate g_StubGate;
// The stub's error number after the last call that reached it.
extern uint16_t g_StubError;

void StubCall(uint16_t function);
uint16_t StubInit(void);
// Flat address of the host entry (16-bit layout), or 0.
uint32_t StubGetHostByName(const char* name);
int16_t StubSocket(int domain, int type, int protocol);
int16_t StubCloseSocket(int socket);
int16_t StubConnect(int socket, const void* address, int length);
int16_t StubSend(int socket, const void* data, int length, int flags);
int16_t StubRecv(int socket, void* buffer, int length, int flags);
int16_t StubSetNonBlocking(int socket, uint32_t value);
// Waits until the socket is ready for events (STUB_WAIT_READ, _WRITE), at
// most ms milliseconds: the ready events, 0 when the time passed first,
// negative on failure (also from a stub that does not know the function).
int16_t StubWaitSocket(int socket, uint16_t events, uint16_t ms);
uint16_t StubProbeNetwork(void);
uint16_t StubCarrierUp(void);
uint16_t StubLinkOnline(void);
uint32_t StubConnectRate(void);
uint32_t StubConnectedTime(void);

// The values of a dial, in the order of the dial-up argument block.
struct StubDialArgs {
    uint16_t port, lineControl;
    uint32_t bitRate;
    uint16_t ioBase, irq, reserved;
    const char* init;
    uint16_t initTimeout;
    const char *ok, *dial, *phone;
    uint16_t connectTimeout;
    const char *connect, *escape, *hangup;
    uint16_t hangupTimeout, dcdAlwaysOn, protocol;
    uint32_t options;
    uint16_t pppTimeout;
    const char *user, *password;
    uint32_t accm;
    const char *callback, *callbackCommand;
    uint32_t proposeAddress;
    const char* node;
    uint32_t network;
    uint32_t dns1, dns2, gateway1, gateway2, address, server1, server2, mask;
    const char* domain;
};
uint16_t StubDial(const StubDialArgs* args);
void StubHangUp(const char* escape, const char* hangup, const char* reply, uint16_t timeout,
                uint16_t dcdAlwaysOn);

uint32_t StubParseAddress(const char* dotted);
static inline uint16_t StubSwapPort(uint16_t port) { return (uint16_t)(port << 8 | port >> 8); }

// Forgets the gate (tests: a new stub, or none).
void StubResetGate(void);
