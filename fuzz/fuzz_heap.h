// The heap an input leaves changed, counted by the allocator's hooks: its
// own count of bytes in use is the difference of two running totals of 32
// bits, which wrap once 4 GB have been allocated over the run (a picture's
// rows may take megabytes). The blocks made and freed while counting are
// kept, so that a heap that does not come back can be shown: the sizes and
// stacks of what stayed and of the older blocks that went.
#pragma once
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

struct HeapWatch {
    static constexpr size_t kSlots = 1 << 15;
    static inline bool on;
    static inline const volatile void* blocks[kSlots];
    static inline size_t sizes[kSlots];
    static inline size_t olderFreed[64];
    static inline void* olderStacks[64][10];
    static inline size_t olderDepth[64];
    static inline size_t olderCount;
    static inline long long net;  // bytes made less bytes freed while on

    // Once, before the first Start.
    static void Install() { __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree); }

    static size_t Slot(const volatile void* p) { return ((uintptr_t)p >> 3) % kSlots; }
    // A freed slot holds kGone, so that a search runs on past it.
    static constexpr uintptr_t kGone = 1;
    static void OnMalloc(const volatile void* p, size_t n) {
        if (!on || !p) return;
        net += (long long)n;
        for (size_t i = Slot(p), k = 0; k < kSlots; i = (i + 1) % kSlots, k++)
            if (!blocks[i] || (uintptr_t)blocks[i] == kGone) {
                blocks[i] = p;
                sizes[i] = n;
                return;
            }
    }
    static void OnFree(const volatile void* p) {
        if (!on || !p) return;
        net -= (long long)__sanitizer_get_allocated_size((void*)p);
        for (size_t i = Slot(p), k = 0; k < kSlots && blocks[i]; i = (i + 1) % kSlots, k++)
            if (blocks[i] == p) {
                blocks[i] = (const volatile void*)kGone;
                return;
            }
        if (olderCount < 64) {
            olderFreed[olderCount] = __sanitizer_get_allocated_size((void*)p);
            int thread = 0;
            olderDepth[olderCount] =
                __asan_get_alloc_stack((void*)p, olderStacks[olderCount], 10, &thread);
        }
        olderCount++;
    }
    static void Start() {
        memset((void*)blocks, 0, sizeof blocks);
        olderCount = 0;
        net = 0;
        on = true;
    }
    // Counting stopped; the bytes the heap changed by, shown when not 0
    // (with shrinking allowed, only when it grew).
    static long long Stop(bool shrinkAllowed = false) {
        on = false;
        if (shrinkAllowed ? net > 0 : net != 0) {
            fprintf(stderr, "  heap changed by %lld bytes\n", net);
            Report();
        }
        return net;
    }
    static void PrintStack(void* const* pcs, size_t n) {
        char line[256];
        for (size_t i = 0; i < n; i++) {
            __sanitizer_symbolize_pc(pcs[i], "%F %L", line, sizeof line);
            fprintf(stderr, "      %s\n", line);
        }
    }
    static void Report() {
        on = false;
        for (size_t i = 0; i < kSlots; i++)
            if (blocks[i] && (uintptr_t)blocks[i] != kGone) {
                fprintf(stderr, "  stayed: %zu bytes, made at\n", sizes[i]);
                void* pcs[10];
                int thread = 0;
                PrintStack(pcs, __asan_get_alloc_stack((void*)blocks[i], pcs, 10, &thread));
            }
        for (size_t i = 0; i < olderCount && i < 64; i++) {
            fprintf(stderr, "  older block freed: %zu bytes, made at\n", olderFreed[i]);
            PrintStack(olderStacks[i], olderDepth[i]);
        }
    }
};
