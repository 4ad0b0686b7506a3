// The KVA accelerated adapter: what detection finds (the adapter record, its
// work buffers and the monitor database), and the driver's state and entries.
// Internal to the display drivers.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "gfx_driver.h"

enum : uint8_t {
    KVA_FLAG_LATE = 0x01,  // level 5 or more: the engine's busy bit is in register 09h
    KVA_FLAG_BIOS = 0x02,  // the video BIOS gave the adapter information (and monitor data loaded)
};

enum {
    KVA_INFO_BYTES = 128,
    KVA_MONITOR_BYTES = 2048,
    KVA_SETUP_BYTES = 1536,
    KVA_DIR_BYTES = 64,
    KVA_PATH_BYTES = 64,
    KVA_DOS_PARAS = 8,
};

#pragma pack(push, 1)
struct KvaAdapter {
    uint8_t flags;
    uint16_t instance;             // 0-7; FFFFh before detection
    uint16_t io_base;              // first port of the 16 I/O registers (21x0h)
    uint16_t index_port;           // I/O base + 0Ah
    uint32_t engine;               // physical address of the engine's registers
    uint16_t mem_addr[2];          // video memory address: low word 0, high word
    uint8_t mem_size;              // in 64 KB units (0: not known yet)
    uint8_t pos[5];                // slot-configuration bytes (slot search only)
    uint8_t info[KVA_INFO_BYTES];  // the BIOS adapter information (BIOS path only)
    char monitor_name[12];         // "MONxxxx.QDB"
    uint32_t monitor_len;
    uint8_t monitor[KVA_MONITOR_BYTES];  // the mode section of the monitor file
};
static_assert(sizeof(KvaAdapter) == 1 + 2 + 2 + 2 + 4 + 4 + 1 + 5 + 128 + 12 + 4 + 2048,
              "adapter record layout");
#pragma pack(pop)

// Detection's result and work buffers (module-wide).
struct KvaWork {
    char dir[KVA_DIR_BYTES];    // monitor-database directory, ends with "\" when not empty
    char path[KVA_PATH_BYTES];  // file path being opened
    char setup[KVA_SETUP_BYTES];
    uint32_t setup_len;         // bytes the set-up file gave
    uint32_t info_len;          // bytes of the adapter information the BIOS reported
    uint16_t dos_seg, dos_sel;  // the conventional-memory block (0: none)
};
extern KvaAdapter g_kva;
extern KvaWork g_kva_work;
// Puts the adapter record back to its power-on form (instance FFFFh, the
// monitor file name "MONxxxx.QDB"), as at program start.
void DispKvaReset(void);

// Detection.
int DispKvaDetectAdapter(void);  // 1 found, 0 not
int DispKvaFindAdapterSlot(void);
int DispKvaProbeSlot(int slot);  // reads the slot's five bytes; 0 when the service fails
int DispKvaProbeSystemBoard(void);
int DispKvaMatchAdapterId(void);
void DispKvaReadSetupFile(void);
void DispKvaParseSetupFile(void);
void DispKvaReadMonitorFile(void);
int DispKvaAllocDosBuffer(void);
void DispKvaFreeDosBuffer(void);
// The directory from a "name=value" string list (null: none), bounded by
// DISP_DPXSPATH_BUFFER bytes.
void DispKvaMonitorDirectory(const char* list);
// Offset of the information record of an instance inside the bytes the BIOS
// reported, or -1.
int32_t DispKvaInfoRecord(uint32_t instance);

// Text routines, bounded by end.
void DispKvaWordToHex(uint16_t v, char out[4]);
void DispKvaUpperCase(char* buf, uint32_t len);
const char* DispKvaSkipBlanks(const char* text, const char* end);
// The position after kw when the text begins with all of it, else null.
const char* DispKvaMatchKeyword(const char* kw, const char* text, const char* end);
const char* DispKvaNextLine(const char* text, const char* end);

// Monitor data: the command list of the first mode record of w x h, as an
// offset and its end inside data[0, len); 0 when there is none.
int DispKvaFindMode(const uint8_t* data, uint32_t len, uint32_t w, uint32_t h, uint32_t* first,
                    uint32_t* end);
// Runs register commands data[first, end) on the adapter's I/O block.
void DispKvaRunCommands(const uint8_t* data, uint32_t first, uint32_t end);

// ---- the driver ----
struct DispKvaState {
    int32_t width, height;
    int engine_used;   // the engine passed its self-test
    int engine_stuck;  // the engine never went idle: the processor draws
    int32_t bank;      // aperture bank programmed last, -1 none
    uint32_t poll_delay;
    uint32_t idle_bound;  // busy-bit reads before the engine counts as stuck
    int32_t save_x, save_y, save_w, save_h;
    int saved;
    uint8_t line[1280];
};
extern DispKvaState g_disp_kva;

int DispKvaOpen(DisplayConfig* cfg);
void DispKvaSetMode(void);
int DispKvaWaitIdle(void);  // 1 idle, 0 gave up (the engine is no longer used)
int DispKvaSelfTest(void);
void DispKvaSetBank(int32_t bank);
void DispKvaLoadPalette(const uint32_t* pal);
void DispKvaLoadGrayPalette(void);
// Rows of the screen through the aperture (memory row, top first).
void DispKvaWriteRun(int32_t row, int32_t x, const uint8_t* data, int32_t n);
void DispKvaReadRun(int32_t row, int32_t x, uint8_t* data, int32_t n);
// The processor's paths (gfx_kva_xfer.cpp).
void DispKvaCpuFill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour, int32_t mix);
void DispKvaCpuCopy(int32_t sx, int32_t sy, int32_t tx, int32_t ty, int32_t w, int32_t h);
int DispKvaPutBitmap(DriverRequest* r);
int DispKvaGetBitmap(DriverRequest* r);
int DispKvaDrawPointerImage(DriverRequest* r);
int DispKvaSetBitmapBits(DriverRequest* r);
// Slot 7's work without the busy test (also slots 10 and 11).
void DispKvaCopy(int32_t sx, int32_t sy, int32_t tx, int32_t ty, int32_t w, int32_t h);
