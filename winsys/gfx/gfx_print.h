// The printing chain: the printer list and settings, the page journal and its
// images, the print job with its bands and halftoning, the printer-language
// drivers and the output sink. Internal to the graphics engine.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "gfx_dc.h"

struct BitmapRec;
struct ResourceModule;

#pragma pack(push, 1)
// Settings of the universal printer driver (sixteen 32-bit fields).
struct PrinterSettings {
    int32_t caps[8];  // the model type's capability row
    int32_t printer_type;
    int32_t resolution;
    int32_t paper;
    int32_t direction;
    int32_t printer_fonts;
    int32_t port;  // 0: print to a file
    int32_t printable_width;
    int32_t printable_height;
};
static_assert(sizeof(PrinterSettings) == 64, "printer settings are 64 bytes");

struct JobProperties {
    uint32_t size;  // always 105
    uint32_t zero;
    uint8_t reserved[32];
    PrinterSettings settings;
    uint8_t spare;
};
static_assert(sizeof(JobProperties) == 105, "job properties are 105 bytes");

struct SpoolerPrinter {
    char* name;
    uint8_t reserved1[6];
    uint16_t flags;  // SPF_DEFAULT in the copies handed out
    uint8_t reserved2[12];
    char* comment;
    uint32_t reserved3;
    char* second_name;
    char* driver_device;
    JobProperties* job_properties;
};
static_assert(sizeof(SpoolerPrinter) == 44, "spooler printer record is 44 bytes");

struct PrintJob {
    uint32_t size;  // 229
    int32_t page_width, page_height;
    uint32_t reserved;
    uint32_t band_budget;
    DeviceContext* band_dc;
    PresSpace* band_ps;
    PresSpace* saved_ps;
    int32_t text_pass;
    BitmapRec* band_bitmap;
    int32_t band_count, current_band;
    int32_t band_height, last_band_height;
    int32_t band_bm_width, band_bm_height;
    int32_t band_bits;
    int32_t band_offset;
    PrinterSettings settings;
    uint32_t flags;  // PJF_
    uint32_t progress_window;
    int32_t pages_printed;
    char output_file[81];
};
static_assert(sizeof(PrintJob) == 229, "print job is 229 bytes");

struct JournalOrder {
    JournalOrder* next;
    uint32_t code;
    uint32_t length;
    uint8_t data[1];  // length bytes, then one spare byte
};

// The journal block: constant header bytes around the slots the replay
// reads.
struct JournalBlock {
    uint8_t header[32];
    uint8_t* image_head;  // first JournalImage
    uint8_t* ref_head;    // first JournalImageReference
    int32_t page_width, page_height;
    int32_t cell_width, cell_height;
    JournalOrder* order_head;
    // The local font ids this page defines (a bit each), and whether it
    // selects a character set: a page replays alone, so it must carry the
    // fonts made before it began that it uses.
    uint8_t page_fonts[32];
    uint8_t page_selects;
    uint8_t rest[593 - 32 - 7 * 4 - 33];
};
static_assert(sizeof(JournalBlock) == 593, "journal block is 593 bytes");

struct OrderJournal {
    uint32_t order_count;
    uint32_t encoded_size;
    JournalOrder* tail;  // (first reserved word) last order, for appends
    uint32_t reserved[4];
    uint32_t image_bytes;
    uint32_t reserved2;
    uint32_t ref_list_size;
    JournalBlock* block;
};
static_assert(sizeof(OrderJournal) == 44, "journal record is 44 bytes");
#pragma pack(pop)

enum : uint16_t { SPF_DEFAULT = 4 };

// PrintJob flags.
enum : uint32_t {
    PJF_DBCS_FONT = 0x01,
    PJF_OUTPUT_FAILED = 0x02,
    PJF_FIXED_PITCH = 0x08,
    PJF_NARROW_FONT = 0x10,
    PJF_CANCELLED = 0x40,
};

// Capability flag bits (c7).
enum : int32_t {
    PCAP_PAGE = 1,
    PCAP_DOT_MATRIX = 2,
    PCAP_24_ROW_BANDS = 4,
    PCAP_PRINTER_FONTS = 8,
    PCAP_JAPANESE = 16,
};

