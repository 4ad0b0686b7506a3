// A reader of X11 bitmap fonts in PCF form (plain or gzip-compressed), for
// the PC's build-time font tools.
#pragma once
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pcf {

// Turns a PCF file into glyph rows that can be looked up by character code. ReadAll yields the
// file's bytes, piping a name ending in ".gz" through a gzip child, and yields an empty vector on
// failure. ParsePcf then walks the table directory and fills a Font, drawing its fields through
// Reader, which checks bounds and byte order. Metrics come before bitmaps because row sizes are
// computed from glyph extents. Font::ByCode works on the filled result.
inline std::vector<uint8_t> ReadAll(const char* path) {
    std::vector<uint8_t> out;
    const size_t n = strlen(path);
    const bool gz = n > 3 && strcmp(path + n - 3, ".gz") == 0;
    int fd[2] = {-1, -1};
    pid_t pid = -1;
    FILE* f = nullptr;
    if (gz) {
        if (pipe(fd) != 0) return out;
        pid = fork();
        if (pid == 0) {
            dup2(fd[1], 1);
            close(fd[0]);
            close(fd[1]);
            execlp("gzip", "gzip", "-dc", path, (char*)nullptr);
            // Reached only when exec fails; the non-zero status makes the parent discard the
            // output.
            _exit(127);
        }
        // The parent must drop its write end, or fread would wait forever for end of file.
        close(fd[1]);
        f = fdopen(fd[0], "rb");
    } else {
        f = fopen(path, "rb");
    }
    if (!f) return out;
    uint8_t buf[65536];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + got);
    fclose(f);
    if (pid > 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        // A failed or killed gzip may have delivered part of the font, so nothing is kept.
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) out.clear();
    }
    return out;
}

struct Glyph {
    // The bitmap is rsb - lsb pixels wide and ascent + descent rows high; width is stored
    // separately from these.
    int lsb, rsb, width, ascent, descent;
    std::vector<uint8_t> rows;  // MSB-first, row_bytes a row
    // Includes the file's row padding; 0 for a glyph without pixels.
    int row_bytes;
};

struct Font {
    int ascent = 0;
    // Bounds of the code's low byte (min2, max2) and high byte (min1, max1), inclusive.
    int min2 = 0, max2 = 0, min1 = 0, max1 = 0;
    std::vector<int> index;  // encoding table
    std::vector<Glyph> glyphs;

    // The table is laid out by high byte, then low byte. With min1 129, min2 64 and max2 252, code
    // 82A0h gives (130 - 129) * 189 + (160 - 64) = 285. The pointer refers into glyphs, so
    // resizing that vector invalidates it.
    const Glyph* ByCode(int code) const {
        const int b1 = code >> 8, b2 = code & 0xFF;
        if (b1 < min1 || b1 > max1 || b2 < min2 || b2 > max2) return nullptr;
        const size_t i = (size_t)(b1 - min1) * (max2 - min2 + 1) + (b2 - min2);
        if (i >= index.size() || index[i] < 0 || index[i] >= (int)glyphs.size()) return nullptr;
        return &glyphs[index[i]];
    }
};

struct Reader {
    const std::vector<uint8_t>& d;
    size_t p;
    bool be;
    // Stays false after one short read; such reads return 0 without advancing, so a caller can
    // read a whole run and test once.
    bool ok = true;
    uint32_t U32() {
        if (p + 4 > d.size()) {
            ok = false;
            return 0;
        }
        uint32_t v = be ? (uint32_t)d[p] << 24 | d[p + 1] << 16 | d[p + 2] << 8 | d[p + 3]
                        : (uint32_t)d[p + 3] << 24 | d[p + 2] << 16 | d[p + 1] << 8 | d[p];
        p += 4;
        return v;
    }
    int16_t S16() {
        if (p + 2 > d.size()) {
            ok = false;
            return 0;
        }
        uint16_t v = be ? (uint16_t)(d[p] << 8 | d[p + 1]) : (uint16_t)(d[p + 1] << 8 | d[p]);
        p += 2;
        return (int16_t)v;
    }
    uint8_t U8() {
        if (p >= d.size()) {
            ok = false;
            return 0;
        }
        return d[p++];
    }
};

// Unchecked: the caller must ensure that p + 4 lies within d.
inline uint32_t Le32(const std::vector<uint8_t>& d, size_t p) {
    return (uint32_t)d[p + 3] << 24 | d[p + 2] << 16 | d[p + 1] << 8 | d[p];
}

