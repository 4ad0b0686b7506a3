// Print images in the page journal: a copy of each bitmap transferred to a
// printer, kept as an image record with a palette block and chunked rows,
// and turned back into a bitmap before the page's first band.
#include <stdio.h>
#include <string.h>

#include "gfx_bitmap.h"
#include "gfx_driver.h"
#include "gfx_internal.h"
#include "gfx_print.h"
#include "gfx_reduce.h"

namespace {

// The two-byte length in front of a chunk also counts 16 bytes of framing, so the largest chunk
// comes to 32751 + 16 = 32767.
enum : uint32_t { kMaxChunkData = 32751 };

// Keeps the low 16 bits of v, high byte first: 0x1234 is stored as 12 34. Larger values lose their
// upper bits.
void PutBe16(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)(v >> 8);
    p[1] = (uint8_t)v;
}
uint32_t Be16(const uint8_t* p) { return (uint32_t)p[0] << 8 | p[1]; }
// A record gives a pointer four bytes, so this layout fits a 32-bit build. GetPtr reads the slot
// back the same way.
void PutPtr(uint8_t* p, const void* v) { memcpy(p, &v, 4); }
template <class T>
T* GetPtr(const uint8_t* p) {
    T* v;
    memcpy(&v, p, 4);
    return v;
}

// Bytes taken by the colour groups alone: 11 + 3 * 2 = 17, 11 + 3 * 16 = 59, and for 256 colours
// three groups of 254 plus one of 50, which makes 812. Zero means the depth carries no palette
// block.
uint32_t PaletteSize(uint32_t bits) {
    switch (bits) {
        case 1: return 17;
        case 4: return 59;
        case 8: return 812;
        default: return 0;
    }
}

// One colour group: length byte, fixed header, entries as red, green, blue.
void PutGroup(uint8_t* p, const uint8_t* colours, uint32_t first, uint32_t n) {
    static const uint8_t kGroup[10] = {0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x08, 0x08, 0x03};
    // The length has to fit one byte, which is why 256 colours are split: 81 entries give 11 + 243
    // = 254, while 82 would give 257.
    p[0] = (uint8_t)(11 + 3 * n);
    memcpy(p + 1, kGroup, 10);
    for (uint32_t i = 0; i < n; i++) {
        const uint8_t* c = colours + 4 * (first + i);
        // Colour table entries are four bytes, blue first, so the order is turned round here. The
        // conversion before printing turns it back.
        p[11 + 3 * i] = c[2];
        p[12 + 3 * i] = c[1];
        p[13 + 3 * i] = c[0];
    }
}

// P must be PaletteSize(bits), since the buffer is sized from it: an 11-byte block header followed
// by the groups. The caller owns the result, and null means no memory.
uint8_t* MakePalette(const BitmapRec* bm, uint32_t bits, uint32_t P) {
    uint8_t* b = (uint8_t*)GfxAllocZero(P + 11);
    if (!b) return nullptr;
    PutBe16(b, P + 11);
    b[2] = 0xD3;
    b[3] = 0xB0;
    b[4] = 0x77;
    b[10] = 0x01;
    // A device-form image holds palette indexes: its colours are the palette.
    const uint8_t* colours =
        bm->kind == BMK_DEVICE ? (const uint8_t*)DevicePalette : GfxBitmapColours(bm);
    if (bits == 1)
        PutGroup(b + 11, colours, 0, 2);
    else if (bits == 4)
        PutGroup(b + 11, colours, 0, 16);
    else {
        // Groups start 254 bytes apart, the size of a full one. The first entries are 0, 81, 162
        // and 243, and the last group holds the remaining 13 colours.
        PutGroup(b + 11, colours, 0, 81);
        PutGroup(b + 11 + 254, colours, 81, 81);
        PutGroup(b + 11 + 508, colours, 162, 81);
        PutGroup(b + 11 + 762, colours, 243, 13);
    }
    return b;
}

