// Name look-up of the socket library: a hostile hosts file ([net] Hosts)
// and hostile names. The host entry written into conventional memory must
// read back as the name asked and the addresses the file gives for it, every
// pointer inside the entry's block. The host's resolver is replaced (no
// network in a fuzz run): it knows only "resolver.test".
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string.h>
#include <strings.h>

#include <pc/pcsock.h>

#include "fuzz_net.h"

extern "C" int getaddrinfo(const char* node, const char*, const struct addrinfo*,
                           struct addrinfo** res) {
    if (!node || strcasecmp(node, "resolver.test") != 0) return EAI_NONAME;
    static struct sockaddr_in sa;
    static struct addrinfo ai;
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(0xC0000201);  // 192.0.2.1
    ai.ai_family = AF_INET;
    ai.ai_socktype = SOCK_STREAM;
    ai.ai_addr = (struct sockaddr*)&sa;
    ai.ai_addrlen = sizeof sa;
    *res = &ai;
    return 0;
}
extern "C" void freeaddrinfo(struct addrinfo*) {}

namespace {
std::string g_hosts;

// What the hosts file says of name, read independently: whole lines, the
// first word an address, the other words names.
std::vector<uint32_t> Expected(const std::string& file, const std::string& name) {
    std::vector<uint32_t> out;
    struct in_addr dotted;
    if (inet_aton(name.c_str(), &dotted)) return {dotted.s_addr};
    size_t i = 0;
    while (i < file.size() && out.size() < 8) {
        size_t e = file.find('\n', i);
        if (e == std::string::npos) e = file.size();
        std::string line = file.substr(i, e - i);
        i = e + 1;
        line = line.substr(0, line.find('\0'));
        line = line.substr(0, line.find('#'));
        std::vector<std::string> words;
        size_t p = 0;
        while (p < line.size()) {
            const size_t q = line.find_first_of(" \t\r", p);
            const std::string w =
                line.substr(p, q == std::string::npos ? std::string::npos : q - p);
            if (!w.empty()) words.push_back(w);
            if (q == std::string::npos) break;
            p = q + 1;
        }
        struct in_addr a;
        if (words.empty() || inet_pton(AF_INET, words[0].c_str(), &a) != 1) continue;
        for (size_t k = 1; k < words.size(); ++k)
            if (strcasecmp(words[k].c_str(), name.c_str()) == 0) {
                out.push_back(a.s_addr);
                break;
            }
    }
    if (out.empty() && strcasecmp(name.c_str(), "resolver.test") == 0)
        out.push_back(htonl(0xC0000201));
    return out;
}

uint32_t Lin(uint32_t far) { return PcSegOff((uint16_t)(far >> 16), (uint16_t)far); }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string dir = FuzzScratchDir("hosts");
    g_hosts = dir + "/hosts";
    FuzzNetBoot("hosts-pc", "[net]\nHosts=" + g_hosts + "\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields f(data, size);
    const std::string file = f.Next();
    if (!FuzzWriteFile(g_hosts, file.data(), file.size())) abort();
    while (f.More()) {
        std::string name = f.Next();
        name = name.substr(0, name.find('\0'));
        const uint32_t far = PcSockGetHostByName(name.c_str());
        const std::vector<uint32_t> want =
            name.empty() || name.size() > 255 ? std::vector<uint32_t>{} : Expected(file, name);
        FUZZ_CHECK((far != 0) == !want.empty());
        if (!far) continue;
        // The entry and everything it points at lie in its block (24
        // paragraphs from the entry's segment).
        const uint32_t base = Lin(far), end = base + 24 * 16;
        FUZZ_CHECK((uint16_t)far == 0 && end <= 0xA0000);
        auto inside = [&](uint32_t p, uint32_t n) {
            const uint32_t a = Lin(p);
            return a >= base && a + n <= end;
        };
        PcHostEnt16 h;
        PcMemRead(base, &h, sizeof h);
        FUZZ_CHECK(h.addrtype == PCSOCK_AF_INET && h.length == 4);
        FUZZ_CHECK(inside(h.name, (uint32_t)name.size() + 1));
        FUZZ_CHECK(memcmp(PcConvPtr(Lin(h.name)), name.c_str(), name.size() + 1) == 0);
        FUZZ_CHECK(inside(h.aliases, 4) && PcPeek32(Lin(h.aliases)) == 0);
        std::vector<uint32_t> got;
        for (uint32_t i = 0;; ++i) {
            FUZZ_CHECK(i <= 8 && inside(h.addr_list + 4 * i, 4));
            const uint32_t p = PcPeek32(Lin(h.addr_list) + 4 * i);
            if (!p) break;
            FUZZ_CHECK(inside(p, 4));
            got.push_back(PcPeek32(Lin(p)));
        }
        FUZZ_CHECK(got == want);
    }
    return 0;
}
