// Between the files of the stand-in drivers and the serial ports.
#pragma once
#include <stdint.h>

#include "internal.h"
#include "machine.h"

// The shared section and its lock.
PcDrvShared* NetDrv();
void NetLock();
void NetUnlock();
struct NetGuard {
    NetGuard() { NetLock(); }
    ~NetGuard() { NetUnlock(); }
    NetGuard(const NetGuard&) = delete;
    NetGuard& operator=(const NetGuard&) = delete;
};
int NetDriverLoaded(uint32_t drv);

// Profile helpers.
// A dotted address ("10.1.2.3") as the four bytes in memory order; 0 when the
// text is missing or not four numbers of 0-255.
uint32_t NetParseAddress(const char* text);
uint32_t NetProfileAddress(const char* section, const char* key);
int NetProfileInt(const char* section, const char* key, int fallback);

// Serial ports and the modem (net_serial.cpp, net_modem.cpp).
void NetSerialBoot();
void NetSerialAttach();
// Index (0-3) of the port at I/O base, or -1.
int NetSerialPortOfBase(uint16_t base);
uint16_t NetSerialBase(int port);  // 0-3; 0 when absent
// A byte from the computer to the line of port (0-3), as a THR write.
void NetSerialSend(int port, uint8_t b);
// A byte from the line, as an RBR read: 1 and *b, or 0 when none waits.
int NetSerialReceive(int port, uint8_t* b);
// Bytes from the device on the line into the port's receive buffer.
void NetSerialPut(int port, const char* text, uint32_t n);
// The modem's lines towards the UART: DCD (carrier).
int NetSerialCarrier(int port);
// The modem (called under the lock).
void NetModemBoot();
void NetModemByte(uint8_t b);  // a byte from the computer
void NetModemTick();           // time-driven results, guard times, drops
void NetModemDtrDropped();
// The far end hangs up (tests, the phone book's drop= time).
void NetModemRemoteHangUp();
// The far end hangs up and calls back after ms at the call's rate.
void NetModemCallBack(uint32_t ms);

// The drivers' boot (shared state, once) and attach (every process).
int NetProtmanBoot(const char* args);
void NetProtmanAttach();
int NetTcpipBoot(const char* args);
void NetTcpipAttach();
int NetLinkBoot(const char* args);
void NetLinkAttach();
int NetOxmsBoot(const char* args);
void NetOxmsAttach();
// The drivers' far entries and requests as their Windows virtual devices
// reach them (net_windows.cpp): the link driver's entry, the control
// block's segment, NetBIOS interrupt 5Ch with a real-mode block.
void NetLinkCall(PcRegs* r);
uint16_t NetLinkBlockSeg();
void NetNetbiosCall(PcRegs* r);
uint16_t NetNetbiosLanas();  // bit n: LANA n present
// Windows' enhanced mode with the drivers' virtual devices, when the
// profile's [windows] Enhanced=yes (every process).
void NetWindowsAttach();

// Far entry indexes (PcRegisterFarEntry) of the drivers.
enum : int {
    NET_FAR_LINK = 0,
    NET_FAR_OXMS_INTERFACE = 1,
    NET_FAR_OXMS_STATUS = 2,
    NET_FAR_OXMS_INACTIVE = 3,
    NET_FAR_OXMS_ACTIVE = 4,
    NET_FAR_LINK_VXD = 5,
    NET_FAR_NETBIOS_VXD = 6,
};
