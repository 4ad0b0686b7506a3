// The TCP/IP driver's protocol.ini under the target: the addresses the
// wizard took written in place of the old ones, the old file kept as
// protocol.nq0 (or, when the file was read-only, the new one left there).
#include <string.h>

#include "setup.h"
#include "setup_files.h"
#include "setup_profile_io.h"
#include "vu.h"
#include "vu_dos.h"

namespace {

// "%s に書き込みができませんでした。 %s という名前で保存しました。\n"
const char kReadOnly[] =
    "%s \x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xAA\x82\xC5\x82\xAB\x82"
    "\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81"
    "B %s \x82\xC6\x82\xA2\x82\xA4\x96\xBC\x91O\x82\xC5\x95\xDB\x91\xB6\x82"
    "\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B\n";
// "%s を更新しました。元のファイルを %s という名前でバックアップしました。\n"
const char kUpdated[] =
    "%s \x82\xF0\x8DX\x90V\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B\x8C\xB3\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0 %s \x82\xC6\x82\xA2\x82\xA4\x96\xBC\x91O\x82\xC5\x83o"
    "\x83"
    "b\x83N\x83"
    "A\x83"
    "b\x83v\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
    "B\n";

struct KeyLine {
    const char* key;
    const char* format;  // the key, then the value
    bool lan;            // replaced on a LAN connection only
};
// Tested in this order.
const KeyLine kKeys[] = {
    {"IPAddr", "  %s           = [%s]\r\n", true},  {"DNSAddr", "  %s          = [%s]\r\n", false},
    {"DNSBackAddr", "  %s      = [%s]\r\n", false}, {"GatewayAddr", "  %s      = [%s]\r\n", true},
    {"DefaultDomain", "  %s    = %s\r\n", true},    {"NetSubNetMask", "  %s    = [%s]\r\n", true},
};

const char* Value(const SetupBrowserValues* v, int key) {
    const char* values[] = {v->ipaddress,  v->dnsaddress1, v->dnsaddress2,
                            v->gwaddress1, v->domainname,  v->subnetmask};
    const char* value = values[key];
    // The domain alone stays empty; an empty address is written as none.
    return *value || key == 4 ? value : "0.0.0.0";
}

// The new text of protocol.ini from its old one.
void Rewrite(const SetupText& old, const SetupBrowserValues* v, bool lan, SetupText* out) {
    uint32_t at = 0;
    const char* text;
    uint32_t length;
    int feed;
    while (SetupNextLine(&old, &at, &text, &length, &feed)) {
        int key = -1;
        if (length && text[0] != '#' && text[0] != ';') {
            char line[256], found[256];
            // Only a key's own line is replaced; a longer line holds none.
            if (length < sizeof line) {
                memcpy(line, text, length);
                line[length] = 0;
                for (int k = 0; k < 6 && key < 0; k++)
                    if ((lan || !kKeys[k].lan) &&
                        SetupFindKey(line, kKeys[k].key, found, sizeof found))
                        key = k;
            }
        }
        if (key >= 0) {
            SetupTextPrintf(out, kKeys[key].format, kKeys[key].key, Value(v, key));
        } else {
            SetupTextAdd(out, text, length);
            if (feed) SetupTextAdd(out, "\r\n", 2);
        }
    }
    SetupTextAdd(out, "\x1A", 1);
}

}  // namespace

int SetupWriteProtocolIni(SetupBrowserValues* v, SetupState* s, SetupPaths* p) {
    if (!SetupPathIsSafe(p->targetDir)) return 0;
    const bool lan = strcmp(s->connection, kSetupDialUp) != 0;
    char ini[96], nq0[96];
    if (!SetupFormat(ini, sizeof ini, "%s\\NTSDOS\\PROTOCOL.INI", p->targetDir) ||
        !SetupFormat(nq0, sizeof nq0, "%s\\NTSDOS\\PROTOCOL.NQ0", p->targetDir))
        return 0;
    SetupUpperText(ini);
    SetupUpperText(nq0);
    SetupRecoverWhole(ini, kSetupFileLetters);
    SetupRecoverWhole(nq0, kSetupBackupLetters);
    // The copy step's own replacement of the backup, if it was stopped.
    SetupRecoverWhole(nq0, kSetupCopyLetters);
    SetupText raw;
    if (SetupReadBytes(ini, &raw)) return 0;
    SetupText old, out;
    SetupTextInit(&old);
    SetupTextInit(&out);
    int ok = 0;
    const bool readOnly = g_Setup.protocolReadOnly != 0;
    if (SetupReadText(ini, &old) == 0) {
        Rewrite(old, v, lan, &out);
        if (out.ok) {
            if (readOnly) {
                // The user's file (kept as protocol.nq0 by the copy step)
                // goes back under its name, read-only again; the new
                // settings wait in protocol.nq0.
                SetupText user;
                const int attributes = SetupGetAttributes(ini);
                // The user's text goes back first (until then protocol.nq0
                // is its only copy), read-only from the moment it has the
                // name.
                if (SetupReadBytes(nq0, &user) == 0) {
                    ok = SetupReplaceWhole(ini, kSetupFileLetters, user.data, user.size,
                                           (attributes < 0 ? 0 : attributes) | 1) == 0 &&
                         SetupReplaceWhole(nq0, kSetupBackupLetters, out.data, out.size) == 0;
                    SetupTextFree(&user);
                }
            } else {
                ok = SetupReplaceWhole(nq0, kSetupBackupLetters, raw.data, raw.size) == 0 &&
                     SetupReplaceWhole(ini, kSetupFileLetters, out.data, out.size) == 0;
            }
        }
    }
    SetupTextFree(&raw);
    SetupTextFree(&old);
    SetupTextFree(&out);
    if (!ok) return 0;
    if (s->mode != SETUP_MODE_RECONFIGURE) {
        char temp[96];
        if (SetupFormat(temp, sizeof temp, "%s\\TEMP", p->targetDir)) {
            VuSetDefaultDisk((uint32_t)((p->targetDir[0] | 0x20) - 'a' + 1));
            VuSetCurrentDir(temp);
        }
    }
    if (s->existing) {
        char text[300];
        SetupFormat(text, sizeof text, readOnly ? kReadOnly : kUpdated, ini, nq0);
        SetupMessage(text, kSetupTitle, VU_MB_OK | VU_MB_INFORMATION);
    }
    return 1;
}
