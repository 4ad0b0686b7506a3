// The setup program nqconfig: its records, its state for the whole run and
// the calls its files share.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "vu_types.h"

struct ResourceModule;
struct AnchorBlock;

// ---- Records the wizard edits (cleared at start) ----
#pragma pack(push, 1)
struct SetupPaths {
    char sourceDir[67];
    char targetDir[67];
    char oldDir[144];  // an earlier installation's directory, "" none
    char video[16];    // from an installation file
    char connection[20];
    uint32_t numDisks;
    uint32_t module;  // 1 the full edition, otherwise the reduced one
};
static_assert(sizeof(SetupPaths) == 322, "paths record");

enum SetupMode : uint32_t {
    SETUP_MODE_NEW = 0,
    SETUP_MODE_RECONFIGURE = 1,
    SETUP_MODE_OVERWRITE = 2,
    SETUP_MODE_MIGRATE = 3,
};

struct SetupState {
    uint32_t mode;      // SetupMode
    uint32_t existing;  // reconfigure and overwrite
    char dictDir[256];
    char connection[20];  // "LAN" or the dial-up text
    char video[16];
    uint32_t connectionChanged;
    uint32_t moduleChanged;
    int32_t screenWidth, screenHeight;
    // Modem values (section "Modem" of the browser profile).
    uint32_t port, rate, ioAddr, irq;
    uint32_t connectTimeout, initTimeout, hangupTimeout;
    char init[256], ok[256], dial[256], connect[256], escape[256], hangup[256];
    uint32_t dcdAlwaysOn;
};
static_assert(sizeof(SetupState) == 1884, "state record");

// One field per browser setting the setup edits.
struct SetupBrowserValues {
    char proxyserver[256], smtpserver[256], mailaddress[256], pop3server[256], pop3userid[256];
    char dialuserid[256], dialphoneno[256], domainname[256];
    char dnsaddress1[32], dnsaddress2[32], gwaddress1[32], gwaddress2[32], ipaddress[32],
        subnetmask[32];
    char timezone[10];
    char pop3passwd[256], dialpasswd[256];  // in clear while the run lasts
    char homepage[1024], help[256];
    char mailfolder[256], diskcachefolder[256], quicklist[256];
    char hsize[36];
    uint32_t maxmail, javascriptstacksize;
    uint32_t keyboard, mono, serverdelete, localsave, imageinhibit, animatedindicator, javascript,
        quorra;           // 1 on
    char modemFile[256];  // an earlier version's modem file (read, never written)
    char spare[1];
};
static_assert(sizeof(SetupBrowserValues) == 5143, "browser values record");
#pragma pack(pop)

extern SetupPaths g_SetupPaths;
extern SetupState g_SetupState;
extern SetupBrowserValues g_SetupValues;

// The dial-up connection type's text ("ダイアルアップ" in Shift-JIS).
extern const char kSetupDialUp[];

// ---- The run (setup_main.cpp) ----
struct SetupRun {
    AnchorBlock* anchor;
    VuHandle main;            // the main frame window
    VuHandle help;            // the help window, 0 none
    ResourceModule* module;   // the setup's own resources (pages, pictures, help texts)
    uint32_t exitCode;        // 1 once cancelled or failed
    uint32_t listAllDrivers;  // command-line "iv"
    uint32_t openingOver;
    uint32_t backFrom511;       // 508 or 510
    uint32_t protocolReadOnly;  // the target's protocol.ini was read-only before copying
};
extern SetupRun g_Setup;

// Window messages of the setup's own.
enum : uint32_t {
    SETUP_WM_WORK = 0x1001,  // to page 515: do the copying and writing
    SETUP_WM_OPENING_OVER = 0x1002,
    SETUP_WM_RUN_PAGE = 0x1003,  // p1 the page's dialog id
    SETUP_WM_HELP = 546,         // to the help window: p1 the help id
};

// Page dialog ids.
enum : uint32_t {
    SETUP_PAGE_VIDEO = 506,
    SETUP_PAGE_CONNECTION = 507,
    SETUP_PAGE_LAN = 508,
    SETUP_PAGE_DIALUP = 509,
    SETUP_PAGE_MODEM = 510,
    SETUP_PAGE_DICTIONARY = 511,
    SETUP_PAGE_FONTS = 512,
    SETUP_PAGE_OPENING = 513,
    SETUP_PAGE_PASSWORD = 514,
    SETUP_PAGE_COPY = 515,
    SETUP_PAGE_WELCOME = 516,
    SETUP_PAGE_LIST = 517,
    SETUP_PAGE_EDITION = 518,
};