enum { PRN_MODEL_COUNT = 10, PRN_TYPE_COUNT = 10, PRN_PAPER_COUNT = 3 };

struct PrinterModel {
    char name[48];
    int32_t type;
};
extern const PrinterModel g_printer_models[PRN_MODEL_COUNT];
extern const int32_t g_printer_caps[PRN_TYPE_COUNT][16];
extern const int32_t g_paper_sizes[PRN_PAPER_COUNT][2];

// Printers and settings.
int32_t PrnLoadPrinterTable(uint32_t flags);
void PrnWritePrinterTable(void);
void PrnFreePrinterTable(void);
int32_t PrnEnumPrinters(AnchorBlock* anchor, uint32_t level, void* buffer, uint32_t size,
                        uint32_t* returned, uint32_t* total, uint32_t* needed, void* unused);
int32_t PrnFillJobProperties(JobProperties* rec, const char* driver, const char* device,
                             const char* port, int32_t option, uint32_t owner);
void PrnLoadSettings(PrinterSettings* s);
void PrnSaveSettings(const PrinterSettings* s);
void PrnComputePrintableArea(PrinterSettings* s);
int PrnQueryDeviceCaps(DeviceContext* dc, int32_t index, int32_t count, int32_t* out);
uint32_t PrnRowBytes(int32_t width, uint32_t bit_count);
void PrnFormatDigits(char* dst, int digits, uint32_t value);
uint32_t PrnParseHex(const char* text, int length);
// The printer's name and port text (null without a printer); the port text
// is cut at its 8-byte buffer.
const char* PrnPrinterName(void);
const char* PrnPrinterPortText(void);
void PrnSetPrinterPortText(const char* port);
// The printer of the list whose name equals name (null when absent).
SpoolerPrinter* PrnFindPrinter(const char* name);
// Job-properties call of the device contexts: size (buffer null), or fill.
int32_t PrnSettingsCall(uint8_t* buffer, const char* printer_name, int32_t option);
uint32_t PrnPrinterCount(void);

// Page journal.
OrderJournal* PrnCreateJournal(int32_t width, int32_t height, int32_t cell_w, int32_t cell_h);
void PrnFreeJournal(OrderJournal* j);
int PrnJournalRecord(OrderJournal* j, uint32_t code, uint32_t length, const void* data);
// What the page knows of local font id: 1 when it defines the font (id 0,
// the default font, always); for id -1, 1 when it selects a character set.
int PrnJournalKnowsFont(OrderJournal* j, int32_t id);
int32_t PrnReplayJournal(PrintJob* job, OrderJournal* j);
// A recorded string (orders 241 and 65264): the point, the options' flag
// byte and clip rectangle (65264 only), and the characters; the count of
// 65264 is 16 bits, most significant byte first. 0 when the order's length
// cannot hold what it claims.
struct PrnStringOrder {
    int32_t x, y;
    Rect clip;
    uint32_t count;
    const uint8_t* chars;
    uint8_t flags;
};
int PrnParseStringOrder(const JournalOrder* o, PrnStringOrder* out);

// Print images in the journal (JournalImage byte offsets).
enum : uint32_t {
    JI_STATE = 0,  // (a template byte) JI_CONVERTED once the data is a bitmap
    JI_CONVERTED = 1,
    JI_NAME = 24,
    JI_PALETTE = 48,
    JI_HEIGHT = 181,
    JI_WIDTH = 183,
    JI_BIT_COUNT = 191,
    JI_DATA = 205,
    JI_DATA_SIZE = 225,
    JI_NEXT = 229,
    JI_SIZE = 233,
    JIR_NUMBER = 25,
    JIR_NEXT = 29,
    JIR_SIZE = 33,
};
int GfxRecordImage(OrderJournal* j, BitmapRec* bm, uint32_t number);
int GfxRecordImageReference(OrderJournal* j, uint32_t number);
BitmapRec* GfxGreyImageCopy(BitmapRec* bm);
// Frees an image record with its palette and data (chunked or converted).
void PrnFreeJournalImage(uint8_t* rec);

// Print job.
PrintJob* PrnStartJob(DeviceContext* dc, uint32_t band_budget, const char* unused1,
                      SpoolerPrinter* unused2);
