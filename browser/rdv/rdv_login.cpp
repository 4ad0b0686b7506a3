// The login of a viewer connection: dialog 201 asks for the user and the
// secret, the host's challenge is answered with an MD5 digest, and the host
// proves with one of its own that it knows the secret too.
#include "rdv_login.h"

#include <string.h>

#include <initializer_list>

#include "br_msg.h"
#include "br_sock.h"
#include "crypt.h"
#include "doc_page.h"
#include "pc/dosrt.h"
#include "vu_msgs.h"
#include "vu_words.h"

namespace {

enum : uint32_t { kDialog = 201, kOk = 1, kCancel = 2, kUserField = 6, kSecretField = 7 };
constexpr int kAttempts = 10;
constexpr size_t kName = 16;  // user name and secret: zero-filled or cut
constexpr size_t kAnswer = 256;

// The entry fields edit their text in place: writing a full field of
// blanks over them leaves nothing of what was typed in their buffers.
void WipeFields(VuHandle dialog) {
    char blanks[128];
    memset(blanks, ' ', sizeof blanks - 1);
    blanks[sizeof blanks - 1] = 0;
    for (uint32_t field : {kUserField, kSecretField}) {
        VuSetDialogItemText(dialog, field, blanks);
        VuSetDialogItemText(dialog, field, "");
    }
}

int32_t LoginDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    const int32_t r = BrUserPasswordDlgProc(dialog, msg, p1, p2);
    const uint32_t command = p1 & 0xFFFF;
    if ((msg == VM_COMMAND && (command == kOk || command == kCancel)) || msg == VM_CLOSE)
        WipeFields(dialog);
    return r;
}

// Everything that held the secret or was made from it.
struct Secrets {
    char answer[kAnswer];  // "user:secret" from the dialog
    uint8_t secret[kName];
    uint8_t block[24];  // a digest's input
    uint8_t expected[16];
    ~Secrets() { CryptFill(this, 0, sizeof *this); }  // on every way out
};

// Zero-filled or cut to 16 bytes.
void Fixed(uint8_t out[kName], const char* text, size_t length) {
    memset(out, 0, kName);
    memcpy(out, text, length < kName ? length : kName);
}

// MD5 of the 24 bytes a ‖ secret ‖ b.
bool Digest(Secrets& s, const uint8_t a[4], const uint8_t b[4], uint8_t out[16]) {
    memcpy(s.block, a, 4);
    memcpy(s.block + 4, s.secret, kName);
    memcpy(s.block + 20, b, 4);
    const bool done = RdvDigest(s.block, sizeof s.block, out);
    CryptFill(s.block, 0, sizeof s.block);
    return done;
}

}  // namespace

bool RdvLogin(ViewerElement* viewer) {
    Secrets secrets;
    uint8_t challenge[4];
    uint8_t random[4] = {};
    // A receive that failed has closed the socket already.
    bool closed = false;
    auto receive = [&](void* buffer, int32_t count) {
        const int32_t n = RdvReceiveExact(viewer->connection, buffer, count);
        closed = closed || n < 0;
        return n == count;
    };
    bool accepted = false, again = receive(challenge, sizeof challenge);
    for (int attempt = 0; again && attempt < kAttempts; ++attempt) {
        again = false;
        memset(secrets.answer, 0, sizeof secrets.answer);
        const uint32_t rc = BrRunDialog(VU_HWND_DESKTOP, g_PageView.topPageWindow, LoginDlgProc,
                                        kDialog, secrets.answer);
        if (rc != 1) break;
        secrets.answer[kAnswer - 1] = 0;
        uint8_t message[36];  // user name, digest, random part
        const char* colon = strchr(secrets.answer, ':');
        const char* secret = colon ? colon + 1 : "";
        Fixed(secrets.secret, secret, strlen(secret));
        Fixed(message, secrets.answer,
              colon ? (size_t)(colon - secrets.answer) : strlen(secrets.answer));
        CryptFill(secrets.answer, 0, sizeof secrets.answer);

        // The client's random part changes with every second of the clock.
        dos_srand((unsigned)dos_time(nullptr));
        for (uint8_t& r : random) r = (uint8_t)dos_rand();
        if (!Digest(secrets, random, challenge, message + 16)) break;
        memcpy(message + 32, random, 4);
        if (!SockSendAll(viewer->connection, message, sizeof message)) break;
        uint8_t reply = 0xFF;
        if (!receive(&reply, 1)) break;
        accepted = reply == 0;
        again = reply == 1;  // refused: asked again
    }
    // After the last refusal no proof follows: the connection ends at once.
    if (accepted) {
        uint8_t proof[16] = {};
        accepted =
            receive(proof, sizeof proof) && Digest(secrets, challenge, random, secrets.expected);
        uint8_t differ = 0;
        for (size_t i = 0; i < sizeof proof; ++i) differ |= proof[i] ^ secrets.expected[i];
        accepted = accepted && !differ;
    }
    if (accepted) return true;
    if (!closed) SockClose(viewer->connection);
    viewer->connection = -1;
    return false;
}
