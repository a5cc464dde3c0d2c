// The plug-in's ID and file name, both derived from the entry's name alone, so that importing
// the same entry again gives the same ID and replaces the same file.
#include "authoring/winapp2/Winapp2Draft.h"
#include "common/CodePage.h"
#include "common/Text.h"
#include "platform/machine/Guid.h"

#include <algorithm>
#include <array>
#include <openssl/evp.h>

namespace {

// The namespace of our name-based plug-in IDs (RFC 4122 version 5).
constexpr std::string_view ImportNamespace = "{A0C40D42-C9E0-4242-A528-71A9BAD96DC4}";

// The limit applies to the UTF-8 bytes of kept characters. A character that would pass it is
// dropped, but a later, shorter one can still fit.
constexpr std::size_t MaxFileNameBytes = 120;

// Example: "nul" and "COM3" are reserved, while "COM0" and "CONSOLE" are not.
bool IsReservedDeviceName(const std::string& base) {
    static constexpr std::array<std::string_view, 4> Plain{"CON", "PRN", "AUX", "NUL"};
    for (std::string_view name : Plain)
        if (SameTextAscii(base, name))
            return true;
    return base.size() == 4 && (StartsTextAscii("COM", base) || StartsTextAscii("LPT", base)) &&
           base[3] >= '1' && base[3] <= '9';
}

} // namespace

std::string Winapp2PluginId(const std::string& name) {
    // ImportNamespace has to stay a GUID that ParseGuid accepts, because the result is
    // dereferenced without a check.
    const platform::Guid space = *platform::ParseGuid(ImportNamespace);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha1(), nullptr);
    EVP_DigestUpdate(context, space.bytes.data(), space.bytes.size());
    // The name's bytes are hashed exactly as given, so the same name always yields the same ID,
    // and names differing only in case yield different IDs.
    EVP_DigestUpdate(context, name.data(), name.size());
    EVP_DigestFinal_ex(context, digest.data(), &length);
    EVP_MD_CTX_free(context);
    platform::Guid id;
    // The first 16 of SHA-1's 20 digest bytes form the GUID.
    std::copy_n(digest.begin(), id.bytes.size(), id.bytes.begin());
    id.bytes[6] = static_cast<uint8_t>((id.bytes[6] & 0x0F) | 0x50); // version 5
    id.bytes[8] = static_cast<uint8_t>((id.bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return platform::FormatGuid(id);
}

std::string Winapp2FileName(const std::string& name) {
    std::string base;
    std::size_t pos = 0;
    while (pos < name.size()) {
        const std::size_t start = pos;
        const char32_t c = DecodeUtf8(name, pos);
        if (c < 32 || std::u32string_view(U"\\/:*?\"<>|").find(c) != std::u32string_view::npos)
            base += '_';
        else if (base.size() + (pos - start) <= MaxFileNameBytes)
            base += name.substr(start, pos - start);
    }
    base = Trim(base);
    // Trailing dots and spaces are stripped: "Foo. ." becomes "Foo".
    while (!base.empty() && (base.back() == '.' || base.back() == ' '))
        base.pop_back();
    if (base.empty())
        base = "Eintrag";
    if (IsReservedDeviceName(base))
        base = "_" + base;
    return base + ".sig";
}

// ASCII-only text passes without conversion. Otherwise the text must survive a round trip through
// code page 1252 unchanged.
bool FitsPluginCodePage(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return CodePageToUtf8(1252, Utf8ToCodePage(1252, text)) == text;
    return true;
}