int32_t PrnPrintPage(PrintJob* job, OrderJournal* j);
int32_t PrnEndJob(PrintJob* job);
// Ends an abandoned job: the output is dropped as for a cancelled print.
int32_t PrnAbortJob(PrintJob* job);
void PrnConvertJournalImages(PrintJob* job, OrderJournal* j);
void PrnHalftoneBand(PrintJob* job, BitmapRec* bm, Rect* extent);
void PrnFindInkExtent(Rect* extent, const BitmapRec* bm);
// Band layout for a page height and rows a band: count and last height.
void PrnBandLayout(int32_t page_height, int32_t rows, int32_t* count, int32_t* last);
// The halftoning level of a pixel sum s (0-765) at d dots per inch.
int32_t PrnHalftoneLevel(int32_t s, int32_t d);
// The error row of the halftoning (page width + 1 entries while a page runs).
extern int16_t* g_prn_error_row;
// Tests: sees every band before the driver gets it.
extern void (*g_prn_band_observer)(PrintJob* job, BitmapRec* band);
// Installs the printing chain's links into the graphics engine.
void PrnInstallLinks(void);

// Printer-language drivers. What the text pass hands them of a printer
// font (from its metrics) and of one character.
struct PrnFont {
    int32_t index;      // printer font number (PrnPrinterFontIndex)
    int32_t height;     // the metrics' height, pixels
    int32_t avg_width;  // the metrics' average character width
    int bold;           // style flag 20h
    int fixed;          // fixed pitch
};
struct PrnChar {
    int32_t x, y;           // position, y up from the page bottom
    int32_t width, height;  // the character box
    const uint8_t* bytes;
    int32_t count;  // 1 or 2
    int32_t advance;
    int32_t clip;
};
struct PrinterOps {
    int32_t (*begin_job)(PrintJob* job);
    int32_t (*end_job)(PrintJob* job);
    int32_t (*end_page)(PrintJob* job);
    int32_t (*band)(PrintJob* job, BitmapRec* band);
    int32_t (*select_font)(PrintJob* job, const PrnFont* font);
    int32_t (*char_size)(PrintJob* job, const PrnFont* font);
    int32_t (*text)(PrintJob* job, const PrnChar* c);
    int32_t (*caps)(PrintJob* job);
    int32_t (*cancel)(PrintJob* job);
};
// Printer font numbers 0-6 and their names; 0 for an unknown face.
extern const char* const g_printer_font_names[7];
int32_t PrnPrinterFontIndex(const char* face);
// Font metrics definition-flag bit of a font the printer itself holds.
enum : uint16_t { PRN_DEF_DEVICE_FONT = 0x0002 };
// The printer's usable fonts as metrics records (face name, definition
// flags 8001h), of one face when face is not empty: fills up to *count
// records, sets *count to the number written and answers how many did not
// fit. Flag PQF_NONE answers none.
enum : uint32_t { PQF_NONE = 4 };
struct FontMetrics;
int32_t PrnQueryPrinterFonts(uint32_t flags, const char* face, int32_t* count, FontMetrics* out);
// The text operations of the languages with printer fonts.
int32_t PrnLipsSelectFont(PrintJob* job, const PrnFont* f);
int32_t PrnLipsText(PrintJob* job, const PrnChar* c);
int32_t PrnPclSelectFont(PrintJob* job, const PrnFont* f);
int32_t PrnPclCharSize(PrintJob* job, const PrnFont* f);
int32_t PrnPclText(PrintJob* job, const PrnChar* c);
int32_t PrnPageSelectFont(PrintJob* job, const PrnFont* f);
int32_t PrnPageText(PrintJob* job, const PrnChar* c);
int32_t PrnEscPageSelectFont(PrintJob* job, const PrnFont* f);
int32_t PrnEscPageText(PrintJob* job, const PrnChar* c);
extern const PrinterOps g_printer_table[PRN_TYPE_COUNT];
// The driver row of the job's printer type (a type out of range counts as
// the default type).
const PrinterOps* PrnDriver(const PrintJob* job);
// Sends bytes through the sink; -1 once the output has failed.
int32_t PrnSend(PrintJob* job, const void* bytes, uint32_t count);

