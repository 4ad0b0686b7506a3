// Fetching mail: 1,000 messages of 10 KB from the loopback POP3 server of
// the mail tests (browser/mail/testdata/pop3_server.py, its generated
// messages), through the whole retrieval (socket layer, the stub's
// interrupt, the PC's socket library, each message unstuffed into its file
// on drive C and its header parsed into the index), beside Python's poplib
// retrieving the same messages from the same server and writing each to a
// file. poplib runs in one Python process kept for the whole run, so its
// start is not timed. Pairs interleaved; the counters give both and their
// ratio.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "bench_loopback.h"
#include "bench_mail.h"
#include "br_settings.h"
#include "br_test_net.h"
#include "doc_frame.h"
#include "doc_load.h"
#include "mail.h"
#include "pc/pctest_files.h"
#include "vu_heap.h"

const int g_StubDialUp = 0;

namespace {

constexpr int kMessages = 1000;
constexpr int kBytes = 10240;

// poplib, one retrieval of every message for each line read, each message
// written to its own file; answers "ok COUNT" or "failed".
const char kPoplib[] = R"(
import os, poplib, sys
port, folder = int(sys.argv[1]), sys.argv[2]
for line in sys.stdin:
    try:
        p = poplib.POP3('127.0.0.1', port)
        p.user('user'); p.pass_('secret')
        count = p.stat()[0]
        for n in range(1, count + 1):
            lines = p.retr(n)[1]
            with open(os.path.join(folder, 'm%04d.txt' % n), 'wb') as f:
                f.write(b'\r\n'.join(lines))
        p.quit()
        print('ok', count, flush=True)
    except Exception as e:
        print('failed', e, flush=True)
)";

struct Servers {
    std::string root;
    BenchChild* pop3 = nullptr;
    int port = 0;
    Servers() {
        root = PcTestTempDir("brpop3bench");
        mkdir((root + "/box").c_str(), 0755);
        mkdir((root + "/poplib").c_str(), 0755);
        FILE* f = fopen((root + "/many").c_str(), "w");
        if (f) {
            fprintf(f, "%d %d\n", kMessages, kBytes);
            fclose(f);
        }
        pop3 = new BenchChild(
            {"/usr/bin/python3", "-u", NIMBRO_MAIL_DATA "/pop3_server.py", root + "/box"});
        // The mode "many" is the last of the ports printed.
        const std::string ports = pop3->Line();
        for (const char* p = ports.c_str(); *p;) {
            char* end;
            const long v = strtol(p, &end, 10);
            if (end == p) break;
            port = (int)v;
            p = end;
        }
    }
    ~Servers() {
        delete pop3;
        system(("rm -rf '" + root + "'").c_str());
    }
};

// The stub's server in this process on the real clock, the mail folder on
// drive C and the settings the retrieval reads.
struct Browser : BrTestStubPc {
    Frame frame{};
    char server[32], user[8] = "user", password[8] = "secret", folder[8] = "C:\\MAIL";
    std::string box;  // the mail folder's host path
    explicit Browser(int port) : BrTestStubPc("", 1) {
        snprintf(server, sizeof server, "127.0.0.1:%d", port);
        g_Settings.proxyserver = nullptr;
        g_Settings.socksserver = nullptr;
        g_Settings.pop3server = server;
        g_Settings.pop3userid = user;
        g_Settings.pop3passwd = password;
        g_Settings.mailfolder = folder;
        g_Settings.maxmail = kMessages;
        g_SettingFlags1 &= (uint8_t)~SF1_SERVERDELETE;
        g_ProgressCallback = nullptr;
        box = BenchMailFolder();
    }
    ~Browser() {
        MailResetIndex();
        g_Settings = Settings{};
    }
    // Every message fetched into an empty box.
    bool Retrieve() {
        Empty();
        ResponseRec* page = Pop3Retrieve(&frame, "mail://get/mail/", "");
        if (page) BrFreePageBuffer(page);
        const bool all = g_MailBox.messageCount == kMessages;
        MailResetIndex();
        return all;
    }
    void Empty() const { system(("rm -f '" + box + "'/*").c_str()); }
};

void BM_Pop3Retrieve1000(benchmark::State& state) {
    Servers servers;
    if (!servers.port) {
        state.SkipWithError("the POP3 server did not start");
        return;
    }
    Browser b(servers.port);
    if (!b.ok()) {
        state.SkipWithError("no PC");
        return;
    }
    BenchChild poplib({"/usr/bin/python3", "-u", "-c", kPoplib, std::to_string(servers.port),
                       servers.root + "/poplib"});
    double ours = 0, reference = 0;
    for (auto _ : state)
        BenchTimePair(
            state, [&] { return b.Retrieve(); },
            [&] { return poplib.Ask("go\n") == "ok " + std::to_string(kMessages) + "\n"; }, &ours,
            &reference, "not every message stored (ours)", "poplib failed");
    BenchReportPair(state, (double)kMessages * (double)state.iterations(), ours, reference,
                    "ours_msgs_per_s", "poplib_msgs_per_s",
                    "POP3 1,000 messages of 10 KB (reference: Python poplib)", " messages/s");
}
BENCHMARK(BM_Pop3Retrieve1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
