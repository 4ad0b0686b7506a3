// The remote-desktop viewer: one connection at a time from a viewer element
// of a page to a remote host, its screen decoded into an 8-bit frame buffer
// and painted into the page, pointer and keys sent back, the qrra: commands
// and the file-transfer connection.
#pragma once
#include <stdint.h>

#include "doc_element.h"
#include "doc_frame.h"

struct PresSpace;
struct ResponseRec;

// Page-window timers.
enum : uint32_t { RDV_TIMER_REFRESH = 700, RDV_TIMER_RECEIVE = 701, RDV_TIMER_FILE = 702 };

// RdvConnect results.
enum : int32_t { RDV_CONNECTED = 0, RDV_FAILED = 1, RDV_REFUSED = 2 };

// Message texts.
enum : uint32_t {
    RDV_MSG_ENDED = 146,
    RDV_MSG_TITLE = 147,
    RDV_MSG_FAILED = 148,
    RDV_MSG_VERSION = 294
};

// The wire's one-byte messages (client to host).
enum : uint8_t { RDV_DISCONNECT = 1, RDV_UPDATE_REQUEST = 15 };

// Wires the viewer into the browser: the "qrra:" scheme row and the
// document engine's table of viewer calls.
void RdvInstall(void);

// ---- Connection and login, painting (rdv_connect.cpp, rdv_disconnect.cpp,
// rdv_paint.cpp) ----
int32_t RdvConnect(Frame* frame);
int32_t RdvDisconnect(Frame* frame, int32_t showMessage);
// The end of the session: destroys the saved accelerator tables, then
// disconnects without a message.
void RdvEndSession(Frame* frame);
// The rectangle in the bitmap's coordinates, its last column and row
// included: x from the left, y upward from the bottom row.
void RdvRepaint(Frame* frame, int32_t left, int32_t bottom, int32_t right, int32_t top);
void RdvPaintScreen(PresSpace* ps, ViewerElement* viewer, int32_t left, int32_t bottom,
                    int32_t right, int32_t top, Frame* frame);
int32_t RdvReceiveExact(int32_t socket, void* buffer, int32_t count);
// The frame's viewer element, or null.
ViewerElement* RdvViewer(const Frame* frame);
// Frame-buffer row length for a width: a multiple of 4 bytes.
uint32_t RdvRowLength(uint32_t width);
// Makes the screen bitmap again from the frame buffer (the old one goes).
bool RdvMakeScreenBitmap(ViewerElement* viewer);
// Sends every byte; on failure the socket is closed and the connection
// ends with the closing message. True when sent.
bool RdvSendOrEnd(Frame* frame, const void* data, int32_t length);
// The default palette: blue, green, red, 0 for each index.
void RdvFillPalette(uint8_t entries[256][4]);

// ---- Screen updates and input (rdv_update.cpp, rdv_decode.cpp,
// rdv_input.cpp) ----
bool RdvRequestRefresh(Frame* frame);
bool RdvReceiveUpdates(Frame* frame);
bool RdvSendMouse(Frame* frame, int32_t action, int32_t x, int32_t y);
bool RdvSendKey(Frame* frame, uint32_t p1, uint32_t p2);
void RdvPutPixel(uint8_t index);
int32_t RdvNextNibble(void);
int32_t RdvNextPair(void);
// Forgets the last pointer point, the button states and the decoder's
// position: a new connection starts from them.
void RdvResetInput(void);
// The colour tables onto the default palette.
extern const uint8_t g_Rdv4BitColours[16];
extern const uint8_t g_Rdv2BitColours[4];
extern const uint8_t (&g_RdvColourTable)[256];
// What one run of the decoder did: the bytes of the whole commands decoded
// (the rest, when any, begins a command not all there yet), whether a
// command ends the connection (a number the viewer does not know, a point
// or rectangle outside the screen; what came before it is drawn), and the
// smallest rectangle of screen pixels written (x right, y down, inclusive;
// left > right when none).
struct RdvDecodeResult {
    int32_t used;
    bool bad;
    int32_t left, top, right, bottom;
};
// Decodes screen-update commands into the viewer's frame buffer (of
// screenWidth x screenHeight). The receiver and the fuzz target share it.
RdvDecodeResult RdvDecodeUpdates(ViewerElement* viewer, const uint8_t* data, int32_t length);
// The longest command a screen of this size can take without empty
// tokens: more pending bytes than this are not a command being received.
uint32_t RdvLongestCommand(uint32_t width, uint32_t height);

// ---- qrra: commands and file transfer (rdv_command.cpp, rdv_file.cpp) ----
typedef ResponseRec* (*RdvCommandFn)(Frame* frame, uint8_t byte);
#pragma pack(push, 1)
struct RdvCommandRow {
    const char* prefix;  // empty ends the table
    RdvCommandFn handler;
    uint8_t byte;
};
#pragma pack(pop)
static_assert(sizeof(RdvCommandRow) == 9, "a command row");
extern const RdvCommandRow RdvCommandTable[];
ResponseRec* RdvCommandHandler(Frame* frame, const char* url);
void RdvFileTransfer(Frame* frame);
void RdvFileTimerTick(Frame* frame);
// Stops timer 702 and closes the frame's file-transfer connection.
void RdvCloseFileTransfer(Frame* frame);
