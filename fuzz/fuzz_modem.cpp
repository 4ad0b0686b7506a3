// The modem as a program drives it through the UART: a hostile profile
// ([modem], [phonebook]), then bytes written to the modem's port, other
// UART registers, time passing and the answers read. The modem's state
// stays in its records, answers stay in the receive buffer, and afterwards
// an S-register written in command mode reads back.
#include <string.h>

#include "fuzz_net.h"

namespace {
uint16_t Base() {
    const PcModemState* m = &NetDrv()->modem;
    return m->port ? NetSerialBase(m->port - 1) : 0x3F8;
}

std::string Drain(uint16_t base) {
    std::string got;
    while ((PcInPort8(base + 5) & 1) && got.size() < 2 * PC_UART_FIFO)
        got.push_back((char)PcInPort8(base));
    return got;
}

void CheckState() {
    const PcModemState* m = &NetDrv()->modem;
    FUZZ_CHECK(m->state <= PC_MODEM_ONLINE_CMD);
    FUZZ_CHECK(m->line_len < sizeof m->line);
    FUZZ_CHECK(memchr(m->number, 0, sizeof m->number));
    for (const PcUartState& u : NetDrv()->com) FUZZ_CHECK(u.rx_tail - u.rx_head <= PC_UART_FIFO);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzNetBoot("modem");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields f(data, size);
    FuzzNetProfile(f.Next());
    {
        NetGuard g;
        for (PcUartState& u : NetDrv()->com) {
            u.rx_head = u.rx_tail = 0;
            u.lcr = 0x03;
            u.mcr = 0x03;
            u.ier = 0;
        }
        NetModemBoot();
    }
    while (f.More()) {
        const std::string op = f.Next();
        if (op.empty()) continue;
        const uint16_t base = Base();
        const std::string arg = op.substr(1);
        switch (op[0]) {
            case 'W':  // bytes to the modem
                for (char c : arg) PcOutPort8(base, (uint8_t)c);
                break;
            case 'O':  // register, value pairs
                for (size_t i = 0; i + 1 < arg.size(); i += 2)
                    PcOutPort8((uint16_t)(base + (arg[i] & 7)), (uint8_t)arg[i + 1]);
                break;
            case 'T':  // time passes: 100 ms a byte's value
                PcTestAdvanceClock(100u * (arg.empty() ? 1 : (uint8_t)arg[0]));
                PcPoll();
                break;
            case 'R': Drain(base); break;
            default: break;
        }
        CheckState();
    }
    // An S-register written in command mode reads back (when the line ends
    // at CR and the backspace is none of the probe's characters).
    PcModemState* m = &NetDrv()->modem;
    if (!m->port || m->s[3] != 13 || m->s[5] == 13 || m->s[5] == 10 ||
        strchr("ATS9=123?E0", m->s[5]))
        return 0;
    const uint16_t base = Base();
    PcOutPort8((uint16_t)(base + 3), 0x03);
    PcOutPort8((uint16_t)(base + 4), 0x03);
    if (m->state == PC_MODEM_DIALING) PcOutPort8(base, 13);  // ends the dial
    if (m->state == PC_MODEM_ONLINE) return 0;
    Drain(base);
    // Backspaces empty the line being typed.
    for (size_t i = 0; i < sizeof m->line; ++i) PcOutPort8(base, m->s[5]);
    for (const char* p = "\rATE0S9=123\r"; *p; ++p) PcOutPort8(base, (uint8_t)*p);
    FUZZ_CHECK(m->s[9] == 123);
    Drain(base);
    for (const char* p = "ATS9?\r"; *p; ++p) PcOutPort8(base, (uint8_t)*p);
    const std::string got = Drain(base);
    const std::string want = std::string(1, '\r') + (char)m->s[4] + "123";
    FUZZ_CHECK(got.find(want) != std::string::npos);
    return 0;
}
