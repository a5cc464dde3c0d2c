// SHA-1 against the test vectors of FIPS 180-4 (one block, two blocks, many blocks, empty).
#include "system/SHA.h"

#include <gtest/gtest.h>

TEST(Sha1Hex, FipsTestVectors) {
    // The 56-byte vector is long enough that its padding and length no longer fit in one 64-byte
    // block.
    const std::pair<std::string, const char*> vectors[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
         "lmnopqrsmnopqrstnopqrstu",
         "a49b2446a02c645bf419f995b67091253a04a259"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    // Digests are compared as lower-case hex text. Only the first 20 characters of a message go
    // into the failure output, which keeps the million-character vector out of the log.
    for (const auto& [message, digest] : vectors)
        EXPECT_EQ(Sha1Hex(message), digest) << message.substr(0, 20);
}
