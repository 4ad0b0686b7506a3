// What the receiver, the decoder and the event sender share beyond the
// viewer's header: one connection runs at a time, so their state is one.
#pragma once
#include <stdint.h>

// Forgets the rectangle and the stream the decoder was at.
void RdvResetDecoder(void);
// Changes each time the input is reset, that is when a connection starts or
// ends: a receive that let messages run checks it to know that its
// connection still stands.
extern uint32_t g_RdvConnectionSerial;
// Set while a send to the host waits for room: the messages that the wait
// lets run (timer 700, pointer moves, keys) send nothing meanwhile, or each
// would start one more waiting send inside it.
extern bool g_RdvSendWaiting;
// SockSendAll with g_RdvSendWaiting set while it runs.
bool RdvSendAll(int32_t socket, const void* data, int32_t length);
