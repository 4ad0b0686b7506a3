// The console: output as the BIOS teletype into the text screen and, when the
// PC has no window, also to the host's stdout (Shift-JIS turned into UTF-8);
// input from the keyboard BIOS (int 16h).
#include <iconv.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "dos_impl.h"
#include "machine.h"

// ---- the text screen ----

static uint32_t BdaCols() {
    uint16_t c = PcPeek16(0x44A);
    return (c == 0 || c > 132) ? 80 : c;
}

static uint32_t BdaRows() {
    uint8_t r = PcPeek8(0x484);
    return (r == 0 || r > 59) ? 25 : (uint32_t)r + 1;
}

void PcConsoleTeletype(uint8_t ch) {
    uint32_t cols = BdaCols(), rows = BdaRows();
    uint8_t page = PcPeek8(0x462);
    if (page > 7) page = 0;
    uint32_t start = PcPeek16(0x44E);
    uint32_t base = 0xB8000 + start;
    uint32_t col = PcPeek8(0x450 + page * 2u), row = PcPeek8(0x451 + page * 2u);
    if (col >= cols) col = cols - 1;
    if (row >= rows) row = rows - 1;
    switch (ch) {
        case 0x07:  // the bell: no tone from console output
            return;
        case 0x08:
            if (col > 0) --col;
            break;
        case 0x0A: ++row; break;
        case 0x0D: col = 0; break;
        default: {
            uint32_t a = base + (row * cols + col) * 2;
            uint8_t attr = PcPeek8(a + 1);
            PcPoke8(a, ch);
            if (attr == 0) PcPoke8(a + 1, 0x07);  // keep the cell's colour, never black on black
            if (++col >= cols) {
                col = 0;
                ++row;
            }
            break;
        }
    }
    if (row >= rows) {
        uint32_t line = cols * 2;
        static uint8_t buf[132 * 60 * 2];
        PcMemRead(base + line, buf, line * (rows - 1));
        PcMemWrite(base, buf, line * (rows - 1));
        for (uint32_t i = 0; i < cols; ++i) {
            buf[i * 2] = ' ';
            buf[i * 2 + 1] = 0x07;
        }
        PcMemWrite(base + line * (rows - 1), buf, line);
        row = rows - 1;
    }
    PcPoke8(0x450 + page * 2u, (uint8_t)col);
    PcPoke8(0x451 + page * 2u, (uint8_t)row);
    // The hardware cursor follows, as the BIOS sets it.
    uint16_t crtc = PcPeek16(0x463);
    if (crtc != 0x3D4 && crtc != 0x3B4) crtc = 0x3D4;
    uint16_t pos = (uint16_t)(start / 2 + row * cols + col);
    PcOutPort8(crtc, 0x0E);
    PcOutPort8((uint16_t)(crtc + 1), (uint8_t)(pos >> 8));
    PcOutPort8(crtc, 0x0F);
    PcOutPort8((uint16_t)(crtc + 1), (uint8_t)pos);
}

static int TextMode() {
    uint8_t m = PcPeek8(0x449);
    return m <= 3 || m == 7;
}

// ---- the host's stdout ----

void DosUtf8Out::Pair(uint8_t a, uint8_t b) {
    if (!tried) {
        tried = true;
        iconv_t c = iconv_open("UTF-8", "CP932");
        cd = c == (iconv_t)-1 ? nullptr : (void*)c;
    }
    char in[2] = {(char)a, (char)b};
    char out[8];
    char* ip = in;
    char* op = out;
    size_t il = b ? 2 : 1, ol = sizeof out;
    if (cd) {
        iconv((iconv_t)cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv((iconv_t)cd, &ip, &il, &op, &ol) != (size_t)-1) {
            buf.append(out, (size_t)(op - out));
            return;
        }
    }
    buf.push_back('?');
}

void DosUtf8Out::Byte(uint8_t c) {
    if (lead) {
        uint8_t l = lead;
        lead = 0;
        if (c >= 0x40 && c <= 0xFC && c != 0x7F) {
            Pair(l, c);
            return;
        }
        buf.push_back('?');
    }
    if (cr) {
        cr = false;
        if (c != '\n') buf.push_back('\r');
    }
    if (c == '\r') {
        cr = true;
        return;
    }
    if (DosIsLead(c)) {
        lead = c;
        return;
    }
    if (c < 0x80) {
        buf.push_back((char)c);
    } else if (c >= 0xA1 && c <= 0xDF) {
        Pair(c, 0);  // half-width katakana
    } else {
        buf.push_back('?');
    }
}

void DosUtf8Out::Finish() {
    if (cr) {
        cr = false;
        buf.push_back('\r');
    }
    if (lead) {
        lead = 0;
        buf.push_back('?');
    }
}

void DosUtf8Out::Reset() {
    if (cd) iconv_close((iconv_t)cd);
    cd = nullptr;
    tried = false;
    lead = 0;
    cr = false;
    buf.clear();
}

DosUtf8Out::~DosUtf8Out() {
    if (cd) iconv_close((iconv_t)cd);
}

namespace {
DosUtf8Out g_host;

void FlushHost() {
    size_t off = 0;
    while (off < g_host.buf.size()) {
        ssize_t w = write(1, g_host.buf.data() + off, g_host.buf.size() - off);
        if (w <= 0) break;
        off += (size_t)w;
    }
    g_host.buf.clear();
}
}  // namespace

