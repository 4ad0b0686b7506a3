// The viewer's screen-update decoder over host data, into a screen of any
// size up to 1024 x 1024 whose frame buffer is a block of exactly its size:
// no byte outside it is written; the decoder never answers more than it was
// given; every pixel that changed lies inside the changed rectangle it
// reports, and that rectangle inside the screen; the data cut into two
// pieces as the receiver cuts it (the rest of the first piece held back and
// the second put behind it) leaves the same frame buffer, takes the same
// bytes and ends the connection at the same command as the whole.
#include <string.h>

#include <vector>

#include "fuzz_util.h"
#include "rdv.h"

namespace {

struct Screen {
    ViewerElement viewer{};
    std::vector<uint8_t> before;
    uint8_t* buffer = nullptr;
    uint32_t rowLength = 0, size = 0;

    Screen(uint32_t width, uint32_t height, uint8_t seed) {
        viewer.screenWidth = (uint16_t)width;
        viewer.screenHeight = (uint16_t)height;
        rowLength = RdvRowLength(width);
        size = rowLength * height;
        // Its own block, so that the sanitizer sees a write past it.
        buffer = new uint8_t[size];
        memset(buffer, seed, size);
        before.assign(size, seed);
        viewer.frameBuffer = buffer;
        viewer.connection = -1;
    }
    ~Screen() { delete[] buffer; }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
};

// The decoder's answer is sane, and every pixel it changed lies in its
// rectangle, which lies in the screen.
void CheckChanged(const Screen& s, const RdvDecodeResult& r, int32_t length,
                  const std::vector<uint8_t>& before) {
    FUZZ_CHECK(r.used >= 0 && r.used <= length);
    const int32_t width = s.viewer.screenWidth, height = s.viewer.screenHeight;
    const bool any = r.left <= r.right;
    if (any) {
        FUZZ_CHECK(r.left >= 0 && r.right < width && r.top >= 0 && r.bottom < height);
        FUZZ_CHECK(r.top <= r.bottom);
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t row = (uint32_t)(height - 1 - y) * s.rowLength;
        if (!memcmp(s.buffer + row, before.data() + row, s.rowLength)) continue;
        for (int32_t x = 0; x < width; ++x) {
            if (s.buffer[row + x] == before[row + x]) continue;
            FUZZ_CHECK(any && x >= r.left && x <= r.right && y >= r.top && y <= r.bottom);
        }
        // The row's padding is never written.
        for (uint32_t x = (uint32_t)width; x < s.rowLength; ++x)
            FUZZ_CHECK(s.buffer[row + x] == before[row + x]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    const uint32_t width = FuzzTake(p, end, 2) % 1024 + 1;
    const uint32_t height = FuzzTake(p, end, 2) % 1024 + 1;
    const uint32_t cutAt = FuzzTake(p, end, 3);
    const uint8_t seed = (uint8_t)FuzzTake(p, end, 1);
    const int32_t length = (int32_t)(end - p);
    const uint32_t cut = length ? cutAt % ((uint32_t)length + 1) : 0;

    // Whole.
    Screen whole(width, height, seed);
    const RdvDecodeResult all = RdvDecodeUpdates(&whole.viewer, p, length);
    CheckChanged(whole, all, length, whole.before);

    // In two pieces: what the first leaves goes before the second.
    Screen pieces(width, height, seed);
    const RdvDecodeResult first = RdvDecodeUpdates(&pieces.viewer, p, (int32_t)cut);
    CheckChanged(pieces, first, (int32_t)cut, pieces.before);
    if (first.bad) {
        FUZZ_CHECK(all.bad && first.used == all.used);
        FUZZ_CHECK(!memcmp(pieces.buffer, whole.buffer, whole.size));
        return 0;
    }
    std::vector<uint8_t> rest(p + first.used, p + length);
    const std::vector<uint8_t> middle(pieces.buffer, pieces.buffer + pieces.size);
    const RdvDecodeResult second =
        RdvDecodeUpdates(&pieces.viewer, rest.data(), (int32_t)rest.size());
    CheckChanged(pieces, second, (int32_t)rest.size(), middle);
    FUZZ_CHECK(second.bad == all.bad);
    FUZZ_CHECK(first.used + second.used == all.used);
    FUZZ_CHECK(!memcmp(pieces.buffer, whole.buffer, whole.size));
    return 0;
}
