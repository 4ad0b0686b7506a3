// Conversion driving: the engine started once, the composition converted as
// if typed, and the keys that choose, accept or cancel while converting.
// Accepted text goes into the line field and the clauses not yet accepted
// stand in the composition field, so the two fields always hold what the
// bar shows.
#include <string.h>

#include "ctl.h"
#include "ime.h"
#include "ime_convert.h"
#include "kkc.h"
#include "kkc_internal.h"
#include "vu_keyboard.h"
#include "vu_paint.h"
#include "vu_profile.h"
#include "vu_queue.h"
#include "vu_window.h"
#include "vu_words.h"

ImeConversionState g_ImeConversion;

namespace {

constexpr char kSection[] = "VU_ControlPanel";

// Whether the dictionary set has a learning dictionary open, so that a
// learned choice is written back to it.
bool g_learning;

ImeConversionState& G() { return g_ImeConversion; }

void Alarm() { VuAlarm(VU_HWND_DESKTOP, VU_ALARM_WARNING); }

void Check(uint32_t error) {
    if (error) Alarm();
}

bool Opened(uint32_t error) {
    return error == 0 || error == KKC_ERR_NO_DICTIONARY || error == KKC_ERR_SOME_DICTIONARIES;
}

// A dictionary set with the profile's system dictionaries and, when named,
// the learning dictionary and the user word list. Answers whether the named
// ".WLD" files opened (a set whose opening failed has nothing open).
bool MakeDictionaries(const char* learning, const char* userWords) {
    ImeConversionState& g = G();
    g.dictionaries = nullptr;
    Check(KkcCreateDictionarySet(&g.dictionaries));
    Check(KkcLoadProfile(g.dictionaries, g.profilePath, "", ""));
    uint32_t named = 0;
    if (*learning || *userWords)
        named = KkcLoadProfile(g.dictionaries, nullptr, learning, *userWords ? userWords : nullptr);
    Check(named);
    uint32_t opened = KkcOpenDictionaries(g.dictionaries);
    Check(opened);
    g_learning = *learning && !named && Opened(opened);
    return !named && Opened(opened);
}

// Closes every file of the set, the system dictionaries' too.
void ReleaseDictionaries() {
    ImeConversionState& g = G();
    if (!g.dictionaries) return;
    KkcCloseDictionaries(g.dictionaries);
    DictSetProfile(g.dictionaries, nullptr);
    g.dictionaries = nullptr;
    g_learning = false;
}

// The ".WLD" files the profile names, kept for opening the set again.
char g_learningPath[80], g_userPath[80];

// When a ".WLD" file cannot be opened, the one that still opens goes on
// with the system dictionaries, or they go on alone.
void OpenDictionaries() {
    const char* learning = g_learningPath;
    const char* userWords = g_userPath;
    if (MakeDictionaries(learning, userWords) || !(*learning || *userWords)) return;
    if (*learning && *userWords) {
        ReleaseDictionaries();
        if (MakeDictionaries(learning, "")) return;
        ReleaseDictionaries();
        if (MakeDictionaries("", userWords)) return;
    }
    ReleaseDictionaries();
    MakeDictionaries("", "");
}

// The learning dictionary is written back by closing it: the engine
// replaces the whole file, so a program stopped at any moment leaves the
// old or the new file. Opening again reads what was written.
void SaveLearning() {
    ImeConversionState& g = G();
    Check(KkcCloseDictionaries(g.dictionaries));
    uint32_t opened = KkcOpenDictionaries(g.dictionaries);
    if (Opened(opened)) return;
    Alarm();
    ReleaseDictionaries();
    OpenDictionaries();
}

// A choice other than the text the conversion gave is learned at once, so
// that the next conversion of the reading offers it first.
void Learn(const ClauseNode* clause, const char* chosen, int chosenLength) {
    ImeConversionState& g = G();
    char reading[IME_CHOICE_SIZE];
    const int rl = ImeClauseReading(clause, reading, sizeof reading);
    if (!g_learning || !rl || !chosenLength) return;
    if (KkcLearn(g.dictionaries, reading, (uint16_t)rl, chosen, (uint16_t)chosenLength) == 0)
        SaveLearning();
}

void TypeInto(VuHandle field, const char* text, int length) {
    for (int i = 0; i < length;) {
        const int n = ImeCharBytes(text + i, (uint32_t)(length - i));
        uint16_t ch = (uint8_t)text[i];
        if (n == 2) ch = (uint16_t)(ch | (uint8_t)text[i + 1] << 8);
        ImeTypeChar(field, ch, VU_KC_CHAR);
        i += n;
    }
}

void TypeClauseText(VuHandle field, const ClauseNode* clause) {
    char text[256];
    TypeInto(field, text, ImeClauseText(clause, text, sizeof text));
}

void TypeClauseReading(VuHandle field, const ClauseNode* clause) {
    char text[256];
    TypeInto(field, text, ImeClauseReading(clause, text, sizeof text));
}

int TextLength(const ClauseNode* clause) {
    char text[256];
    return ImeClauseText(clause, text, sizeof text);
}

// What can still be typed into a field: typed text replaces the selection.
int Room(VuHandle field, int limit) {
    const uint32_t sel = (uint32_t)VuSendMessage(field, VM_ENTRYQUERYSEL, 0, 0);
    const int start = (int)(sel & 0xFFFF), end = (int)(sel >> 16);
    return limit - VuQueryWindowTextLength(field) + (end > start ? end - start : start - end);
}

// Select all and the delete key, as the field's own editing does it.
void DeleteAll(VuHandle field) {
    VuSendMessage(field, VM_ENTRYSETSEL, 0xFFFF0000u, 0);
    ImeSendKey(field, VU_VK_DELETE, 0, 0);
}

void FreeClauses() {
    ImeConversionState& g = G();
    KkcFreeClauses(g.clauses);
    g.clauses = nullptr;
    g.clauseIndex = 0;
}

// The chosen item's text. A text the choice block cannot hold whole is
// refused rather than cut.
int ReadChoice(char* out) {
    ImeConversionState& g = G();
    int32_t index = VuSendMessage(g.list, VM_LISTQUERYSELECTION, 0xFFFFFFFFu, 0);
    if (index < 0) index = g.selection;
    const int32_t length = VuSendMessage(g.list, VM_LISTQUERYITEMTEXTLENGTH, (uint32_t)index, 0);
    if (length <= 0 || length > (int32_t)IME_CHOICE_SIZE - 1) return -1;
    const uint32_t p1 = (uint32_t)(uint16_t)index | (uint32_t)IME_CHOICE_SIZE << 16;
    return VuSendMessage(g.list, VM_LISTQUERYITEMTEXT, p1, (uint32_t)(uintptr_t)out);
}

// Stores the chosen item as the current clause's text and learns it when it
// is not what the conversion gave. The line must take the chosen text and
// `more` bytes after it whole; otherwise nothing changes.
bool TakeChoice(ImeWindowData* data, int more) {
    ImeConversionState& g = G();
    char chosen[IME_CHOICE_SIZE];
    const int n = ReadChoice(chosen);
    ClauseNode* clause = ImeClauseAt(g.clauseIndex);
    if (n <= 0 || !clause || n + more > Room(data->lineField, IME_LINE_LIMIT)) return false;
    char given[256];
    const int gl = ImeClauseText(clause, given, sizeof given);
    const bool changed = gl != n || memcmp(given, chosen, (size_t)n) != 0;
    if (!ImeStoreChoice(g.clauseIndex, chosen)) return false;
    if (changed) Learn(clause, chosen, n);
    return true;
}

uint32_t Cancel(VuHandle window, ImeWindowData* data) {
    ImeConversionState& g = G();
    ImeDestroyList();
    VuInvalidateRect(window, &data->compositionArea, 0);
    DeleteAll(data->compositionField);
    for (ClauseNode* c = ImeClauseAt(g.clauseIndex); c; c = c->next)
        TypeClauseReading(data->compositionField, c);
    FreeClauses();
    return IME_COMPOSING;
}

uint32_t AcceptAll(VuHandle window, ImeWindowData* data) {
    ImeConversionState& g = G();
    int more = 0;
    for (ClauseNode* c = ImeClauseAt(g.clauseIndex); c && c->next; c = c->next)
        more += TextLength(c->next);
    if (!TakeChoice(data, more)) {
        Alarm();
        return IME_CONVERTING;
    }
    ImeDestroyList();
    DeleteAll(data->compositionField);
    for (ClauseNode* c = ImeClauseAt(g.clauseIndex); c; c = c->next)
        TypeClauseText(data->lineField, c);
    VuInvalidateRect(window, &data->compositionArea, 0);
    FreeClauses();
    return IME_IDLE;
}

uint32_t AcceptClause(VuHandle window, ImeWindowData* data) {
    ImeConversionState& g = G();
    if (!TakeChoice(data, 0)) {
        Alarm();
        return IME_CONVERTING;
    }
    ImeDestroyList();
    DeleteAll(data->compositionField);
    ClauseNode* clause = ImeClauseAt(g.clauseIndex);
    TypeClauseText(data->lineField, clause);
    VuInvalidateRect(window, &data->compositionArea, 0);
    if (!clause->next) {
        FreeClauses();
        return IME_IDLE;
    }
    g.clauseIndex++;
    ClauseNode* candidates = ImeClauseCandidates(clause->next);
    const bool shown = ImeShowCandidates(window, data, candidates);
    KkcFreeClauses(candidates);
    for (ClauseNode* c = clause->next; c; c = c->next)
        (shown ? TypeClauseText : TypeClauseReading)(data->compositionField, c);
    if (shown) return IME_CONVERTING;
    // Without a list the rest is composed again.
    Alarm();
    FreeClauses();
    return IME_COMPOSING;
}

uint32_t Discard(VuHandle window, ImeWindowData* data) {
    VuSendMessage(data->compositionField, VM_ENTRYSETSEL, 0xFFFF0000u, 0);
    VuSendMessage(data->compositionField, VM_ENTRYCLEAR, 0, 0);
    ImeDestroyList();
    FreeClauses();
    VuInvalidateRect(window, &data->compositionArea, 0);
    return IME_IDLE;
}

int32_t Count() { return VuSendMessage(G().list, VM_LISTQUERYCOUNT, 0, 0); }

int32_t TopIndex() { return VuSendMessage(G().list, VM_LISTQUERYTOPINDEX, 0, 0); }

void SetTopIndex(int32_t index) {
    VuSendMessage(G().list, VM_LISTSETTOPINDEX, (uint32_t)(index < 0 ? 0 : index), 0);
}

void PageUp() {
    const int16_t sel = G().selection;
    if (sel == 0) return;
    if (sel <= (int16_t)IME_PAGE) {
        ImeMoveSelection(0);
        return;
    }
    const int32_t top = TopIndex();
    ImeMoveSelection((int16_t)(sel - IME_PAGE));
    if (top > sel - (int32_t)IME_PAGE) SetTopIndex(top - IME_PAGE);
}

void PageDown() {
    const int32_t count = Count(), last = count - 1;
    const int16_t sel = G().selection;
    if (sel >= last) return;
    const int32_t top = TopIndex();
    const int32_t next = sel + (int32_t)IME_PAGE > last ? last : sel + (int32_t)IME_PAGE;
    ImeMoveSelection((int16_t)next);
    // top + 8 is already the first row out of view: the page turns there.
    if (next >= top + (int32_t)IME_PAGE)
        SetTopIndex(top + 2 * (int32_t)IME_PAGE >= last ? count - 7 : top + IME_PAGE);
}

}  // namespace

