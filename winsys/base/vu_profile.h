// Profile files: INI-style texts held in memory, queried and edited there,
// and written back through a temporary file when a changed profile is closed.
#pragma once
#include <stdint.h>

#include "vu_types.h"

#pragma pack(push, 1)
struct ProfileHandle {
    uint32_t changed;   // set by every successful write or delete
    char* text;         // the whole file, followed by a zero byte
    uint32_t capacity;  // bytes allocated for text
    uint32_t length;    // bytes of text without the zero
    uint32_t unread;    // the file exists but could not be read: never rewrite it
    char fileName[1];   // as given to VuOpenProfile, zero-terminated
};

struct ProfileNames {
    uint32_t userNameLength;  // always 0
    char* userName;           // always 0
    uint32_t systemNameLength;
    char* systemName;  // the profile file name
};
#pragma pack(pop)

// Handle values 0 and -2 name the user profile.
static ProfileHandle* const VU_USER_PROFILE = (ProfileHandle*)(uintptr_t)0xFFFFFFFEu;

// The user profile and the full path chosen for it at start-up.
extern ProfileHandle* g_vuUserProfile;
extern char g_vuUserProfilePath[260];

// Called before each step of a save (0 to 6); a test stops the save there.
extern void (*g_vuProfileSaveStep)(int step);

ProfileHandle* VuOpenProfile(AnchorBlock* anchor, const char* fileName);
int32_t VuOpenUserProfile(void);
int32_t VuCloseProfile(ProfileHandle* handle);
int32_t VuCloseUserProfile(void);
int32_t VuQueryProfileInt(ProfileHandle* handle, const char* section, const char* key, int32_t def);
uint32_t VuQueryProfileString(ProfileHandle* handle, const char* section, const char* key,
                              const char* def, char* buffer, uint32_t size);
// Names are taken without their leading blanks, as lookups read lines; a
// name holding a line end or Ctrl-Z, or a key holding "=" or beginning with
// ";" or "[", is refused (0, nothing changed).
int32_t VuWriteProfileString(ProfileHandle* handle, const char* section, const char* key,
                             const char* value);
int32_t VuQueryProfileNames(AnchorBlock* anchor, ProfileNames* names);
int32_t VuResetProfile(AnchorBlock* anchor, ProfileNames* names);
int32_t VuTestControlPanelKey(const char* key, const char* value);

// Makes an open profile from a text already in memory (what VuOpenProfile
// does after reading the file). 0 when out of memory.
ProfileHandle* VuProfileFromText(const char* fileName, const void* text, uint32_t length);
