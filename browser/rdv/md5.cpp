// The MD5 message digest (RFC 1321): four rounds of sixteen steps over
// 64-byte blocks, words and the bit count little-endian.
#include "crypt.h"

// The sine table: entry i is the integer part of 2^32 x |sin(i + 1)|.
static const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// n must stay between 1 and 31, since a shift by 32 is undefined; the steps pass 4 to 23.
static inline uint32_t Md5Rotate(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

// Built byte by byte, so neither the host's byte order nor the alignment of p matters: 01 02 03 04
// loads as 0x04030201.
static inline uint32_t Md5Load(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

static void Md5Store(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

// The four rounds' functions.
static inline uint32_t Md5F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
// Takes x where z has a one bit and y where it has a zero.
static inline uint32_t Md5G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
static inline uint32_t Md5H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
static inline uint32_t Md5I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// One step: a = b + ((a + f(b, c, d) + X[k] + T[i]) <<< s). The words are
// read from the block where they lie, so no copy of the message is left on
// the stack.
#define MD5_STEP(f, a, b, c, d, k, i, s) \
    a = b + Md5Rotate(a + f(b, c, d) + Md5Load(block + 4 * (k)) + kSine[i], s)

static void Md5Transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    // Each step replaces one word and the next step shifts the roles, so after four steps the
    // names line up again and the loop advances by 4.
    for (int i = 0; i < 16; i += 4) {
        MD5_STEP(Md5F, a, b, c, d, i, i, 7);
        MD5_STEP(Md5F, d, a, b, c, i + 1, i + 1, 12);
        MD5_STEP(Md5F, c, d, a, b, i + 2, i + 2, 17);
        MD5_STEP(Md5F, b, c, d, a, i + 3, i + 3, 22);
    }
    for (int i = 16; i < 32; i += 4) {
        // The word index wraps at 16: i = 16 gives 81 & 15 = 1, then 6, 11 and 0.
        MD5_STEP(Md5G, a, b, c, d, (5 * i + 1) & 15, i, 5);
        MD5_STEP(Md5G, d, a, b, c, (5 * i + 6) & 15, i + 1, 9);
        MD5_STEP(Md5G, c, d, a, b, (5 * i + 11) & 15, i + 2, 14);
        MD5_STEP(Md5G, b, c, d, a, (5 * i + 16) & 15, i + 3, 20);
    }
    for (int i = 32; i < 48; i += 4) {
        MD5_STEP(Md5H, a, b, c, d, (3 * i + 5) & 15, i, 4);
        MD5_STEP(Md5H, d, a, b, c, (3 * i + 8) & 15, i + 1, 11);
        MD5_STEP(Md5H, c, d, a, b, (3 * i + 11) & 15, i + 2, 16);
        MD5_STEP(Md5H, b, c, d, a, (3 * i + 14) & 15, i + 3, 23);
    }
    for (int i = 48; i < 64; i += 4) {
        MD5_STEP(Md5I, a, b, c, d, (7 * i) & 15, i, 6);
        MD5_STEP(Md5I, d, a, b, c, (7 * i + 7) & 15, i + 1, 10);
        MD5_STEP(Md5I, c, d, a, b, (7 * i + 14) & 15, i + 2, 15);
        MD5_STEP(Md5I, b, c, d, a, (7 * i + 21) & 15, i + 3, 21);
    }
    // Adding the old state chains this block to those before it; the sums wrap at 32 bits.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// Must run before the first update. The buffer needs no clearing, because only bytes already
// counted are read from it.
void Md5Init(Md5Context* context) {
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    context->count[0] = 0;
    context->count[1] = 0;
}

void Md5Update(Md5Context* context, const uint8_t* data, uint32_t length) {
    // Bytes waiting in the buffer, 0 to 63, taken before the count moves on.
    uint32_t used = (context->count[0] >> 3) & 63;
    const uint32_t bits = length << 3;
    context->count[0] += bits;
    // A sum smaller than what was added has wrapped, so carry into the high word.
    if (context->count[0] < bits) context->count[1] += 1;
    // The three bits that length << 3 dropped.
    context->count[1] += length >> 29;
    uint32_t i = 0;
    // With 60 bytes waiting and 70 new ones, 4 complete the buffer, 64 are hashed straight from
    // data and 2 are kept.
    if (used + length >= 64) {
        i = 64 - used;
        CryptCopy(context->buffer + used, data, i);
        Md5Transform(context->state, context->buffer);
        for (; i + 63 < length; i += 64) Md5Transform(context->state, data + i);
        used = 0;
    }
    // If no block was completed, i is 0 and the data is appended after the waiting bytes.
    CryptCopy(context->buffer + used, data + i, length - i);
}

void Md5Final(uint8_t digest[16], Md5Context* context) {
    uint8_t bits[8];
    // Saved before padding, because the updates below add the padding to the count too.
    Md5Store(bits, context->count[0]);
    Md5Store(bits + 4, context->count[1]);
    static const uint8_t kPad[64] = {0x80};
    const uint32_t used = (context->count[0] >> 3) & 63;
    // Pads to 56 bytes modulo 64, with at least one byte: 55 waiting takes 1, 56 takes 64.
    Md5Update(context, kPad, used < 56 ? 56 - used : 120 - used);
    // These 8 bytes complete the last block, so the state is final afterwards.
    Md5Update(context, bits, 8);
    for (int i = 0; i < 4; ++i) Md5Store(digest + 4 * i, context->state[i]);
    // Nothing of the message stays behind: the buffer and the count are
    // cleared and the state starts again.
    CryptFill(context, 0, sizeof *context);
    // Has to follow the fill, which zeroes the state as well.
    Md5Init(context);
}