// Output sink.
int32_t PrnOpenOutput(PrintJob* job);
int32_t PrnWriteOutput(PrintJob* job, const void* bytes, uint32_t count);
int32_t PrnCloseOutput(PrintJob* job);
// 1 between a successful open and its close.
int PrnOutputIsOpen(void);
int PrnWriteFile(PrintJob* job, const void* bytes, uint32_t count);
int32_t PrnPrinterErrorBox(uint32_t status);
int PrnAllocPortBuffer(void);
void PrnFreePortBuffer(void);
int PrnPortStatus(int32_t port, uint8_t* status);
uint32_t PrnPortSend(int32_t port, uint32_t offset, uint32_t count);
void PrnPortPutByte(uint32_t offset, uint8_t b);
// Ends the port's use by a job: nothing to release; 0.
int32_t PrnPortClose(int32_t port);
// The print-file dialog's check of a chosen name: 0 refused (a device
// name, or an existing file the user will not replace), 1 accepted.
int PrnFileDlgHook(const char* name);
// A print file is written under a temporary name beside it and replaces
// name when complete (the old file waits under a backup name meanwhile); a
// note beside it names both until the print has ended. Side names: the
// first of name.$PT, .$T1 ... .$T9 (temporary), .$PB, .$B1 ... (backup) and
// .$PR, .$R1 ... (note) that is neither name itself nor an existing file;
// 0 when there is none or the names do not fit 260 bytes. Recover: puts
// right what an interrupted print to name left, touching only the files its
// own note names.
int PrnPrintFileSideNames(const char* name, char* temp, char* backup, char* note);
void PrnRecoverPrintFile(const char* name);
// Tests: called at each step of writing a print file (0 before the
// temporary file opens ... 7 replaced).
extern void (*g_prn_file_save_step)(int step);
// The code page read at job start.
extern int32_t g_prn_code_page;
// 1 when the last component of a print-file name is a DOS device name.
int PrnIsDeviceName(const char* path);

// What the sink asks of the window system: the save dialog (the chosen path
// into buf; 1 OK), a message box (answers its button: 1 OK, 2 Cancel, 4
// Retry), whether a file exists. Defaults: the standard save-as dialog, the
// message box.
// The progress window: opened and closed with the output, told the page and
// percentage (page -1: unchanged); the pump dispatches waiting messages.
struct PrnUiLinks {
    int (*file_dialog)(const char* initial, const char* title, char* buf, uint32_t size);
    int32_t (*message_box)(uint32_t text_id, const char* text, uint32_t style);
    int (*open_progress)(PrintJob* job);
    void (*close_progress)(PrintJob* job);
    void (*progress)(PrintJob* job, int32_t page, int32_t percent);
    void (*pump)(PrintJob* job);
    // The window the job's boxes belong to: the one active at job start.
    uint32_t (*owner_window)(void);
    // The printer set-up dialog over owner (1 when OK changed the settings).
    int32_t (*setup_dialog)(uint32_t owner, PrinterSettings* s);
};
// The printing layer's module (MVQ with the code page and country; null when
// it cannot be loaded) and its texts (empty then).
ResourceModule* PrnLoadModule(void);
void PrnLoadMessageText(uint32_t id, uint32_t size, char* buf);
// A text of the module in a message box (PrnShowMessageBox through the
// links); the box's answer.
int32_t PrnShowText(uint32_t text_id, uint32_t style);
// Whether a print-file name fits the job whole, with its side files.
int PrnPrintFileNameFits(const char* name);
// The last name the print-file dialog's own check accepted: not asked about
// again once the dialog has ended.
extern char g_prn_dialog_accepted[260];
extern PrnUiLinks g_prn_ui;
// The title of the print-file dialog for the code page.
const char* PrnFileDialogTitle(void);
// The window that was active when the running job started.
extern uint32_t g_prn_job_owner;
// Start-up installs the dialogs that serve the sink; without them nothing
// can be asked (no file is chosen, every box answers Cancel). Reset goes
// back to what start-up installed.
void PrnInstallUi(const PrnUiLinks* links);
void PrnResetUi(void);