// Cuts T bytes of pixels into chunks of at most D. A chunk is 12 bytes of header, n bytes of rows
// and 4 closing bytes, so size must be T plus 16 for each chunk.
uint8_t* MakeData(const BitmapRec* bm, uint32_t bits, uint32_t T, uint32_t D, uint32_t size) {
    uint8_t* out = (uint8_t*)GfxAllocZero(size);
    if (!out) return nullptr;
    static const uint8_t kHead[8] = {0xD3, 0xEE, 0xFB, 0x00, 0x00, 0x00, 0xFE, 0x92};
    static const uint8_t kTail[4] = {0x93, 0x00, 0x71, 0x00};
    uint32_t w = (uint32_t)bm->info.width;
    uint32_t done = 0;
    uint8_t* p = out;
    while (done < T) {
        uint32_t n = T - done < D ? T - done : D;
        // The length covers the whole chunk, framing included, so a reader can step to the next
        // one. The count at offset 10 covers the rows alone.
        PutBe16(p, n + 16);
        memcpy(p + 2, kHead, 8);
        PutBe16(p + 10, n);
        uint8_t* rows = p + 12;
        if (bits == 24) {
            uint32_t R = GfxScanSize((int32_t)w, 1, 24);
            // Stepping by whole rows works because D and T are both multiples of the row size. The
            // padding at a row's end is not copied and stays zero.
            for (uint32_t off = 0; off < n; off += R) {
                const uint8_t* s = bm->bits + done + off;
                for (uint32_t x = 0; x < w; x++) {
                    rows[off + 3 * x] = s[3 * x + 2];
                    rows[off + 3 * x + 1] = s[3 * x + 1];
                    rows[off + 3 * x + 2] = s[3 * x];
                }
            }
        } else {
            memcpy(rows, bm->bits + done, n);
        }
        memcpy(rows + n, kTail, 4);
        p += n + 16;
        done += n;
    }
    return out;
}

void Append(uint8_t** head, uint32_t next_offset, uint8_t* rec) {
    if (!*head) {
        *head = rec;
        return;
    }
    // The next links lie unaligned inside the records.
    uint8_t* at = *head;
    // Walks to the end so that records keep the order they were made in. A new record must arrive
    // with a zero link, which its zeroed allocation provides.
    for (uint8_t* next = GetPtr<uint8_t>(at + next_offset); next;
         next = GetPtr<uint8_t>(at + next_offset))
        at = next;
    PutPtr(at + next_offset, rec);
}

// Memory bits become palette indexes (one byte a pixel for 4 bits); without
// memory for them the memory bits stay.
void ToDeviceBits(BitmapRec* bm) {
    if (bm->kind != BMK_MEMORY) return;
    uint32_t bits = bm->info.bit_count;
    uint32_t d = GfxScanSize(bm->info.width, bm->info.height, bits);
    // Four-bit pixels grow from half a byte to a whole one, hence twice the room.
    uint32_t cap = bits == 4 ? 2 * d : d;
    uint8_t* dev = (uint8_t*)GfxAlloc(cap);
    if (!dev) return;
    uint8_t* old = bm->bits;
    // The conversion writes through the bitmap, so the new buffer goes in first and the old one
    // travels in the request. On failure the old pointer is put back and the bitmap is as before.
    bm->bits = dev;
    ConvertRequest req = {bm, old, cap};
    if (GfxConvertToDevicePalette(&req) != 0) {
        bm->bits = old;
        GfxFree(dev);
        return;
    }
    bm->kind = BMK_DEVICE;
    GfxFree(old);
}

}  // namespace

