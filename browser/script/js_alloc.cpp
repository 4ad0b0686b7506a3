// The engine's globals, its allocation calls, the account of the heap the
// page's scripts hold, and the values native code keeps across script runs.
#include <string.h>

#include "js.h"
#include "vu_heap.h"

JsEngine g_Js;

void* JsAlloc(uint32_t size) {
    void* block = VuAlloc(size);
    if (block) memset(block, 0, size ? size : 1);
    return block;
}

char* JsStrDup(const char* text) {
    if (!text) text = "";
    uint32_t n = (uint32_t)strlen(text) + 1;
    char* copy = (char*)VuAlloc(n);
    if (copy) memcpy(copy, text, n);
    return copy;
}

// The bound is told once per outermost run (the run's set-up clears the
// flag): a loop that keeps allocating would otherwise stack up boxes.
bool JsHeapCharge(uint32_t bytes) {
    if (bytes > JS_HEAP_LIMIT || g_Js.heapBytes > JS_HEAP_LIMIT - bytes) {
        if (!g_Js.heapReported) {
            g_Js.heapReported = 1;
            JsReportError(JSE_HEAP, nullptr);
        }
        return false;
    }
    g_Js.heapBytes += bytes;
    return true;
}

// Texts that change in place may give back less than they took: the account
// never goes below zero.
void JsHeapRelease(uint32_t bytes) {
    g_Js.heapBytes -= bytes < g_Js.heapBytes ? bytes : g_Js.heapBytes;
}

bool JsRootPush(JsObject* object) {
    const int32_t capacity = (int32_t)(sizeof(g_Js.roots) / sizeof(g_Js.roots[0]));
    if (g_Js.rootCount < 0) g_Js.rootCount = 0;
    if (g_Js.rootCount >= capacity) return false;
    g_Js.roots[g_Js.rootCount++] = object;
    return true;
}

void JsRootPop(int32_t n) {
    if (n < 0) return;
    g_Js.rootCount = n < g_Js.rootCount ? g_Js.rootCount - n : 0;
}
