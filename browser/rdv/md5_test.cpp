// MD5 against RFC 1321's test suite and against Python's hashlib over
// random lengths and the block boundaries (testdata/md5_table.txt, written
// by testdata/md5_table.py), updates cut at every point, and the context
// left with nothing of the message after the final step.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "crypt.h"

namespace {

std::string Hex(const uint8_t digest[16]) {
    char text[33];
    for (int i = 0; i < 16; ++i) snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

std::string Md5Of(const uint8_t* data, uint32_t length) {
    Md5Context context;
    Md5Init(&context);
    Md5Update(&context, data, length);
    uint8_t digest[16];
    Md5Final(digest, &context);
    return Hex(digest);
}

// The generator md5_table.py shares: a 32-bit xorshift, one byte a step.
// One byte more than asked, so that even empty data has an address (the
// toolkit refuses a null data pointer).
std::vector<uint8_t> Generate(uint32_t seed, uint32_t length) {
    std::vector<uint8_t> out(length + 1);
    uint32_t x = seed;
    for (uint32_t i = 0; i < length; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = (uint8_t)(x >> 24);
    }
    return out;
}

struct TableRow {
    uint32_t length;
    uint32_t seed;
    std::string digest;
};

std::vector<TableRow> ReadTable() {
    std::vector<TableRow> rows;
    FILE* f = fopen(NIMBRO_RDV_DATA "/md5_table.txt", "r");
    if (!f) return rows;
    unsigned long length, seed;
    char digest[40];
    while (fscanf(f, "%lu %lu %39s", &length, &seed, digest) == 3)
        rows.push_back({(uint32_t)length, (uint32_t)seed, digest});
    fclose(f);
    return rows;
}

TEST(Md5, Rfc1321TestSuite) {
    static const struct {
        const char* message;
        const char* digest;
    } kSuite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& row : kSuite) {
        const uint8_t* data = (const uint8_t*)row.message;
        const uint32_t length = (uint32_t)strlen(row.message);
        EXPECT_EQ(Md5Of(data, length), row.digest) << '"' << row.message << '"';
        uint8_t digest[16];
        ASSERT_TRUE(RdvDigest(data, length, digest)) << '"' << row.message << '"';
        EXPECT_EQ(Hex(digest), row.digest) << '"' << row.message << '"';
    }
}

TEST(Md5, MatchesHashlibOverRandomLengthsAndBoundaries) {
    const std::vector<TableRow> rows = ReadTable();
    ASSERT_EQ(rows.size(), 2014u) << "testdata/md5_table.txt";
    for (uint32_t boundary : {55u, 56u, 63u, 64u, 65u}) {
        bool found = false;
        for (const TableRow& row : rows) found = found || row.length == boundary;
        EXPECT_TRUE(found) << "no row of length " << boundary;
    }
    for (const TableRow& row : rows) {
        const std::vector<uint8_t> data = Generate(row.seed, row.length);
        EXPECT_EQ(Md5Of(data.data(), row.length), row.digest)
            << "length " << row.length << " seed " << row.seed;
        uint8_t digest[16];
        ASSERT_TRUE(RdvDigest(data.data(), row.length, digest));
        EXPECT_EQ(Hex(digest), row.digest) << "length " << row.length << " seed " << row.seed;
    }
}

// Every way of cutting a 200-byte message into two and into three updates
// (empty pieces included) gives hashlib's digest of the whole.
TEST(Md5, UpdatesCutAtEveryPoint) {
    const std::vector<TableRow> rows = ReadTable();
    ASSERT_FALSE(rows.empty());
    ASSERT_EQ(rows[0].length, 200u);
    const std::vector<uint8_t> data = Generate(rows[0].seed, 200);
    const uint8_t* p = data.data();
    for (uint32_t i = 0; i <= 200; ++i) {
        for (uint32_t j = i; j <= 200; ++j) {
            Md5Context context;
            Md5Init(&context);
            Md5Update(&context, p, i);
            Md5Update(&context, p + i, j - i);
            Md5Update(&context, p + j, 200 - j);
            uint8_t digest[16];
            Md5Final(digest, &context);
            ASSERT_EQ(Hex(digest), rows[0].digest) << "cut at " << i << " and " << j;
        }
    }
}

// After the final step the context holds nothing of the message (buffer
// and count cleared) and starts a new digest from the initial state.
TEST(Md5, FinalLeavesTheInitialStateAndNoMessageBytes) {
    Md5Context initial;
    memset(&initial, 0, sizeof initial);
    Md5Init(&initial);
    for (uint32_t length : {3u, 55u, 64u, 100u}) {
        const std::vector<uint8_t> secret(length, 0xA5);
        Md5Context context;
        memset(&context, 0x5A, sizeof context);
        Md5Init(&context);
        Md5Update(&context, secret.data(), length);
        uint8_t digest[16];
        Md5Final(digest, &context);
        EXPECT_EQ(memcmp(&context, &initial, sizeof context), 0) << "length " << length;
        Md5Update(&context, (const uint8_t*)"abc", 3);
        Md5Final(digest, &context);
        EXPECT_EQ(Hex(digest), "900150983cd24fb0d6963f7d28e17f72") << "length " << length;
    }
}

}  // namespace
