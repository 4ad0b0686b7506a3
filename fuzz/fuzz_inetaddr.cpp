// Dotted text to an address (PcSockInetAddr), compared with the C
// library's strict dotted-quad reader where that accepts the text, and read
// back through the dotted form of its answer.
#include <arpa/inet.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include <pc/pcsock.h>

#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text((const char*)data, size);
    const uint32_t a = PcSockInetAddr(text.c_str());
    struct in_addr strict;
    if (inet_pton(AF_INET, text.c_str(), &strict) == 1) FUZZ_CHECK(a == strict.s_addr);
    if (a != 0xFFFFFFFFu) {
        const uint8_t* b = (const uint8_t*)&a;
        char dotted[16];
        snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
        FUZZ_CHECK(PcSockInetAddr(dotted) == a);
    }
    return 0;
}