void ImeStartEngine(void) {
    ImeConversionState& g = G();
    Check(KkcInitialize());
    strcpy(g.profilePath, ".\\mvudct.pro");
    VuQueryProfileString(VU_USER_PROFILE, kSection, "DictionaryProfile", ".\\MVUDCT.PRO",
                         g.profilePath, sizeof g.profilePath);
    Check(KkcCreateContext(&g.context));
    // Learning and user words are used only where the profile names their
    // files.
    g_learningPath[0] = g_userPath[0] = 0;
    VuQueryProfileString(VU_USER_PROFILE, kSection, "LearningDictionary", "", g_learningPath,
                         sizeof g_learningPath);
    VuQueryProfileString(VU_USER_PROFILE, kSection, "UserDictionary", "", g_userPath,
                         sizeof g_userPath);
    OpenDictionaries();
    g.cells = (CharCell*)PoolAlloc(IME_CELLS * sizeof(CharCell));
    g.clauses = nullptr;
    g.clauseIndex = 0;
    g.list = 0;
    g.shown = 0;
}

ClauseNode* ImeConvertText(const char* text, uint32_t length) {
    ImeConversionState& g = G();
    if (!g.cells || !text) return nullptr;
    uint32_t count = 0;
    for (uint32_t i = 0; i < length && text[i];) {
        // More characters than the cells hold: refused, not cut.
        if (count == IME_CELLS) return nullptr;
        const int n = ImeCharBytes(text + i, length - i);
        CharCell& cell = g.cells[count++];
        memset(&cell, 0, sizeof cell);
        memcpy(cell.ch, text + i, (size_t)n);
        i += (uint32_t)n;
    }
    if (!count) return nullptr;
    ClauseNode input{};
    input.cells = g.cells;
    ClauseNode* result = nullptr;
    // As if typed one character after another, then the final call.
    for (uint32_t n = 1; n <= count; n++) {
        input.cellCount = (uint16_t)n;
        result = nullptr;
        KkcConvertString(g.context, &input, g.dictionaries, 0x101, 0, 0, 0, 0, &result);
        KkcFreeClauses(result);
    }
    result = nullptr;
    if (KkcConvertString(g.context, &input, g.dictionaries, 0x101, 0, 0, 1, 0, &result)) {
        KkcFreeClauses(result);
        return nullptr;
    }
    return result;
}

