/*
 * Turns the words of `reg add`, `reg delete` and `reg query` into RegArguments and turns /d text
 * into the bytes to store. ParseRegArguments reads the operation, then the key through ParseKey
 * and RootFromName, then the switches. Each switch may appear once and only with the operations it
 * belongs to; the combinations are checked last. EncodeValueData converts text to bytes according
 * to the value type, using ParseNumber and ParseHexBytes for numbers and binary data. Each of
 * these answers nothing for input it refuses, and the callers report that as a usage error.
 */
#include "cli/commands/RegCommandSupport.h"

#include "common/Text.h"
#include "platform/registry/RegValueData.h"
#include "platform/registry/RegistryTypes.h"

#include <cstdio>
#include <utility>

namespace reg_command {

using namespace platform;

namespace {

// An unknown operation gets the general synopsis, which lists only add, delete and query.
const char* Synopsis(std::string_view operation) {
    if (operation == "add")
        return "Usage: reg add KEY [/v NAME | /ve] [/t TYPE] [/s SEP] [/d DATA] [/f]";
    if (operation == "delete")
        return "Usage: reg delete KEY [/v NAME | /ve | /va] /f";
    if (operation == "query")
        return "Usage: reg query KEY [/v NAME | /ve] [/s]";
    return "Usage: reg add|delete|query KEY ...";
}

std::optional<uint32_t> RootFromName(std::string_view name) {
    static const std::pair<const char*, uint32_t> kShortNames[] = {
        {"HKLM", HKEY_LOCAL_MACHINE}, {"HKCU", HKEY_CURRENT_USER},   {"HKCR", HKEY_CLASSES_ROOT},
        {"HKU", HKEY_USERS},          {"HKCC", HKEY_CURRENT_CONFIG},
    };
    // Each root matches either its short name or its long name, both compared with SameTextAscii.
    for (auto [shortName, root] : kShortNames) {
        if (SameTextAscii(name, shortName) || SameTextAscii(name, RootKeyLongName(root)))
            return root;
    }
    return std::nullopt;
}

bool IsSwitch(std::string_view word, std::string_view name) {
    // The word must be exactly one '/' or '-' followed by the name, so "/ve" never matches "v" and
    // "/verbose" matches nothing.
    return word.size() == name.size() + 1 && (word[0] == '/' || word[0] == '-') &&
           SameTextAscii(word.substr(1), name);
}

// Decimal, or hexadecimal after "0x"; nothing when out of range.
std::optional<uint64_t> ParseNumber(std::string_view text, uint64_t max) {
    int base = 10;
    // "0x" counts as a prefix only when a digit follows it. "0x" alone stays decimal and fails at
    // the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // This tests value * base + digit > max without overflowing: "value > (max - digit) /
        // base". With max 255 and base 16, value 15 with digit 15 passes (240 / 16 = 15) and gives
        // 255, while value 16 is refused. Every caller passes a max of at least 255, so max -
        // digit cannot wrap.
        if (value > (max - digit) / base)
            return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

std::optional<std::string> ParseHexBytes(std::string_view text) {
    // An odd number of digits is refused. Each pair is parsed as hexadecimal with a limit of 255,
    // so "0aff" becomes the bytes 0x0a and 0xff, and empty text gives zero bytes.
    if (text.size() % 2)
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const std::optional<uint64_t> byte =
            ParseNumber("0x" + std::string(text.substr(i, 2)), 255);
        if (!byte)
            return std::nullopt;
        bytes.push_back(static_cast<char>(*byte));
    }
    return bytes;
}

} // namespace

bool ParseKey(std::string_view key, RegArguments& parsed) {
    // Trailing backslashes are removed first, so "HKLM\Software\" gives the subKey "Software" and
    // "HKLM\" gives an empty subKey.
    while (!key.empty() && key.back() == '\\')
        key.remove_suffix(1);
    // Without a backslash, substr(0, npos) is the whole word and the subKey stays empty.
    const std::size_t slash = key.find('\\');
    const std::optional<uint32_t> root = RootFromName(key.substr(0, slash));
    if (!root)
        return false; // also "\\computer\..." remote keys, which this machine cannot reach
    parsed.root = *root;
    parsed.subKey = slash == std::string_view::npos ? "" : std::string(key.substr(slash + 1));
    // fullName always uses the long root name, even when the short name was typed, followed by "\"
    // and the subKey when there is one.
    parsed.fullName = std::string(RootKeyLongName(*root));
    if (!parsed.subKey.empty())
        parsed.fullName += "\\" + parsed.subKey;
    return true;
}

std::optional<RegArguments> ParseRegArguments(const std::vector<std::string>& args,
                                              std::string& error) {
    RegArguments parsed;
    // The operation is lowercased, so "ADD" works too; the usage lambda reads parsed.operation by
    // reference when it is called.
    parsed.operation = args.empty() ? "" : LowerCaseAscii(args[0]);
    auto usage = [&]() -> std::optional<RegArguments> {
        error = std::string("ERROR: Invalid syntax.\n") + Synopsis(parsed.operation);
        return std::nullopt;
    };
    if (parsed.operation != "add" && parsed.operation != "delete" && parsed.operation != "query")
        return usage();
    if (args.size() < 2)
        return usage();
    if (!ParseKey(args[1], parsed)) {
        error = std::string("ERROR: Invalid key name.\n") + Synopsis(parsed.operation);
        return std::nullopt;
    }
    const bool add = parsed.operation == "add";
    const bool del = parsed.operation == "delete";
    const bool query = parsed.operation == "query";
    // A switch given twice, or one with its word missing, is a usage error.
    auto takeWord = [&](std::size_t& i, std::optional<std::string>& target) {
        // The lambda refuses a switch that was already given or one with no following word.
        // Otherwise it takes the next word as it is, even one that looks like a switch, and
        // advances i past it.
        if (target || i + 1 >= args.size())
            return false;
        target = args[++i];
        return true;
    };
    // std::exchange returns the old value, so a flag given a second time reports false.
    auto setFlag = [](bool& flag) { return !std::exchange(flag, true); };
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& word = args[i];
        bool ok;
        if (IsSwitch(word, "v"))
            ok = takeWord(i, parsed.valueName);
        else if (IsSwitch(word, "ve"))
            ok = setFlag(parsed.defaultValue);
        else if (IsSwitch(word, "va") && del)
            ok = setFlag(parsed.allValues);
        else if (IsSwitch(word, "f") && !query)
            ok = setFlag(parsed.force);
        else if (IsSwitch(word, "t") && add)
            ok = takeWord(i, parsed.type);
        else if (IsSwitch(word, "d") && add)
            ok = takeWord(i, parsed.data);
        else if (IsSwitch(word, "s") && add)
            ok = takeWord(i, parsed.separator);
        else if (IsSwitch(word, "s") && query)
            ok = setFlag(parsed.recurse);
        else if (IsSwitch(word, "reg:32") || IsSwitch(word, "reg:64"))
            ok = true; // the machine keeps one registry view
        else
            ok = false;
        if (!ok)
            return usage();
    }
    // At most one of /v, /ve and /va may be given.
    if (int(parsed.valueName.has_value()) + int(parsed.defaultValue) + int(parsed.allValues) > 1)
        return usage();
    // A separator given with /s must be exactly one character; only the default "\0" is two
    // characters long.
    if (parsed.separator && (parsed.separator->size() != 1))
        return usage();
    // Deleting with an empty subKey and no value switch would remove a whole root.
    if (del && parsed.subKey.empty() && !parsed.valueName && !parsed.defaultValue &&
        !parsed.allValues) {
        error = std::string("ERROR: Invalid key name.\n") + Synopsis(parsed.operation);
        return std::nullopt; // a whole root cannot be deleted
    }
    return parsed;
}

