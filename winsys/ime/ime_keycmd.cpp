// What each translated key does in the three states of the input method:
// idle (nothing composed), composing, and converting (the candidate list
// open).
#include <string.h>

#include "ctl.h"
#include "ime.h"
#include "kkc.h"
#include "vu_anchor.h"
#include "vu_codepage.h"
#include "vu_dos.h"
#include "vu_keyboard.h"
#include "vu_msgs.h"
#include "vu_paint.h"
#include "vu_queue.h"
#include "vu_window.h"
#include "vu_words.h"

namespace {

// Routes a translated key by g_Ime.state and edits two entry fields: the composition being typed,
// and the line that collects accepted text until it is sent. ImeHandleKey first corrects the state
// against the composition field, then gives plain characters to CharacterKey and commands to
// StatusKey or to the handler of the current state. Text moves from composition to line through
// AcceptIntoLine, or through a candidate choice, and leaves by SendAndClearLine. ImePassKey hands
// a key to the target window instead when there is nothing to edit. The handlers change
// g_Ime.state as they go, so callers read it again after a step that can be refused.
bool HasText(VuHandle field) { return VuQueryWindowTextLength(field) > 0; }

bool BothEmpty(const ImeWindowData* d) {
    return !HasText(d->compositionField) && !HasText(d->lineField);
}

// Packs the character with its first byte in the low half, the order ImeSendKey and ImeTypeChar
// are given here: the bytes 82h A0h become A082h. A lead byte with no second byte is passed alone.
uint16_t KeyChar(const ImeKeyEvent* key) {
    const uint8_t b0 = (uint8_t)key->text[0];
    if (VuIsLeadByte(b0) && key->text[1]) return (uint16_t)(b0 | (uint8_t)key->text[1] << 8);
    return b0;
}

void Forward(VuHandle window, ImeWindowData* d, VuHandle field, const ImeKeyEvent* key,
             uint32_t flags) {
    ImeSendKey(field, key->code, KeyChar(key), flags);
    VuInvalidateRect(window, &d->compositionArea, 0);
}

// The selection has its start in the low half and its end in the high half, so FFFF0000h covers
// the field from 0 to the largest end, and the clear then deletes it.
void ClearField(VuHandle field) {
    VuSendMessage(field, VM_ENTRYSETSEL, 0xFFFF0000u, 0);
    VuSendMessage(field, VM_ENTRYCLEAR, 0, 0);
}

void ClearComposition(ImeWindowData* d) {
    ClearField(d->compositionField);
    g_Ime.state = IME_IDLE;
}

// Types the key's text: double-byte characters always into the composition,
// single-byte ones into the line unless a composition is under way.
void TypeKeyText(ImeWindowData* d, const char* text) {
    const char* end = text + strlen(text);
    for (const char* p = text; p < end;) {
        // A lead byte that ends the string has no partner and is typed as a single byte, so the
        // loop never steps past the terminator.
        const bool dbcs = VuIsLeadByte((uint8_t)*p) && p + 1 < end;
        uint16_t ch = (uint16_t)((uint8_t)p[0] | (dbcs ? (uint8_t)p[1] << 8 : 0));
        // The composition is asked again for each character, so single-byte text that follows a
        // double-byte character in the same key can join it there.
        VuHandle field = dbcs || HasText(d->compositionField) ? d->compositionField : d->lineField;
        ImeTypeChar(field, ch, VU_KC_CHAR);
        p += dbcs ? 2 : 1;
    }
    // Set even when the text went only to the line; ImeHandleKey puts the state back to idle at
    // the next key if the composition is empty.
    g_Ime.state = IME_COMPOSING;
}

// A nonzero width means half width and gives 20h; otherwise the Shift-JIS space 81h 40h is typed,
// written 4081h because the first byte goes in the low half.
void TypeSpaceIntoLine(ImeWindowData* d) {
    ImeTypeChar(d->lineField, g_Ime.width ? 0x20 : 0x4081, VU_KC_CHAR);
}

// ImeSendLine empties the line itself, or keeps it when no window has the
// focus to take it.
void SendAndClearLine(VuHandle window, ImeWindowData* d) {
    ImeSendLine(window, d);
    VuInvalidateRect(window, &d->compositionArea, 0);
}

// The composition goes into the line whole or not at all: what the line
// could not take would be lost with the composition.
bool AcceptIntoLine(ImeWindowData* d) {
    const int32_t line = VuQueryWindowTextLength(d->lineField);
    const int32_t composition = VuQueryWindowTextLength(d->compositionField);
    // Filling the line exactly to the limit is allowed. On refusal both fields and the state stay
    // as they were, so the user can still edit.
    if (line + composition > (int32_t)IME_LINE_LIMIT) {
        VuAlarm(VU_HWND_DESKTOP, VU_ALARM_WARNING);
        return false;
    }
    // Accepting must come first, since clearing deletes the text being accepted.
    ImeAcceptComposition(d);
    ClearComposition(d);
    return true;
}

void StartConversion(VuHandle window, ImeWindowData* d) {
    ImeStartConversion(window, d);
    // If no candidate list came up, the state stays as it was and the next key still edits the
    // composition.
    if (g_ImeConversion.shown) g_Ime.state = IME_CONVERTING;
}

// The command's answer becomes the new state. A caller that sent Enter finds IME_CONVERTING still
// set when the choice was refused.
void Candidate(VuHandle window, ImeWindowData* d, uint16_t code) {
    g_Ime.state = ImeCandidateCommand(window, d, code);
}

// Changes kind (0 hiragana, 1 katakana, 2 alphanumeric) and width (0 full, 1 half). Returns false
// for other codes, so that the caller goes on to the state handlers.
bool StatusKey(VuHandle window, uint16_t code) {
    switch (code) {
        case IME_CMD_ALPHANUMERIC:
            g_Ime.kind = 2;
            // The direct kind commands set a fixed width and leave the remembered widths alone;
            // only IME_CMD_WIDTH stores one.
            g_Ime.width = 1;
            break;
        case IME_CMD_KATAKANA:
            g_Ime.kind = 1;
            g_Ime.width = 0;
            break;
        case IME_CMD_HIRAGANA:
            g_Ime.kind = 0;
            g_Ime.width = 0;
            break;
        case IME_CMD_WIDTH:
            if (g_Ime.kind == 0) {
                VuBeep(880, 80);  // hiragana has no half width
                break;
            }
            g_Ime.width = !g_Ime.width;
            (g_Ime.kind == 1 ? g_Ime.katakanaWidth : g_Ime.alphanumericWidth) = g_Ime.width;
            break;
        case IME_CMD_ROMAJI: g_Ime.romajiOff = !g_Ime.romajiOff; break;
        // Cycles hiragana, katakana, alphanumeric and back, restoring the width last chosen for
        // the kind entered. Katakana switched to half width comes back as half width after a full
        // round.
        case IME_CMD_KIND:
            if (g_Ime.kind == 0) {
                g_Ime.kind = 1;
                g_Ime.width = g_Ime.katakanaWidth;
            } else if (g_Ime.kind == 1) {
                g_Ime.kind = 2;
                g_Ime.width = g_Ime.alphanumericWidth;
            } else {
                g_Ime.kind = 0;
                g_Ime.width = 0;
            }
            break;
        default: return false;
    }
    VuInvalidateWindow(window);
    return true;
}

// True for a key whose whole text is 81h 4Ah (゛) or 81h 4Bh (゜); a longer text that merely begins
// with one is typed normally.
bool IsVoicedMark(const ImeKeyEvent* key) {
    return key->text[0] == '\x81' && (key->text[1] == '\x4A' || key->text[1] == '\x4B') &&
           !key->text[2];
}

// The one character (code 0) in whatever state.
void CharacterKey(VuHandle window, ImeWindowData* d, const ImeKeyEvent* key) {
    if (g_Ime.state == IME_CONVERTING) {
        Candidate(window, d, VU_VK_ENTER);
        // Refused (the line cannot take the choice whole): the character
        // would land in a composition that still shows the conversion.
        if (g_Ime.state == IME_CONVERTING) return;
    }
    // The mark is merged into the kana before the cursor where possible, such as か and ゛ into が.
    // If that fails it is typed as a character of its own.
    if (IsVoicedMark(key) && HasText(d->compositionField) &&
        ImeApplyVoicedMark(window, d, key->text[1] == '\x4A' ? 3 : 4))
        return;
    TypeKeyText(d, key->text);
}

bool IdleKey(VuHandle window, ImeWindowData* d, const ImeKeyEvent* key, uint32_t flags) {
    switch (key->code) {
        case VU_VK_BACKSPACE:
            // ImeHandleKey has already dropped the held romaji letters, so this Backspace has done
            // its work and must not also delete a character from the line.
            if (g_Ime.romajiHeld) return true;
            if (!ImePassKey(key, flags, d)) Forward(window, d, d->lineField, key, flags);
            return true;
        case VU_VK_TAB:
        case VU_VK_BACKTAB:
        case VU_VK_ALT:
        case VU_VK_INSERT:
        case VU_VK_F1:
        case VU_VK_F1 + 1:
        case VU_VK_F1 + 3:
        case VU_VK_F1 + 4:
        case VU_VK_F1 + 5:
        case VU_VK_F1 + 6:
        case VU_VK_F1 + 7:
        case VU_VK_F1 + 8:
        case VU_VK_F1 + 9:
        case VU_VK_F11:
        // The result is ignored on purpose of the return: with text in the line these keys are
        // swallowed, not forwarded to it.
        case VU_VK_F12: ImePassKey(key, flags, d); return true;
        case VU_VK_NEWLINE:
        case VU_VK_ENTER:
        case VU_VK_F1 + 2: SendAndClearLine(window, d); return true;
        case VU_VK_ESC:
            if (!ImePassKey(key, flags, d)) {
                ClearField(d->lineField);
                VuInvalidateRect(window, &d->compositionArea, 0);
            }
            return true;
        // ImeTranslateKey leaves this code only for Ctrl+Shift+space; the other space combinations
        // arrive as IME_CMD codes.
        case VU_VK_SPACE: TypeSpaceIntoLine(d); return true;
        case VU_VK_PAGEUP:
        // Paging goes to the target even when the line holds text, without the checks of
        // ImePassKey.
        case VU_VK_PAGEDOWN: ImeSendKey(g_Ime.target, key->code, KeyChar(key), flags); return true;
        case VU_VK_END:
        case VU_VK_HOME:
        case VU_VK_DELETE:
        case VU_VK_LEFT:
        case VU_VK_RIGHT:
            if (!ImePassKey(key, flags, d)) Forward(window, d, d->lineField, key, flags);
            return true;
        case VU_VK_UP:
        case VU_VK_DOWN:
            // With both fields empty the arrow goes to the target in whatever mode, whereas
            // ImePassKey would require Japanese mode.
            if (HasText(d->compositionField))
                Forward(window, d, d->compositionField, key, flags);
            else if (HasText(d->lineField))
                Forward(window, d, d->lineField, key, flags);
            else
                ImeSendKey(g_Ime.target, key->code, KeyChar(key), flags);
            return true;
        case IME_CMD_SPACE:
            // This space is typed straight into the target and does not pass through the line.
            if (g_Ime.width)
                ImeTypeSpaceChar(g_Ime.target, 0x20);
            else
                ImeTypeChar(g_Ime.target, 0x4081, VU_KC_CHAR);
            return true;
        case IME_CMD_CTRL_SPACE: return true;
    }
    return false;
}

// Editing keys go to the composition alone. Enter only moves the text into the line; sending it
// takes a second Enter, now in the idle state, or F1 + 2, which does both.
bool ComposingKey(VuHandle window, ImeWindowData* d, const ImeKeyEvent* key, uint32_t flags) {
    switch (key->code) {
        case VU_VK_BACKSPACE:
        case VU_VK_END:
        case VU_VK_HOME:
        case VU_VK_DELETE:
        case VU_VK_LEFT:
        case VU_VK_RIGHT:
        case VU_VK_UP:
        case VU_VK_DOWN: Forward(window, d, d->compositionField, key, flags); return true;
        case VU_VK_NEWLINE:
        case VU_VK_ENTER: AcceptIntoLine(d); return true;
        case VU_VK_ESC:
            ClearComposition(d);
            VuInvalidateRect(window, &d->compositionArea, 0);
            return true;
        case VU_VK_SPACE:
        case IME_CMD_SPACE: StartConversion(window, d); return true;
        case VU_VK_F1 + 2:
            // A refused composition also holds back the line, so the two are not sent apart.
            if (AcceptIntoLine(d)) SendAndClearLine(window, d);
            return true;
        case IME_CMD_CTRL_SPACE: AcceptIntoLine(d); return true;
        case VU_VK_PAGEUP:
        case VU_VK_PAGEDOWN: return true;
    }
    return false;  // tab, the function keys and the rest: dropped
}

// The candidate list interprets most keys itself, through Candidate. Left and Delete are
// swallowed, and a code not listed is reported as unhandled.
bool ConvertingKey(VuHandle window, ImeWindowData* d, const ImeKeyEvent* key) {
    switch (key->code) {
        case VU_VK_BACKSPACE:
        case IME_CMD_CTRL_SPACE:
        case VU_VK_NEWLINE:
        case VU_VK_ENTER:
        case VU_VK_RIGHT:
        case VU_VK_ESC:
        case VU_VK_SPACE:
        case IME_CMD_SPACE:
        case VU_VK_UP:
        case VU_VK_DOWN:
        case VU_VK_HOME:
        case VU_VK_END:
        case VU_VK_PAGEUP:
        case VU_VK_PAGEDOWN: Candidate(window, d, key->code); return true;
        case VU_VK_F1 + 2:
            Candidate(window, d, VU_VK_ENTER);
            if (g_Ime.state == IME_CONVERTING) return true;  // refused, as above
            SendAndClearLine(window, d);
            // Whatever state the candidate command answered, the text has been handed on and the
            // next key starts afresh.
            g_Ime.state = IME_IDLE;
            return true;
        case VU_VK_LEFT:
        case VU_VK_DELETE: return true;
    }
    return false;
}

}  // namespace