// Turns a 4-bit image held as device indexes into packed 4-bit memory form with a 16-step grey
// palette. The kind is not checked here, so the caller must pass a device-form image. The result
// is a separate bitmap that the caller deletes.
BitmapRec* GfxGreyImageCopy(BitmapRec* bm) {
    if (!bm || bm->info.bit_count != 4 || bm->info.height <= 0 || bm->info.width <= 0)
        return nullptr;
    // The closing 64 bytes are the 16 colours of four bytes each that are filled in below.
    uint32_t rec_bytes = 20 + bm->info.length + 64;
    int32_t w = bm->info.width, h = bm->info.height;
    BitmapRec* g = (BitmapRec*)GfxAlloc(rec_bytes);
    uint8_t* bits = (uint8_t*)GfxAllocZero(GfxScanSize(w, h, 4));
    if (!g || !bits) {
        GfxFree(g);
        GfxFree(bits);
        return nullptr;
    }
    memcpy(g, bm, rec_bytes);
    // The record copy also brought over the source's kind and pixel pointer. Both must be
    // replaced, or the two bitmaps would share one pixel buffer.
    g->kind = BMK_MEMORY;
    g->bits = bits;
    uint8_t* ct = GfxBitmapColours(g);
    for (int i = 0; i < 16; i++) {
        // Steps of 17 spread the 16 levels evenly from 0 to 255, as 15 * 17 = 255.
        ct[4 * i] = ct[4 * i + 1] = ct[4 * i + 2] = (uint8_t)(i * 17);
        ct[4 * i + 3] = 0;
    }
    // Source rows: one device index a byte, the width padded to 8 pixels.
    uint32_t src_stride = GfxDeviceStride(w, 4);
    uint32_t dst_stride = GfxScanSize(w, 1, 4);
    auto level = [](uint8_t index) {
        uint32_t rgb = DispIndexToRgb(index);
        uint32_t r = (rgb >> 16) & 0xFF, gr = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        // Each channel is cut to 0..15, then the three are averaged with rounding up. White gives
        // (45 + 2) / 3 = 15, pure red (15 + 2) / 3 = 5, so the result always fits a half byte.
        return (uint8_t)((r / 16 + gr / 16 + b / 16 + 2) / 3);
    };
    for (int32_t y = 0; y < h; y++) {
        const uint8_t* s = bm->bits + (size_t)y * src_stride;
        uint8_t* d = bits + (size_t)y * dst_stride;
        for (int32_t x = 0; x < w; x += 2) {
            uint8_t hi = level(s[x]);
            // With an odd width the last byte has no second pixel, and its low half is 0.
            uint8_t lo = x + 1 < w ? level(s[x + 1]) : 0;
            d[x / 2] = (uint8_t)(hi << 4 | lo);
        }
    }
    return g;
}

