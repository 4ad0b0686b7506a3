// Host-side test support: the tests' pictures through libpng.
#include "test_png.h"

#include <png.h>
#include <stdio.h>

// Writes and reads whole pictures as 8-bit RGB PNGs, with pixels held as 0xRRGGBB in rows from the
// top. Writing goes row by row through libpng's classic interface, whose errors jump back to the
// setjmp point; reading uses its simplified interface, which returns a status instead. A picture
// written here reads back with the same pixel values.
bool TestWritePng(const std::string& path, const std::vector<uint32_t>& px, int w, int h) {
    if (w <= 0 || h <= 0 || px.size() != (size_t)w * h) return false;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    // libpng reports an error by jumping back here with a nonzero value.
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_write_struct(&p, &info);
        fclose(f);
        return false;
    }
    png_init_io(p, f);
    png_set_IHDR(p, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    std::vector<uint8_t> row((size_t)w * 3);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const uint32_t c = px[(size_t)y * w + x];
            // For example, 0x123456 becomes the bytes 12, 34, 56 in hex.
            row[(size_t)x * 3] = (uint8_t)(c >> 16);
            row[(size_t)x * 3 + 1] = (uint8_t)(c >> 8);
            row[(size_t)x * 3 + 2] = (uint8_t)c;
        }
        png_write_row(p, row.data());
    }
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    // Buffered bytes may reach the disk only now, so a failed close means a failed write.
    return fclose(f) == 0;
}

bool TestReadPng(const std::string& path, std::vector<uint32_t>* px, int* w, int* h) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Grey and palette files are converted to three bytes a pixel too.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> buf(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr)) return false;
    *w = (int)image.width;
    *h = (int)image.height;
    px->assign((size_t)*w * *h, 0);
    for (size_t i = 0; i < px->size(); i++)
        (*px)[i] = (uint32_t)buf[i * 3] << 16 | (uint32_t)buf[i * 3 + 1] << 8 | buf[i * 3 + 2];
    return true;
}
