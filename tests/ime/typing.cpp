// Typing through the input method on the ready drive tree: the input script
// turns the input method on, types each sentence of READINGS.TXT in romaji,
// converts it with space and accepts it with Enter, a second Enter making
// the line end; a multi-line edit with the focus receives it all. A full
// stop typed with the input method off ends the run. The edit's text must
// then equal the engine's own conversion of each reading, clause by clause,
// line by line: what the front end adds (the hook, the translation, the
// romaji, the candidate list, the typed characters) must change nothing.
#include <pc/dosrt.h>
#include <pc/pc.h>
#include <string.h>

#include "kkc.h"
#include "mle_internal.h"
#include "vu.h"
#include "wstest_loop.h"

namespace {

constexpr int kMaxSentences = 256;
constexpr int kMaxCells = 80;
constexpr int kTextSize = 32768;

AnchorBlock* g_anchor;
VuHandle g_mle;
bool g_done;

// Up to count bytes of the edit's text from off, with LF line ends, into
// buf (size bytes): the bytes exported.
int32_t Export(int32_t off, int32_t count, char* buf, uint32_t size) {
    VuSendMessage(g_mle, VM_MLESETTRANSFERFORMAT, 1, 0);
    VuSendMessage(g_mle, VM_MLESETIMPORTEXPORT, (uint32_t)(uintptr_t)buf, size);
    return VuSendMessage(g_mle, VM_MLEEXPORT, (uint32_t)(uintptr_t)&off,
                         (uint32_t)(uintptr_t)&count);
}

int32_t HostProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_CONTROLNOTIFY && (p1 >> 16) == MLEN_CHANGED) {
        const int32_t n = VuSendMessage(g_mle, VM_MLEQUERYTEXTLENGTH, 0, 0);
        if (n > 0 && !g_done) {
            // Only the last character matters: a full stop ends the run.
            static char last[4];
            Export(n - 1, 1, last, 1);
            if (last[0] == '.') {
                g_done = true;
                VuPostMessage(g_mle, VM_QUIT, 0, 0);
            }
        }
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

void Loop() {
    MessageRec m;
    long idle = 0;
    while (!g_done || VuPeekMessage(g_anchor, &m, 0, VM_QUIT, VM_QUIT, 0)) {
        if (VuPeekMessage(g_anchor, &m, 0, 0, 0, 1)) {
            if (m.msg == VM_QUIT) return;
            VuDispatchMessage(g_anchor, &m);
            idle = 0;
        } else if (++idle > 4000000) {
            dos_printf("FAILED: no full stop\n");
            return;
        } else {
            WsTestIdle();  // where the script's next key comes
        }
    }
}

// The readings, one a line (Shift-JIS hiragana).
int ReadReadings(char (*out)[64]) {
    DOS_FILE* f = dos_fopen("C:\\IME\\READINGS.TXT", "rb");
    if (!f) return -1;
    int n = 0;
    char line[128];
    while (n < kMaxSentences && dos_fgets(line, sizeof line, f)) {
        size_t len = strcspn(line, "\r\n");
        if (!len || len >= sizeof out[0]) continue;
        memcpy(out[n], line, len);
        out[n][len] = 0;
        n++;
    }
    dos_fclose(f);
    return n;
}

// The engine's own conversion of a reading, all at once: each clause's
// converted text, or its reading when it has none.
bool Convert(KkcContext* ctx, KkcDictionarySet* set, const char* reading, char* out, int size) {
    static CharCell cells[kMaxCells + 1];
    memset(cells, 0, sizeof cells);
    int count = 0;
    for (const char* p = reading; *p && count < kMaxCells;) {
        const uint8_t b = (uint8_t)*p;
        const int n = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && p[1] ? 2 : 1;
        memcpy(cells[count++].ch, p, (size_t)n);
        p += n;
    }
    ClauseNode input = {};
    input.cells = cells;
    input.cellCount = (uint16_t)count;
    ClauseNode* result = nullptr;
    if (KkcConvertString(ctx, &input, set, 0x101, 0, 0, 1, 0, &result)) return false;
    int at = 0;
    for (ClauseNode* c = result; c; c = c->next) {
        if (c->text && c->textLength) {
            if (at + c->textLength >= size) break;
            memcpy(out + at, c->text, c->textLength);
            at += c->textLength;
        } else {
            for (int i = 0; i < c->cellCount; i++) {
                const int n = (int)strlen(c->cells[i].ch);
                if (at + n >= size) break;
                memcpy(out + at, c->cells[i].ch, (size_t)n);
                at += n;
            }
        }
    }
    out[at] = 0;
    KkcFreeClauses(result);
    return true;
}

void PrintBytes(const char* label, const char* s, int n) {
    dos_printf("%s", label);
    for (int i = 0; i < n; i++) dos_printf(" %02X", (uint8_t)s[i]);
    dos_printf("\n");
}

}  // namespace

