// The TCP/IP stack's protocol.ini as a user, an editor or a damaged disk may
// leave it, rewritten by the setup with a LAN installation's addresses:
// the backup holds the old bytes exactly, the new file ends in its one
// end-of-file byte with nothing left beside the two, and rewriting the new
// file again changes nothing.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_drive.h"
#include "fuzz_util.h"
#include "setup.h"

namespace {

std::string g_dir;

std::string Ini() { return FuzzReadHostFile(g_dir + "/NQ/NTSDOS/PROTOCOL.INI"); }
std::string Nq0() { return FuzzReadHostFile(g_dir + "/NQ/NTSDOS/PROTOCOL.NQ0"); }

int Rewrite() {
    SetupState s{};
    SetupPaths p{};
    s.mode = SETUP_MODE_RECONFIGURE;  // the current directory stays
    strcpy(s.connection, "LAN");
    strcpy(p.targetDir, "C:\\NQ");
    return SetupWriteProtocolIni(&g_SetupValues, &s, &p);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir = FuzzDriveBoot("setup_protocol");
    strcpy(g_SetupValues.ipaddress, "10.1.2.3");
    strcpy(g_SetupValues.dnsaddress1, "10.1.2.53");
    strcpy(g_SetupValues.gwaddress1, "10.1.2.1");
    strcpy(g_SetupValues.subnetmask, "255.255.255.0");
    strcpy(g_SetupValues.domainname, "example.test");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    system(("rm -rf '" + g_dir + "'/NQ && mkdir -p '" + g_dir + "'/NQ/NTSDOS").c_str());
    if (!FuzzWriteFile(g_dir + "/NQ/NTSDOS/PROTOCOL.INI", data, size)) abort();
    FUZZ_CHECK(Rewrite() == 1);
    const std::string once = Ini();
    FUZZ_CHECK(Nq0() == std::string((const char*)data, size));
    FUZZ_CHECK(!once.empty() && once.back() == '\x1a' && once.find('\x1a') == once.size() - 1);
    FUZZ_CHECK((FuzzFolderFiles(g_dir + "/NQ/NTSDOS") ==
                std::vector<std::string>{"PROTOCOL.INI", "PROTOCOL.NQ0"}));
    FUZZ_CHECK(Rewrite() == 1);
    FUZZ_CHECK(Ini() == once);
    FUZZ_CHECK(Nq0() == once);
    return 0;
}
