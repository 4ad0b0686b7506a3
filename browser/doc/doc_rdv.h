// The document engine's way to the remote-desktop viewer: one table of
// calls, empty while no viewer is installed (the document engine's own
// tests, the reduced build). The viewer's commands come through the scheme
// table; this table holds what the engine itself must ask of it.
#pragma once
#include <stdint.h>

struct Frame;
struct PresSpace;
struct ViewerElement;

struct DocRdvCalls {
    // Connects the frame's viewer element: 0 connected, 1 failed, 2 the
    // host's version was refused.
    int32_t (*connect)(Frame* frame);
    // Ends the frame's connection, with the closing message when asked.
    int32_t (*disconnect)(Frame* frame, int32_t showMessage);
    // The end of the session: the saved accelerator tables are destroyed
    // rather than given back, then the connection ends without a message.
    void (*endSession)(Frame* frame);
    // Stretches the last remote screen into the target rectangle.
    void (*paintScreen)(PresSpace* ps, ViewerElement* viewer, int32_t left, int32_t bottom,
                        int32_t right, int32_t top, Frame* frame);
    // Timers 700 (update request), 701 (receive and decode), 702 (the file
    // transfer's keep-alive) of the page window.
    bool (*requestRefresh)(Frame* frame);
    bool (*receiveUpdates)(Frame* frame);
    void (*fileTimerTick)(Frame* frame);
    // Pointer actions (0 moved, 1 left down, 2 left up, 3 right down,
    // 4 right up) at a point measured from the element's top-left corner,
    // x to the right and y downward; and the page window's key messages.
    bool (*sendMouse)(Frame* frame, int32_t action, int32_t x, int32_t y);
    bool (*sendKey)(Frame* frame, uint32_t p1, uint32_t p2);
    // Stops timer 702 and closes the frame's file-transfer connection (it
    // outlives the viewer's own connection); safe in any state.
    void (*closeFileTransfer)(Frame* frame);
};
extern DocRdvCalls g_DocRdv;

// True while a viewer is connected in the frame.
bool DocViewerActive(const Frame* frame);
