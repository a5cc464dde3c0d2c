#include "system/SHA.h"

#include <openssl/evp.h>
#include <stdexcept>

std::string Sha1Hex(const void* bytes, std::size_t length) {
    // Fetched once: an implicit fetch on every call costs as much as hashing a few kilobytes.
    static EVP_MD* const sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!sha1 || EVP_Digest(bytes, length, digest, &size, sha1, nullptr) != 1)
        throw std::runtime_error("SHA-1 is not available from libcrypto");
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * size);
    for (unsigned int i = 0; i < size; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 0xF];
    }
    return text;
}
