// The socket layer: every TCP connection of the browser, directly or
// through a SOCKS 4 proxy, over the network stub, with 100 ms waits that
// report through the progress callback.
#pragma once
#include <stdint.h>

#include "br_load.h"

// Sockets opened for load requests and not yet closed.
extern int32_t g_SockOpenCount;

int32_t SockConnect(const char* host, uint16_t port);
bool SockSendAll(int32_t socket, const void* data, int32_t length);
int32_t SockReceive(int32_t socket, void* buffer, int32_t room);
// What one read gives: the count, 0 when nothing waits, -1 when the peer
// closed (the socket stays the caller's), -2 after a failed read (the socket
// is closed already).
int32_t SockReceiveOnce(int32_t socket, void* buffer, int32_t room);
void SockClose(int32_t socket);
// The address in network order into *address; false after
// PC_HOST_NOT_FOUND. Every address is a value, 255.255.255.255 too.
bool SockResolveHost(const char* host, uint32_t* address);
bool SockIsDottedAddress(const char* text);
// A strict dotted address: four numbers 0-255; false for anything else.
bool SockParseDotted(const char* text, uint32_t* address);
int32_t SockSocksConnect(int32_t socket, const void* address, int32_t length);

int SockOpenRequest(LoadRequest* request, const char* host, uint16_t port);
int SockStartConnect(LoadRequest* request);
int SockContinueConnect(LoadRequest* request);
int32_t SockReceiveRequest(LoadRequest* request, void* buffer, int32_t room);
void SockCloseRequest(LoadRequest* request);

// A SOCKS 4 reply of 8 bytes: true when it grants the connection.
bool SockSocksGranted(const uint8_t* reply, int32_t length);
// Splits "host[:port]" (after "://" when there is one) into host and port
// (0 when none is given); the host is cut to room - 1 bytes.
void SockSplitServer(const char* server, char* host, int32_t room, uint16_t* port);

// Forgets the name cache and the per-connection states (tests).
void SockResetState(void);
