// PNG files of the picture (libpng): 8-bit RGB, exactly the mode's pixels.
#include <errno.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "dev_api.h"

// Stores and loads pictures as PNG through libpng, one row at a time, between three bytes per
// pixel in the file and one 32-bit word per pixel in memory, red in bits 16-23, green in 8-15,
// blue in 0-7. Both functions answer 1 on success and 0 on failure. An error inside libpng jumps
// back to the function's setjmp branch, which releases the structs and the file.
int PcWritePng(const char* path, const uint32_t* rgb, int w, int h) {
    FILE* f = fopen(path, "wb");
    if (!f) return 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<uint8_t> row((size_t)w * 3);
    // The null tests come first because png_jmpbuf needs a valid struct.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        // Set after fclose, which may change errno itself.
        errno = EIO;
        return 0;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Screenshots are written often (scripts, tests): fast compression and
    // the cheapest row filter keep a shot from costing more than the run.
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_write_info(png, info);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const uint32_t p = rgb[(size_t)y * w + x];
            row[x * 3] = (uint8_t)(p >> 16);
            row[x * 3 + 1] = (uint8_t)(p >> 8);
            row[x * 3 + 2] = (uint8_t)p;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last buffered bytes, so a full disk may show only here.
    return fclose(f) == 0;
}

int PcReadPng(const char* path, uint32_t** rgb, int* w, int* h) {
    FILE* f = fopen(path, "rb");
    if (!f) return 0;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    uint32_t* volatile out = nullptr;  // survives a longjmp from libpng
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(f);
        free((void*)out);
        return 0;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // These conversions turn palette, grey, 16-bit and alpha images into three 8-bit samples per
    // pixel. They must be requested before png_read_update_info, so that the row size below
    // already counts them.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    png_read_update_info(png, info);
    const int W = (int)png_get_image_width(png, info), H = (int)png_get_image_height(png, info);
    std::vector<uint8_t> row(png_get_rowbytes(png, info));
    out = (uint32_t*)malloc((size_t)W * H * 4 + 4);
    // Does not return: it jumps to the setjmp branch, where freeing the null pointer does nothing.
    if (!out) png_error(png, "out of memory");
    for (int y = 0; y < H; y++) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < W; x++)
            out[(size_t)y * W + x] =
                (uint32_t)row[x * 3] << 16 | (uint32_t)row[x * 3 + 1] << 8 | row[x * 3 + 2];
    }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    *rgb = out;
    *w = W;
    *h = H;
    // The caller now owns the malloc block; the failure paths leave the three outputs untouched.
    return 1;
}
