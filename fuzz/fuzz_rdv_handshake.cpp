// What a remote host answers to the viewer's connection: the version
// answer, the screen size, the login flag and the challenge (or the short
// handshake's three bytes), from a peer on loopback that sends the input's
// bytes and ends its side (the socket layer on a test PC whose stub answers in
// this process). Without a page view and a dialog module the set-up and
// the login cannot succeed, so every connection fails: the host's version
// is refused exactly when the normal handshake's first two bytes are not
// 2, 80; nothing of the connection stays on the element (socket closed,
// no frame buffer, header, pending bytes or bitmap, the frame not active);
// the heap is as it was.
#include <pthread.h>
#include <sanitizer/lsan_interface.h>
#include <string.h>

#include <string>

#include "br_settings.h"
#include "fuzz_heap.h"
#include "fuzz_loopback.h"
#include "fuzz_util.h"
#include "rdv.h"

const int g_StubDialUp = 0;

namespace {

FuzzListener g_peer;

// The far end, one thread for the whole run (a thread per input would
// leave the allocator's blocks of its own): for each connection it is
// given the bytes, takes the viewer's connection, sends them and ends its
// side.
struct Host {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
    const std::string* bytes = nullptr;  // set: serve the next connection
    bool served = false;

    static void* Run(void* self) {
        Host* h = (Host*)self;
        for (;;) {
            pthread_mutex_lock(&h->lock);
            while (!h->bytes) pthread_cond_wait(&h->changed, &h->lock);
            const std::string& b = *h->bytes;
            pthread_mutex_unlock(&h->lock);
            const int c = accept(g_peer.fd, nullptr, nullptr);
            if (c < 0) abort();
            for (size_t at = 0; at < b.size();) {
                const ssize_t n = write(c, b.data() + at, b.size() - at);
                if (n <= 0) break;  // the viewer closed first
                at += (size_t)n;
            }
            // Its side ends; what the viewer still sends is read until the
            // viewer closes, so that no reset cuts the bytes short.
            shutdown(c, SHUT_WR);
            char drop[256];
            while (read(c, drop, sizeof drop) > 0) {}
            close(c);
            pthread_mutex_lock(&h->lock);
            h->bytes = nullptr;
            h->served = true;
            pthread_cond_broadcast(&h->changed);
            pthread_mutex_unlock(&h->lock);
        }
        return nullptr;
    }
    void Serve(const std::string& b) {
        pthread_mutex_lock(&lock);
        bytes = &b;
        served = false;
        pthread_cond_broadcast(&changed);
        pthread_mutex_unlock(&lock);
    }
    void Wait() {
        pthread_mutex_lock(&lock);
        while (!served) pthread_cond_wait(&changed, &lock);
        pthread_mutex_unlock(&lock);
    }
};
Host g_far;

char g_host[] = "127.0.0.1";

int32_t Connect(const std::string& bytes, bool shortHandshake) {
    g_Settings.qrraversion2 = shortHandshake;
    Frame frame;
    memset(&frame, 0, sizeof frame);
    frame.fileTransferSocket = -1;
    ViewerElement viewer;
    memset(&viewer, 0, sizeof viewer);
    viewer.kind = LEK_VIEWER;
    viewer.host = g_host;
    viewer.port = g_peer.port;
    viewer.connection = -1;
    frame.viewerElement = &viewer;

    g_far.Serve(bytes);
    const int32_t r = RdvConnect(&frame);
    g_far.Wait();

    FUZZ_CHECK(r == RDV_FAILED || r == RDV_REFUSED);
    const bool refused = !shortHandshake && (bytes.size() < 2 || bytes[0] != 2 || bytes[1] != 80);
    FUZZ_CHECK((r == RDV_REFUSED) == refused);
    FUZZ_CHECK(viewer.connection == -1);
    FUZZ_CHECK(!viewer.frameBuffer && !viewer.header && !viewer.pending && !viewer.bitmap);
    FUZZ_CHECK(!viewer.queueAccel && !viewer.mainAccel);
    FUZZ_CHECK(!frame.viewerActive);
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The machine and what it makes live as long as the program.
    __lsan_disable();
    FuzzStubBoot();
    g_peer.Open();
    pthread_t thread;
    if (pthread_create(&thread, nullptr, Host::Run, &g_far)) abort();
    // A first connection of each kind: whatever the layers make once is
    // made here.
    Connect(std::string("\x02\x50\x80\x02\xe0\x01\x01\x11\x22\x33\x44", 11), false);
    Connect(std::string("\x80\xe0\x21", 3), true);
    HeapWatch::Install();
    __lsan_enable();
    return 0;
}

// Byte 0: bit 0 the short handshake; then the host's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!size) return 0;
    const std::string bytes((const char*)data + 1, size - 1);
    HeapWatch::Start();
    Connect(bytes, data[0] & 1);
    const long long net = HeapWatch::Stop();
    FUZZ_CHECK(net == 0);
    return 0;
}
