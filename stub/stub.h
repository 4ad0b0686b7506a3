// The network stub: a DOS program that hooks interrupt 7Ah, runs the browser
// as its child and serves its socket and dial-up requests meanwhile.
#pragma once
#include <stdint.h>

#include "stub_buffer.h"

// One hooked vector.
#pragma pack(push, 1)
struct StubVectorEntry {
    uint8_t intno;
    uint32_t saved;  // segment << 16 | offset of the previous vector
    uint16_t handlerOff, handlerSeg;
};
#pragma pack(pop)
static_assert(sizeof(StubVectorEntry) == 9, "vector table entry is 9 bytes");

extern StubVectorEntry g_StubVectorTable[1];
// The transfer buffer, in conventional memory so that the child reaches it.
extern StubBuffer* g_StubBuffer;
extern uint16_t g_StubBufferSeg;

// Serves one request (AX the function number).
struct PcRegs;
void StubInterruptHandler(PcRegs* r, void* ctx);
// 1 while the dial-up build runs, 0 for the LAN build.
extern const int g_StubDialUp;

// A real-mode vector (segment << 16 | offset), read and set through DOS.
uint32_t StubGetVector(uint8_t n);
void StubSetVector(uint8_t n, uint32_t v);
int StubHookVectors(void);    // 0 done; -1 no memory or no trap
int StubUnhookVectors(void);  // 0 restored; -1 another program holds a vector
int StubMain(int argc, char** argv);

// The dialer's calls the dial-up build serves (functions 33 to 46).
uint16_t DialConnect(DialBlock* block, uint16_t notify);
void DialHangUp(const char* escape, const char* hangup, const char* reply, uint16_t timeout,
                uint16_t dcdAlwaysOn);
uint16_t DialReadIpConfig(uint32_t* addresses, char* domain, uint16_t* length);
uint16_t DialWriteIpConfig(const uint32_t* addresses, const char* domain);
uint16_t DialCarrierUp(void);
uint16_t DialLinkOnline(void);
uint32_t DialConnectRate(void);
uint32_t DialConnectedTime(void);
uint16_t DialResetConnectedTime(void);
uint16_t DialSetRate(int32_t rate);
uint16_t DialPollModemText(void);
uint16_t DialSendModemText(const char* text);
uint16_t DialReadModemText(char* out, uint16_t room, uint16_t* count);
uint16_t DialAbort(void);
