// Bitmaps: creation, loading, selection, header and bits queries.
#include "gfx_bitmap.h"

#include <string.h>

#include "gfx_dc.h"
#include "gfx_driver.h"
#include "gfx_internal.h"

namespace {

// Dimensions beyond these cannot be drawn (regions hold 16-bit coordinates)
// and would overflow the size arithmetic.
constexpr int32_t kMaxDimension = 32767;

// One slot shared by GfxSavePalette and GfxRestorePalette, big enough for 256 entries of 4 bytes.
// A second save replaces the first, so pairs must not be nested.
uint8_t g_palette_save[1024];

bool SaneHeader(const BmpInfoHeader* h) {
    // Zero width or height passes. At the limits a 24-bit image needs 98304 * 32767 bytes, which
    // still fits in 32 bits.
    return h && h->length >= BM_MIN_HEADER && h->length <= BM_MAX_HEADER && h->width >= 0 &&
           h->height >= 0 && h->width <= kMaxDimension && h->height <= kMaxDimension;
}

// Allocates the record with its header and colour table in one zeroed block; the pixel bits are a
// separate block that the caller adds. The room is fixed by header_length and bit_count, so
// neither may grow later.
BitmapRec* AllocRecord(uint32_t header_length, uint32_t bit_count, uint32_t bits_size) {
    uint32_t c = GfxColourTableSize(bit_count);
    BitmapRec* bm = (BitmapRec*)GfxAllocZero(20 + c + header_length);
    if (!bm) return nullptr;
    bm->file.magic[0] = 'B';
    bm->file.magic[1] = 'M';
    bm->file.file_size = c + header_length + bits_size + 14;
    // Offsets follow the bitmap file layout: 14 bytes of file header, the info header, the colour
    // table, then the bits.
    bm->file.bits_offset = c + header_length + 14;
    return bm;
}

// Device-format conversion of bits in bitmap-file layout (driver slot 8).
int ConvertToDevice(BitmapRec* bm, const void* bits) {
    DriverRequest r;
    // Request fields not set below go to the driver as zero. The geometry comes from the record,
    // so its info header must be filled in before this is called.
    memset(&r, 0, sizeof r);
    r.source = bm;
    r.source_bits = bm->info.bit_count;
    r.width = bm->info.width;
    r.height = bm->info.height;
    r.bits = (uint8_t*)bits;
    r.target = nullptr;
    return DispSetBitmapBits(&r);
}

bool OnMemoryDc(const PresSpace* ps) { return ps && GfxIsMemoryDc(ps->dc); }

// The bits block was sized by the scan-line rule, which counts bit counts
// other than 1, 4, 8 and 24 as one byte a pixel; rows of such bitmaps in
// file layout are longer than the block's rows, so the bits calls refuse
// them rather than reach past the block.
bool RowsFitBlock(const BitmapRec* bm) {
    // For 16 bits and width 10 a file row is 20 bytes but the block has 12 a row, so it is
    // refused. For 1 bit and width 10 both are 4.
    return GfxRowBytes(bm->info.width, bm->info.bit_count) <=
           GfxScanSize(bm->info.width, 1, bm->info.bit_count);
}

}  // namespace

// Four bytes an entry: 8 bytes for 1 bit, 64 for 4 bits and 1024 for 8 bits. From 16 bits on there
// is no table.
uint32_t GfxColourTableSize(uint32_t bit_count) { return bit_count < 16 ? 4u << bit_count : 0; }

// The table starts right behind the info header, so info.length must be set first, and changing it
// later would move the table.
uint8_t* GfxBitmapColours(BitmapRec* bm) { return (uint8_t*)&bm->info + bm->info.length; }
const uint8_t* GfxBitmapColours(const BitmapRec* bm) {
    return (const uint8_t*)&bm->info + bm->info.length;
}

uint32_t GfxRowBytes(int32_t width, uint32_t bit_count) {
    // Rounds a row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, hence 4 units or 16
    // bytes.
    return (((uint32_t)width * bit_count + 31) / 32) * 4;
}

uint32_t GfxScanSize(int32_t width, int32_t height, uint32_t bit_count) {
    uint32_t w = (uint32_t)width, line;
    switch (bit_count) {
        case 1: line = (w + 7) / 8; break;
        case 4: line = (w + 1) / 2; break;
        case 8: line = w; break;
        case 24: line = 3 * w; break;
        default: line = w; break;
    }
    // Pads a line to a multiple of 4 bytes before multiplying by the height: 10 by 2 pixels of 8
    // bits take 12 * 2 = 24 bytes.
    return ((line + 3) & ~3u) * (uint32_t)height;
}

