// The modem text channel: command strings sent through the link driver at
// the modem's pace, and everything the modem answers gathered in one text
// that keeps the newest characters when it runs full.
#include <string.h>

#include "dial.h"

namespace {

constexpr uint32_t kTextSize = 1024;
constexpr uint32_t kCharPauseMs = 56;  // after every character of a command
constexpr uint32_t kTildeMs = 1000;    // "~" in a command: a pause, not sent

char g_text[kTextSize];
uint32_t g_length;

// A zero byte (line noise) is not kept: it would end the text and hide the
// replies behind it.
void Append(uint8_t byte) {
    if (!byte) return;
    if (g_length < kTextSize - 1) {
        g_text[g_length++] = (char)byte;
    } else {
        memmove(g_text, g_text + 1, kTextSize - 2);
        g_text[kTextSize - 2] = (char)byte;
    }
    g_text[g_length] = 0;
}

}  // namespace

void DialClearModemText(void) {
    memset(g_text, 0, sizeof g_text);
    g_length = 0;
}

void DialCollectReplies(void) {
    uint8_t byte;
    while (DialReceiveByte(&byte)) Append(byte);
}

int DialModemTextHas(const char* word) { return word && strstr(g_text, word) ? 1 : 0; }

const char* DialModemText(void) { return g_text; }

uint32_t DialModemTextLength(void) { return g_length; }

void DialSendText(const char* text) {
    for (const char* c = text; c && *c; ++c) {
        if (*c == '~')
            DialDelay(kTildeMs);
        else
            DialSendByte((uint8_t)*c);
        DialDelay(kCharPauseMs);
    }
}

void DialSendCommand(const char* command) {
    DialSendText(command);
    DialSendByte('\r');
}