void DosConsoleWrite(const uint8_t* p, size_t n) {
    int text = TextMode();
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == '\t') {
            // The console device expands tabs to the next multiple of eight.
            uint8_t page = PcPeek8(0x462) & 7;
            uint32_t col = PcPeek8(0x450 + page * 2u);
            uint32_t cols = BdaCols();
            do {
                if (text) {
                    PcConsoleTeletype(' ');
                } else {
                    PcRegs r{};
                    r.ah = 0x0E;
                    r.al = ' ';
                    r.bl = 0x07;
                    PcInt86Real(0x10, &r);
                }
                ++col;
            } while (col % 8 && col < cols);
            continue;
        }
        if (text) {
            PcConsoleTeletype(p[i]);
        } else {
            PcRegs r{};
            r.ah = 0x0E;
            r.al = p[i];
            r.bl = 0x07;
            PcInt86Real(0x10, &r);
        }
    }
    if (PcHeadless()) {
        for (size_t i = 0; i < n; ++i) g_host.Byte(p[i]);
        // A lone CR stays pending until the next byte; everything else is out.
        FlushHost();
    }
}

void DosConsoleFlush(void) {
    g_host.Finish();
    FlushHost();
}

// ---- the keyboard ----

static int g_pending_scan = -1;  // second byte of an extended key
static std::string g_line;       // rest of a cooked line read from CON

void DosConsoleReset(void) {
    g_host.Reset();
    g_pending_scan = -1;
    g_line.clear();
}

uint8_t DosConsoleGetKey(void) {
    if (g_pending_scan >= 0) {
        uint8_t s = (uint8_t)g_pending_scan;
        g_pending_scan = -1;
        return s;
    }
    PcRegs r{};
    r.ah = 0x00;
    PcInt86Real(0x16, &r);
    if (r.ax == 0) {
        // The keyboard's word for Ctrl-Break: DOS reads it as ^C once its
        // int 1Bh handler has noted the break.
        PcDeliver();
        if (PcM()->dos.ctrl_break) {
            PcM()->dos.ctrl_break = 0;
            return 0x03;
        }
        return 0x1A;  // no keyboard behind int 16h: end of input
    }
    if (r.al == 0) {
        g_pending_scan = r.ah;
        return 0;
    }
    return r.al;
}

int DosConsoleKeyReady(void) {
    if (g_pending_scan >= 0) return 1;
    PcRegs r{};
    r.ah = 0x01;
    r.eflags = PC_FLAG_ZF;
    PcInt86Real(0x16, &r);
    return !(r.eflags & PC_FLAG_ZF);
}

void DosConsoleFlushInput(void) {
    g_pending_scan = -1;
    g_line.clear();
    for (int guard = 0; guard < 256 && DosConsoleKeyReady(); ++guard) DosConsoleGetKey();
    g_pending_scan = -1;
}

static void Echo(const char* s) { DosConsoleWrite((const uint8_t*)s, strlen(s)); }

// Reads one edited line from the keyboard into line (without the CR); answers
// 0 when input ended (Ctrl-Z on an empty line or no keyboard).
static int EditLine(std::string* line, size_t max) {
    line->clear();
    for (;;) {
        uint8_t c = DosConsoleGetKey();
        if (c == 0) {
            DosConsoleGetKey();  // extended key: not an editing key here
            continue;
        }
        if (c == '\r') {
            Echo("\r\n");
            return 1;
        }
        if (c == 0x03) {  // Ctrl-C: the line is dropped and typed again
            line->clear();
            DosRaiseBreak(nullptr);
            continue;
        }
        if (c == 0x1A && line->empty()) {
            Echo("^Z\r\n");
            return 0;
        }
        if (c == 0x08) {
            if (!line->empty()) {
                size_t cut = 1;
                // Remove a whole double-byte character.
                size_t i = 0, lastw = 1;
                while (i < line->size()) {
                    lastw = (DosIsLead((uint8_t)(*line)[i]) && i + 1 < line->size()) ? 2 : 1;
                    i += lastw;
                }
                cut = lastw;
                line->resize(line->size() - cut);
                Echo(cut == 2 ? "\b\b  \b\b" : "\b \b");
            }
            continue;
        }
        if (c < 0x20 && c != '\t') continue;
        if (line->size() >= max) continue;
        line->push_back((char)c);
        DosConsoleWrite(&c, 1);
    }
}

uint32_t DosConsoleReadLine(uint8_t* buf, uint32_t n) {
    if (g_line.empty()) {
        std::string l;
        if (!EditLine(&l, 126)) return 0;
        g_line = l + "\r\n";
    }
    uint32_t k = (uint32_t)(n < g_line.size() ? n : g_line.size());
    memcpy(buf, g_line.data(), k);
    g_line.erase(0, k);
    return k;
}

void DosConsoleBufferedInput(uint8_t* buf) {
    uint32_t max = buf[0];
    if (max == 0) return;
    std::string l;
    if (DosHandleIsCon(0)) {
        if (!EditLine(&l, max - 1)) l.assign(1, '\x1A');
    } else {
        for (;;) {
            uint8_t c;
            if (DosHandleRead(0, &c, 1) != 1) break;
            if (c == '\r') break;
            if (c == '\n') {
                if (l.empty()) continue;
                break;
            }
            if (l.size() < max - 1) l.push_back((char)c);
        }
    }
    if (l.size() > max - 1) l.resize(max - 1);
    buf[1] = (uint8_t)l.size();
    memcpy(buf + 2, l.data(), l.size());
    buf[2 + l.size()] = '\r';
}
