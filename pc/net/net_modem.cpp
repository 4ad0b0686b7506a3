// The Hayes modem on a serial port ([modem] Port, default 1). Commands AT,
// ATZ, ATE, ATV, ATQ, ATH, ATO, ATDT/ATDP, ATSn=v, ATSn?; the escape +++ with
// guard times on the PC clock; result texts OK, CONNECT n, BUSY, NO CARRIER,
// NO DIALTONE, NO ANSWER, ERROR. What a number answers comes from the
// profile's phone book: [phonebook] NUMBER=28800 (connect at that rate,
// optionally "drop=SECONDS" after which the far end hangs up), or busy
// ("busy then RATE": busy, then connected when dialled again next),
// no answer, no carrier, no dialtone. A far end that calls back rings
// (RING every 6 s, at most 10 times); S0 rings answer it, as ATA does.
// Must be called under the lock.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "net_local.h"

namespace {

enum : uint32_t {
    R_OK = 0,
    R_CONNECT = 1,
    R_RING = 2,
    R_NO_CARRIER = 3,
    R_ERROR = 4,
    R_NO_DIALTONE = 6,
    R_BUSY = 7,
    R_NO_ANSWER = 8,
};

const char* const kTexts[] = {"OK", "CONNECT",     "RING", "NO CARRIER", "ERROR",
                              "",   "NO DIALTONE", "BUSY", "NO ANSWER"};

PcModemState* M() { return &NetDrv()->modem; }
int Port() { return M()->port - 1; }
uint64_t Now() { return PcClockPeek(); }

// Bytes counted, not a C string: S3 and S4 may be any byte, NUL included.
void Out(const char* s, int n) {
    if (n > 0) NetSerialPut(Port(), s, (uint32_t)n);
}

void Result(uint32_t code) {
    PcModemState* m = M();
    if (m->quiet) return;
    char buf[64];
    const char cr = (char)m->s[3], lf = (char)m->s[4];
    int n;
    if (!m->verbose)
        n = snprintf(buf, sizeof buf, "%u%c", code, cr);
    else if (code == R_CONNECT && m->rate)
        n = snprintf(buf, sizeof buf, "%c%cCONNECT %u%c%c", cr, lf, m->rate, cr, lf);
    else
        n = snprintf(buf, sizeof buf, "%c%c%s%c%c", cr, lf, kTexts[code], cr, lf);
    Out(buf, n);
    if (PcTraceOn()) PcTrace("modem: %s\n", kTexts[code]);
}

void Reset() {
    PcModemState* m = M();
    m->echo = 1;
    m->quiet = 0;
    m->verbose = 1;
    memset(m->s, 0, sizeof m->s);
    m->s[2] = '+';
    m->s[3] = 13;
    m->s[4] = 10;
    m->s[5] = 8;
    m->s[6] = 2;   // seconds to wait for the dial tone
    m->s[7] = 50;  // seconds to wait for the carrier
    m->s[8] = 2;
    m->s[10] = 14;
    m->s[12] = 50;  // escape guard time, fiftieths of a second
}

void HangUp() {
    PcModemState* m = M();
    m->state = PC_MODEM_IDLE;
    m->rate = 0;
    m->drop_us = 0;
    m->plus_count = 0;
}

// Takes the incoming call.
void Answer() {
    PcModemState* m = M();
    m->ring_us = 0;
    m->rings = 0;
    m->state = PC_MODEM_ONLINE;
    m->rate = m->callback_rate;
    m->plus_count = 0;
    m->last_rx_us = Now();
}

constexpr uint64_t kRingUs = 6000000;
constexpr uint32_t kMostRings = 10;

// The far end's answer to a number, from the phone book.
void StartDial(const char* dial) {
    PcModemState* m = M();
    char number[sizeof m->number];
    size_t n = 0;
    for (const char* p = dial; *p && n + 1 < sizeof number; ++p)
        if (isdigit((unsigned char)*p) || *p == '*' || *p == '#') number[n++] = *p;
    number[n] = 0;
    snprintf(m->number, sizeof m->number, "%s", number);
    m->dials++;
    m->rate = 0;
    m->drop_us = 0;
    const uint64_t now = Now();
    const char* tone = PcProfileValue("modem", "DialTone");
    const char* answer = n ? PcProfileValue("phonebook", number) : nullptr;
    if (PcTraceOn()) PcTrace("modem: dialling %s\n", number);
    m->state = PC_MODEM_DIALING;
    if ((tone && (!strcasecmp(tone, "no") || !strcasecmp(tone, "off"))) ||
        (answer && !strcasecmp(answer, "no dialtone"))) {
        m->dial_result = R_NO_DIALTONE;
        m->dial_done_us = now + (uint64_t)m->s[6] * 1000000;
        return;
    }
    const uint64_t ring_us = (uint64_t)NetProfileInt("modem", "AnswerMs", 3000) * 1000;
    const uint64_t carrier_wait = (uint64_t)m->s[7] * 1000000;
    if (!answer || !strcasecmp(answer, "no carrier")) {
        m->dial_result = R_NO_CARRIER;
        m->dial_done_us = now + carrier_wait;
    } else if (!strcasecmp(answer, "busy") ||
               (!strncasecmp(answer, "busy then ", 10) &&
                (m->busy_dial + 1 != m->dials || strcmp(m->busy_number, number) != 0))) {
        // "busy then RATE": busy, and connected when dialled again at once.
        m->dial_result = R_BUSY;
        m->dial_done_us = now + 2000000;
        m->busy_dial = m->dials;
        snprintf(m->busy_number, sizeof m->busy_number, "%s", number);
    } else if (!strcasecmp(answer, "no answer")) {
        m->dial_result = R_NO_ANSWER;
        m->dial_done_us = now + carrier_wait;
    } else {
        if (!strncasecmp(answer, "busy then ", 10)) answer += 10;
        const long rate = strtol(answer, nullptr, 10);
        m->dial_result = rate > 0 ? R_CONNECT : R_NO_CARRIER;
        m->rate = rate > 0 ? (uint32_t)rate : 0;
        m->dial_done_us = now + (rate > 0 ? ring_us : carrier_wait);
        if (const char* drop = strstr(answer, "drop="))
            m->drop_us = (uint64_t)strtoul(drop + 5, nullptr, 10) * 1000000;  // after connect
    }
}

// Runs the command line typed after AT. Answers the result code, or -1 when
// the line's result comes later (a dial).
int Execute(const char* cmd) {
    PcModemState* m = M();
    for (const char* p = cmd; *p;) {
        const char c = (char)toupper((unsigned char)*p++);
        // Long digit runs stay large (and so out of range) instead of
        // wrapping round to a small or negative number.
        auto num = [&]() {
            int v = 0;
            while (isdigit((unsigned char)*p)) {
                if (v < 100000) v = v * 10 + (*p - '0');
                ++p;
            }
            return v;
        };
        switch (c) {
            case ' ': break;
            case 'Z':
                num();
                HangUp();
                Reset();
                break;
            case 'E': m->echo = num() != 0; break;
            case 'Q': m->quiet = num() != 0; break;
            case 'V': m->verbose = num() != 0; break;
            case 'B':
            case 'C':
            case 'I':
            case 'L':
            case 'M':
            case 'N':
            case 'P':
            case 'T':
            case 'W':
            case 'X':
            case 'Y': num(); break;  // accepted, nothing to model
            case '&':
            case '\\':
            case '%':
                if (*p) ++p;
                num();
                break;
            case 'H':
                num();
                HangUp();
                break;
            case 'O':
                num();
                if (m->state != PC_MODEM_ONLINE_CMD) return R_NO_CARRIER;
                m->state = PC_MODEM_ONLINE;
                return R_CONNECT;
            case 'A':
                num();
                if (m->state != PC_MODEM_IDLE || !m->ring_us) return R_NO_CARRIER;
                Answer();
                return R_CONNECT;
            case 'D':
                if (m->state != PC_MODEM_IDLE) return R_ERROR;
                StartDial(p);
                return -1;
            case 'S': {
                const int reg = num();
                if (reg >= (int)sizeof m->s) return R_ERROR;
                if (*p == '=') {
                    ++p;
                    const int v = num();
                    if (v > 255) return R_ERROR;
                    m->s[reg] = (uint8_t)v;
                } else if (*p == '?') {
                    ++p;
                    char buf[16];
                    Out(buf, snprintf(buf, sizeof buf, "%c%c%03u%c%c", m->s[3], m->s[4], m->s[reg],
                                      m->s[3], m->s[4]));
                } else {
                    return R_ERROR;
                }
                break;
            }
            default: return R_ERROR;
        }
    }
    return R_OK;
}

void CommandByte(uint8_t b) {
    PcModemState* m = M();
    if (m->echo) {
        const char e = (char)b;
        Out(&e, 1);
    }
    if (b == m->s[3]) {
        m->line[m->line_len] = 0;
        const char* l = m->line;
        while (*l == ' ') ++l;
        const bool at = (l[0] == 'A' || l[0] == 'a') && (l[1] == 'T' || l[1] == 't');
        m->line_len = 0;
        if (!at) return;
        if (PcTraceOn()) PcTrace("modem: <- %s\n", l);
        const int r = Execute(l + 2);
        if (r >= 0) Result((uint32_t)r);
        return;
    }
    if (b == m->s[5]) {
        if (m->line_len) m->line_len--;
        return;
    }
    if (b == '\n') return;
    if (m->line_len + 1 < sizeof m->line) m->line[m->line_len++] = (char)b;
}

}  // namespace