// Makes the record, then the zeroed bits block, then fills in header, colours and bits. The form
// depends on ps: memory form for a memory device context, device form otherwise, including a null
// ps. The caller owns the result and frees it with GfxDeleteBitmap.
BitmapRec* GfxCreateBitmap(PresSpace* ps, const BmpInfoHeader* header, uint32_t options,
                           const void* init_bits, const BmpInfoHeader* init_header) {
    if (!SaneHeader(header)) return nullptr;
    bool init = (options & BM_INIT) != 0;
    if (init) {
        // The initial header must fit the record being made and describe
        // the same image; otherwise it is refused rather than copied at its
        // own length.
        if (!SaneHeader(init_header)) return nullptr;
        // Bit counts may differ here, since a 4-bit image can still be expanded into an 8-bit
        // bitmap below.
        if (init_header->width != header->width || init_header->height != header->height ||
            init_header->planes != header->planes)
            return nullptr;
    }
    uint32_t bits_count = header->bit_count;
    uint32_t d = GfxScanSize(header->width, header->height, bits_count);
    uint32_t c = GfxColourTableSize(bits_count);
    BitmapRec* bm = AllocRecord(header->length, bits_count, d);
    if (!bm) return nullptr;
    bool memory = OnMemoryDc(ps);
    bool printer = ps && GfxIsPrinterDc(ps->dc);
    // Twice the packed 4-bit size gives room for one byte a pixel in device form. The file size in
    // the record still counts the packed size.
    uint32_t alloc = (!memory && bits_count == 4) ? 2 * d : d;
    bm->bits = (uint8_t*)GfxAllocZero(alloc);
    if (!bm->bits) {
        GfxFree(bm);
        return nullptr;
    }
    bm->kind = memory ? BMK_MEMORY : BMK_DEVICE;
    // Must come before the colours are copied, because GfxBitmapColours finds the table through
    // info.length.
    memcpy(&bm->info, header, header->length);
    if (memory && bits_count <= 8) memcpy(GfxBitmapColours(bm), DevicePalette, c);

    if (init) {
        // Cut to the record's header length; the record keeps the geometry
        // it was allocated for.
        uint32_t n = init_header->length < header->length ? init_header->length : header->length;
        memcpy(&bm->info, init_header, n);
        // The copy above also overwrote the length. Left at a shorter initial length, it would put
        // the colour table inside the header's own space.
        bm->info.length = header->length;
        bm->info.width = header->width;
        bm->info.height = header->height;
        bm->info.planes = header->planes;
        bm->info.bit_count = header->bit_count;
        uint32_t c0 = init_header->bit_count <= 8 ? GfxColourTableSize(init_header->bit_count) : 0;
        // Takes the smaller table: 4-bit colours going into an 8-bit bitmap replace 16 entries,
        // and the other 240 keep what they held.
        uint32_t ct = c0 < c ? c0 : c;
        if (ct) memcpy(GfxBitmapColours(bm), (const uint8_t*)init_header + init_header->length, ct);
        // Without bits the image stays zero, though header and colours are still taken over. For
        // memory and printer spaces, depth pairs other than the two handled below also leave it
        // zero.
        if (init_bits) {
            if (!memory && !printer) {
                ConvertToDevice(bm, init_bits);
            } else if (init_header->bit_count == bits_count) {
                memcpy(bm->bits, init_bits, d);
            } else if (init_header->bit_count == 4 && bits_count == 8) {
                // Rows of the 4-bit image expanded into the 8-bit rows.
                uint32_t src_row = GfxRowBytes(header->width, 4);
                uint32_t dst_row = GfxRowBytes(header->width, 8);
                // Limits the expansion to the target row. At width 10 the source row is 8 bytes
                // and the target row 12, so 6 bytes are expanded; all 8 would write 16 and run
                // into the next row.
                uint32_t half = (dst_row / 2 < src_row) ? dst_row / 2 : src_row;
                const uint8_t* s = (const uint8_t*)init_bits;
                for (int32_t y = 0; y < header->height; y++)
                    GfxExpandNibbles(bm->bits + y * dst_row, s + y * src_row, half);
            }
        }
    }
    return bm;
}

