// The browser program's main window: its private messages, the state the
// rest of the browser reads, the status line and the progress callback.
#pragma once
#include <stdint.h>

#include "vu_types.h"

struct PresSpace;
struct AnchorBlock;
struct BitmapRec;
struct ResourceModule;

enum : uint32_t {
    VM_BRSTARTUP = 0x9001,
    VM_BRACTIVATEFOCUS = 0x9014,
    VM_BROPENURL = 0x9018,
    VM_BRFIELDUPDATE = 0x912B,
    VM_BRSTATUSTEXT = 0x91F4,
    VM_BRCLEARURL = 0x91F5,
    VM_BRLOCK = 0x91F6,
    VM_BRUNLOCK = 0x91F7,
};

enum : uint32_t { BR_URL_BUFFER = 1024, BR_FIND_BUFFER = 64 };

// Window ids, the clock timer and the menu bar's toolbar buttons.
enum : uint32_t {
    BR_FRAME_ID = 500,
    BR_FIELD_ID = 504,
    BR_CLOCK_TIMER = 505,
    BR_TOOLBAR_BUTTONS = 12,
    BR_TOOLBAR_FIRST = 1000,  // menu-bar items and their bitmaps: 1000 + 10 i
    BR_ANIMATION_FRAMES = 64,
    BR_STATUS_COLOURS = 10,
};

// The ten status-bar colours, in the order of the animation module's table.
enum : uint32_t {
    BRC_TITLE_TEXT,
    BRC_TITLE_BACK,
    BRC_UNUSED1,
    BRC_UNUSED2,
    BRC_STATUS_TEXT,
    BRC_STATUS_BACK,
    BRC_CLOCK_TEXT,
    BRC_CLOCK_BACK,
    BRC_PROGRESS_FILL,
    BRC_PROGRESS_BACK,
};

// Pictures and colours of the main window.
struct BrMainPictures {
    BitmapRec* animation[BR_ANIMATION_FRAMES];
    int32_t animationCount;
    int32_t frameWidth, frameHeight;
    int32_t colours[BR_STATUS_COLOURS];
    BitmapRec* toolbar[BR_TOOLBAR_BUTTONS];
    int replacingToolbar;  // the menu bar does not paint meanwhile
};
extern BrMainPictures g_BrPictures;

struct BrMainState {
    AnchorBlock* anchor;
    VuHandle queue;
    VuHandle frame;   // id 500
    VuHandle client;  // class "NimbroDos"
    uint32_t codePage;
    int32_t charWidth, charHeight;
    VuHandle urlField, titleField, timeField, progField, animeField;
    Rect view;  // the page area handed to the document
    int dialup;
    int busy;
    int insideCallback;
    int goOn;
    int linkLost;
    int lastCode;
    int viewSource, viewSourceOnce;  // the tokenizer reads the one-shot copy
    int keyOnly;                     // the pump takes only keys (a script runs)
    char urlText[BR_URL_BUFFER];
    char findText[BR_FIND_BUFFER];
    char* scriptStatus;  // heap texts owned by the document engine
    char* defaultStatus;
    int scriptStatusFlag;
    int statusRefreshPending;  // a script's status text waits for the status line's painter
};
extern BrMainState g_BrMain;

int BrProgressCallback(int code);
void BrOpenTypedUrl(VuHandle window, const char* text);
void BrShowStatusText(VuHandle client, PresSpace* ps, const char* text);
void BrShowStatusTextWnd(VuHandle window, const char* text);
void BrShowLinkInStatus(VuHandle window);
void BrInvalidateStatusBars(VuHandle window);
void BrSetUrlFieldIfEmpty(VuHandle window, PresSpace* ps, const char* text);
void BrSetTitleField(VuHandle window, PresSpace* ps, const char* text);
void BrAdvanceAnimation(VuHandle window);
bool BrIsGeneratedPage(void);
void BrResetViewFlags(VuHandle window);
int32_t BrMainWindowProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
// While a script runs, the main window's messages that would navigate or
// reload are held (true: held); the end of the outermost run posts them.
bool BrHoldWhileScriptRuns(uint32_t msg, uint32_t p1, uint32_t p2);
void BrPostHeldCommands(void);
void BrSetEncodingChecks(VuHandle menuBar);

// The program: start-up, message loop and teardown; startUrl (may be null)
// is opened instead of the home page. Answers the exit code, always 0.
int BrRunProgram(const char* startUrl);
// The same in three steps: up to the main window (false when the program
// ends there, its failure told), the message loop until VM_QUIT, teardown.
bool BrStartProgram(const char* startUrl);
void BrRunMessageLoop(void);
void BrEndProgram(void);
// The start page given on the command line, or null.
extern const char* g_BrStartUrl;

// Menu bar, URL field and the two dialogs of the main window.
int32_t BrMenuSubclassProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t BrUrlFieldProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t BrOpenUrlDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t BrFindDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2);
extern VuWindowProc g_BrMenuProc, g_BrEntryProc;  // the procedures they subclass

// Pictures: the animation (from NQCUSTOM or the message module) and the
// toolbar bitmaps handed to the menu bar.
ResourceModule* BrOpenMessageModule(void);
void BrLoadAnimation(void);
void BrFreeAnimation(void);
void BrLoadToolbarBitmaps(VuHandle window);
void BrReloadToolbarBitmaps(VuHandle window);

// Status fields.
int32_t BrTitleFieldProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t BrTimeFieldProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t BrAnimeFieldProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t BrProgFieldProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
void BrCreateStatusFields(VuHandle window);
void BrLayoutStatusFields(VuHandle window);
void BrDrawStatusFrames(VuHandle window, PresSpace* ps);
// The page area of a client of the given size.
Rect BrComputeViewRect(int32_t width, int32_t height);
// Where each field and the status line lie in a client of the given size.
struct BrFieldPlaces {
    Rect url, title, anime, time, prog, status;
};
BrFieldPlaces BrComputeFieldPlaces(int32_t width, int32_t height);
// Width of ProgField's filled part for a field width and the byte counts.
int32_t BrProgressFillWidth(int32_t width, int32_t current, int32_t total);
void BrClockTick(VuHandle window);
void BrShowByteProgress(PresSpace* ps, int changed);
extern int32_t g_BrClockRepeats;
