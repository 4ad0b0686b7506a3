// The button control (class #3): push buttons, check boxes, radio buttons
// and owner-drawn buttons; presses with the mouse and the space bar, the
// check state, the default push button and the notifications to the owner.
#include <string.h>

#include "ctl.h"
#include "ctl_button.h"
#include "gfx_bitmap.h"
#include "gfx_dc.h"
#include "vu_codepage.h"

namespace {

// Runs a button window from creation to destruction. CtlButtonProc finds the window's ButtonData
// record, picks up style changes and hands the message to a helper. Mouse and space bar presses
// share one path: Press takes the capture and highlights, EndPress undoes both and, for a click,
// updates the check state and notifies the owner. The helpers often work by sending messages to
// the button itself, its siblings or its owner. Such a send can destroy the window, so they look
// the handle up again before they go on using the record.
constexpr uint32_t kEndModes = 90;
constexpr uint32_t kMnemonicSysValue = 66;
constexpr uint32_t kTabStop = 0x20000;
constexpr uint32_t kRefusedStyle = 0x8000;
constexpr uint32_t kOwnerDrawnCleared = 0x4000;
constexpr uint32_t kDlgcRadio = 4, kDlgcDefault = 0x10;
constexpr uint32_t kGroupFirst = 0x8004, kGroupNext = 0x8006;  // every item of the group
constexpr uint32_t kParamsText = 1, kParamsCtlData = 2;
// A group never holds more items than the dialog has windows; the walks
// stop there even when the navigation never comes back.
constexpr int kMaxWalk = 4096;

ButtonData* DataOf(WindowRec* w) { return (ButtonData*)w->data; }

// An image the button loaded itself is its own to free; one handed in with
// control data stays the caller's.
void FreeOwnImage(ButtonData* d) {
    if (!(d->state & BTN_OWNSIMAGE) || !d->image) return;
    if (d->style & BS_BITMAP)
        GfxDeleteBitmap((BitmapRec*)d->image);
    else
        VuDestroyPointer((BitmapRec*)d->image);
    // Clearing the pointer and the flag together means a second call finds nothing to free, and an
    // image assigned afterwards counts as the caller's.
    d->image = 0;
    d->state &= ~BTN_OWNSIMAGE;
}

// The answer is built from bits that this file tests itself: 6 for the radio kinds contains
// kDlgcRadio, and 0x12 for a default push button contains kDlgcDefault while 0x22 does not.
// CheckIndex, SetCheck and SetDefault rely on that.
uint32_t DialogCode(uint32_t style) {
    switch (ButtonKind(style)) {
        case 0:
        case 7: return (style & BS_DEFAULT) ? 0x12 : 0x22;
        case 1:
        case 2: return 0x42;
        case 3:
        case 4: return 6;
        default: return 0;
    }
}

// Needs the style and the image to be set already. A bitmap gives its own size, or 0 by 0 when
// there is none; a pointer takes the system size, halved for a mini icon, so 32 by 32 becomes 16
// by 16.
void ImageSize(ButtonData* d) {
    if (d->style & BS_BITMAP) {
        const BitmapRec* bm = (const BitmapRec*)d->image;
        d->imageWidth = bm ? bm->info.width : 0;
        d->imageHeight = bm ? bm->info.height : 0;
        return;
    }
    d->imageWidth = g_vu.metrics.sysValues[2];  // system values 38, 39
    d->imageHeight = g_vu.metrics.sysValues[3];
    if (d->style & BS_MINIICON) {
        d->imageWidth /= 2;
        d->imageHeight /= 2;
    }
}

// Keeps a copy of text and learns where its mnemonic is; 0 when memory runs
// out.
int SetText(WindowRec* w, ButtonData* d, const char* text) {
    if (!VuReplaceControlText(w->handle, text)) return 0;
    // Forget what was known of the old caption; the width of -1 makes ButtonRefresh measure the
    // new one before it is placed.
    d->mnemonicPos = -1;
    d->mnemonicChar = 0;
    d->textWidth = -1;
    if (!d->text) return 1;
    char scratch[128];
    uint32_t escape = 0;
    // The position of the marker comes back in the high half, 0xFFFF for none; the stripped copy
    // itself is not used. For "Sa~ve" the position is 2 and the mnemonic is the character at index
    // 3.
    uint32_t pos = VuStripMnemonic(scratch, d->text, -1, &escape) >> 16;
    d->mnemonicPos = pos == 0xFFFF ? -1 : (int32_t)pos;
    d->mnemonicChar = escape & 0xFF;
    // The test of the next character keeps the terminator from being overwritten when the marker
    // ends the caption.
    if (d->mnemonicPos >= 0 && d->mnemonicChar && d->text[d->mnemonicPos + 1])
        d->text[d->mnemonicPos + 1] = (char)d->mnemonicChar;
    return 1;
}

void RepaintState(WindowRec* w, ButtonData* d) { ButtonPaint(w, d, 0, true); }
void RepaintFully(WindowRec* w, ButtonData* d) { ButtonPaint(w, d, 0, false); }

bool OwnsCursor(WindowRec* w) { return g_vu.cursorOwner == w; }

int32_t Send(WindowRec* w, uint32_t msg, uint32_t p1, uint32_t p2) {
    return VuSendMessage(w->handle, msg, p1, p2);
}

// Kinds 1 to 7 send the owner a notification with the code in the high half and the id in the low
// half; kinds 0 and 7 post a command, so kind 7 does both. The command carries no code, so kind 0
// reports a double click like a single one. The window is looked up in between because the owner
// may destroy it while handling the notification.
void Notify(WindowRec* w, ButtonData* d, uint32_t code, bool mouse) {
    VuHandle owner = VuQueryWindow(w->handle, VU_QW_OWNER);
    uint32_t kind = ButtonKind(d->style);
    if (kind >= 1 && kind <= 7 && owner)
        VuSendMessage(owner, VM_CONTROLNOTIFY, (code << 16) | w->id, w->handle);
    if ((kind == 0 || kind == 7) && owner && VuWindowOf(w->handle)) {
        uint32_t msg = (d->style & BS_HELP)         ? VM_HELP
                       : (d->style & BS_SYSCOMMAND) ? VM_SYSCOMMAND
                                                    : VM_COMMAND;
        VuPostMessage(owner, msg, w->id, 1 | (mouse ? 0x10000u : 0));
    }
}

void Press(WindowRec* w, ButtonData* d, uint32_t mode) {
    d->state |= mode;
    // A held space bar repeats its key-down; the first call takes the capture and the repeats find
    // it held and change nothing.
    if (!(d->state & BTN_CAPTURE) && VuSetCapture(VU_HWND_DESKTOP, w->handle)) {
        d->state |= BTN_CAPTURE;
        if (ButtonIsPush(d->style)) VuShowCursor(w->handle, 0);
        // Highlighting an owner-drawn button sends to the owner, which may destroy the window, so
        // nothing is touched after this.
        Send(w, VM_BUTTONSETHILITE, 1, 0);
        return;
    }
    // A press that got no capture is no press: a mouse mode left behind
    // would shut out the space bar for good.
    if (!(d->state & BTN_CAPTURE)) d->state &= ~mode;
}

WindowRec* FrameOf(WindowRec* w) {
    for (WindowRec* p = w; p; p = p->parent)
        if (p->cls && (p->cls->style & VU_CLASS_FRAME)) return p;
    return 0;
}

// Ends a press, with click telling whether it may count as one. A click takes effect when the
// button is still highlighted, so letting go of the mouse outside the button just winds the press
// up. Without a press under way, a call with click false changes nothing.
void EndPress(WindowRec* w, ButtonData* d, bool click) {
    VuHandle self = w->handle;
    // Both are read first because the steps below clear the very bits they come from.
    bool hilited = (d->state & BTN_HILITE) != 0;
    bool mouse = (d->state & BTN_MOUSE) != 0;
    if (hilited) Send(w, VM_BUTTONSETHILITE, 0, 0);
    if (!VuWindowOf(self) || !(d = DataOf(w))) return;
    if (d->state & BTN_CAPTURE) VuSetCapture(VU_HWND_DESKTOP, 0);
    d->state &= ~(BTN_CAPTURE | BTN_MOUSE);
    if (!click) return;
    if (hilited) {
        uint32_t kind = ButtonKind(d->style);
        // The automatic kinds change their own check before the owner hears of the click, so the
        // owner can already query the new state. A check box at 0 goes to 1, and one at 1 or 2
        // goes to 0.
        if (kind == BS_AUTOCHECKBOX)
            Send(w, VM_BUTTONSETCHECK, (d->state & BTN_CHECKMASK) == 0 ? 1 : 0, 0);
        else if (kind == BS_AUTORADIOBUTTON)
            Send(w, VM_BUTTONSETCHECK, 1, 0);
        if (!VuWindowOf(self) || !(d = DataOf(w))) return;
        uint32_t code = BUTTONN_CLICKED;
        if (mouse && (d->state & BTN_DOUBLE)) {
            d->state &= ~BTN_DOUBLE;
            code = BUTTONN_DBLCLICKED;
        }
        Notify(w, d, code, mouse);
        if (!VuWindowOf(self) || !(d = DataOf(w))) return;
    }
    // After a mouse click the button takes the focus, or with BS_NOPOINTERFOCUS just activates its
    // frame. This waits until the owner has been notified and the window is known to exist still.
    // When the focus is not to move, a push button gets back the cursor that Press hid.
    if (mouse && hilited && VuQueryFocus(VU_HWND_DESKTOP) != self) {
        WindowRec* frame = (d->style & BS_NOPOINTERFOCUS) ? FrameOf(w->parent) : 0;
        if (frame)
            VuSetActiveWindow(VU_HWND_DESKTOP, frame->handle);
        else if (!(d->style & BS_NOPOINTERFOCUS))
            VuSetFocus(VU_HWND_DESKTOP, self);
    } else if (ButtonIsPush(d->style)) {
        VuShowCursor(self, 1);
    }
}

// Returns the previous check value, also when the window goes away on the way. The value is cut to
// two bits, and kind 4 knows just 0 and 1, so 2 is stored as 1.
int32_t SetCheck(WindowRec* w, ButtonData* d, uint32_t value) {
    uint32_t old = d->state & BTN_CHECKMASK;
    value &= BTN_CHECKMASK;
    VuHandle self = w->handle;
    d->state = (d->state & ~BTN_CHECKMASK) | (ButtonKind(d->style) == 4 && value ? 1 : value);
    RepaintState(w, d);
    // Checking an automatic radio button unchecks the other radio buttons of its group. They get
    // the value 0, which does not pass this test, so the walk does not start again from them.
    if (ButtonKind(d->style) == BS_AUTORADIOBUTTON && value && w->parent) {
        VuHandle parent = w->parent->handle;
        VuHandle item = VuEnumDialogItem(parent, self, kGroupNext);
        for (int n = 0; item && item != self && n < kMaxWalk; n++) {
            if (VuSendMessage(item, VM_QUERYDIALOGCODE, 0, 0) & kDlgcRadio)
                VuSendMessage(item, VM_BUTTONSETCHECK, 0, 0);
            if (!VuWindowOf(self)) return (int32_t)old;
            item = VuEnumDialogItem(parent, item, kGroupNext);
        }
    }
    if (!VuWindowOf(self) || !(d = DataOf(w))) return (int32_t)old;
    // The tab stop follows the check, so that tabbing into the group lands on the checked button.
    // The record's copy of the style is updated too, or CtlButtonProc would see a foreign change
    // at the next message and mark the button stale.
    if (ButtonIsRadio(d->style)) {
        if (d->state & BTN_CHECKMASK)
            w->style |= kTabStop;
        else
            w->style &= ~kTabStop;
        d->style = w->style;
    }
    return (int32_t)old;
}

// Gives the zero-based place of the checked radio button in the group of this button, or -1 when
// there is none. Items of other kinds count as well: after a static text and an unchecked radio
// button, a checked one has index 2.
int32_t CheckIndex(WindowRec* w, ButtonData* d) {
    if (!ButtonIsRadio(d->style) || !w->parent || w->parent == g_vu.desktop) return -1;
    VuHandle parent = w->parent->handle;
    VuHandle first = VuEnumDialogItem(parent, w->handle, kGroupFirst);
    VuHandle item = first;
    for (int32_t n = 0; item && n < kMaxWalk; n++) {
        if ((VuSendMessage(item, VM_QUERYDIALOGCODE, 0, 0) & kDlgcRadio) &&
            VuSendMessage(item, VM_BUTTONQUERYCHECK, 0, 0))
            return n;
        item = VuEnumDialogItem(parent, item, kGroupNext);
        // The navigation runs in a circle, so coming back to the first item ends the search.
        if (item == first) break;
    }
    return -1;
}

// Returns 0 for buttons that are not push buttons and 1 otherwise, also when the mark is already
// as asked.
int32_t SetDefault(WindowRec* w, ButtonData* d, uint32_t on) {
    if (!ButtonIsPush(d->style)) return 0;
    VuHandle self = w->handle;
    if (on) {
        if (w->style & BS_DEFAULT) return 1;
        // The previous default sibling gives up its mark first.
        WindowRec* parent = w->parent;
        // This button may be met in the walk too, but it does not carry the mark yet and so does
        // not answer as the default. The sibling found runs SetDefault with 0, which does no walk
        // of its own.
        for (WindowRec* c = parent ? parent->topChild : 0; c; c = c->nextSibling)
            if (VuSendToRec(c, VM_QUERYDIALOGCODE, 0, 0) & kDlgcDefault) {
                VuSendToRec(c, VM_BUTTONSETDEFAULT, 0, 0);
                break;
            }
        if (!VuWindowOf(self) || !(d = DataOf(w))) return 1;
        w->style |= BS_DEFAULT;
    } else {
        if (!(w->style & BS_DEFAULT)) return 1;
        w->style &= ~BS_DEFAULT;
    }
    d->style = w->style;
    d->state |= BTN_STALE;
    // The cursor is off during the repaint so that its frame is not painted over and left half
    // drawn.
    VuShowCursor(self, 0);
    RepaintFully(w, d);
    VuShowCursor(self, 1);
    return 1;
}

void SetParams(WindowRec* w, ButtonData* d, const WindowParams* wp) {
    // The focus cursor is sized to the caption, which may change here; it is made again at the end
    // if the button has the focus.
    VuDestroyCursor(w->handle);
    if (wp->flags & kParamsText) {
        SetText(w, d, (const char*)(uintptr_t)wp->text);
        d->state |= BTN_STALE;
    }
    // Both the length given by the caller and the one in the data are checked. Length 6 covers the
    // check and highlight; 10 adds the image.
    const ButtonCtlData* cd = (const ButtonCtlData*)(uintptr_t)wp->ctlData;
    if ((wp->flags & kParamsCtlData) && cd && wp->ctlDataLength >= 6 &&
        (cd->length == 6 || cd->length == 10)) {
        d->state = (d->state & ~(BTN_CHECKMASK | BTN_HILITE)) | (cd->check & BTN_CHECKMASK) |
                   (cd->hilite ? (uint32_t)BTN_HILITE : 0u);
        if (cd->length == 10 && wp->ctlDataLength >= 10) {
            // The old image has to go before the pointer is replaced. This also clears
            // BTN_OWNSIMAGE, so the new one stays the caller's.
            FreeOwnImage(d);
            d->image = (void*)(uintptr_t)cd->image;
            ImageSize(d);
        }
    }
    RepaintFully(w, d);
    if (VuQueryFocus(VU_HWND_DESKTOP) == w->handle) ButtonMakeFocusCursor(w, d);
}

int32_t QueryParams(VuHandle window, ButtonData* d, WindowParams* wp) {
    // The copy leaves the mnemonic marker out.
    int32_t pos = d->mnemonicPos;
    size_t len = d->text ? strlen(d->text) : 0;
    bool cut = d->text && pos >= 0 && (size_t)pos < len;
    // The marker is cut out of the stored caption itself and put back below, so there is no early
    // return in between. For "Sa~ve", length 5 and position 2, three bytes move, terminator
    // included, and leave "Save".
    if (cut) memmove(d->text + pos, d->text + pos + 1, len - (size_t)pos);
    ButtonCtlData cd = {10, (uint16_t)(d->state & BTN_CHECKMASK),
                        (uint16_t)((d->state & BTN_HILITE) ? 1 : 0), (uint32_t)(uintptr_t)d->image};
    int32_t r = VuFillWindowParams(window, wp, d->text, d->text ? (uint32_t)strlen(d->text) : 0,
                                   &cd, sizeof cd);
    if (cut) {
        memmove(d->text + pos + 1, d->text + pos, len - (size_t)pos);
        d->text[pos] = '~';
    }
    return r;
}

// Returns 0 on success and 1 to refuse the window. A failure after the record is attached frees
// the image and the record and clears w->data, so later messages find no record and return at
// once.
int32_t Create(WindowRec* w, const ButtonCtlData* cd, const CreateParams* cp) {
    if (w->style & (0x8 | kRefusedStyle)) return 1;
    ButtonData* d = (ButtonData*)VuAlloc(sizeof(ButtonData));
    if (!d) return 1;
    memset(d, 0, sizeof *d);
    d->state = BTN_STALE;
    d->style = w->style;
    d->mnemonicPos = -1;
    // Attached before SetText runs, because the text is stored through the window handle alone.
    w->data = d;
    const char* text = (const char*)(uintptr_t)cp->text;
    void* loaded = 0;
    bool ok = true;
    if (w->style & BTN_IMAGEBITS) {
        uint32_t id = text ? VuParseResourceId(text, 0) : 0;
        if (id) {
            // The caption follows the resource id after a tab: "#12\tSave" keeps "Save", and
            // without a tab the caption is empty.
            if ((w->style & BS_TEXTBELOW) && text[0] == '#') {
                const char* tab = strchr(text, '\t');
                text = tab ? tab + 1 : "";
            }
            if (w->style & (BS_MINIICON | BS_ICON)) {
                loaded = VuLoadPointer(VU_HWND_DESKTOP, (ResourceModule*)g_vu.systemModule, id);
            } else {
                PresSpace* ps = GfxCreatePresSpace(g_vu.anchor, (DeviceContext*)g_vu.memoryDc);
                if (ps) {
                    // The window system's module, as for the pointers.
                    loaded = GfxLoadBitmap(ps, (ResourceModule*)g_vu.systemModule, id, 0, 0);
                    GfxDestroyPresSpace(ps);
                }
            }
            d->image = loaded;
            if (loaded) d->state |= BTN_OWNSIMAGE;
        } else if (cd && cd->length == 10) {
            d->image = (void*)(uintptr_t)cd->image;
        }
        // An image button that ends up without an image is refused.
        ok = d->image != 0;
        if (ok) ImageSize(d);
    }
    if (ok && !SetText(w, d, text)) ok = false;
    if (!ok) {
        FreeOwnImage(d);
        VuFree(d);
        w->data = 0;
        return 1;
    }
    if (ButtonKind(w->style) == BS_USERBUTTON) {
        w->style &= ~kOwnerDrawnCleared;
        d->style = w->style;
    }
    // Plain setting is enough because these bits are still 0 in the new record; SetParams has to
    // clear them first.
    if (cd && (cd->length == 6 || cd->length == 10))
        d->state |= (cd->check & BTN_CHECKMASK) | (cd->hilite ? (uint32_t)BTN_HILITE : 0u);
    return 0;
}

// The space bar presses on key down and clicks on key up, with mode 0 so that EndPress takes it
// for a keyboard press. While a mouse press is on, it is treated like other keys: those go to the
// default procedure, except a key up without highlight, which is dropped.
int32_t Char(WindowRec* w, ButtonData* d, uint32_t p1, uint32_t p2) {
    uint32_t flags = p1 & 0xFFFF;
    if (!(d->state & BTN_MOUSE) && (flags & VU_KC_VIRTUALKEY) && (p2 >> 16) == VU_VK_SPACE) {
        if (w->style & VU_STYLE_DISABLED)
            VuAlarm(VU_HWND_DESKTOP, 0);
        else if (flags & VU_KC_KEYUP)
            EndPress(w, d, true);
        else
            Press(w, d, 0);
        return 1;
    }
    if ((d->state & BTN_HILITE) || !(flags & VU_KC_KEYUP))
        return VuDefWindowProc(w->handle, VM_CHAR, p1, p2);
    return 0;
}

bool Inside(WindowRec* w, uint32_t point) {
    // The halves are signed: with the capture held, points left of or below the window arrive, and
    // 0xFFFF has to read as -1.
    int32_t x = (int16_t)(point & 0xFFFF), y = (int16_t)(point >> 16);
    return x >= 0 && y >= 0 && x < w->cx && y < w->cy;
}

}  // namespace

