// Reading mail: a 5 MB multipart message (1 MB of text with links and
// markup to escape, four pictures of 750 KB in Base64, one application part
// of 300 KB in quoted-printable) parsed and rendered into the view page's
// HTML from its file on drive C (header read, delimiters found, the text
// escaped and linked, every picture decoded into the image list), beside
// Python's email package parsing the same file and decoding every part.
// Python runs in one process kept for the whole run, so its start is not
// timed. Pairs interleaved; the counters give both and their ratio.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "bench_loopback.h"
#include "bench_mail.h"
#include "mail.h"
#include "pc/pctest.h"
#include "vu_heap.h"

namespace {

// For each line read: the file parsed, every part decoded; "ok BYTES".
const char kPython[] = R"(
import email, sys
for line in sys.stdin:
    m = email.message_from_bytes(open(sys.argv[1], 'rb').read())
    n = 0
    for p in m.walk():
        if not p.is_multipart():
            n += len(p.get_payload(decode=True) or b'')
    print('ok', n, flush=True)
)";

std::string Base64Lines(const std::string& bytes) {
    char* b64 = MimeBase64Encode(bytes.data(), (int32_t)bytes.size());
    std::string out;
    for (size_t i = 0, n = strlen(b64); i < n; i += 76)
        out += std::string(b64 + i, std::min<size_t>(76, n - i)) + "\r\n";
    VuFree(b64);
    return out;
}

std::string Message() {
    std::string m =
        "X-Nimbro: unread mail\r\nFrom: a@b.test\r\nSubject: big\r\n"
        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"=_big\"\r\n\r\n";
    m += "--=_big\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n";
    for (int i = 0; m.size() < 1000000; i++)
        m += "line " + std::to_string(i) + " of <the> text & see http://x.test/" +
             std::to_string(i) + " (here) \"quoted\"\r\n";
    for (int p = 0; p < 4; p++) {
        std::string gif = "GIF89a";
        for (int i = 0; gif.size() < 750000; i++) gif += (char)((i * 31 + p) ^ (i >> 7));
        m += "--=_big\r\nContent-Type: image/gif; name=\"p" + std::to_string(p) +
             ".gif\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64Lines(gif);
    }
    m += "--=_big\r\nContent-Type: application/octet-stream; name=\"q.bin\"\r\n"
         "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    std::string qp;
    for (int i = 0; qp.size() < 300000; i++) {
        char b[8];
        snprintf(b, sizeof b, "=%02X", (i * 7) & 255);
        qp += b;
        if (i % 24 == 23) qp += "=\r\n";
    }
    m += qp + "\r\n--=_big--\r\n";
    return m;
}

void BM_MimeRender5MB(benchmark::State& state) {
    PcTestConfig c{};
    c.real_clock = 1;
    PcTestMachine pc(&c);  // drive C a fresh folder, removed at the end
    if (!pc.ok || !VuAllocTransferBuffer()) {
        state.SkipWithError("no PC");
        return;
    }
    const std::string text = Message();
    const std::string host = BenchMailFolder() + "/mail0000.txt";
    FILE* out = fopen(host.c_str(), "wb");
    if (!out || fwrite(text.data(), 1, text.size(), out) != text.size()) {
        state.SkipWithError("the message file was not written");
        if (out) fclose(out);
        return;
    }
    fclose(out);
    BenchChild python({"/usr/bin/python3", "-u", "-c", kPython, host});
    double ours = 0, reference = 0;
    for (auto _ : state)
        BenchTimePair(
            state,
            [&] {
                DOS_FILE* f = dos_fopen("C:\\MAIL\\mail0000.txt", "rb");
                if (!f) return false;
                char* page = MimeRenderMessage(f, 0, false, 0);
                dos_fclose(f);
                const bool ok = page && strlen(page) > 1000000;
                VuFree(page);
                // The four pictures were decoded into the list.
                int images = 0;
                for (int n = 1; n <= 6; n++) {
                    char url[40];
                    snprintf(url, sizeof url, "mail://image/0000/%04d.gif", n);
                    if (ResponseRec* r = MimeServeImage(url)) {
                        images++;
                        BrFreePageBuffer(r);
                    }
                }
                MimeFreeImages();
                return ok && images == 4;
            },
            [&] { return python.Ask("go\n").compare(0, 3, "ok ") == 0; }, &ours, &reference,
            "the page or its pictures are missing (ours)", "Python's email failed");
    BenchReportPair(state, (double)text.size() / 1e6 * (double)state.iterations(), ours, reference,
                    "ours_MB_per_s", "python_MB_per_s",
                    "MIME 5 MB multipart (reference: Python email)", " MB/s");
    VuFreeTransferBuffer();
}
BENCHMARK(BM_MimeRender5MB)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
