// The GIF file's blocks: header and logical screen, extensions (graphic
// control, the "NETSCAPE2.0" loop count), image descriptors and colour
// tables. Every length comes from the file and is checked against the data
// left; what is not understood is skipped by its size bytes.
#include <string.h>

#include "doc_gif_internal.h"

namespace {

bool readBytes(GifDecoder* d, void* out, uint32_t n) {
    if ((uint32_t)(d->end - d->at) < n) return false;
    memcpy(out, d->at, n);
    d->at += n;
    return true;
}

bool skipBytes(GifDecoder* d, uint32_t n) {
    if ((uint32_t)(d->end - d->at) < n) return false;
    d->at += n;
    return true;
}

int32_t word(const uint8_t* p) { return p[0] | p[1] << 8; }

// Graphic control: the fields when the block holds them, the rest skipped.
int32_t readGraphicControl(GifDecoder* d) {
    uint8_t size;
    if (!readBytes(d, &size, 1)) return GIF_DATA_ENDED;
    uint8_t data[255];
    if (!readBytes(d, data, size)) return GIF_DATA_ENDED;
    if (size >= 4) {
        d->delay = word(data + 1);
        d->disposal = (data[0] >> 2) & 7;
        if (data[0] & 1) d->transparent = data[3];
    }
    return GifSkipSubBlocks(d);
}

int32_t readApplication(GifDecoder* d) {
    uint8_t size;
    if (!readBytes(d, &size, 1)) return GIF_DATA_ENDED;
    uint8_t id[255];
    if (!readBytes(d, id, size)) return GIF_DATA_ENDED;
    if (size != 11 || memcmp(id, "NETSCAPE2.0", 11) != 0) return GifSkipSubBlocks(d);
    // The loop sub-block: its id 1 and the 16-bit count; longer sub-blocks
    // keep their extra bytes to themselves.
    uint8_t sub;
    if (!readBytes(d, &sub, 1)) return GIF_DATA_ENDED;
    if (sub == 0) return GIF_OK;
    uint8_t data[255];
    if (!readBytes(d, data, sub)) return GIF_DATA_ENDED;
    int32_t rc = GifSkipSubBlocks(d);
    if (rc != GIF_OK) return rc;
    if (sub < 3 || data[0] != 1) return GIF_OK;
    d->loopCount = word(data + 1);
    return GIF_LOOP_BLOCK;
}

int32_t readDescriptor(GifDecoder* d) {
    uint8_t b[9];
    if (!readBytes(d, b, sizeof b)) return GIF_DATA_ENDED;
    d->left = (uint16_t)word(b);
    d->top = (uint16_t)word(b + 2);
    d->width = (uint16_t)word(b + 4);
    d->height = (uint16_t)word(b + 6);
    d->interlace = (b[8] & 0x40) != 0;
    d->localFlag = (b[8] & 0x80) != 0;
    if (d->localFlag) {
        d->colourBits = (b[8] & 7) + 1;
        memset(d->localTable, 0, sizeof d->localTable);
        if (!readBytes(d, d->localTable, 3u << d->colourBits)) return GIF_DATA_ENDED;
    } else {
        // Without any table the picture reads as 8 bits; its colours are
        // the frame builder's.
        d->colourBits = d->globalBits ? d->globalBits : 8;
    }
    if (d->colourBits > 8) return GIF_BAD_COLOUR_BITS;
    d->outBits = d->colourBits == 1 ? 1 : d->colourBits <= 4 ? 4 : 8;
    return GIF_OK;
}

}  // namespace

int32_t GifSkipSubBlocks(GifDecoder* d) {
    for (;;) {
        uint8_t size;
        if (!readBytes(d, &size, 1)) return GIF_DATA_ENDED;
        if (size == 0) return GIF_OK;
        if (!skipBytes(d, size)) return GIF_DATA_ENDED;
    }
}

int32_t GifReadHeader(GifDecoder* d) {
    uint8_t b[13];
    if ((uint32_t)(d->end - d->at) < 6) return GIF_NOT_GIF;
    if (memcmp(d->at, "GIF87a", 6) != 0 && memcmp(d->at, "GIF89a", 6) != 0) return GIF_NOT_GIF;
    if (!readBytes(d, b, sizeof b)) return GIF_DATA_ENDED;
    memset(d->globalTable, 0, sizeof d->globalTable);
    d->globalBits = 0;
    if (b[10] & 0x80) {
        d->globalBits = (b[10] & 7) + 1;
        if (!readBytes(d, d->globalTable, 3u << d->globalBits)) return GIF_DATA_ENDED;
    }
    return GIF_OK;
}

int32_t GifReadBlocks(GifDecoder* d) {
    for (;;) {
        uint8_t c;
        if (!readBytes(d, &c, 1)) return GIF_DATA_ENDED;
        if (c == ';') return GIF_TRAILER;
        if (c == ',') return readDescriptor(d);
        if (c != '!') continue;
        uint8_t label;
        if (!readBytes(d, &label, 1)) return GIF_DATA_ENDED;
        int32_t rc;
        if (label == 0xF9)
            rc = readGraphicControl(d);
        else if (label == 0xFF)
            rc = readApplication(d);
        else
            rc = GifSkipSubBlocks(d);
        if (rc != GIF_OK) return rc;
    }
}

int32_t GifMorePictures(GifDecoder* d) {
    for (; d->at < d->end; d->at++) {
        if (*d->at == '!' || *d->at == ',') return GIF_OK;
        if (*d->at == ';') return GIF_TRAILER;
    }
    return GIF_DATA_ENDED;
}
