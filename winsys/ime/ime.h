// The input method's front end: the input-method window (class #80, one per
// program, created by the window system at start-up as a child of the object
// window), the conversion it drives with its candidate list, and the
// keyboard translation of every key it takes.
#pragma once
#include <stdint.h>

#include "vu_types.h"

struct ClauseNode;
struct CharCell;
struct KkcContext;
struct KkcDictionarySet;
struct MessageRec;
struct PresSpace;
struct AnchorBlock;

#pragma pack(push, 1)
// Window word 0 of the input-method window.
struct ImeWindowData {
    uint32_t active;  // 1 while shown on the desktop
    uint16_t mode;    // IME_MODE_JAPANESE: keys are processed
    VuHandle lineField;
    char lineCopy[256];  // the line as last fetched for drawing
    VuHandle compositionField;
    Rect compositionArea;  // where the line is drawn
    VuHandle savedFocus;
    uint8_t reserved[53];
};
static_assert(sizeof(ImeWindowData) == 343, "the input-method window's data is 343 bytes");

// What the translation is given of a hooked key.
struct ImeKeyInput {
    uint16_t flags;  // VM_CHAR flags: 1 character, 2 virtual key, 4 scan code, 8 Shift,
                     // 0x10 Ctrl, 0x20 Alt, 0x40 released
    uint8_t repeat;
    uint8_t scan;
    uint16_t ch;     // low byte for single-byte characters
    uint16_t vk;     // with flag 2
    uint8_t status;  // IME_ST_ bits
};
static_assert(sizeof(ImeKeyInput) == 9, "translation input");

// What a key stands for: a command, or (code 0) a text.
struct ImeKeyEvent {
    uint16_t code;  // 0 a character key; else a virtual key or an IME_CMD_ code
    char text[8];   // Shift-JIS, NUL-terminated
    uint8_t scan;   // single-byte results only
    uint8_t reserved1;
    uint8_t reserved2[4];
};
static_assert(sizeof(ImeKeyEvent) == 16, "key event");
#pragma pack(pop)

enum : uint16_t { IME_MODE_JAPANESE = 8 };

// Translation status bits.
enum : uint8_t {
    IME_ST_FULL = 0x01,
    IME_ST_KATAKANA = 0x02,
    IME_ST_HIRAGANA = 0x04,
    IME_ST_ROMAJI = 0x40,
};

// Translation answers besides 0 (ROMAJI_HELD, 3000h, is the romaji
// converter's).
enum : uint32_t { IME_KEY_NONE = 0x3012 };

// Command codes beside the window system's virtual keys.
enum : uint16_t {
    IME_CMD_ALPHANUMERIC = 128,
    IME_CMD_KATAKANA = 129,
    IME_CMD_HIRAGANA = 130,
    IME_CMD_WIDTH = 133,
    IME_CMD_ROMAJI = 134,
    IME_CMD_DEACTIVATE = 160,
    IME_CMD_SPACE = 161,
    IME_CMD_CTRL_SPACE = 162,
    IME_CMD_NONE_167 = 167,
    IME_CMD_NONE_168 = 168,
    IME_CMD_NONE_169 = 169,
    IME_CMD_KIND = 238,
};

// Conversion states.
enum : uint32_t { IME_IDLE = 0, IME_COMPOSING = 1, IME_CONVERTING = 2 };

enum : uint32_t {
    IME_LINE_LIMIT = 255,
    IME_COMPOSITION_LIMIT = 40,
    IME_TIMER = 1010,
    IME_TIMER_MS = 50,
    IME_LIST_ID = 222,
    IME_CELLS = 80,
    IME_PAGE = 8,
};

// The input method's program-wide state.
struct ImeProgramState {
    VuHandle window;  // the input-method window, for the hook
    uint32_t state;   // IME_IDLE, IME_COMPOSING, IME_CONVERTING
    uint16_t savedMode;
    VuHandle target;  // the window of the last key the hook took
    uint32_t targetStyle;
    int romajiHeld;
    int kind;       // 0 hiragana, 1 katakana, 2 alphanumeric
    int romajiOff;  // 0 romaji input on, 1 off
    int width;      // 0 full, 1 half
    int katakanaWidth, alphanumericWidth;
    uint16_t scrollOffset;
};
extern ImeProgramState g_Ime;

// The conversion's program-wide state.
struct ImeConversionState {
    KkcContext* context;
    KkcDictionarySet* dictionaries;
    char profilePath[80];
    CharCell* cells;  // IME_CELLS cells from the engine's pool
    ClauseNode* clauses;
    uint16_t clauseIndex;
    VuHandle list;  // the candidate list box while it exists
    int shown;
    int16_t selection;
    int32_t listX, listY;
};
extern ImeConversionState g_ImeConversion;

// Keyboard translation (ime_keys.cpp): 0, ROMAJI_HELD or IME_KEY_NONE.
uint32_t ImeTranslateKey(const ImeKeyInput* in, ImeKeyEvent* out);

// Conversion and the candidate list (ime_convert.cpp, ime_candidates.cpp).
void ImeStartEngine(void);
// The clause list of a text (Shift-JIS, length bytes), converted as if
// typed; null when nothing came of it.
ClauseNode* ImeConvertText(const char* text, uint32_t length);
uint32_t ImeStartConversion(VuHandle window, ImeWindowData* data);
uint32_t ImeCandidateCommand(VuHandle window, ImeWindowData* data, uint16_t code);
void ImePaintCandidates(VuHandle window, ImeWindowData* data, PresSpace* ps);
// Closes an open candidate list as escape does (deactivation).
void ImeCloseCandidates(VuHandle window, ImeWindowData* data);
// Closes the dictionaries when the window goes (its program ends): the
// learning dictionary is written back and no file stays open past it.
void ImeStopEngine(void);

// The window (ime_window.cpp, ime_keycmd.cpp, ime_paint.cpp, ime_type.cpp).
int32_t ImeWindowProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
ImeWindowData* ImeQueryWindowData(VuHandle window);
// The input hook (type 1, every queue); a look without removing (remove 0)
// only answers whether the message would be swallowed.
int32_t ImeInputHook(AnchorBlock* anchor, MessageRec* message, uint32_t remove);
void ImeTypeChar(VuHandle window, uint16_t ch, uint32_t flags);
void ImeTypeSpaceChar(VuHandle window, uint16_t ch);
void ImeSendKey(VuHandle window, uint16_t vk, uint16_t ch, uint32_t flags);
// Types a Shift-JIS text into a window, one message pair per character.
void ImeTypeText(VuHandle window, const char* text, uint32_t length);
bool ImePassKey(const ImeKeyEvent* key, uint32_t flags, ImeWindowData* data);
bool ImeHandleKey(VuHandle window, ImeWindowData* data, const ImeKeyEvent* key, uint32_t flags);
void ImeSendLine(VuHandle window, ImeWindowData* data);
void ImeAcceptComposition(ImeWindowData* data);
bool ImeApplyVoicedMark(VuHandle window, ImeWindowData* data, int mode);
void ImeFitBar(VuHandle window);
void ImePaintBar(VuHandle window, ImeWindowData* data, PresSpace* ps);
void ImePaintLine(VuHandle window, ImeWindowData* data, PresSpace* ps);
// The cursor cell's x from the composition area's left edge (the
// composition is drawn from there, the list opens there).
int32_t ImeCursorX(VuHandle window, ImeWindowData* data);
// The bar's 8 x 16 font, selected in a presentation space for the bar's
// painting and measuring (ImePaintCandidates is called with it selected).
void ImeSelectBarFont(PresSpace* ps);
void ImeReleaseBarFont(PresSpace* ps);
