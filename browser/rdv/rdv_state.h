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