BitmapRec* GfxBitmapFromFileImage(const uint8_t* image, uint32_t size, int memory_format) {
    if (!image || size < 14 + BM_MIN_HEADER) return nullptr;
    BmpInfoHeader h;
    memcpy(&h, image + 14, sizeof h);
    // Copied bytewise because the field sits at offset 10 of an image that need not be aligned.
    uint32_t bits_offset;
    memcpy(&bits_offset, image + 10, 4);
    if (!SaneHeader(&h) || h.planes != 1) return nullptr;
    uint32_t c = GfxColourTableSize(h.bit_count);
    uint32_t d = GfxScanSize(h.width, h.height, h.bit_count);
    // The order matters: size - bits_offset is worked out after bits_offset is known not to exceed
    // size, so the unsigned subtraction cannot wrap.
    if (bits_offset < 14 + h.length || bits_offset > size || size - bits_offset < d) return nullptr;
    BitmapRec* bm = AllocRecord(h.length, h.bit_count, d);
    if (!bm) return nullptr;
    // The header part, as far as the record holds it.
    uint32_t part = bits_offset - 14;
    // A longer header part in the file is cut to the record's room; a shorter one leaves the
    // remaining colours zero.
    uint32_t room = h.length + c;
    memcpy(&bm->info, image + 14, part < room ? part : room);
    bm->info.length = h.length;
    uint32_t alloc = (!memory_format && h.bit_count == 4) ? 2 * d : d;
    bm->bits = (uint8_t*)GfxAllocZero(alloc);
    if (!bm->bits) {
        GfxFree(bm);
        return nullptr;
    }
    const uint8_t* bits = image + bits_offset;
    if (memory_format) {
        bm->kind = BMK_MEMORY;
        // Even in memory form, 8-bit bits go through the driver when the display also has 8 bits a
        // pixel. Other combinations are copied as they are.
        if (GfxDisplayBits() == 8 && h.bit_count == 8)
            ConvertToDevice(bm, bits);
        else
            memcpy(bm->bits, bits, d);
    } else {
        bm->kind = BMK_DEVICE;
        ConvertToDevice(bm, bits);
    }
    return bm;
}

BitmapRec* GfxLoadBitmap(PresSpace* ps, ResourceModule* module, uint32_t id, uint32_t, uint32_t) {
    uint32_t size = 0;
    const uint8_t* data = g_gfx_links.load_resource(module, BM_RESOURCE_TYPE, id, &size);
    if (!data) return nullptr;
    // Printer contexts get memory format here too, whereas GfxCreateBitmap gives the memory kind
    // to memory contexts alone.
    bool memory = ps && ps->dc && (ps->dc->type == DC_MEMORY || ps->dc->type == DC_PRINTER);
    BitmapRec* bm = GfxBitmapFromFileImage(data, size, memory);
    // The bitmap holds its own copy by now, so the resource can go. This also runs when no bitmap
    // could be made.
    g_gfx_links.release_resource(module, data);
    return bm;
}

BitmapRec* GfxLoadSystemBitmap(uint32_t window, uint32_t id) {
    if (!g_gfx_links.is_window(window)) return nullptr;
    // A temporary memory context makes GfxLoadBitmap choose memory format. The bitmap is never
    // selected into it, so it outlives both the space and the context.
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_MEMORY, 0, 0, nullptr, nullptr);
    if (!dc) return nullptr;
    PresSpace* ps = GfxCreatePresSpace(nullptr, dc);
    BitmapRec* bm = nullptr;
    if (ps) {
        bm = GfxLoadBitmap(ps, g_gfx_links.system_module(), id, 0, 0);
        GfxDestroyPresSpace(ps);
    }
    GfxCloseDeviceContext(dc);
    return bm;
}

// Stores the pointer without taking ownership and hands back the previous one. Null can mean a
// refusal or that nothing was selected before.
BitmapRec* GfxSelectBitmap(PresSpace* ps, BitmapRec* bm) {
    if (!OnMemoryDc(ps)) return nullptr;
    BitmapRec* prev = ps->bitmap;
    ps->bitmap = bm;
    // The context's bounds follow the new bitmap's size. Selecting null leaves the old bounds in
    // place.
    if (bm) {
        Rect& b = ps->dc->bounds;
        b.right = b.left + bm->info.width;
        b.top = b.bottom + bm->info.height;
    }
    return prev;
}

// Frees the bits first, as their pointer is in the record; the colours go with the record.
// Deselect the bitmap beforehand, since a presentation space keeps just the pointer.
int GfxDeleteBitmap(BitmapRec* bm) {
    if (!bm) return 0;
    GfxFree(bm->bits);
    GfxFree(bm);
    return 1;
}

int GfxQueryBitmapInfoHeader(const BitmapRec* bm, BmpInfoHeader* out) {
    if (!bm || !out) return 0;
    uint32_t len = out->length;
    if (len < BM_MIN_HEADER || len > BM_MAX_HEADER) return 0;
    // Only as much as the bitmap's own header holds; the rest reads zero.
    uint32_t have = bm->info.length < len ? bm->info.length : len;
    // Skips the 4-byte length field, which is the caller's input and must survive. The clearing
    // wipes fields that a shorter bitmap header cannot supply.
    uint8_t* dst = (uint8_t*)out + 4;
    memset(dst, 0, len - 4);
    memcpy(dst, (const uint8_t*)&bm->info + 4, have - 4);
    return 1;
}

int GfxQueryBitmapParameters(const BitmapRec* bm, BitmapParameters* out) {
    if (!bm || !out) return 0;
    out->width = (uint16_t)bm->info.width;
    out->height = (uint16_t)bm->info.height;
    out->planes = bm->info.planes;
    out->bit_count = bm->info.bit_count;
    return 1;
}