// Passes a key to the target only in Japanese mode with both fields empty. False means the key was
// not sent, and the caller may apply it to its own fields.
bool ImePassKey(const ImeKeyEvent* key, uint32_t flags, ImeWindowData* data) {
    if (data->mode != IME_MODE_JAPANESE || !BothEmpty(data)) return false;
    ImeSendKey(g_Ime.target, key->code, KeyChar(key), flags);
    return true;
}

bool ImeHandleKey(VuHandle window, ImeWindowData* data, const ImeKeyEvent* key, uint32_t flags) {
    // The field decides, not the stored state: a Backspace that removed the last character leaves
    // IME_COMPOSING behind, and this turns it to idle before the next key is dispatched.
    if (!HasText(data->compositionField)) g_Ime.state = IME_IDLE;
    // Characters return before the romaji reset and before romajiHeld is cleared, so a letter
    // being held survives until its syllable is complete.
    if (key->code == 0) {
        CharacterKey(window, data, key);
        return true;
    }
    // Any command ends the letters the romaji converter holds.
    ImeResetRomaji();
    bool handled = true;
    // Tried before the state handlers, so kind, width and romaji can be changed while composing or
    // converting too.
    if (StatusKey(window, key->code)) {
    } else if (key->code == IME_CMD_DEACTIVATE) {
        // Switching off is refused with an alarm while the candidate list is open.
        if (g_Ime.state == IME_CONVERTING) {
            VuAlarm(VU_HWND_DESKTOP, VU_ALARM_WARNING);
        } else if (data->mode == IME_MODE_JAPANESE) {
            VuSendMessage(window, VM_IMEACTIVATE, 0, 0);
            VuSendMessage(window, VM_IMESETMODE, g_Ime.savedMode, 0);
            g_Ime.state = IME_IDLE;
        }
    } else if (g_Ime.state == IME_CONVERTING) {
        handled = ConvertingKey(window, data, key);
    } else if (g_Ime.state == IME_COMPOSING) {
        handled = ComposingKey(window, data, key, flags);
    } else {
        handled = IdleKey(window, data, key, flags);
    }
    // Cleared only after the handlers have run, because IdleKey reads it for Backspace.
    g_Ime.romajiHeld = 0;
    return handled;
}