int SetupMain(int argc, char** argv);
// 0 nothing there, 1 bad characters, 2 empty, 3 a drive root, 4 a file of
// that name, 5 a directory of that name.
int SetupCheckPath(char* dir);
// 1 when path is a full path (drive, colon, backslash) that fits a 67-byte
// field and holds nothing a command line would take as an operator.
int SetupPathIsSafe(const char* path);
int32_t SetupMainWndProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
// A message box over the main window; the normal pointer while it is up.
uint32_t SetupMessage(const char* text, const char* title, uint32_t style);
void SetupCenterDialog(VuHandle dialog);
void SetupRequestHelp(uint32_t helpId);
// The cancel question of every page: 1 when the user ended the run (the
// page is dismissed with 0, the quit message posted, the exit code 1).
int SetupConfirmCancel(VuHandle page);
// Posts page id to the main window.
void SetupPostPage(uint32_t page);

// ---- Pages (setup_pages*.cpp) ----
// Runs the page whose dialog id is page (message 1003h).
void SetupRunPage(uint32_t page);
// 1 when text is empty or a dotted address of four groups below 256.
int SetupCheckAddress(const char* text);
// The glyph check of page 512: 1 when the glyph of 82A0h reads at size
// dots (12 or 24).
int SetupGlyphAvailable(int dots);
// After the LAN or modem page: page 511 when a dictionary directory is
// still wanted, else 512.
void SetupDictionaryStep(void);
// Dialog procedures of pages 508, 509, 514, 510 and 511 (setup_pages_net.cpp).
int32_t SetupLanPageProc(VuHandle page, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t SetupDialUpPageProc(VuHandle page, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t SetupPasswordPageProc(VuHandle page, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t SetupModemPageProc(VuHandle page, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t SetupDictionaryPageProc(VuHandle page, uint32_t msg, uint32_t p1, uint32_t p2);

// ---- Profiles (setup_profile*.cpp) ----
// Finds key in one line of an earlier version's file: 1 with its value
// (cut to room), 0 when the line does not hold it.
int SetupFindKey(const char* line, const char* key, char* value, size_t room);
int SetupReadBrowserProfile(SetupBrowserValues* v, SetupState* s, SetupPaths* p, int overwrite);
int SetupReadOldBrowserProfile(SetupBrowserValues* v, SetupState* s, SetupPaths* p);
int SetupReadOldModemFile(SetupState* s, SetupPaths* p);
int SetupReadWindowProfile(SetupState* s, SetupPaths* p);
int SetupWriteBrowserProfile(SetupBrowserValues* v, SetupState* s, SetupPaths* p);
int SetupWriteWindowProfile(SetupState* s, SetupPaths* p);
int SetupFindDictionaries(const char* dir, char (*found)[144]);
// Reads "Video" and "Connection" of an installation file.
int SetupReadInstallFile(const char* path, SetupPaths* p);
// Clears a password field once it is no longer needed.
void SetupWipe(void* data, size_t size);

// ---- Start-up files and protocol.ini (setup_startup.cpp, setup_protocol.cpp) ----
int SetupWriteStartupFiles(SetupState* s, SetupPaths* p);
int SetupWriteProtocolIni(SetupBrowserValues* v, SetupState* s, SetupPaths* p);
// dir must hold kSetupFontDirSize bytes.
enum { kSetupFontDirSize = 67 };
int SetupFindFontDriver(char* dir);

// ---- Copying and migration (setup_copy.cpp) ----
int SetupCopyAndFinish(VuHandle main);
int SetupCopySuite(VuHandle main, SetupState* s, SetupPaths* p);
int SetupFinish(VuHandle main, SetupBrowserValues* v, SetupState* s, SetupPaths* p);
int SetupMigrateData(SetupPaths* p);
// Asks for diskette n until its marker file exists.
void SetupAskDiskette(uint32_t n, VuHandle hide);

// ---- Display probe and help (setup_probe.cpp, setup_help.cpp) ----
extern uint32_t g_SetupKvaPresence;  // 0, 1 slot search, 2 adapter BIOS
extern uint32_t g_SetupKvaMemory;    // 0, 8 (512 KB), 16 (1 MB)
void SetupProbeDisplay(SetupBrowserValues* v, SetupState* s, SetupPaths* p);
uint32_t SetupKvaPresent(void);
uint32_t SetupKvaDetect(void);
void SetupKvaMemoryProbe(void);
VuHandle SetupCreateHelpWindow(void);
void SetupDestroyHelpWindow(VuHandle help);

// ---- Start and shared services: additions (setup_main.cpp, setup_util.cpp) ----
// SetupCheckPath's code for a path longer than the 67-byte fields hold.
enum : int { SETUP_PATH_TOO_LONG = 6 };
// "Nimbro のインストール", the title of the main window and of its boxes.
extern const char kSetupTitle[];
// The usage text of the command line.
extern const char kSetupUsage[];
// The setup's own resource module beside the program (programPath its full
// path): the JP one under code page 932, else the US one; null when missing.
ResourceModule* SetupLoadModule(const char* programPath);
// SetupMain in its three parts: the checks up to the main window (-1 once
// it is up, else the exit code), the pre-flight questions and the message
// loop (the exit code), and the end of the window system.
int SetupStartProgram(int argc, char** argv);
int SetupRunProgram(void);
void SetupEndProgram(void);