// Mirrors the bits by swapping nibbles, pairs, then neighbours: 01h becomes 10h, 40h, 80h.
inline uint8_t Rev8(uint8_t b) {
    b = (uint8_t)((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = (uint8_t)((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return (uint8_t)((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// On false, font may already be partly filled and should not be used.
inline bool ParsePcf(const std::vector<uint8_t>& d, Font* font) {
    enum {
        ACCEL = 1 << 1,
        METRICS = 1 << 2,
        BITMAPS = 1 << 3,
        ENCODINGS = 1 << 5,
        BDF_ACCEL = 1 << 8
    };
    if (d.size() < 8 || memcmp(d.data(), "\1fcp", 4) != 0) return false;
    const uint32_t count = Le32(d, 4);
    if (count > 64 || 8 + count * 16 > d.size()) return false;
    size_t off[16] = {0};
    bool have[16] = {false};
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t type = Le32(d, 8 + i * 16), o = Le32(d, 8 + i * 16 + 12);
        // Guarantees that each table's format word can be read by Le32 later.
        if ((size_t)o + 4 > d.size()) return false;
        for (int b = 0; b < 16; b++)
            if (type == (1u << b)) {
                off[b] = o;
                have[b] = true;
            }
    }
    if (!have[2] || !have[3] || !have[5]) return false;
    // Metrics.
    {
        const uint32_t fmt = Le32(d, off[2]);
        Reader r{d, off[2] + 4, (fmt & 4) != 0};
        int n;
        // The compressed form stores each value in one byte biased by 80h, so 86h means 6.
        if ((fmt & 0xFFFFFF00) == 0x100) {
            n = r.S16();
            font->glyphs.resize(n > 0 ? n : 0);
            for (Glyph& g : font->glyphs) {
                g.lsb = r.U8() - 0x80;
                g.rsb = r.U8() - 0x80;
                g.width = r.U8() - 0x80;
                g.ascent = r.U8() - 0x80;
                g.descent = r.U8() - 0x80;
            }
        } else {
            n = (int)r.U32();
            if (n < 0 || n > 200000) return false;
            font->glyphs.resize(n);
            for (Glyph& g : font->glyphs) {
                g.lsb = r.S16();
                g.rsb = r.S16();
                g.width = r.S16();
                g.ascent = r.S16();
                g.descent = r.S16();
                // Skips the sixth field to stay aligned with the next record.
                r.S16();
            }
        }
        if (!r.ok) return false;
    }
    // Bitmaps.
    {
        const uint32_t fmt = Le32(d, off[3]);
        Reader r{d, off[3] + 4, (fmt & 4) != 0};
        const uint32_t n = r.U32();
        // Bitmaps and metrics are paired by position, so their counts must agree.
        if (n != font->glyphs.size()) return false;
        std::vector<uint32_t> offs(n);
        for (auto& o : offs) o = r.U32();
        // One total per row padding; the format's low two bits pick the one that applies.
        uint32_t sizes[4];
        for (auto& s : sizes) s = r.U32();
        if (!r.ok) return false;
        const size_t base = r.p;
        const int pad = 1 << (fmt & 3);
        const int unit = 1 << ((fmt >> 4) & 3);
        const bool msb_byte = (fmt & 4) != 0, msb_bit = (fmt & 8) != 0;
        if (base + sizes[fmt & 3] > d.size()) return false;
        for (uint32_t i = 0; i < n; i++) {
            Glyph& g = font->glyphs[i];
            const int wbits = g.rsb - g.lsb, h = g.ascent + g.descent;
            // Rounds up to whole padding units: 12 pixels take 2 bytes with pad 1, but 4 with pad
            // 4.
            g.row_bytes = ((wbits + pad * 8 - 1) / (pad * 8)) * pad;
            if (wbits <= 0 || h <= 0) {
                g.row_bytes = 0;
                continue;
            }
            const size_t start = base + offs[i], len = (size_t)g.row_bytes * h;
            if (start + len > d.size()) return false;
            g.rows.assign(d.begin() + start, d.begin() + start + len);
            // When byte and bit order differ, the bytes of each unit are reversed to put the
            // pixels in sequence.
            if (msb_byte != msb_bit && unit > 1)
                for (size_t k = 0; k + unit <= len; k += unit)
                    for (int a = 0, b = unit - 1; a < b; a++, b--)
                        std::swap(g.rows[k + a], g.rows[k + b]);
            if (!msb_bit)
                for (auto& b : g.rows) b = Rev8(b);
        }
    }
    // Encodings.
    {
        const uint32_t fmt = Le32(d, off[5]);
        Reader r{d, off[5] + 4, (fmt & 4) != 0};
        font->min2 = r.S16();
        font->max2 = r.S16();
        font->min1 = r.S16();
        font->max1 = r.S16();
        r.S16();  // default char
        const int n = (font->max2 - font->min2 + 1) * (font->max1 - font->min1 + 1);
        if (n <= 0 || n > 70000) return false;
        font->index.resize(n);
        for (int& x : font->index) {
            // Unsigned, so glyph numbers above 32767 stay positive and FFFFh can mark a code
            // without a glyph.
            const uint16_t v = (uint16_t)r.S16();
            x = v == 0xFFFF ? -1 : v;
        }
        if (!r.ok) return false;
    }
    // Font ascent from the accelerators.
    const int acc = have[8] ? 8 : have[1] ? 1 : -1;
    if (acc >= 0) {
        const uint32_t fmt = Le32(d, off[acc]);
        // Skips the format word and the eight bytes ahead of the ascent.
        Reader r{d, off[acc] + 4 + 8, (fmt & 4) != 0};
        font->ascent = (int)r.U32();
        if (!r.ok) return false;
    } else {
        // Without an accelerator table, the tallest glyph ascent serves instead.
        for (const Glyph& g : font->glyphs) font->ascent = std::max(font->ascent, g.ascent);
    }
    return true;
}

}  // namespace pcf
