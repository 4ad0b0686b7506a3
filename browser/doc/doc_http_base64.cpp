// Base64 of RFC 2045, as the Authorization header carries credentials.
#include "doc_http.h"

// Takes three bytes at a time as one 24-bit number and writes it as four 6-bit letters.
int32_t MimeBase64Encode(const void* data, int32_t length, char* out, int32_t room) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (length < 0) return -1;
    const int64_t need = ((int64_t)length + 2) / 3 * 4;
    // Room must also hold the final zero: "foobar" needs 8 letters and 9 bytes, so a room of 8
    // gives -1 with nothing written.
    if (need + 1 > room) return -1;
    const uint8_t* b = (const uint8_t*)data;
    char* o = out;
    for (int32_t i = 0; i < length; i += 3) {
        const uint32_t rest = (uint32_t)(length - i);
        // Missing bytes count as zero bits and their letters become '=': "f" gives "Zg==".
        const uint32_t v = (uint32_t)b[i] << 16 | (rest > 1 ? (uint32_t)b[i + 1] << 8 : 0) |
                           (rest > 2 ? b[i + 2] : 0);
        *o++ = kAlphabet[v >> 18 & 63];
        *o++ = kAlphabet[v >> 12 & 63];
        *o++ = rest > 1 ? kAlphabet[v >> 6 & 63] : '=';
        *o++ = rest > 2 ? kAlphabet[v & 63] : '=';
    }
    *o = 0;
    return (int32_t)(o - out);
}
