// The window-system profile's control-panel keys the setup reads and
// writes, the search for the input method's dictionary files and the
// dictionary profile that names them.
#include <stdio.h>
#include <string.h>

#include "pc/dosrt.h"
#include "setup.h"
#include "setup_profile_io.h"
#include "vu_codepage.h"
#include "vu_dos.h"
#include "vu_heap.h"
#include "vu_profile.h"

namespace {

const char kPanel[] = "VU_ControlPanel";
const char kDictLeaf[] = "data\\mvudct.pro";
const char* const kDictNames[] = {"$ZEKBASE.DCT", "ZEKZIPC2.DCT", "ZEKSMALL.DCT"};
enum { kMaxDicts = 5, kDictPath = 144 };

// Read: a migration takes the earlier installation's file, an overwrite
// the target's, otherwise MVU_INI names it. Written: a reconfiguration goes
// back to MVU_INI; an installation writes the target's file.
int WindowProfileName(char* out, size_t room, const char* dir, bool useEnv) {
    const char* env = useEnv ? dos_getenv("MVU_INI") : nullptr;
    if (env && *env) {
        if (strlen(env) >= room) return 0;
        strcpy(out, env);
        return 1;
    }
    return SetupJoinPath(out, room, dir, "data\\microvu.ini");
}

// The dictionary profile is replaced whole through two names beside it of
// its own, so that a write stopped part way is put right before the next
// reading.
int DictSiblings(const char* name, char* temp, char* backup, size_t room) {
    const size_t n = strlen(name);
    const char* dot = strrchr(name, '.');
    const char* sep = VuFindLastByte(name, '\\');
    const size_t stem = dot && (!sep || dot > sep) ? (size_t)(dot - name) : n;
    if (stem + 5 > room) return 0;
    memcpy(temp, name, stem);
    memcpy(temp + stem, ".NQT", 5);
    memcpy(backup, name, stem);
    memcpy(backup + stem, ".NQB", 5);
    return 1;
}

void RecoverDictProfile(const char* name) {
    char temp[260], backup[260];
    if (DictSiblings(name, temp, backup, sizeof temp)) VuRecoverReplacedFile(name, temp, backup);
}

// The last SYS line of the dictionary profile gives the dictionary
// directory: its path up to the last backslash.
void ReadDictDir(SetupState* s, const char* name) {
    RecoverDictProfile(name);
    uint32_t length = 0;
    char* text = SetupLoadFile(name, &length);
    if (!text) return;
    char value[260];
    char* at = text;
    while (char* line = SetupCutLine(&at, text + length)) {
        if (!SetupFindKey(line, "SYS", value, sizeof value)) continue;
        const char* path = value;
        while (*path == '"') path++;
        const char* last = VuFindLastByte(path, '\\');
        if (!last) continue;
        const size_t n = (size_t)(last - path);
        if (n >= sizeof s->dictDir) continue;
        memcpy(s->dictDir, path, n);
        s->dictDir[n] = 0;
    }
    SetupFreeFile(text, length);
}

// Every wanted dictionary file of one directory; the count found. *any
// tells whether the directory held any dictionary file at all.
int SearchDir(const char* dir, char (*found)[kDictPath], int count, bool* any) {
    *any = false;
    char pattern[260];
    if (!SetupJoinPath(pattern, sizeof pattern, dir, "*.DCT")) return count;
    uint8_t buf[VU_FINDREC_MIN_SIZE + 16];
    FindRec* rec = (FindRec*)buf;
    uint32_t search = 0, n = 1;
    if (VuFindFirst(pattern, &search, 0, rec, sizeof buf, &n, 1)) return count;
    *any = true;
    do {
        char name[16];
        SetupCopyText(name, sizeof name, rec->name);
        SetupUpperText(name);
        bool wanted = false;
        for (const char* d : kDictNames) wanted = wanted || strstr(name, d);
        if (wanted && count < kMaxDicts && SetupJoinPath(found[count], kDictPath, dir, rec->name))
            count++;
        n = 1;
    } while (VuFindNext(search, rec, sizeof buf, &n) == 0);
    VuFindClose(search);
    return count;
}

// The profile naming the dictionaries found, in the form the input method
// reads.
int WriteDictProfile(const char* name, char (*found)[kDictPath], int count) {
    char text[64 + kMaxDicts * (kDictPath + 8)];
    int n = snprintf(text, sizeof text,
                     "Profile for MicroVU FEP\nDESCRIPTION=\"MicroVU Dictionaries\"\n");
    for (int i = 0; i < count; i++)
        n += snprintf(text + n, sizeof text - (size_t)n, "SYS=\"%s\"\n", found[i]);
    text[n++] = 0x1A;
    char temp[260], backup[260];
    if (!DictSiblings(name, temp, backup, sizeof temp)) return 0;
    return VuReplaceFile(name, temp, backup, text, (uint32_t)n, nullptr) == 0;
}

// The wizard's names of the display drivers and the profile's.
const char* const kDrivers[][2] = {
    {"VESA", "SVGA(VESA)"}, {"CT", "CT(MinibookM7)"}, {"KVA", "KVA"}};

}  // namespace

