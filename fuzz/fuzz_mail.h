// What the mail client's targets share: the mail folder C:\MAIL on the test
// PC's drive C, named by the settings, and user profiles of code pages 850
// and 932 to switch between per input.
#pragma once
#include <stdlib.h>

#include <string>

#include "br_settings.h"
#include "fuzz_drive.h"
#include "mail.h"
#include "vu_profile.h"

// Makes C:\MAIL on the running PC and names it the mail folder; false when
// the folder could not be made.
inline bool FuzzMailFolder() {
    static char folder[] = "C:\\MAIL";
    g_Settings.mailfolder = folder;
    return dos_mkdir(folder) == 0;
}

// The PC booted with drive C on a scratch folder (see FuzzDriveBoot) and
// the mail folder on it; answers the scratch folder.
inline std::string FuzzMailBoot(const char* tag) {
    const std::string dir = FuzzDriveBoot(tag);
    if (!FuzzMailFolder()) abort();
    return dir;
}

// User profiles that choose code page 850 or 932, made once.
struct FuzzCodePages {
    ProfileHandle* western = nullptr;
    ProfileHandle* japanese = nullptr;
    void Make() {
        static const char w[] = "[VU_ControlPanel]\r\nCodePage=850\r\n";
        static const char j[] = "[VU_ControlPanel]\r\nCodePage=932\r\n";
        western = VuProfileFromText("MVU.INI", w, sizeof w - 1);
        japanese = VuProfileFromText("MVU.INI", j, sizeof j - 1);
        if (!western || !japanese) abort();
    }
    // The user profile of code page 932 when dbcs, else of 850.
    void Use(bool dbcs) const { g_vuUserProfile = dbcs ? japanese : western; }
};
