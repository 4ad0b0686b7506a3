// Test-side decoders of printer output (see prn_decode.h).
#include "prn_decode.h"

#include <stdlib.h>

// Adds up the ink bytes themselves, so the result is a pixel count only while each byte holds 0 or
// 1.
size_t PrnPicture::Count(void) const {
    size_t n = 0;
    for (uint8_t v : ink) n += v;
    return n;
}

namespace {

// A cursor over bytes it does not own: the vector must outlive the reader. Peek and Get give -1 at
// the end and Get then stays put, so a decoder can read on without a check and sees the end at its
// next End or negative value.
struct Reader {
    const std::vector<uint8_t>& d;
    size_t p = 0;
    bool End() const { return p >= d.size(); }
    int Peek() const { return p < d.size() ? d[p] : -1; }
    int Get() { return p < d.size() ? d[p++] : -1; }
    // To be asked before a decoder takes a pointer to a counted block, since such blocks are read
    // directly and not through Get.
    bool Has(size_t n) const { return p + n <= d.size(); }
    // A byte missing at the end is -1 and sets all the upper bits, so a cut-off length comes out
    // near 4 billion and, with a 64-bit size_t, fails the Has test that follows it.
    uint32_t Be16() {
        uint32_t v = (uint32_t)Get() << 8;
        return v | (uint32_t)Get();
    }
    uint32_t Le16() {
        uint32_t v = (uint32_t)Get();
        return v | (uint32_t)Get() << 8;
    }
};

// The top bit is the leftmost pixel: with x = 10, the byte 0x81 at i = 1 sets columns 18 and 25.
// Clear bits are skipped, not written, so overlapping rasters add their ink together.
void DrawRow(PrnPicture* out, int32_t x, int32_t y, const uint8_t* row, size_t bytes) {
    for (size_t i = 0; i < bytes; i++)
        for (int b = 0; b < 8; b++)
            if (row[i] & (0x80 >> b)) out->Set(x + (int32_t)(8 * i) + b, y);
}

// ---- PCL

bool DecodePcl(Reader& r, PrnPicture* out, std::string* err) {
    // Cursor units per inch and raster dots per inch. Positions are kept in units and turned into
    // pixels by res / unit.
    double unit = 300, res = 75;
    double cx = 0, cy = 0;  // in units
    int mode = 0;
    bool raster = false;
    double rx = 0, ry = 0;  // raster position in pixels
    // The last row as plain bytes, which mode 3 rows are changes to. It is updated after rows of
    // every mode, so a stream may switch modes between rows.
    std::vector<uint8_t> seed;
    while (!r.End()) {
        int c = r.Get();
        // The first form feed ends the decoding, so just one page is drawn and the bytes after it
        // stay unread.
        if (c == 0x0C) return true;
        if (c != 0x1B) continue;
        int pc = r.Get();
        if (pc == 'E') {
            mode = 0;
            continue;
        }
        if (pc < 0x21 || pc > 0x2F) continue;  // two-character escapes
        int group = r.Get();
        if (pc == '%') {
            // "ESC %-12345X" and other job-level escapes: up to the letter.
            while (!r.End() && !(r.Peek() >= 'A' && r.Peek() <= 'Z')) r.Get();
            // Takes the closing letter itself. In ESC %-12345X, group already holds the '-', the
            // loop skips the digits and this reads the X.
            r.Get();
            continue;
        }
        // One escape may carry several commands with the same two leading characters: a lower-case
        // letter ends one command and goes on, a capital ends the escape. ESC *p100x200Y sets cx
        // to 100, then cy to 200.
        for (;;) {
            bool sign = false, neg = false;
            double v = 0, frac = 0.1;
            bool dot = false;
            int ch = r.Get();
            if (ch == '+' || ch == '-') {
                sign = true;
                neg = ch == '-';
                ch = r.Get();
            }
            while ((ch >= '0' && ch <= '9') || ch == '.') {
                if (ch == '.')
                    dot = true;
                else if (dot) {
                    // Digits after the dot weigh a tenth of the one before: 7.25 is 7 + 2 * 0.1 +
                    // 5 * 0.01.
                    v += (ch - '0') * frac;
                    frac /= 10;
                } else
                    v = v * 10 + (ch - '0');
                ch = r.Get();
            }
            if (neg) v = -v;
            if (ch < 0) return true;
            // Clearing bit 20h folds 'x' to 'X', so the tests below serve both forms; last keeps
            // the difference.
            int up = ch & ~0x20;
            bool last = ch >= 'A' && ch <= 'Z';
            if (pc == '&' && group == 'u' && up == 'D' && v > 0) unit = v;
            // A written sign makes the move relative, which is why sign is kept apart from the
            // value. From cx = 100, "+20X" gives 120 and "-20X" gives 80, but "20X" gives 20.
            if (pc == '*' && group == 'p' && up == 'X') cx = sign ? cx + v : v;
            if (pc == '*' && group == 'p' && up == 'Y') cy = sign ? cy + v : v;
            if (pc == '*' && group == 't' && up == 'R' && v > 0) res = v;
            if (pc == '*' && group == 'r' && up == 'A') {
                raster = true;
                // Only the value 1 starts the raster at the cursor; others start it at the left
                // edge. With unit 300 and res 150, cx = 600 becomes pixel 300.
                rx = v == 1 ? cx * res / unit : 0;
                ry = cy * res / unit;
                seed.clear();
            }
            if (pc == '*' && group == 'r' && (up == 'B' || up == 'C')) raster = false;
            if (pc == '*' && group == 'b' && up == 'M') mode = (int)v;
            if (pc == '*' && group == 'b' && up == 'Y') {
                // Skips v rows. The cursor follows in its own units: 3 rows at unit 300 and res
                // 150 move cy by 6.
                ry += v;
                cy += v * unit / res;
                // The skipped rows count as blank, so the next mode 3 row must change a row of
                // zeros. The length is kept so that the row width is not lost.
                seed.assign(seed.size(), 0);
            }
            if (pc == '*' && group == 'b' && up == 'W') {
                size_t n = (size_t)v;
                // The count comes from the stream, so it is checked before s is formed and before
                // p moves past the data.
                if (!r.Has(n)) {
                    *err = "raster row runs past the end";
                    return false;
                }
                const uint8_t* s = &r.d[r.p];
                r.p += n;
                std::vector<uint8_t> row;
                if (mode == 0) {
                    row.assign(s, s + n);
                } else if (mode == 2) {
                    // PackBits: a control byte k of 0 or more is followed by k + 1 literal bytes,
                    // a negative one by a byte to repeat 1 - k times, and -128 does nothing. FE 41
                    // has k = -2 and gives three 41h.
                    for (size_t i = 0; i < n;) {
                        int8_t k = (int8_t)s[i++];
                        if (k >= 0) {
                            for (int j = 0; j <= k && i < n; j++) row.push_back(s[i++]);
                        } else if (k != -128 && i < n) {
                            for (int j = 0; j < 1 - k; j++) row.push_back(s[i]);
                            i++;
                        }
                    }
                } else if (mode == 3) {
                    // Starts from the previous row and replaces parts of it, so bytes that no
                    // command touches carry over.
                    row = seed;
                    size_t pos = 0;
                    for (size_t i = 0; i < n;) {
                        uint8_t cmd = s[i++];
                        // The top three bits are the count less one, the low five the bytes to
                        // skip from the end of the last replacement. 42h skips 2 and replaces
                        // bytes 2 to 4; a following 01h then skips 1 more and replaces byte 6.
                        size_t count = (size_t)(cmd >> 5) + 1;
                        size_t off = cmd & 31;
                        // An offset of 31 continues in further bytes for as long as they are 255:
                        // 31, 255, 4 makes 290.
                        if (off == 31)
                            for (;;) {
                                if (i >= n) break;
                                uint8_t e = s[i++];
                                off += e;
                                if (e != 255) break;
                            }
                        pos += off;
                        for (size_t j = 0; j < count && i < n; j++, pos++) {
                            if (row.size() <= pos) row.resize(pos + 1, 0);
                            row[pos] = s[i++];
                        }
                    }
                } else {
                    *err = "compression mode " + std::to_string(mode);
                    return false;
                }
                // Pads short rows with blanks, so the seed never gets shorter within a raster.
                if (row.size() < seed.size()) row.resize(seed.size(), 0);
                seed = row;
                // Rows outside a raster draw nothing but still update the seed and move both
                // positions.
                if (raster) DrawRow(out, (int32_t)rx, (int32_t)ry, row.data(), row.size());
                ry += 1;
                cy += unit / res;
            }
            if (last) break;
        }
    }
    return true;
}

// ---- LIPS

bool DecodeLips(Reader& r, PrnPicture* out, std::string* err) {
    int32_t x = 0, y = 0;
    while (!r.End()) {
        int c = r.Get();
        if (c == 0x0C) return true;
        if (c == 0x0D) {
            x = 0;
            continue;
        }
        // The single-byte forms of ESC [ and ESC P; both spellings meet in the two flags.
        bool csi = c == 0x9B;
        bool dcs = c == 0x90;
        if (c == 0x1B) {
            int n = r.Get();
            if (n == '[')
                csi = true;
            else if (n == 'P')
                dcs = true;
            else if (n == '%')
                r.Get();
            if (!csi && !dcs) continue;
        }
        // A device control string is skipped whole, up to 9Ch or ESC \. An ESC followed by
        // something else belongs to the string and does not end it.
        if (dcs) {
            while (!r.End()) {
                int k = r.Get();
                if (k == 0x9C) break;
                if (k == 0x1B && r.Peek() == '\\') {
                    r.Get();
                    break;
                }
            }
            continue;
        }
        if (!csi) continue;
        // Starts with one zero, so p[0] exists even when no number is sent, and an omitted value
        // reads as 0.
        std::vector<long> p(1, 0);
        bool have = false;
        std::string inter;
        int fin = -1;
        // Numbers go to p, bytes 20h to 2Fh to inter, and 3Ch to 3Fh are dropped; whatever else
        // comes is the final byte that names the command.
        while (!r.End()) {
            int k = r.Get();
            if (k >= '0' && k <= '9') {
                p.back() = p.back() * 10 + (k - '0');
                have = true;
            } else if (k == ';') {
                p.push_back(0);
            } else if (k >= 0x3C && k <= 0x3F) {
            } else if (k >= 0x20 && k <= 0x2F) {
                inter += (char)k;
            } else {
                fin = k;
                break;
            }
        }
        (void)have;
        // Must come before the switch: a sequence with other intermediate bytes is a different
        // command, even if its final byte matches one of the moves below.
        if (!inter.empty() && inter != ".") continue;
        if (inter == "." && fin == 'r') {
            size_t bytes = (size_t)p[0];
            if (!r.Has(bytes)) {
                *err = "raster data runs past the end";
                return false;
            }
            const uint8_t* s = &r.d[r.p];
            r.p += bytes;
            size_t bpr = (size_t)p[1];
            // The fourth number is the compression and the fifth the row count. Without a fifth,
            // the rows follow from the size: 800 plain bytes at 100 per row make 8. The division
            // is guarded because a zero row length is only refused further down.
            long comp = p.size() > 3 ? p[3] : 0;
            long rows = p.size() > 4 ? p[4] : (bpr ? (long)(bytes / bpr) : 0);
            if (!bpr) {
                *err = "raster without row length";
                return false;
            }
            std::vector<uint8_t> plain;
            if (comp == 0) {
                plain.assign(s, s + bytes);
            } else if (comp == 10) {
                // Pairs: count c, then a byte repeated c + 1 times.
                for (size_t i = 0; i + 1 < bytes; i += 2)
                    for (int j = 0; j <= s[i]; j++) plain.push_back(s[i + 1]);
            } else if (comp == 11) {
                // PackBits.
                for (size_t i = 0; i < bytes;) {
                    // Here too the sign picks the kind: 02 starts three literal bytes, FE repeats
                    // the next byte three times.
                    int8_t k = (int8_t)s[i++];
                    if (k >= 0) {
                        for (int j = 0; j <= k && i < bytes; j++) plain.push_back(s[i++]);
                    } else if (k != -128) {
                        if (i < bytes)
                            for (int j = 0; j < 1 - k; j++) plain.push_back(s[i]);
                        i++;
                    }
                }
            } else {
                *err = "raster compression " + std::to_string(comp);
                return false;
            }
            // Stops at the first row that is not complete, without an error: 250 decoded bytes at
            // 100 per row draw two rows even if three were announced. The position stays where it
            // was.
            for (long row = 0; row < rows && (size_t)(row + 1) * bpr <= plain.size(); row++)
                DrawRow(out, x, y + (int32_t)row, plain.data() + row * bpr, bpr);
            continue;
        }
        long v = p[0];
        switch (fin) {
            case 'f':
                // The row comes first and the column second; a missing column means 0.
                y = (int32_t)p[0];
                x = p.size() > 1 ? (int32_t)p[1] : 0;
                break;
            case 'e': y += (int32_t)v; break;
            case 'k': y -= (int32_t)v; break;
            case 'a': x += (int32_t)v; break;
            case 'j': x -= (int32_t)v; break;
            case '`': x = (int32_t)v; break;
            case 'd': y = (int32_t)v; break;
            default: break;
        }
    }
    return true;
}

// ---- ESC/Page

bool DecodeEscPage(Reader& r, PrnPicture* out, std::string* err) {
    int32_t x = 0, y = 0;
    // Holds from one image to the next until "bcI" or "rhE" changes it.
    int comp = 0;
    while (!r.End()) {
        int c = r.Get();
        if (c == 0x0C) return true;
        if (c == 0x1B) {
            r.Get();
            continue;
        }
        if (c != 0x1D) continue;
        std::vector<long> p(1, 0);
        while (!r.End()) {
            // Only looks at the byte, so that the first one that is not part of the numbers is
            // left for the name loop.
            int k = r.Peek();
            if (k >= '0' && k <= '9')
                p.back() = p.back() * 10 + (k - '0');
            else if (k == ';')
                p.push_back(0);
            else if (k != '.' && k != '-')
                break;
            r.Get();
        }
        std::string name;
        while (!r.End()) {
            int k = r.Get();
            name += (char)k;
            // A capital letter or '@' closes the name, so "bi{I" ends at the I. The length test
            // below stops a run of other bytes after seven.
            if (k >= 0x40 && k <= 0x5A) break;
            if (name.size() > 6) break;
        }
        if (name == "X")
            x = (int32_t)p[0];
        else if (name == "Y")
            y = (int32_t)p[0];
        else if (name == "bcI")
            comp = (int)p[0];
        else if (name == "rhE")
            comp = 0;
        else if (name == "bi{I") {
            // The byte count, width and height are all needed below.
            if (p.size() < 3) {
                *err = "raster header too short";
                return false;
            }
            size_t bytes = (size_t)p[0];
            int32_t w = (int32_t)p[1], h = (int32_t)p[2];
            if (!r.Has(bytes)) {
                *err = "raster data runs past the end";
                return false;
            }
            const uint8_t* s = &r.d[r.p];
            r.p += bytes;
            std::vector<uint8_t> plain;
            if (comp == 0) {
                plain.assign(s, s + bytes);
            } else if (comp == 3) {
                // Two equal bytes in a row are always followed by a count of further repeats: 41
                // 41 03 gives five 41h and 41 41 00 gives two. A byte that differs from the next
                // stands for itself.
                for (size_t i = 0; i < bytes;) {
                    uint8_t b = s[i++];
                    plain.push_back(b);
                    if (i < bytes && s[i] == b) {
                        plain.push_back(s[i++]);
                        if (i < bytes) {
                            for (int j = 0; j < s[i]; j++) plain.push_back(b);
                            i++;
                        }
                    }
                }
            } else {
                *err = "raster compression " + std::to_string(comp);
                return false;
            }
            // Rows are whole bytes, so a width of 10 pixels takes 2.
            size_t bpr = (size_t)(w + 7) / 8;
            for (int32_t row = 0; row < h && (size_t)(row + 1) * bpr <= plain.size(); row++)
                DrawRow(out, x, y + row, plain.data() + row * bpr, bpr);
        }
    }
    return true;
}

// ---- Dot matrix (ESC/P and the maker's)

void DrawColumns(PrnPicture* out, int32_t x, int32_t y, const uint8_t* s, size_t cols, int pins) {
    // Bytes per column, top byte first with its top bit uppermost. With 24 pins, column 2 is bytes
    // 6 to 8, and bit 10h of byte 7 lands at x + 2, y + 11.
    int per = pins / 8;
    for (size_t i = 0; i < cols; i++)
        for (int b = 0; b < per; b++)
            for (int k = 0; k < 8; k++)
                if (s[i * per + b] & (0x80 >> k)) out->Set(x + (int32_t)i, y + 8 * b + k);
}

bool DecodeEscP(Reader& r, PrnPicture* out, std::string* err, bool nine) {
    // Vertical unit: rows of the vertical resolution (72 dpi on 9 pins, 180
    // on 24); horizontal: columns of the current graphics mode.
    int32_t x = 0, y = 0;
    double spacing = nine ? 12 : 30;  // 1/6 inch
    std::vector<int> tabs;
    int32_t cpi_dots = nine ? 0 : 18;  // character column in 180-dpi dots
    while (!r.End()) {
        int c = r.Get();
        // Only ESC leaves this switch by break and reaches the command switch below; the other
        // cases go straight on to the next byte.
        switch (c) {
            case 0x0C: return true;
            case 0x0D: x = 0; continue;
            case 0x0A:  // a line feed also returns the carriage
                y += (int32_t)spacing;
                x = 0;
                continue;
            case 0x09:
                // Tabs are character columns, tried in the order they were sent; the first one
                // right of x wins. With stops 8 and 16 at 18 dots, x = 150 passes over 144 and
                // goes to 288. If no stop qualifies, x stays.
                for (int t : tabs)
                    if (t * cpi_dots > x) {
                        x = t * cpi_dots;
                        break;
                    }
                continue;
            case 0x1B: break;
            default: continue;
        }
        int k = r.Get();
        switch (k) {
            case '@':
                spacing = nine ? 12 : 30;
                tabs.clear();
                break;
            case 'P': cpi_dots = 18; break;
            case 'M': cpi_dots = 15; break;
            case 'g': cpi_dots = 12; break;
            // The argument byte has no effect here but must be taken: left in the stream, a value
            // of 12 would be read as a form feed and end the page.
            case 'l':
            case 'Q':
            case 'U':
            case 'x':
            case 'k':
            case 'p':
            case 'C': r.Get(); break;
            case '+': spacing = r.Get() / 2.0; break;
            // On 9 pins the argument counts 1/216 inch, a third of a 72-dpi row, so 36 gives 12
            // rows; on 24 pins it counts 180-dpi rows directly.
            case '3': spacing = nine ? r.Get() / 3.0 : r.Get(); break;
            case 'A': spacing = nine ? r.Get() : r.Get() * 3; break;
            case '2': spacing = nine ? 12 : 30; break;
            case 'J': y += nine ? r.Get() / 3 : r.Get(); break;
            case 'D':
                tabs.clear();
                while (!r.End()) {
                    // A zero byte closes the list.
                    int t = r.Get();
                    if (t == 0) break;
                    tabs.push_back(t);
                }
                break;
            case '$': x = (int32_t)r.Le16() * 3; break;
            // The cast makes the distance signed: F6 FF reads as FFF6h and moves 10 columns left.
            case '\\': x += (int16_t)r.Le16(); break;
            case '*':
            case 'K':
            case 'L':
            case 'Y':
            case 'Z': {
                // Only '*' carries a mode byte; the four letters are 8-pin images. From mode 32 up
                // a column is three bytes, so mode 39 with 320 columns is followed by 960 bytes.
                int m = k == '*' ? r.Get() : 0;
                uint32_t cols = r.Le16();
                int pins = (k == '*' && m >= 32) ? 24 : 8;
                size_t n = cols * (size_t)(pins / 8);
                if (!r.Has(n)) {
                    *err = "bit image runs past the end";
                    return false;
                }
                DrawColumns(out, x, y, &r.d[r.p], cols, pins);
                r.p += n;
                // Leaves x at the right edge, so a second image sent without a move joins the
                // first.
                x += (int32_t)cols;
                break;
            }
            default: break;
        }
    }
    return true;
}

// Each command is ESC ~, a code, a 16-bit length with the high byte first, and that many bytes.
// The length lets codes that are not handled be skipped whole.
bool DecodeMakerPage(Reader& r, PrnPicture* out, std::string* err) {
    int32_t X = 0, Y = 0;  // 1/1440 inch
    while (!r.End()) {
        int c = r.Get();
        if (c == 0x0C) return true;
        if (c != 0x1B || r.Peek() != '~') continue;
        r.Get();
        int cmd = r.Get();
        uint32_t len = r.Be16();
        if (!r.Has(len)) {
            *err = "command runs past the end";
            return false;
        }
        const uint8_t* s = &r.d[r.p];
        r.p += len;
        if (cmd == 0x1C && len == 3 && s[0] == 3) X = s[1] << 8 | s[2];
        if (cmd == 0x1D && len == 3 && s[0] == 3) Y = s[1] << 8 | s[2];
        // The leading 4 makes this move relative to Y, where a 3 sets it.
        if (cmd == 0x1D && len == 3 && s[0] == 4) Y += s[1] << 8 | s[2];
        if (cmd == 0x84 && len >= 5) {
            uint32_t w = (uint32_t)s[1] << 8 | s[2], h = (uint32_t)s[3] << 8 | s[4];
            size_t bpr = (w + 7) / 8;
            // The body is five bytes of header plus the rows: 20 by 10 pixels is 3 bytes a row, so
            // len must be 35. The test also keeps the row loop inside the body.
            if (h * bpr + 5 != len) {
                *err = "raster length does not match its size";
                return false;
            }
            // Six position units make one pixel, 240 to the inch: X = 720 is column 120.
            for (uint32_t row = 0; row < h; row++)
                DrawRow(out, X / 6, Y / 6 + (int32_t)row, s + 5 + row * bpr, bpr);
        }
    }
    return true;
}

bool DecodeMakerDot(Reader& r, PrnPicture* out, std::string* err, bool kanji) {
    // x never leaves 0 in this decoder, so images start at the left edge and only y moves.
    int32_t x = 0, y = 0;
    while (!r.End()) {
        int c = r.Get();
        if (c == 0x0C) return true;
        if (c == 0x0D) {
            x = 0;
            continue;
        }
        if (c != 0x1B) continue;
        int k = r.Get();
        if (!kanji && k == '[') {
            int sub = r.Get();
            uint32_t len = r.Le16();
            if (!r.Has(len)) {
                *err = "command runs past the end";
                return false;
            }
            // One byte comes before the columns of three bytes each: len = 31 is 10 columns. A
            // body of another shape is skipped undrawn.
            if (sub == 'g' && len >= 1 && (len - 1) % 3 == 0)
                DrawColumns(out, x, y, &r.d[r.p + 1], (len - 1) / 3, 24);
            r.p += len;
        } else if (!kanji && k == 'J') {
            y += r.Get();
        } else if (kanji && k == '~') {
            r.Get();
            uint32_t len = r.Be16();
            // This may carry p past the end; End then stops the loop.
            r.p += len;
        } else if (kanji && k == '%') {
            int sub = r.Get();
            uint32_t n = r.Be16();
            if (sub == '1') {
                if (!r.Has(3 * (size_t)n)) {
                    *err = "bit image runs past the end";
                    return false;
                }
                DrawColumns(out, x, y, &r.d[r.p], n, 24);
                r.p += 3 * (size_t)n;
            } else if (sub == '5') {
                // The feed is one and a half rows per unit, rounded down: 10 gives 15 rows and 5
                // gives 7.
                y += (int32_t)n * 3 / 2;
            }
        }
    }
    return true;
}

}  // namespace

