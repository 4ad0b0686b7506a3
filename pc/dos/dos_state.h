// Shared state of the DOS layer inside the machine block: what every program
// of the PC sees alike (drives, current drive and directories, the clock
// setting, the system file table). The memory-control blocks themselves live
// in conventional memory.
#pragma once
#include <stdint.h>

// The arena of memory-control blocks: the first MCB sits at this segment and
// the chain ends just below the video memory.
constexpr uint16_t PC_DOS_ARENA_SEG = 0x0200;
constexpr uint16_t PC_DOS_ARENA_END = 0xA000;

constexpr int PC_DOS_DRIVES = 26;
constexpr int PC_DOS_ROOT_MAX = 512;  // host directory of a drive
constexpr int PC_DOS_CWD_MAX = 68;    // "DIR\SUB" without drive and backslash
constexpr int PC_DOS_SFT_SIZE = 120;  // open files of the whole machine
constexpr int PC_DOS_JFT_SIZE = 20;   // handles of one program (PSP:18h)

struct PcDosDrive {
    char root[PC_DOS_ROOT_MAX];  // canonical host directory; "" no drive
    char cwd[PC_DOS_CWD_MAX];    // current directory, "" at the root
};

// Kinds of open files in the system file table.
enum : uint8_t {
    PC_SFT_FREE = 0,
    PC_SFT_FILE = 1,
    PC_SFT_DEVICE = 2,
};

// One open file, shared by every handle (in any program) that refers to it.
// A file's host descriptor has the same number in every process holding it
// (children inherit it); the position is the host's open file description,
// so it is shared the DOS way too.
struct PcDosSftEntry {
    uint16_t refs;      // handles referring to it, all programs together
    uint8_t kind;       // PC_SFT_*
    uint8_t device;     // PC_DEV_* for devices
    uint16_t mode;      // open mode (access bits 0-2, no-inherit bit 7)
    uint16_t info;      // IOCTL device information word
    int32_t fd;         // host descriptor of a file
    uint8_t drive;      // 0 = A:
    char devname[9];    // installed device name
    uint64_t host_dev;  // identity of the host file behind fd
    uint64_t host_ino;
};

// Hidden, system and archive bits of a host file on a file system without
// extended attributes.
struct PcDosAttrNote {
    uint64_t dev, ino;
    uint8_t used;
    uint8_t attr;
    uint8_t pad[6];
};
constexpr int PC_DOS_ATTR_NOTES = 256;

struct PcDosShared {
    uint32_t booted;
    uint32_t boot_id;       // differs between power-ons (per-process state check)
    uint8_t current_drive;  // 0 = A:
    uint8_t current_set;    // current_drive was chosen (else C: at boot)
    uint8_t boot_drive;     // 1 = A:
    uint8_t version_major;
    uint8_t version_minor;
    uint8_t break_flag;
    uint8_t verify_flag;
    uint8_t cdrom_drive;  // 1 = A: for the CD-ROM extension's drive, 0 none
    uint16_t arena_end;   // first paragraph past the arena (the BIOS memory size)
    uint8_t ctrl_break;   // set by DOS's int 1Bh handler, taken at the next check
    uint8_t pad;
    // Local time of day: host local time at PC time 0 plus the offset that
    // setting the date or time (2Bh/2Dh) leaves, in microseconds since 1970.
    int64_t clock_base_us;
    int64_t clock_offset_us;
    PcDosDrive drives[PC_DOS_DRIVES];
    PcDosSftEntry sft[PC_DOS_SFT_SIZE];
    PcDosAttrNote attr_notes[PC_DOS_ATTR_NOTES];
};
