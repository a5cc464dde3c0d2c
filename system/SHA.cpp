#include "system/SHA.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace {

// One digest context a thread, kept: a context made and freed for every digest costs about as
// much as hashing a few kilobytes, and a program recognised by content is hashed twice.
struct DigestContext {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~DigestContext() { EVP_MD_CTX_free(context); }
};

} // namespace

std::string Sha1Hex(const void* bytes, std::size_t length) {
    // Fetched once: an implicit fetch on every call costs as much as hashing a few kilobytes.
    static EVP_MD* const sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    thread_local DigestContext digestContext;
    EVP_MD_CTX* const context = digestContext.context;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!sha1 || !context || EVP_DigestInit_ex2(context, sha1, nullptr) != 1 ||
        EVP_DigestUpdate(context, bytes, length) != 1 ||
        EVP_DigestFinal_ex(context, digest, &size) != 1)
        throw std::runtime_error("SHA-1 is not available from libcrypto");
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(2 * size, '0');
    for (unsigned int i = 0; i < size; ++i) {
        text[2 * i] = kDigits[digest[i] >> 4];
        text[2 * i + 1] = kDigits[digest[i] & 0xF];
    }
    return text;
}
