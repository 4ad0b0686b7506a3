// The static control's record and painting, shared by its files.
#pragma once
#include "ctl_internal.h"

struct PresSpace;

#pragma pack(push, 1)
struct StaticData {
    char* text;    // kinds 1 and 2
    void* handle;  // kinds 3, 11: the pointer image; 4: the bitmap
    int32_t lineColour;
    int32_t background;
    int32_t foreground;
    int32_t avgWidth;
    int32_t externalLeading;
    int32_t charHeight;
    uint32_t flags;  // STATIC_STALE
    int32_t captionEnd;
};
#pragma pack(pop)
static_assert(sizeof(StaticData) == 40, "StaticData is ten 32-bit fields");

// Colours and font values are read again before the next paint.
enum : uint32_t { STATIC_STALE = 1 };

static inline uint32_t StaticKind(const WindowRec* w) { return w->style & 0xF; }
void StaticPaint(WindowRec* w, StaticData* d, PresSpace* ps);