std::optional<uint32_t> ValueTypeFromName(std::string_view name) {
    // Every type number from REG_NONE to REG_QWORD is tried in turn against its name.
    for (uint32_t type = REG_NONE; type <= REG_QWORD; ++type) {
        if (SameTextAscii(name, ValueTypeName(type)))
            return type;
    }
    return std::nullopt;
}

std::optional<std::string> EncodeValueData(uint32_t type, std::string_view data,
                                           std::string_view separator) {
    switch (type) {
    case REG_NONE:
    case REG_SZ:
    case REG_EXPAND_SZ:
        return MakeSzData(data);
    case REG_MULTI_SZ: {
        std::vector<std::string> strings;
        // The default separator is the two typed characters backslash and zero, so "a\0b" gives
        // the strings "a" and "b".
        const std::string_view sep = separator.empty() ? std::string_view("\\0") : separator;
        std::size_t start = 0;
        // Empty data gives an empty list, and a trailing separator ("a\0") adds nothing. A leading
        // separator or two separators in a row give an empty string, which is refused.
        while (start < data.size()) {
            std::size_t end = data.find(sep, start);
            if (end == std::string_view::npos)
                end = data.size();
            // An empty string inside would end the list for every reader.
            if (end == start)
                return std::nullopt;
            strings.emplace_back(data.substr(start, end - start));
            start = end + sep.size();
        }
        return MakeMultiSzData(strings);
    }
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN: {
        // Empty data stores 0; the limit of 0xFFFFFFFF refuses 4294967296.
        const std::optional<uint64_t> value = data.empty() ? 0 : ParseNumber(data, 0xFFFFFFFFu);
        if (!value)
            return std::nullopt;
        return type == REG_DWORD ? MakeDwordData(static_cast<uint32_t>(*value))
                                 : MakeDwordBigEndianData(static_cast<uint32_t>(*value));
    }
    case REG_QWORD: {
        // ~0ULL allows the full 64-bit range.
        const std::optional<uint64_t> value = data.empty() ? 0 : ParseNumber(data, ~0ULL);
        if (!value)
            return std::nullopt;
        return MakeQwordData(*value);
    }
    case REG_BINARY:
        return ParseHexBytes(data);
    // A type that /t can name but that is not listed here gives nothing, and the caller reports
    // invalid data.
    default:
        return std::nullopt;
    }
}

} // namespace reg_command
