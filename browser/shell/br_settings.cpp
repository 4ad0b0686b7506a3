// The settings held in memory.
#include "br_settings.h"

Settings g_Settings;
uint8_t g_SettingFlags1, g_SettingFlags2;
