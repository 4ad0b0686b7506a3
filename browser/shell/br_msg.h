// The browser's numbered texts and its dialog module, both resource
// modules chosen by the user's country, and the small helpers many parts
// of the browser share.
#pragma once
#include <stdint.h>

#include "vu_resource.h"
#include "vu_types.h"

enum : uint32_t { BR_MESSAGE_SLOTS = 299 };

extern char* g_BrMessages[BR_MESSAGE_SLOTS];
extern ResourceModule* g_BrDialogModule;

int BrMakeResourcePath(const char* base, char path[256]);
int BrLoadMessageTable(void);
void BrFreeMessageTable(void);
const char* BrGetMessageText(uint32_t number);
int BrLoadDialogModule(void);
void BrFreeDialogModule(void);
// Runs dialog id of the dialog module; 0xFFFF when the module is not loaded.
uint32_t BrRunDialog(VuHandle parent, VuHandle owner, VuWindowProc proc, uint32_t id,
                     void* createData);
void BrCenterWindow(VuHandle window);
// Dialog 201; create data: a buffer of at least 256 bytes that receives
// "user:password".
int32_t BrUserPasswordDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2);

bool BrIsGeneratedUrl(const char* text);
uint8_t BrMergeStyle(uint8_t style, uint8_t change);
int BrHexDigitValue(int ch);
uint32_t BrMakeRgb(uint32_t red, uint32_t green, uint32_t blue);
void BrShortenText(char* text);
// True when the text's last character is a backslash (under code page 932
// never the second byte of a double-byte character).
bool BrEndsWithBackslash(const char* text);
// File names made from URLs; buffer holds at least 256 bytes.
void BrUrlToFileName(const char* url, char* buffer);
void BrImageFileName(const char* url, char* buffer);
void BrPageFileName(const char* url, char* buffer);