// Copies rows from first on into buffer and returns how many, or -1 on refusal. With a null buffer
// it returns 0 but still fills in the width and, up to 8 bits, the colours, so the caller needs
// room for those behind the header.
int32_t GfxQueryBitmapBits(PresSpace* ps, int32_t first, int32_t count, void* buffer,
                           BmpInfoHeader* header) {
    if (!OnMemoryDc(ps) || !ps->bitmap || !header || header->length < BM_MIN_HEADER ||
        header->length > BM_MAX_HEADER || first < 0)
        return -1;
    BitmapRec* bm = ps->bitmap;
    if (header->planes != bm->info.planes) return -1;
    int32_t rows = 0;
    uint32_t want = header->bit_count, have = bm->info.bit_count;
    if (buffer && count > 0) {
        if (!(want == have || (have == 4 && want == 8)) || !bm->bits || !RowsFitBlock(bm))
            return -1;
        int32_t last = first + count;
        // With height 10, first 8 and count 5, rows 8 and 9 are copied and 2 is returned. A first
        // row beyond the height gives 0.
        if (last > bm->info.height) last = bm->info.height;
        uint32_t out_row = GfxRowBytes(bm->info.width, want);
        uint32_t in_row = GfxRowBytes(bm->info.width, have);
        uint8_t* out = (uint8_t*)buffer;
        for (int32_t y = first; y < last; y++, rows++) {
            const uint8_t* src = bm->bits + (size_t)y * in_row;
            uint8_t* dst = out + (size_t)rows * out_row;
            if (want == have)
                memcpy(dst, src, out_row);
            else
                GfxExpandNibbles(dst, src, out_row / 2 < in_row ? out_row / 2 : in_row);
        }
    }
    if (have <= 8 && want <= 8) {
        uint32_t a = GfxColourTableSize(have), b = GfxColourTableSize(want);
        // Copies the smaller table, so a 4-bit bitmap read as 8-bit fills 16 entries and leaves
        // the caller's others alone.
        memcpy((uint8_t*)header + header->length, GfxBitmapColours(bm), a < b ? a : b);
    }
    header->width = bm->info.width;
    // Reports the rows copied, not the bitmap's full height.
    header->height = rows;
    return rows;
}

int32_t GfxSetBitmapBits(PresSpace* ps, int32_t first, int32_t count, const void* bits,
                         const BmpInfoHeader* header) {
    if (count <= 0 || !OnMemoryDc(ps) || !ps->bitmap || !ps->bitmap->bits || !header || !bits ||
        header->length < BM_MIN_HEADER || header->length > BM_MAX_HEADER || first < 0)
        return -1;
    BitmapRec* bm = ps->bitmap;
    // Unlike the query, setting bits never converts: the depths must be equal.
    if (header->planes != bm->info.planes || header->bit_count != bm->info.bit_count ||
        !RowsFitBlock(bm))
        return -1;
    int32_t last = first + count;
    if (last > bm->info.height) last = bm->info.height;
    uint32_t row = GfxRowBytes(bm->info.width, header->bit_count);
    const uint8_t* in = (const uint8_t*)bits;
    int32_t rows = 0;
    for (int32_t y = first; y < last; y++, rows++)
        memcpy(bm->bits + (size_t)y * row, in + (size_t)rows * row, row);
    // The whole table is replaced even when few rows, or none, were stored, so the caller must
    // supply a full one behind the header.
    if (header->bit_count <= 8)
        memcpy(GfxBitmapColours(bm), (const uint8_t*)header + header->length,
               GfxColourTableSize(header->bit_count));
    return rows;
}

// The count is in source bytes, and twice as many are written. The high nibble is the left pixel:
// 0x3A becomes 3, 10. The buffers must not overlap, or source bytes would be overwritten before
// they are read.
void GfxExpandNibbles(uint8_t* target, const uint8_t* source, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        target[2 * i] = source[i] >> 4;
        target[2 * i + 1] = source[i] & 0x0F;
    }
}

void GfxSavePalette(const BitmapRec* bm) {
    if (bm->info.bit_count == 4 || bm->info.bit_count == 8)
        memcpy(g_palette_save, GfxBitmapColours(bm), GfxColourTableSize(bm->info.bit_count));
}

// Expects an earlier GfxSavePalette at the same depth, as the table is copied back by this
// bitmap's own size. Depths other than 4 and 8 are ignored in both calls.
void GfxRestorePalette(BitmapRec* bm) {
    if (bm->info.bit_count == 4 || bm->info.bit_count == 8)
        memcpy(GfxBitmapColours(bm), g_palette_save, GfxColourTableSize(bm->info.bit_count));
}