uint32_t ImeStartConversion(VuHandle window, ImeWindowData* data) {
    ImeConversionState& g = G();
    const int32_t length = VuQueryWindowTextLength(data->compositionField);
    if (length <= 0) return 0;
    char* text = (char*)PoolAlloc((uint32_t)length + 1);
    if (!text) return 0;
    const int32_t got = VuQueryWindowText(data->compositionField, length + 1, text);
    ClauseNode* clauses = got > 0 ? ImeConvertText(text, (uint32_t)got) : nullptr;
    PoolFree(text);
    if (!clauses) return 0;
    // The converted clauses replace the reading whole, or not at all.
    int total = 0;
    for (ClauseNode* c = clauses; c; c = c->next) total += TextLength(c);
    if (total > (int)IME_COMPOSITION_LIMIT) {
        Alarm();
        KkcFreeClauses(clauses);
        return 0;
    }
    ImeDestroyList();
    FreeClauses();
    g.clauses = clauses;
    g.clauseIndex = 0;
    DeleteAll(data->compositionField);
    for (ClauseNode* c = clauses; c; c = c->next) TypeClauseText(data->compositionField, c);
    ClauseNode* candidates = ImeClauseCandidates(clauses);
    const bool shown = ImeShowCandidates(window, data, candidates);
    KkcFreeClauses(candidates);
    VuInvalidateRect(window, &data->compositionArea, 0);
    if (!shown) {
        // Without a list there is no conversion: the reading comes back.
        Alarm();
        Cancel(window, data);
    }
    return 0;
}