void NetModemBoot() {
    PcModemState* m = M();
    memset(m, 0, sizeof *m);
    int port = NetProfileInt("modem", "Port", 1);
    if (const char* v = PcProfileValue("modem", "Port"))
        if (!strcasecmp(v, "none")) port = 0;
    if (port < 0 || port > PC_COM_PORTS || !NetSerialBase(port - 1)) port = 0;
    m->port = (uint8_t)port;
    Reset();
}

int NetSerialCarrier(int port) {
    const PcModemState* m = &NetDrv()->modem;
    return m->port == port + 1 && (m->state == PC_MODEM_ONLINE || m->state == PC_MODEM_ONLINE_CMD);
}

void NetModemByte(uint8_t b) {
    PcModemState* m = M();
    const uint64_t now = Now();
    const uint64_t guard = (uint64_t)m->s[12] * 20000;
    const uint64_t quiet = now - m->last_rx_us;
    m->last_rx_us = now;
    switch (m->state) {
        case PC_MODEM_DIALING:
            // Any key ends a dial that is still running.
            HangUp();
            Result(R_NO_CARRIER);
            return;
        case PC_MODEM_ONLINE:
            // +++ counts only after a guard time of silence, with the three
            // characters closer together than the guard time.
            if (b == m->s[2] && m->s[2] < 128 &&
                (m->plus_count == 0 ? quiet >= guard : quiet < guard) && m->plus_count < 3)
                m->plus_count++;
            else
                m->plus_count = 0;
            return;  // data to the far end, which takes it
        default: CommandByte(b); return;
    }
}