int dos_main(int, char**) {
    static char readings[kMaxSentences][64];
    const int count = ReadReadings(readings);
    if (count <= 0) {
        dos_printf("FAILED: no readings\n");
        return 1;
    }
    g_anchor = VuInitialize(0);
    if (!g_anchor) {
        dos_printf("FAILED: VuInitialize\n");
        return 1;
    }
    VuShowPointer(VU_HWND_DESKTOP, 0);
    QueueRec* q = VuCreateQueue(g_anchor, 40);
    VuRegisterClass(g_anchor, VuClassName("Host"), HostProc, 0, 0);
    VuHandle host =
        VuCreateWindow(1, VuClassName("Host"), "", 0, 0, 0, 10, 10, 0, VU_HWND_TOP, 1, 0, 0);
    g_mle = VuCreateWindow(1, VuClassId(10), "", VU_STYLE_VISIBLE | (uint32_t)MLS_BORDER, 20, 60,
                           600, 400, host, VU_HWND_TOP, 7, 0, 0);
    if (!q || !host || !g_mle) {
        dos_printf("FAILED: windows\n");
        return 1;
    }
    VuSendMessage(g_mle, VM_MLESETTEXTLIMIT, kTextSize - 1, 0);
    VuSetFocus(VU_HWND_DESKTOP, g_mle);
    VuSendMessage(g_mle, VM_SETFOCUS, host, 1);
    dos_printf("ready: %d sentences\n", count);
    Loop();

    static char text[kTextSize];
    const int32_t got =
        Export(0, VuSendMessage(g_mle, VM_MLEQUERYTEXTLENGTH, 0, 0), text, sizeof text - 1);
    text[got > 0 ? got : 0] = 0;

    // The engine on its own, from the same dictionaries.
    KkcContext* ctx = nullptr;
    KkcDictionarySet* set = nullptr;
    char profile[80];
    VuQueryProfileString(VU_USER_PROFILE, "VU_ControlPanel", "DictionaryProfile", ".\\MVUDCT.PRO",
                         profile, sizeof profile);
    if (KkcCreateContext(&ctx) || KkcCreateDictionarySet(&set) ||
        KkcLoadProfile(set, profile, "", "") || KkcOpenDictionaries(set)) {
        dos_printf("FAILED: the engine's own dictionaries\n");
        return 1;
    }
    int same = 0, converted = 0;
    const char* at = text;
    for (int i = 0; i < count; i++) {
        char want[256];
        if (!Convert(ctx, set, readings[i], want, sizeof want)) {
            dos_printf("FAILED: the engine cannot convert sentence %d\n", i + 1);
            break;
        }
        if (strcmp(want, readings[i])) converted++;
        const char* end = strchr(at, '\n');
        const int n = end ? (int)(end - at) : (int)strlen(at);
        if (i == 0 || i == count - 1) PrintBytes(i ? "last:" : "first:", at, n);
        if (n != (int)strlen(want) || memcmp(at, want, (size_t)n)) {
            dos_printf("sentence %d differs\n", i + 1);
            PrintBytes("  typed:", at, n);
            PrintBytes("  engine:", want, (int)strlen(want));
        } else {
            same++;
        }
        at = end ? end + 1 : at + n;
    }
    dos_printf("%d of %d sentences as the engine converts them (%d with kanji or other text)\n",
               same, count, converted);
    dos_printf("rest: [%s]\n", at);
    KkcCloseDictionaries(set);
    VuDestroyWindow(g_mle);
    VuDestroyQueue(q);
    VuTerminate(g_anchor);
    return 0;
}