// The decoders only add ink to out and do not clear it first, so after a failure it still holds
// the rows drawn before the bad command.
bool PrnDecode(PrnLanguage lang, const std::vector<uint8_t>& data, PrnPicture* out,
               std::string* error) {
    Reader r{data};
    std::string dummy;
    // Lets the decoders write their message without a test when the caller passes no string.
    std::string* err = error ? error : &dummy;
    switch (lang) {
        case PrnLanguage::Pcl: return DecodePcl(r, out, err);
        case PrnLanguage::Lips: return DecodeLips(r, out, err);
        case PrnLanguage::EscPage: return DecodeEscPage(r, out, err);
        case PrnLanguage::EscP24: return DecodeEscP(r, out, err, false);
        case PrnLanguage::EscP9: return DecodeEscP(r, out, err, true);
        case PrnLanguage::MakerPage: return DecodeMakerPage(r, out, err);
        case PrnLanguage::MakerDot: return DecodeMakerDot(r, out, err, false);
        case PrnLanguage::MakerKanji: return DecodeMakerDot(r, out, err, true);
    }
    // Reached for a value that no case lists; the error text is then left as it was.
    return false;
}

// Compares pixel (x, y) of a with (x + dx, y + dy) of b over the area of a alone, so ink of b
// outside that area is not counted. The shifted position can lie outside b, which At has to
// accept.
size_t PrnPictureDiff(const PrnPicture& a, const PrnPicture& b, int32_t dx, int32_t dy) {
    size_t n = 0;
    for (int32_t y = 0; y < a.h; y++)
        for (int32_t x = 0; x < a.w; x++) n += a.At(x, y) != b.At(x + dx, y + dy);
    return n;
}