// Returns 1 once the copy hangs on the journal's image list, which then owns it, and 0 when
// nothing was recorded. The caller's bitmap is left unchanged.
int GfxRecordImage(OrderJournal* j, BitmapRec* bm, uint32_t number) {
    if (!j || !j->block || !bm || !bm->bits || bm->info.width <= 0 || bm->info.height <= 0)
        return 0;
    BitmapRec* grey = nullptr;
    // These images hold one byte a pixel, while the sizes worked out below are for packed 4-bit
    // rows. The grey copy brings the pixels into that packed form.
    if (bm->info.bit_count == 4 && bm->kind == BMK_DEVICE && GfxDisplayBits() == 8) {
        grey = GfxGreyImageCopy(bm);
        if (!grey) return 0;
        bm = grey;
    }
    uint32_t bits = bm->info.bit_count;
    int rc = 0;
    uint32_t P = PaletteSize(bits);
    uint32_t T = GfxScanSize(bm->info.width, bm->info.height, bits);
    uint32_t R = T / (uint32_t)bm->info.height;
    uint32_t limit = T < kMaxChunkData ? T : kMaxChunkData;
    // Rounds the chunk down to whole rows. With rows of 640 bytes and 480 of them, 32751 / 640 =
    // 51 rows, so D = 32640, N = 10 and size = 307200 + 160. A row longer than the limit gives D =
    // 0 and the image is not recorded.
    uint32_t D = R ? limit / R * R : 0;
    if ((bits == 1 || bits == 4 || bits == 8 || bits == 24) && D) {
        uint32_t N = (T + D - 1) / D;
        uint32_t size = T + 16 * N;
        uint8_t* pal = P ? MakePalette(bm, bits, P) : nullptr;
        uint8_t* data = MakeData(bm, bits, T, D, size);
        uint8_t* rec = (uint8_t*)GfxAllocZero(JI_SIZE);
        // A missing palette counts as a failure only for depths that need one, that is when P is
        // not zero.
        if (rec && data && (pal || !P)) {
            static const uint8_t kTemplate[8] = {0x00, 0xE8, 0xD3, 0xA8, 0xFB, 0x00, 0x00, 0x00};
            memcpy(rec + 1, kTemplate + 1, 7);
            char name[9];
            snprintf(name, sizeof name, "%08X", (unsigned)number);
            // Eight hex digits are stored without the terminator, which is why the local buffer
            // has nine bytes.
            memcpy(rec + JI_NAME, name, 8);
            PutPtr(rec + JI_PALETTE, pal);
            PutBe16(rec + JI_HEIGHT, (uint32_t)bm->info.height);
            PutBe16(rec + JI_WIDTH, (uint32_t)bm->info.width);
            rec[JI_BIT_COUNT] = (uint8_t)bits;
            PutPtr(rec + JI_DATA, data);
            memcpy(rec + JI_DATA_SIZE, &size, 4);
            Append(&j->block->image_head, JI_NEXT, rec);
            j->image_bytes += P + size + 244;
            rc = 1;
        } else {
            GfxFree(pal);
            GfxFree(data);
            GfxFree(rec);
        }
    }
    if (grey) GfxDeleteBitmap(grey);
    return rc;
}

// Adds an entry that names an image by its number, in binary here but as hex text in the image
// record. References have a list of their own, so one image can be referred to more than once.
int GfxRecordImageReference(OrderJournal* j, uint32_t number) {
    if (!j || !j->block) return 0;
    uint8_t* r = (uint8_t*)GfxAllocZero(JIR_SIZE);
    if (!r) return 0;
    static const uint8_t kTemplate[8] = {0x00, 0x21, 0xD3, 0xA8, 0x9B, 0x00, 0x00, 0x00};
    memcpy(r, kTemplate, 8);
    memcpy(r + JIR_NUMBER, &number, 4);
    Append(&j->block->ref_head, JIR_NEXT, r);
    j->ref_list_size += JIR_SIZE;
    return 1;
}

// Does not unlink the record, so a caller walking the list must read the next link before the
// call.
void PrnFreeJournalImage(uint8_t* rec) {
    if (!rec) return;
    GfxFree(GetPtr<uint8_t>(rec + JI_PALETTE));
    // The data slot changes meaning with the state: a bitmap after conversion, raw chunks before
    // it.
    if (rec[JI_STATE] == JI_CONVERTED) {
        BitmapRec* bm = GetPtr<BitmapRec>(rec + JI_DATA);
        if (bm) GfxDeleteBitmap(bm);
    } else {
        GfxFree(GetPtr<uint8_t>(rec + JI_DATA));
    }
    GfxFree(rec);
}