// Replaces the kana before the cursor with its voiced (mode 3) or semi-voiced (mode 4) form.
// Returns false with the field untouched when there is no such form.
bool ImeApplyVoicedMark(VuHandle window, ImeWindowData* data, int mode) {
    if (data->mode != IME_MODE_JAPANESE) return false;
    // The high half of the answer is the end of the selection, a byte offset into the text.
    const uint32_t cursor =
        (uint32_t)VuSendMessage(data->compositionField, VM_ENTRYQUERYSEL, 0, 0) >> 16;
    if (cursor < 2) return false;
    char text[IME_COMPOSITION_LIMIT + 2];
    const int32_t length = VuQueryWindowText(data->compositionField, (int32_t)sizeof text, text);
    if (length < (int32_t)cursor) return false;
    // The character just before the cursor, found from the start so that a
    // trail byte is never taken for a lead byte.
    uint32_t at = 0, last = 0;
    while (at < cursor) {
        last = at;
        at += VuIsLeadByte((uint8_t)text[at]) ? 2 : 1;
    }
    // Rejects a cursor that splits a pair, and a single-byte character before it: for 82h A9h 41h
    // with the cursor at 3, last is 2 and the width 1.
    if (at != cursor || cursor - last != 2) return false;
    const uint8_t lead = (uint8_t)text[last], trail = (uint8_t)text[last + 1];
    uint16_t result = 0;
    const bool dakuten = mode == 3;
    if (lead == 0x82) {
        // In か to ぢ plain and voiced kana alternate, plain on odd trail bytes: か 82A9h gives が
        // 82AAh. Small っ at C1h shifts the pattern, so つ, て and と are on even ones.
        if (trail >= 0xA9 && trail <= 0xC0 && (trail & 1)) {
            if (dakuten) result = 0x8200 | (trail + 1);
        } else if (trail >= 0xC2 && trail <= 0xC7 && !(trail & 1)) {
            // The は row runs in threes, plain, voiced, semi-voiced: は 82CDh gives ば 82CEh or ぱ
            // 82CFh. It is the only row that accepts mode 4.
            if (dakuten) result = 0x8200 | (trail + 1);
        } else if (trail >= 0xCD && trail <= 0xDB && (trail - 0xCD) % 3 == 0) {
            result = 0x8200 | (trail + (dakuten ? 1 : 2));
        }
    } else if (lead == 0x83) {
        // ウ has its voiced form ヴ away from the vowels, at 8394h, so it cannot be reached by
        // adding one.
        if (trail == 0x45) {
            if (dakuten) result = 0x8394;
        } else if (trail >= 0x4A && trail <= 0x61 && !(trail & 1)) {
            // Katakana follow the same layout with the parities reversed: カ 834Ah gives ガ 834Bh,
            // and after small ッ at 62h, ツ 8363h gives ヅ 8364h.
            if (dakuten) result = 0x8300 | (trail + 1);
        } else if (trail >= 0x63 && trail <= 0x68 && (trail & 1)) {
            if (dakuten) result = 0x8300 | (trail + 1);
        } else if (trail >= 0x6E && trail <= 0x7C && (trail - 0x6E) % 3 == 0) {
            result = 0x8300 | (trail + (dakuten ? 1 : 2));
        }
    }
    if (!result) return false;
    // The plain kana is deleted first, so that the new one is typed in its place at the cursor.
    ImeSendKey(data->compositionField, VU_VK_BACKSPACE, 8, 0);
    // The halves are swapped to put the lead byte low: が 82AAh is sent as AA82h.
    ImeTypeChar(data->compositionField, (uint16_t)((result >> 8) | (result & 0xFF) << 8),
                VU_KC_CHAR);
    VuInvalidateRect(window, &data->compositionArea, 0);
    return true;
}
