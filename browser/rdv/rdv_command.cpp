// The qrra: commands: buttons and links of a viewer page that act on the
// frame's running connection instead of loading a page.
#include <string.h>

#include "br_load.h"
#include "doc_nav.h"
#include "rdv.h"

namespace {

// Key flags of the wire's key messages.
enum : uint8_t {
    kPress = 8,
    kRelease = 9,
    kCtrl = 0x20,
    kAlt = 0x40,
};

// Program-wide, like the host's idea of it: every connection toggles the
// same flag.
bool s_smoothing = false;

bool SendByte(Frame* frame, uint8_t byte) { return RdvSendOrEnd(frame, &byte, 1); }

// A key pressed with the given flags and released again.
bool SendKeyStroke(Frame* frame, uint8_t pressFlags, uint8_t code) {
    const uint8_t press[2] = {pressFlags, code};
    const uint8_t release[2] = {kRelease, code};
    return RdvSendOrEnd(frame, press, 2) && RdvSendOrEnd(frame, release, 2);
}

ResponseRec* KanjiCommand(Frame* frame, uint8_t) {
    const ViewerElement* viewer = RdvViewer(frame);
    if (viewer->keyboard == 2)
        SendKeyStroke(frame, kPress | kCtrl, 15);
    else
        SendKeyStroke(frame, kPress | kAlt, 11);
    return nullptr;
}

ResponseRec* KeyCommand(Frame* frame, uint8_t code) {
    SendKeyStroke(frame, kPress, code);
    return nullptr;
}

// The host changes its screen size: the page is loaded again, and its
// viewer connects with the new size (the reload ends this connection).
ResponseRec* ScaleCommand(Frame* frame, uint8_t byte) {
    if (!SendByte(frame, byte)) return nullptr;
    g_LoadStatus = LS_LOADING;
    DocKeyCommand(6);
    return nullptr;
}

ResponseRec* SmoothingCommand(Frame* frame, uint8_t) {
    // The flag follows what the host was told.
    if (SendByte(frame, s_smoothing ? 'G' : 'W')) s_smoothing = !s_smoothing;
    return nullptr;
}

ResponseRec* ColoursCommand(Frame* frame, uint8_t) {
    SendByte(frame, 23);
    return nullptr;
}

ResponseRec* DisconnectCommand(Frame* frame, uint8_t) {
    RdvDisconnect(frame, 1);
    return nullptr;
}

ResponseRec* FileCommand(Frame* frame, uint8_t) {
    RdvFileTransfer(frame);
    return nullptr;
}

ResponseRec* CtrlAltDelCommand(Frame* frame, uint8_t) {
    SendKeyStroke(frame, kPress | kCtrl | kAlt, 127);
    return nullptr;
}

bool ViewerRuns(const Frame* frame) {
    const ViewerElement* viewer = RdvViewer(frame);
    return frame->viewerActive && viewer && viewer->connection >= 0;
}

}  // namespace

const RdvCommandRow RdvCommandTable[] = {
    {"qrra://kanji/", KanjiCommand, 0},
    {"qrra://hanzen/", KeyCommand, 11},
    {"qrra://muhenkan/", KeyCommand, 13},
    {"qrra://henkan/", KeyCommand, 12},
    {"qrra://kana/", KeyCommand, 30},
    {"qrra://nfer/", KeyCommand, 16},
    {"qrra://xfer/", KeyCommand, 15},
    {"qrra://magnify/", ScaleCommand, 55},
    {"qrra://reduce/", ScaleCommand, 39},
    {"qrra://antialias/", SmoothingCommand, 0},
    {"qrra://256/", ColoursCommand, 0},
    {"qrra://disconnect/", DisconnectCommand, 0},
    {"qrra://file/", FileCommand, 0},
    {"qrra://ctrlaltdel/", CtrlAltDelCommand, 0},
    {"", nullptr, 0},
};

ResponseRec* RdvCommandHandler(Frame* frame, const char* url) {
    const RdvCommandRow* row = RdvCommandTable;
    if (url)
        while (row->prefix[0] && strncmp(url, row->prefix, strlen(row->prefix))) ++row;
    ResponseRec* page = nullptr;
    // Every command acts on the frame's running connection; without one
    // the URL does nothing.
    if (url && row->prefix[0] && frame && ViewerRuns(frame)) page = row->handler(frame, row->byte);
    if (!page && g_LoadStatus != LS_QUEUED) g_LoadStatus = LS_SAVED;
    return page;
}
