// Bitmaps: images in memory format (device-independent rows as in a BMP file)
// or in the display driver's device format.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct PresSpace;
struct ResourceModule;

#pragma pack(push, 1)
// The first 16 bytes of every bitmap info header; longer headers carry
// further fields after these, and a colour table follows the header.
struct BmpInfoHeader {
    uint32_t length;  // 16 to 64
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bit_count;
};

struct BmpFileHeader {
    char magic[2];       // "BM"
    uint32_t file_size;  // header part + bits
    uint16_t reserved1;
    uint16_t reserved2;
    uint32_t bits_offset;  // size of the header part
};
static_assert(sizeof(BmpFileHeader) == 14, "BMP file header is 14 bytes");

// One heap block: this record, the rest of the info header (info.length bytes
// in all) and the colour table (4 x 2^bit count bytes for up to 8 bits).
struct BitmapRec {
    uint16_t kind;  // BMK_MEMORY or BMK_DEVICE
    uint8_t* bits;  // the pixel rows, a separate heap block
    BmpFileHeader file;
    BmpInfoHeader info;
};
static_assert(sizeof(BitmapRec) == 20 + 16, "bitmap record header is 20 bytes");
#pragma pack(pop)

enum : uint16_t {
    BMK_MEMORY = 0,
    BMK_DEVICE = 0xFFFF,
};

// GfxCreateBitmap option: initialise from the given bits and header.
enum : uint32_t { BM_INIT = 4 };

// Bitmap resources are resource type 2.
enum : uint32_t { BM_RESOURCE_TYPE = 2 };

// Size of the bitmap header limits.
enum : uint32_t { BM_MIN_HEADER = 16, BM_MAX_HEADER = 64 };

// Colour-table bytes of a bit count: 4 x 2^bits below 16 bits, else 0.
uint32_t GfxColourTableSize(uint32_t bit_count);
// The colour table behind the bitmap's info header.
uint8_t* GfxBitmapColours(BitmapRec* bm);
const uint8_t* GfxBitmapColours(const BitmapRec* bm);
// Padded bytes of one row in bitmap-file layout: ((width x bits + 31) / 32) x 4.
// Bytes of one row in the device form of the byte-a-pixel drivers and the
// memory blitter: 1 bit as in the file layout, 4 bits one byte a pixel padded
// to 8 pixels, 8 bits padded to 4 bytes, 24 bits three bytes a pixel padded to
// 4 bytes; other bit counts as 8.
inline uint32_t GfxDeviceStride(int32_t width, uint32_t bit_count) {
    uint32_t w = (uint32_t)width;
    switch (bit_count) {
        case 1: return (w + 31) / 32 * 4;
        case 4: return (w + 7) & ~7u;
        case 24: return (3 * w + 3) & ~3u;
        default: return (w + 3) & ~3u;
    }
}
uint32_t GfxRowBytes(int32_t width, uint32_t bit_count);

// Allocation rule: the scan line of the bit count padded to 4 bytes, times the
// height.
uint32_t GfxScanSize(int32_t width, int32_t height, uint32_t bit_count);

BitmapRec* GfxCreateBitmap(PresSpace* ps, const BmpInfoHeader* header, uint32_t options,
                           const void* init_bits, const BmpInfoHeader* init_header);
BitmapRec* GfxLoadBitmap(PresSpace* ps, ResourceModule* module, uint32_t id, uint32_t unused1,
                         uint32_t unused2);
BitmapRec* GfxLoadSystemBitmap(uint32_t window, uint32_t id);
// Makes a bitmap from a BMP file image (file header first) of size bytes;
// memory or device format. 0 when the image is malformed or memory runs out.
BitmapRec* GfxBitmapFromFileImage(const uint8_t* image, uint32_t size, int memory_format);
BitmapRec* GfxSelectBitmap(PresSpace* ps, BitmapRec* bm);
int GfxDeleteBitmap(BitmapRec* bm);
int GfxQueryBitmapInfoHeader(const BitmapRec* bm, BmpInfoHeader* out);

#pragma pack(push, 1)
struct BitmapParameters {
    uint32_t length;
    uint16_t width;
    uint16_t height;
    uint16_t planes;
    uint16_t bit_count;
};
#pragma pack(pop)
int GfxQueryBitmapParameters(const BitmapRec* bm, BitmapParameters* out);

int32_t GfxQueryBitmapBits(PresSpace* ps, int32_t first, int32_t count, void* buffer,
                           BmpInfoHeader* header);
int32_t GfxSetBitmapBits(PresSpace* ps, int32_t first, int32_t count, const void* bits,
                         const BmpInfoHeader* header);

// Each source byte becomes two target bytes, high nibble first.
void GfxExpandNibbles(uint8_t* target, const uint8_t* source, uint32_t count);

// Save and restore a 4- or 8-bit bitmap's colour table around a temporary
// conversion (one 1024-byte save area).
void GfxSavePalette(const BitmapRec* bm);
void GfxRestorePalette(BitmapRec* bm);