// Rebuilds a bitmap from each record's chunks and puts it in the data slot in their place. Running
// it again for a journal already converted changes nothing.
void PrnConvertJournalImages(PrintJob* job, OrderJournal* j) {
    if (!job || !j || !j->block) return;
    for (uint8_t* rec = j->block->image_head; rec; rec = GetPtr<uint8_t>(rec + JI_NEXT)) {
        // The slot of a converted record holds a bitmap pointer, which must not be read as chunk
        // data.
        if (rec[JI_STATE] == JI_CONVERTED) continue;
        uint32_t bits = rec[JI_BIT_COUNT];
        int32_t w = (int32_t)Be16(rec + JI_WIDTH), h = (int32_t)Be16(rec + JI_HEIGHT);
        uint8_t* data = GetPtr<uint8_t>(rec + JI_DATA);
        uint32_t size;
        memcpy(&size, rec + JI_DATA_SIZE, 4);
        const uint8_t* pal = GetPtr<uint8_t>(rec + JI_PALETTE);
        BitmapRec* bm = nullptr;
        // Room for the 64-byte header and a full table of 256 four-byte colours.
        uint8_t* hd = (uint8_t*)GfxAllocZero(64 + 1024);
        DeviceContext* dc =
            hd ? GfxOpenDeviceContext(nullptr, DC_MEMORY, DC_TOKEN_PRINTER_COMPATIBLE, 0, nullptr,
                                      job->band_dc->compatible)
               : nullptr;
        PresSpace* ps = dc ? GfxCreatePresSpace(nullptr, dc) : nullptr;
        if (ps) {
            BmpInfoHeader* h16 = (BmpInfoHeader*)hd;
            *h16 = {64, w, h, 1, (uint16_t)bits};
            uint8_t* ct = hd + 64;
            auto groups = [&](uint32_t g, uint32_t first, uint32_t n) {
                // Skips the block header (11), the full groups before this one (254 each) and the
                // group's own header (11).
                const uint8_t* e = pal + 11 + 254 * g + 11;
                for (uint32_t i = 0; i < n; i++) {
                    ct[4 * (first + i)] = e[3 * i + 2];
                    ct[4 * (first + i) + 1] = e[3 * i + 1];
                    ct[4 * (first + i) + 2] = e[3 * i];
                }
            };
            if (pal && bits == 1) groups(0, 0, 2);
            if (pal && bits == 4) groups(0, 0, 16);
            if (pal && bits == 8) {
                groups(0, 0, 81);
                groups(1, 81, 81);
                groups(2, 162, 81);
                groups(3, 243, 13);
            }
            bm = GfxCreateBitmap(ps, h16, 0, nullptr, nullptr);
        }
        if (bm) {
            GfxSelectBitmap(ps, bm);
            uint32_t row = PrnRowBytes(w, bits);
            int32_t line = 0;
            for (uint32_t off = 0; off + 12 <= size && line < h;) {
                uint32_t len = Be16(data + off);
                uint32_t n = Be16(data + off + 10);
                // A length below 16 could not move past the chunk's framing, and zero would loop
                // forever. A chunk reaching past the end of the data also ends the loop.
                if (len < 16 || off + len > size) break;
                int32_t rows = (int32_t)(n / row);
                if (rows > 0) {
                    if (bits == 24) {
                        // Stored red, green, blue: back to the bitmap's order.
                        for (int32_t r = 0; r < rows; r++) {
                            // The swap is done in place, as the chunk buffer is freed once the
                            // bitmap is filled.
                            uint8_t* s = data + off + 12 + (size_t)r * row;
                            for (int32_t x = 0; x < w; x++) {
                                uint8_t t = s[3 * x];
                                s[3 * x] = s[3 * x + 2];
                                s[3 * x + 2] = t;
                            }
                        }
                    }
                    GfxSetBitmapBits(ps, line, rows, data + off + 12, (const BmpInfoHeader*)hd);
                }
                line += rows;
                off += len;
            }
            // The bitmap leaves the space before its pixel buffer is exchanged and before the
            // space is destroyed.
            GfxSelectBitmap(ps, nullptr);
            ToDeviceBits(bm);
        }
        if (ps) GfxDestroyPresSpace(ps);
        if (dc) GfxCloseDeviceContext(dc);
        GfxFree(hd);
        GfxFree(data);
        // A failed conversion is marked as converted too, with a null bitmap. The chunks are gone
        // by then, so users of the slot must expect null.
        PutPtr(rec + JI_DATA, bm);
        rec[JI_STATE] = JI_CONVERTED;
    }
}
