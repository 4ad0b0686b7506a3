// A picture's variable-length LZW data: codes read least significant bit
// first from the data sub-blocks, expanded through the code table, and the
// pixels stored row by row (interlaced pictures in their four passes) into
// bottom-up rows. Damaged data ends the picture with the rows so far.
#include <string.h>

#include "doc_gif_internal.h"
#include "vu_heap.h"

namespace {

void resetTable(GifDecoder* d) {
    d->nextFree = d->clearCode + 2;
    d->codeSize = d->minCodeSize + 1;
    d->codeLimit = 2 * d->clearCode;
    d->firstCode = 1;
}

// Pushes the expansion of a table code (or a literal) on the stack, last
// pixel first; false when it would not fit.
bool expand(GifDecoder* d, int32_t code) {
    while (code >= d->clearCode) {
        if (d->stackTop >= GIF_TABLE_CODES) return false;
        d->stack[d->stackTop++] = d->suffix[code];
        code = d->prefix[code];
    }
    if (d->stackTop >= GIF_TABLE_CODES) return false;
    d->stack[d->stackTop++] = (uint16_t)code;
    d->firstChar = code;
    return true;
}

void storePixel(uint8_t* row, int32_t x, int32_t bits, int32_t value) {
    // A value the depth cannot hold names no colour of the table: it shows
    // as index 0.
    if (value >= 1 << bits) value = 0;
    if (bits == 4) {
        uint8_t& b = row[x >> 1];
        b = (x & 1) ? (uint8_t)((b & 0xF0) | value) : (uint8_t)((b & 0x0F) | value << 4);
    } else {
        row[x] = (uint8_t)value;
    }
}

}  // namespace

bool GifReadSubBlock(GifDecoder* d) {
    if (d->endOfData) return false;
    // What is left of the buffer (less than a code's bytes) moves to its start.
    const int32_t used = d->bitPos >> 3;
    const int32_t keep = d->blockBytes - used;
    memmove(d->block, d->block + used, (size_t)keep);
    d->blockBytes = keep;
    d->bitPos &= 7;
    if (d->at >= d->end) {
        d->endOfData = 1;
        return false;
    }
    uint32_t size = *d->at++;
    if (size == 0) {
        d->endOfData = d->terminator = 1;
        return false;
    }
    const uint32_t left = (uint32_t)(d->end - d->at);
    if (size > left) size = left;  // a cut-off file: its last bytes still count
    memcpy(d->block + keep, d->at, size);
    d->at += size;
    d->blockBytes += (int32_t)size;
    return true;
}

int32_t GifReadCode(GifDecoder* d) {
    while (d->bitPos + d->codeSize > d->blockBytes * 8)
        if (!GifReadSubBlock(d)) return -1;
    uint32_t bits = 0;
    const int32_t first = d->bitPos >> 3;
    const int32_t last = (d->bitPos + d->codeSize - 1) >> 3;
    for (int32_t i = last; i >= first; i--) bits = bits << 8 | d->block[i];
    bits >>= d->bitPos & 7;
    d->bitPos += d->codeSize;
    return (int32_t)(bits & ((1u << d->codeSize) - 1));
}

int32_t GifNextCode(GifDecoder* d) {
    if (d->stackTop > 0) return d->stack[--d->stackTop];
    while (!d->finished) {
        const int32_t code = GifReadCode(d);
        if (code < 0 || code == d->endCode) break;
        if (code == d->clearCode) {
            resetTable(d);
            continue;
        }
        if (d->firstCode) {
            // After a clear only a literal can stand.
            if (code > d->clearCode) break;
            d->firstCode = 0;
            d->previous = d->firstChar = code;
            return code;
        }
        // The one code not yet in the table that the encoder may send is
        // the next free one (its expansion repeats its first pixel).
        if (code > d->nextFree) break;
        if (code == d->nextFree) {
            const int32_t repeat = d->firstChar;
            d->stack[d->stackTop++] = (uint16_t)repeat;
            if (!expand(d, d->previous)) break;
        } else if (!expand(d, code)) {
            break;
        }
        if (d->nextFree < GIF_TABLE_CODES) {
            d->prefix[d->nextFree] = (uint16_t)d->previous;
            d->suffix[d->nextFree] = (uint16_t)d->firstChar;
            d->nextFree++;
            if (d->nextFree >= d->codeLimit && d->codeLimit < GIF_TABLE_CODES) {
                d->codeSize++;
                d->codeLimit *= 2;
            }
        }
        d->previous = code;
        return d->stack[--d->stackTop];
    }
    d->finished = 1;
    d->stackTop = 0;
    return -1;
}

int32_t GifDecodeImage(GifDecoder* d, uint8_t* rows, uint32_t stride) {
    if (d->at >= d->end) return GIF_DATA_ENDED;
    d->minCodeSize = *d->at++;
    if (d->minCodeSize < 1 || d->minCodeSize > 9) return GIF_BAD_CODE_SIZE;
    d->clearCode = 1 << d->minCodeSize;
    d->endCode = d->clearCode + 1;
    resetTable(d);
    d->endOfData = d->terminator = d->finished = 0;
    d->stackTop = d->blockBytes = d->bitPos = 0;
    d->previous = d->firstChar = 0;
    uint16_t* tables = (uint16_t*)VuAlloc(3 * GIF_TABLE_CODES * sizeof(uint16_t));
    if (!tables) return GIF_NO_MEMORY;
    d->stack = tables;
    d->prefix = tables + GIF_TABLE_CODES;
    d->suffix = tables + 2 * GIF_TABLE_CODES;

    static const uint8_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    const int32_t passes = d->interlace ? 4 : 1;
    const int32_t height = d->height, width = d->width;
    for (int32_t pass = 0; pass < passes && !d->finished; pass++) {
        const int32_t start = d->interlace ? kStart[pass] : 0;
        const int32_t step = d->interlace ? kStep[pass] : 1;
        for (int32_t y = start; y < height && !d->finished; y += step) {
            uint8_t* row = rows + (size_t)(height - 1 - y) * stride;
            for (int32_t x = 0; x < width; x++) {
                const int32_t v = GifNextCode(d);
                if (v < 0) break;
                storePixel(row, x, d->outBits, v);
            }
        }
    }
    VuFree(tables);
    d->stack = d->prefix = d->suffix = nullptr;
    // The rest of the data, so that the next block is read from its start.
    if (!d->endOfData) GifSkipSubBlocks(d);
    return GIF_OK;
}
