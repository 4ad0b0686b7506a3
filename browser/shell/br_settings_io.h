// Reading and writing the settings and the mail signature.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "br_settings.h"

bool CfgReadSettings(void);
bool CfgWriteSettings(void);
void CfgFreeSettings(void);
char* CfgReadSignature(void);
void CfgWriteSignature(void);
// Scrambles or unscrambles a stored password in place. Bytes 32..126 are
// scrambled; other bytes are kept as they are, so that every password
// comes back whole. It hides a password from a glance, nothing more.
void CfgScramblePassword(char* text);

// The longest value a text key keeps, its terminator included: the size
// of the buffer it is read into (0 for a key that holds no text).
uint32_t CfgTextSize(const char* key);

// Readers of outside text a fuzz target can call directly.
bool CfgIsOn(const char* value);
// Up to 16 comma-separated numbers into sizes (the rest 0).
void CfgParseHsize(const char* text, uint8_t sizes[16]);
// A settings profile from a text in memory: the keys read as
// CfgReadSettings reads them from a file (the signature file is not read).
bool CfgReadSettingsFromText(const char* text, size_t length);
