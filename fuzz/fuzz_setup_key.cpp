// The setup program's reading of an installation's files (install.ini, an
// earlier browser profile and modem file): any line, every key, and a value
// always ends inside its room.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A zero inside the data ends the line early, as it would in a file read
    // as text.
    const std::string line((const char*)data, size);
    static const char* const kKeys[] = {"SourceDir", "TargetDir",  "pop3server", "dialpasswd",
                                        "Video",     "Connection", "CommPort",   "Init",
                                        "",          "="};
    for (const char* key : kKeys)
        for (size_t room : {1u, 2u, 16u, 256u}) {
            char value[258];
            memset(value, 0x5A, sizeof value);
            if (SetupFindKey(line.c_str(), key, value, room) && !memchr(value, 0, room))
                __builtin_trap();
            if (value[room] != 0x5A) __builtin_trap();  // nothing past the room
        }
    return 0;
}