void NetModemTick() {
    PcModemState* m = M();
    const uint64_t now = Now();
    if (m->ring_us && now >= m->ring_us) {
        if (m->state != PC_MODEM_IDLE || m->rings >= kMostRings) {
            m->ring_us = 0;  // the line is busy or nobody answers: the far end gives up
            m->rings = 0;
        } else {
            m->rings++;
            Result(R_RING);
            if (m->s[0] && m->rings >= m->s[0]) {
                Answer();
                Result(R_CONNECT);
            } else {
                m->ring_us = now + kRingUs;
            }
        }
    }
    if (m->state == PC_MODEM_DIALING && now >= m->dial_done_us) {
        if (m->dial_result == R_CONNECT) {
            m->state = PC_MODEM_ONLINE;
            m->plus_count = 0;
            m->last_rx_us = now;
            if (m->drop_us) m->drop_us += now;
        } else {
            HangUp();
        }
        Result(m->dial_result);
    }
    if (m->state == PC_MODEM_ONLINE && m->plus_count == 3 &&
        now - m->last_rx_us >= (uint64_t)m->s[12] * 20000) {
        m->plus_count = 0;
        m->state = PC_MODEM_ONLINE_CMD;
        m->line_len = 0;
        Result(R_OK);
    }
    if ((m->state == PC_MODEM_ONLINE || m->state == PC_MODEM_ONLINE_CMD) && m->drop_us &&
        now >= m->drop_us)
        NetModemRemoteHangUp();
}

void NetModemDtrDropped() {
    PcModemState* m = M();
    if (m->state == PC_MODEM_IDLE) return;
    HangUp();
    Result(R_OK);
}

void NetModemCallBack(uint32_t ms) {
    PcModemState* m = M();
    const uint32_t rate = m->rate;
    NetModemRemoteHangUp();
    m->callback_rate = rate;
    m->rings = 0;
    m->ring_us = Now() + (uint64_t)ms * 1000;
    if (PcTraceOn()) PcTrace("modem: the far end calls back\n");
}

void NetModemRemoteHangUp() {
    PcModemState* m = M();
    if (m->state != PC_MODEM_ONLINE && m->state != PC_MODEM_ONLINE_CMD) return;
    HangUp();
    Result(R_NO_CARRIER);
}