// A differing pixel is forgiven if b has the same value within one pixel in any direction, so a
// thin line moved by one pixel costs nothing. The measure is one-sided: a lone extra dot in b has
// blank neighbours and goes uncounted, but it counts with a and b exchanged.
size_t PrnFarDiff(const PrnPicture& a, const PrnPicture& b, int32_t dx, int32_t dy) {
    size_t n = 0;
    for (int32_t y = 0; y < a.h; y++)
        for (int32_t x = 0; x < a.w; x++) {
            int v = a.At(x, y);
            if (v == b.At(x + dx, y + dy)) continue;
            bool near = false;
            for (int32_t j = -1; j <= 1 && !near; j++)
                for (int32_t i = -1; i <= 1 && !near; i++) near = b.At(x + dx + i, y + dy + j) == v;
            n += !near;
        }
    return n;
}

size_t PrnBestShift(const PrnPicture& a, const PrnPicture& b, int32_t range, int32_t* dx,
                    int32_t* dy) {
    // Align the ink's bounding boxes first, then search around that.
    auto box = [](const PrnPicture& p, int32_t* x0, int32_t* y0) {
        *x0 = p.w;
        *y0 = p.h;
        // Finds the top left corner of the ink; the two minima may come from different pixels. A
        // picture without ink gives (w, h).
        for (int32_t y = 0; y < p.h; y++)
            for (int32_t x = 0; x < p.w; x++)
                if (p.ink[(size_t)y * p.w + x]) {
                    if (x < *x0) *x0 = x;
                    if (y < *y0) *y0 = y;
                }
    };
    int32_t ax, ay, bx, by;
    box(a, &ax, &ay);
    box(b, &bx, &by);
    // The largest value lets the first shift tried win, which sets dx and dy. A negative range
    // tries none, leaves them unset and returns this value.
    size_t best = (size_t)-1;
    for (int32_t j = -range; j <= range; j++)
        for (int32_t i = -range; i <= range; i++) {
            // Corners at (10, 20) in a and (13, 18) in b centre the search on (3, -2). A range of
            // 2 costs 25 full comparisons.
            size_t d = PrnPictureDiff(a, b, bx - ax + i, by - ay + j);
            // On a tie the earlier shift stays, the one with the smaller j, then the smaller i.
            if (d < best) {
                best = d;
                *dx = bx - ax + i;
                *dy = by - ay + j;
            }
        }
    return best;
}