int SetupReadWindowProfile(SetupState* s, SetupPaths* p) {
    const bool migrate = s->mode == SETUP_MODE_MIGRATE;
    char name[260];
    const char* dir = migrate ? p->oldDir : p->targetDir;
    const bool useEnv = !migrate && s->mode != SETUP_MODE_OVERWRITE;
    ProfileHandle* h = nullptr;
    int read = 0;
    if (WindowProfileName(name, sizeof name, dir, useEnv)) {
        h = VuOpenProfile(nullptr, name);
        read = h && !h->unread && SetupProfileFileExists(name);
    }
    if (!read) {
        if (h) VuCloseProfile(h);
        s->screenWidth = 640;
        s->screenHeight = 480;
        if (!migrate) SetupCopyText(s->video, sizeof s->video, "VGA");
        s->dictDir[0] = 0;
        return 0;
    }
    s->screenWidth = VuQueryProfileInt(h, kPanel, "cxScreen", 640);
    s->screenHeight = VuQueryProfileInt(h, kPanel, "cyScreen", 480);
    if (!migrate) {
        char driver[64];
        VuQueryProfileString(h, kPanel, "VideoDriver", "VGA", driver, sizeof driver);
        const char* wizard = "VGA";
        for (const auto& d : kDrivers)
            if (strcmp(driver, d[0]) == 0) wizard = d[1];
        SetupCopyText(s->video, sizeof s->video, wizard);
    }
    char dict[260];
    VuQueryProfileString(h, kPanel, "DictionaryProfile", "", dict, sizeof dict);
    VuCloseProfile(h);
    s->dictDir[0] = 0;
    if (dict[0]) ReadDictDir(s, dict);
    return 1;
}

int SetupWriteWindowProfile(SetupState* s, SetupPaths* p) {
    char name[260], dict[260];
    if (!SetupJoinPath(dict, sizeof dict, p->targetDir, kDictLeaf)) return 0;
    SetupUpperText(dict);
    int ok = 0;
    if (WindowProfileName(name, sizeof name, p->targetDir, s->mode == SETUP_MODE_RECONFIGURE)) {
        if (ProfileHandle* h = VuOpenProfile(nullptr, name)) {
            char b[16];
            bool good = true;
            snprintf(b, sizeof b, "%d", s->screenWidth);
            good = VuWriteProfileString(h, kPanel, "cxScreen", b) && good;
            snprintf(b, sizeof b, "%d", s->screenHeight);
            good = VuWriteProfileString(h, kPanel, "cyScreen", b) && good;
            const char* driver = "VGA";
            for (const auto& d : kDrivers)
                if (strcmp(s->video, d[1]) == 0) driver = d[0];
            good = VuWriteProfileString(h, kPanel, "VideoDriver", driver) && good;
            good = VuWriteProfileString(h, kPanel, "ResourcePath", p->targetDir) && good;
            good = VuWriteProfileString(h, kPanel, "FontPath", p->targetDir) && good;
            good = VuWriteProfileString(h, kPanel, "DictionaryProfile", dict) && good;
            good = good && !h->unread;
            // A key refused halfway leaves the file as it was.
            if (!good) h->changed = 0;
            ok = VuCloseProfile(h) && good;
        }
    }
    char found[kMaxDicts][kDictPath];
    if (SetupFindDictionaries(s->dictDir[0] ? s->dictDir : nullptr, found)) {
        int count = 0;
        while (count < kMaxDicts && found[count][0]) count++;
        if (!WriteDictProfile(dict, found, count)) ok = 0;
    }
    return ok;
}

int SetupFindDictionaries(const char* dir, char (*found)[144]) {
    for (int i = 0; i < kMaxDicts; i++) found[i][0] = 0;
    // The first place holding any dictionary file decides; only the wanted
    // ones found there are taken.
    const char* places[] = {"C:\\", "C:\\DOS", dir};
    for (const char* place : places) {
        if (!place || !*place) continue;
        bool any = false;
        const int count = SearchDir(place, found, 0, &any);
        if (any) return count > 0;
    }
    return 0;
}