int32_t CtlButtonProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    if (msg == VM_CREATE)
        return Create(w, (const ButtonCtlData*)(uintptr_t)p1, (const CreateParams*)(uintptr_t)p2);
    ButtonData* d = DataOf(w);
    if (!d) return 0;
    // Others may change the window style directly; the difference shows at the next message and
    // makes colours and font values be read again.
    if (w->style != d->style) {
        d->state |= BTN_STALE;
        d->style = w->style;
    }
    switch (msg) {
        case VM_DESTROY:
            FreeOwnImage(d);
            // The text is released through the window, so this comes before the record is freed.
            VuReplaceControlText(window, 0);
            VuFree(d);
            w->data = 0;
            return 0;
        case VM_ENABLE: VuInvalidateWindow(window); return 0;
        case VM_SETPARAMS:
            if (p1) SetParams(w, d, (const WindowParams*)(uintptr_t)p1);
            return 1;
        case VM_QUERYPARAMS: return QueryParams(window, d, (WindowParams*)(uintptr_t)p1);
        case VM_SETFOCUS:
            if (p2 & 0xFFFF) {
                ButtonMakeFocusCursor(w, d);
            } else {
                // Losing the focus gives up a press without a click, so the capture and highlight
                // do not stay behind.
                EndPress(w, d, false);
                VuDestroyCursor(window);
            }
            return 0;
        case VM_PAINT: {
            PresSpace* ps = VuBeginPaint(window, 0, 0);
            if (ps) {
                ButtonPaint(w, d, ps, false);
                VuEndPaint(ps);
            }
            return 0;
        }
        case VM_SYSVALUECHANGE:
            // The two halves tested give the range of changed values. A marker position of 0 or
            // more implies that there is a text, as SetText sets it from one.
            if ((p1 & 0xFFFF) <= kMnemonicSysValue && kMnemonicSysValue <= (p2 & 0xFFFF) &&
                d->mnemonicPos >= 0 && d->mnemonicChar && d->text[d->mnemonicPos + 1]) {
                d->text[d->mnemonicPos + 1] = (char)d->mnemonicChar;
                RepaintFully(w, d);
            }
            return 0;
        case VM_PRESPARAMCHANGED:
            d->state |= BTN_STALE;
            d->textWidth = -1;
            if (OwnsCursor(w)) ButtonMakeFocusCursor(w, d);
            VuInvalidateWindow(window);
            return 0;
        case VM_QUERYDIALOGCODE: return (int32_t)DialogCode(d->style);
        case VM_MNEMONICTEST: {
            if (d->mnemonicPos < 0 || !d->text) return 0;
            uint8_t after = (uint8_t)d->text[d->mnemonicPos + 1];
            return VuUpperChar(g_vu.anchor, 0, 0, after) ==
                   VuUpperChar(g_vu.anchor, 0, 0, p1 & 0xFFFF);
        }
        case VM_POSITIONCHANGED: {
            const PositionRec* pos = (const PositionRec*)(uintptr_t)p1;
            if (pos && (pos->flags & VU_POS_SIZE)) {
                // A new size moves the caption but leaves its width and font values as they were,
                // so placing it is enough.
                ButtonPlaceText(w, d);
                if (OwnsCursor(w)) ButtonMakeFocusCursor(w, d);
            }
            return 0;
        }
        case kEndModes: EndPress(w, d, false); return VuDefWindowProc(window, msg, p1, p2);
        case VM_MOUSEMOVE:
            VuSetControlPointer(window, 1);
            // During a mouse press the highlight follows the pointer in and out of the button, and
            // that decides in EndPress whether the release counts. Comparing first avoids a
            // repaint for each move.
            if ((d->state & BTN_MOUSE) && (d->state & BTN_CAPTURE)) {
                bool in = Inside(w, p1);
                if (in != ((d->state & BTN_HILITE) != 0)) Send(w, VM_BUTTONSETHILITE, in, 0);
            }
            return 1;
        case VM_MOUSE1DOUBLE: d->state |= BTN_DOUBLE; [[fallthrough]];
        case VM_MOUSE1DOWN:
            if (!(w->style & VU_STYLE_DISABLED)) Press(w, d, BTN_MOUSE);
            return 0;
        case VM_MOUSE1UP:
            if (!(d->state & BTN_CAPTURE)) return 0;
            // A button disabled during the press lets go of the capture without a click.
            if (w->style & VU_STYLE_DISABLED) {
                EndPress(w, d, false);
                return 0;
            }
            if (d->state & BTN_MOUSE) {
                EndPress(w, d, true);
                return 1;
            }
            return 0;
        case VM_CHAR: return Char(w, d, p1, p2);
        case VM_QUERYCURSORPOINT: return 0;
        case VM_BUTTONCLICK:
            // Press does not look at the point, so zeros will do. The owner sees an ordinary mouse
            // click, focus change included.
            Send(w, VM_MOUSE1DOWN, 0, 0);
            if (VuWindowOf(window)) Send(w, VM_MOUSE1UP, 0, 0);
            return 0;
        case VM_BUTTONQUERYCHECKINDEX: return CheckIndex(w, d);
        case VM_BUTTONQUERYHILITE: return (d->state & BTN_HILITE) ? 1 : 0;
        case VM_BUTTONSETHILITE: {
            bool was = (d->state & BTN_HILITE) != 0, want = (p1 & 0xFFFF) != 0;
            if (want != was) {
                d->state ^= BTN_HILITE;
                RepaintState(w, d);
            }
            return was;
        }
        case VM_BUTTONQUERYCHECK: return (int32_t)(d->state & BTN_CHECKMASK);
        case VM_BUTTONSETCHECK: return SetCheck(w, d, p1 & 0xFFFF);
        case VM_BUTTONSETDEFAULT: return SetDefault(w, d, p1);
        case VM_BUTTONSETTEXTALIGN:
            if (p1 > 2) return 0;
            // BTN_DRAWNMASK covers both alignment bits, so p1 of 0 leaves neither set and the
            // caption centred.
            d->state &= ~(BTN_CHECKMASK | BTN_DRAWNMASK);
            if (p1 == 1) d->state |= BTN_ALIGNLEFT;
            if (p1 == 2) d->state |= BTN_ALIGNRIGHT;
            return 1;
        default: return VuDefWindowProc(window, msg, p1, p2);
    }
}
