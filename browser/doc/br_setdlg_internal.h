// What the settings dialogs share: entry fields sized by their settings'
// keys, and check boxes.
#pragma once
#include <stdint.h>

#include "vu_types.h"

enum : uint32_t { BR_SETDLG_OK = 1, BR_SETDLG_CANCEL = 2 };

// Labels: item and text number.
struct BrSetDlgLabel {
    uint16_t item, text;
};
// The dialog's title, its labels and the OK and Cancel buttons' texts;
// the dialog is centred.
void BrSetDlgLabels(VuHandle dialog, uint32_t title, const BrSetDlgLabel* labels, int count);

// Entry field id limited to what the setting key keeps, showing value.
void BrSetDlgShowText(VuHandle dialog, uint32_t id, const char* key, const char* value);
// The field's text as the setting's new value: a heap copy no longer than
// the key keeps, cut on a whole character; the old value is freed (null
// when the copy could not be made).
void BrSetDlgTakeText(VuHandle dialog, uint32_t id, const char* key, char** setting);

void BrSetDlgCheck(VuHandle dialog, uint32_t id, bool on);
bool BrSetDlgChecked(VuHandle dialog, uint32_t id);

// The bytes of the whole characters of the text that fit in max bytes
// (code page 932: a double-byte character is never split).
uint32_t BrWholeChars(const char* text, uint32_t max);
// The text cut to at most max bytes without splitting a double-byte
// character of code page 932.
void BrCutText(char* text, uint32_t max);
// Clears memory that held a password; the stores are not left out as dead.
void BrForgetText(char* text, uint32_t size);
// A heap copy of the text (VuAlloc), or null.
char* BrDupText(const char* text);