uint32_t ImeCandidateCommand(VuHandle window, ImeWindowData* data, uint16_t code) {
    ImeConversionState& g = G();
    if (VuQueryWindowTextLength(data->compositionField) <= 0) {
        // Nothing left to convert: nothing of the conversion may stay.
        ImeDestroyList();
        FreeClauses();
        return IME_IDLE;
    }
    if (!g.list) {
        FreeClauses();
        return IME_COMPOSING;
    }
    const int32_t last = Count() - 1;
    switch (code) {
        case VU_VK_BACKSPACE:
        case IME_CMD_CTRL_SPACE: return Cancel(window, data);
        case VU_VK_NEWLINE:
        case VU_VK_ENTER: return AcceptAll(window, data);
        case VU_VK_RIGHT: return AcceptClause(window, data);
        case VU_VK_ESC: return Discard(window, data);
        case VU_VK_SPACE:
        case IME_CMD_SPACE: ImeMoveSelection(g.selection >= last ? 0 : g.selection + 1); break;
        case VU_VK_UP:
            if (g.selection > 0) ImeMoveSelection(g.selection - 1);
            break;
        case VU_VK_DOWN:
            if (g.selection < last) ImeMoveSelection(g.selection + 1);
            break;
        case VU_VK_HOME: ImeMoveSelection(0); break;
        case VU_VK_END:
            ImeMoveSelection((int16_t)last);
            SetTopIndex(last + 1 - (int32_t)IME_PAGE);
            break;
        case VU_VK_PAGEUP: PageUp(); break;
        case VU_VK_PAGEDOWN: PageDown(); break;
    }
    return IME_CONVERTING;
}

void ImeCloseCandidates(VuHandle window, ImeWindowData* data) {
    if (!G().list && !G().clauses) return;
    Discard(window, data);
    g_Ime.state = IME_IDLE;
}

void ImeStopEngine(void) {
    ImeConversionState& g = G();
    ImeDestroyList();
    FreeClauses();
    ReleaseDictionaries();
    g.context = nullptr;
    PoolFree(g.cells);
    g.cells = nullptr;
}
