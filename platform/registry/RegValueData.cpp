/*
 * Converts between registry value bytes and C++ values. Strings are stored as null-terminated
 * UTF-16LE, and numbers as fixed-width byte strings in little-endian or big-endian order. The Make
 * functions build data, and the Read functions parse it, checking sizes first. FormatValueData
 * chooses a reader by type for display and falls back to hex digits when the type is unknown or
 * the data has the wrong size.
 */
#include "platform/registry/RegValueData.h"

#include "common/Utf16.h"
#include "platform/registry/RegistryTypes.h"

#include <cstdio>
#include <iterator>

namespace platform {

namespace {

// Example: 0x12345678 with size 4 gives the bytes 78 56 34 12.
std::string littleEndian(uint64_t value, int size) {
    std::string bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

uint64_t fromLittleEndian(std::string_view bytes) {
    uint64_t value = 0;
    // Bytes are read from the last one down, so the first byte ends up least significant. Callers
    // pass 4 or 8 bytes, which fit in 64 bits.
    for (std::size_t i = bytes.size(); i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

// Splits UTF-16LE bytes at null characters (two zero bytes on an even offset).
std::vector<std::string_view> splitAtNulls(std::string_view bytes) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Only even offsets are tested, so a zero byte that ends one character and another that starts
    // the next do not count as a null. Example: "A\0\0\0B\0" splits into "A\0" and "B\0".
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        if (bytes[i] == '\0' && bytes[i + 1] == '\0') {
            parts.push_back(bytes.substr(start, i - start));
            start = i + 2;
        }
    }
    // Bytes after the last null, including an odd trailing byte, become a final part.
    if (start < bytes.size())
        parts.push_back(bytes.substr(start));
    return parts;
}

} // namespace

std::string MakeSzData(std::string_view utf8) {
    std::string bytes = Utf8ToUtf16LeBytes(utf8);
    bytes.append(2, '\0');
    return bytes;
}

std::string MakeMultiSzData(const std::vector<std::string>& strings) {
    std::string bytes;
    for (const std::string& s : strings)
        bytes += MakeSzData(s);
    // The extra null ends the list: {"a","b"} becomes a, null, b, null, null, in UTF-16.
    bytes.append(2, '\0');
    return bytes;
}

std::string MakeDwordData(uint32_t value) {
    return littleEndian(value, 4);
}

std::string MakeDwordBigEndianData(uint32_t value) {
    std::string bytes = littleEndian(value, 4);
    return std::string(bytes.rbegin(), bytes.rend());
}

std::string MakeQwordData(uint64_t value) {
    return littleEndian(value, 8);
}

std::string ReadSzData(std::string_view bytes) {
    std::vector<std::string_view> parts = splitAtNulls(bytes);
    // The text runs up to the first null; empty data gives an empty string.
    return parts.empty() ? std::string() : Utf16LeBytesToUtf8(parts.front());
}

std::vector<std::string> ReadMultiSzData(std::string_view bytes) {
    std::vector<std::string> strings;
    for (std::string_view part : splitAtNulls(bytes)) {
        // An empty part is the list's terminator, so an empty string in the middle also ends the
        // list and later strings are dropped.
        if (part.empty())
            break;
        strings.push_back(Utf16LeBytesToUtf8(part));
    }
    return strings;
}

std::optional<uint32_t> ReadDwordData(std::string_view bytes) {
    if (bytes.size() != 4)
        return std::nullopt;
    return static_cast<uint32_t>(fromLittleEndian(bytes));
}

std::optional<uint32_t> ReadDwordBigEndianData(std::string_view bytes) {
    if (bytes.size() != 4)
        return std::nullopt;
    // The bytes are reversed back into little-endian order, so 12 34 56 78 reads as 0x12345678.
    return static_cast<uint32_t>(fromLittleEndian(std::string(bytes.rbegin(), bytes.rend())));
}

std::optional<uint64_t> ReadQwordData(std::string_view bytes) {
    if (bytes.size() != 8)
        return std::nullopt;
    return fromLittleEndian(bytes);
}

std::string_view ValueTypeName(uint32_t type) {
    static constexpr std::string_view kNames[] = {
        "REG_NONE",
        "REG_SZ",
        "REG_EXPAND_SZ",
        "REG_BINARY",
        "REG_DWORD",
        "REG_DWORD_BIG_ENDIAN",
        "REG_LINK",
        "REG_MULTI_SZ",
        "REG_RESOURCE_LIST",
        "REG_FULL_RESOURCE_DESCRIPTOR",
        "REG_RESOURCE_REQUIREMENTS_LIST",
        "REG_QWORD",
    };
    // The table is indexed by the type number, and any number past its end is named REG_UNKNOWN.
    return type < std::size(kNames) ? kNames[type] : "REG_UNKNOWN";
}

std::string HexBytes(std::string_view bytes) {
    std::string text;
    char digits[3];
    for (unsigned char byte : bytes) {
        // Each byte gives two upper-case hex digits, and the three-character buffer holds both
        // plus the terminator.
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += digits;
    }
    return text;
}

std::string FormatValueData(uint32_t type, std::string_view bytes) {
    char number[32];
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        return ReadSzData(bytes);
    case REG_MULTI_SZ: {
        std::string text;
        for (const std::string& s : ReadMultiSzData(bytes))
            text += (text.empty() ? "" : "\\0") + s;
        return text;
    }
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN: {
        const std::optional<uint32_t> value =
            type == REG_DWORD ? ReadDwordData(bytes) : ReadDwordBigEndianData(bytes);
        // Data of the wrong size breaks out of the switch and is shown as hex.
        if (!value)
            break;
        std::snprintf(number, sizeof number, "0x%x", *value);
        return number;
    }
    case REG_QWORD: {
        const std::optional<uint64_t> value = ReadQwordData(bytes);
        if (!value)
            break;
        std::snprintf(number, sizeof number, "0x%llx", static_cast<unsigned long long>(*value));
        return number;
    }
    default:
        break;
    }
    return HexBytes(bytes);
}

} // namespace platform
