// Test-side decoders of printer output: each turns the raster a printer
// language carries back into a picture, ignoring everything else (fonts,
// job control, paper handling). Proven on the output of other writers of the
// same languages before they judge ours.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

struct PrnPicture {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> ink;  // rows top first, 1 = ink
    void Make(int32_t width, int32_t height) {
        w = width;
        h = height;
        ink.assign((size_t)w * h, 0);
    }
    void Set(int32_t x, int32_t y) {
        if (x >= 0 && y >= 0 && x < w && y < h) ink[(size_t)y * w + x] = 1;
    }
    int At(int32_t x, int32_t y) const {
        return (x >= 0 && y >= 0 && x < w && y < h) ? ink[(size_t)y * w + x] : 0;
    }
    size_t Count(void) const;
};

enum class PrnLanguage {
    Pcl,         // PCL 5 raster (compression 0, 2, 3)
    Lips,        // LIPS IV raster (plain and run-length)
    EscPage,     // ESC/Page raster (plain and run-length)
    EscP24,      // ESC/P 24-pin bit images
    EscP9,       // ESC/P 9-pin bit images (72 dpi lines)
    MakerPage,   // the maker's page printers
    MakerDot,    // the maker's dot matrix (type 7)
    MakerKanji,  // the maker's Japanese dot matrix (type 8)
};

// Decodes the first page of data into a w x h picture; false with a reason
// when the data does not parse.
bool PrnDecode(PrnLanguage lang, const std::vector<uint8_t>& data, PrnPicture* out,
               std::string* error);

// The number of pixels that differ between a and b, b shifted by (dx, dy).
size_t PrnPictureDiff(const PrnPicture& a, const PrnPicture& b, int32_t dx, int32_t dy);
// Like PrnPictureDiff, but a pixel counts only when b has no pixel of its
// value within one pixel: two renderings of the same page at different
// sub-pixel offsets differ along every edge, never farther.
size_t PrnFarDiff(const PrnPicture& a, const PrnPicture& b, int32_t dx, int32_t dy);
// The shift (within +-range) that makes b closest to a; the difference left.
size_t PrnBestShift(const PrnPicture& a, const PrnPicture& b, int32_t range, int32_t* dx,
                    int32_t* dy);
