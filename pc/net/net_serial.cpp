// Serial ports COM1 to COM4: 8250-style UARTs at the port addresses the BIOS
// data area lists (40:00h), with the modem of the profile on one of them.
// Received bytes wait in the port's buffer until the program reads them; no
// serial interrupts are raised (the stand-in link driver reads the ports
// itself).
#include <string.h>

#include "net_local.h"

namespace {

constexpr uint16_t kBases[PC_COM_PORTS] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

PcUartState* Uart(int port) { return &NetDrv()->com[port]; }

int HasModem(int port) { return NetDrv()->modem.port == port + 1; }

uint8_t Msr(int port) {
    // A modem answers with CTS and DSR; DCD follows its carrier.
    if (!HasModem(port)) return 0;
    return (uint8_t)(0x30 | (NetSerialCarrier(port) ? 0x80 : 0));
}

uint8_t PortIn(uint16_t p) {
    const int port = NetSerialPortOfBase((uint16_t)(p & ~7));
    if (port < 0) return 0xFF;
    NetGuard g;
    PcUartState* u = Uart(port);
    const bool dlab = u->lcr & 0x80;
    switch (p & 7) {
        case 0: {
            if (dlab) return u->dll;
            if (u->rx_head == u->rx_tail) return 0;
            uint8_t b = u->rx[u->rx_head % PC_UART_FIFO];
            u->rx_head++;
            return b;
        }
        case 1: return dlab ? u->dlm : u->ier;
        case 2: return (u->ier & 1) && u->rx_head != u->rx_tail ? 0x04 : 0x01;
        case 3: return u->lcr;
        case 4: return u->mcr;
        case 5: return (uint8_t)(0x60 | (u->rx_head != u->rx_tail ? 1 : 0));
        case 6: {
            const uint8_t now = Msr(port);
            const uint8_t delta = (uint8_t)(((now ^ u->msr_seen) & 0x80) ? 0x08 : 0);
            u->msr_seen = now;
            return (uint8_t)(now | delta);
        }
        default: return u->scr;
    }
}

void PortOut(uint16_t p, uint8_t v) {
    const int port = NetSerialPortOfBase((uint16_t)(p & ~7));
    if (port < 0) return;
    NetGuard g;
    PcUartState* u = Uart(port);
    const bool dlab = u->lcr & 0x80;
    switch (p & 7) {
        case 0:
            if (dlab)
                u->dll = v;
            else if (HasModem(port))
                NetModemByte(v);
            return;
        case 1:
            if (dlab)
                u->dlm = v;
            else
                u->ier = v & 0x0F;
            return;
        case 3: u->lcr = v; return;
        case 4: {
            const bool dtr_was = u->mcr & 1;
            u->mcr = v & 0x1F;
            if (dtr_was && !(v & 1) && HasModem(port)) NetModemDtrDropped();
            return;
        }
        case 7: u->scr = v; return;
        default: return;
    }
}

void Tick() {
    // Only a call in progress or ringing has anything timed to do; most
    // polls stop here.
    if (!PcM() || !NetDrv()->modem.port ||
        (__atomic_load_n(&NetDrv()->modem.state, __ATOMIC_ACQUIRE) == PC_MODEM_IDLE &&
         !__atomic_load_n(&NetDrv()->modem.ring_us, __ATOMIC_ACQUIRE)))
        return;
    NetGuard g;
    NetModemTick();
}

}  // namespace

int NetSerialPortOfBase(uint16_t base) {
    if (!PcM()) return -1;
    for (int i = 0; i < PC_COM_PORTS; ++i)
        if (NetDrv()->com[i].base && NetDrv()->com[i].base == base) return i;
    return -1;
}

uint16_t NetSerialBase(int port) {
    return port >= 0 && port < PC_COM_PORTS ? NetDrv()->com[port].base : 0;
}

void NetSerialBoot() {
    PcDrvShared* d = NetDrv();
    int n = NetProfileInt("bios", "SerialPorts", 2);
    if (n < 0) n = 0;
    if (n > PC_COM_PORTS) n = PC_COM_PORTS;
    for (int i = 0; i < PC_COM_PORTS; ++i) {
        d->com[i].base = i < n ? kBases[i] : 0;
        d->com[i].mcr = 0;
        d->com[i].lcr = 0x03;
        d->com[i].dll = 0x0C;  // 9600 bit/s
        PcPoke16(0x400 + 2 * (uint32_t)i, d->com[i].base);
    }
    NetModemBoot();
}

void NetSerialAttach() {
    for (int i = 0; i < PC_COM_PORTS; ++i)
        if (NetDrv()->com[i].base)
            PcRegisterPorts(NetDrv()->com[i].base, (uint16_t)(NetDrv()->com[i].base + 7), PortIn,
                            PortOut);
    PcAddPollHook(Tick);
}

void NetSerialSend(int port, uint8_t b) {
    if (port >= 0 && port < PC_COM_PORTS && NetDrv()->com[port].base && HasModem(port))
        NetModemByte(b);
}

int NetSerialReceive(int port, uint8_t* b) {
    if (port < 0 || port >= PC_COM_PORTS) return 0;
    PcUartState* u = Uart(port);
    if (u->rx_head == u->rx_tail) return 0;
    *b = u->rx[u->rx_head % PC_UART_FIFO];
    u->rx_head++;
    return 1;
}

void NetSerialPut(int port, const char* text, uint32_t n) {
    PcUartState* u = Uart(port);
    for (uint32_t i = 0; i < n; ++i) {
        if (u->rx_tail - u->rx_head >= PC_UART_FIFO) return;  // overrun: the byte is lost
        u->rx[u->rx_tail % PC_UART_FIFO] = (uint8_t)text[i];
        u->rx_tail++;
    }
}
