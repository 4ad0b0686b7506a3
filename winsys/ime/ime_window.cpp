// The input method's window procedure. It holds the state block in window
// word 0; everything it does not handle goes to the default procedure.
#include "ime.h"

#include <string.h>

#include "vu_anchor.h"
#include "vu_msgs.h"
#include "vu_queue.h"
#include "vu_window.h"

ImeProgramState g_Ime;

namespace {

// Window word 0: the first four of the class's window-data bytes.
uint8_t* WindowWord0(VuHandle window) {
    WindowRec* w = VuLookupHandle(window);
    if (!w || (uintptr_t)w <= 4 || !w->cls || w->cls->dataBytes < 4) return nullptr;
    return (uint8_t*)(w + 1);
}

}  // namespace

ImeWindowData* ImeQueryWindowData(VuHandle window) {
    uint8_t* word = WindowWord0(window);
    if (!word) return nullptr;
    ImeWindowData* s;
    memcpy(&s, word, sizeof s);
    return s;
}

int32_t ImeWindowProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_CREATE: {
            uint8_t* word = WindowWord0(window);
            ImeWindowData* s = word ? (ImeWindowData*)VuAlloc(sizeof(ImeWindowData)) : nullptr;
            if (!s) return 1;  // the window is not created
            memset(s, 0, sizeof *s);
            memcpy(word, &s, sizeof s);
            return 0;
        }
        case VM_DESTROY: {
            // The state goes with the window.
            uint8_t* word = WindowWord0(window);
            ImeWindowData* s = ImeQueryWindowData(window);
            if (word) memset(word, 0, sizeof s);
            VuFree(s);
            return 0;
        }
    }
    return VuDefWindowProc(window, msg, p1, p2);
}
