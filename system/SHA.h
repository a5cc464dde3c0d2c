#pragma once
// SHA-1 (FIPS 180-4) of a byte sequence in its usual text form: 40 lower-case hexadecimal
// digits, the five state words in order, most significant digit first. Computed by libcrypto.
#include <cstddef>
#include <string>
#include <string_view>

std::string Sha1Hex(const void* bytes, std::size_t length);
inline std::string Sha1Hex(std::string_view bytes) {
    return Sha1Hex(bytes.data(), bytes.size());
}
