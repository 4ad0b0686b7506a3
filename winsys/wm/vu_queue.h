// Message queues, the message loop, timers and the default window procedure.
#pragma once
#include "vu_types.h"

// Declares the life of a queue and the ways messages enter and leave it. A program creates a queue
// first, then repeats VuGetMessage and VuDispatchMessage until the former returns 0, and destroys
// the queue last.
QueueRec* VuCreateQueue(AnchorBlock* anchor, int32_t size);
int VuDestroyQueue(QueueRec* queue);
int VuPostMessage(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t VuSendMessage(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t VuDispatchMessage(AnchorBlock* anchor, const MessageRec* msg);
int VuGetMessage(AnchorBlock* anchor, MessageRec* out, VuHandle filter, uint32_t first,
                 uint32_t last);
// Returns at once when nothing matches; remove 1 takes a queued message out, 0 leaves it there.
int VuPeekMessage(AnchorBlock* anchor, MessageRec* out, VuHandle filter, uint32_t first,
                  uint32_t last, uint32_t remove);
int VuQueryMsgPos(AnchorBlock* anchor, Point* out);

uint32_t VuStartTimer(AnchorBlock* anchor, VuHandle window, uint32_t id, uint32_t ms);
int VuStopTimer(AnchorBlock* anchor, VuHandle window, uint32_t id);

int32_t VuDefWindowProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
