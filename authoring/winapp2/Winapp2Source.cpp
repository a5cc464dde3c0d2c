/*
 * Reads Winapp2.ini text into entries. ReadWinapp2File fetches the bytes, TextOf normalizes them
 * to UTF-8, and ParseWinapp2 walks them line by line. Each section header opens a new entry, and
 * each later "name=value" line is appended to the newest entry. Family and Find return pointers
 * into an entry's keys, so those pointers stay valid only while the entry lives and its keys are
 * left unchanged.
 */
#include "authoring/winapp2/Winapp2Source.h"

#include "common/CodePage.h"
#include "common/HostFile.h"
#include "common/Text.h"

bool IsWinapp2FamilyKey(std::string_view key, std::string_view family) {
    // The prefix is compared ignoring ASCII case, and the rest must be digits or nothing. With
    // "FileKey", both "filekey" and "FileKey12" match, but "FileKeyX" does not.
    if (key.size() < family.size() || !StartsTextAscii(family, key))
        return false;
    for (char c : key.substr(family.size()))
        if (c < '0' || c > '9')
            return false;
    return true;
}

namespace {

std::string TextOf(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    // Text with invalid UTF-8 is converted as a whole from ANSI.
    return IsValidUtf8(bytes) ? std::string(bytes) : AnsiToUtf8(bytes);
}

} // namespace

std::vector<const Winapp2Key*> Winapp2Entry::Family(std::string_view family) const {
    std::vector<const Winapp2Key*> members;
    for (const Winapp2Key& key : keys)
        if (IsWinapp2FamilyKey(key.name, family))
            members.push_back(&key);
    return members;
}

const Winapp2Key* Winapp2Entry::Find(std::string_view keyName) const {
    for (const Winapp2Key& key : keys)
        if (SameTextAscii(key.name, keyName))
            return &key;
    return nullptr;
}

std::vector<Winapp2Entry> ParseWinapp2(std::string_view bytes) {
    const std::string text = TextOf(bytes);
    std::vector<Winapp2Entry> entries;
    std::size_t pos = 0;
    int lineNumber = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = Trim(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        // Every physical line is counted, including blank and comment lines, so numbers match the
        // file.
        ++lineNumber;
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            Winapp2Entry entry;
            entry.section = line.substr(1, line.size() - 2);
            entry.name = entry.section;
            // Example: "[Foo Cache *]" gives section "Foo Cache *" and name "Foo Cache".
            if (entry.name.ends_with(" *"))
                entry.name = TrimRight(entry.name.substr(0, entry.name.size() - 2));
            entry.line = lineNumber;
            entries.push_back(std::move(entry));
            continue;
        }
        const std::size_t equals = line.find('=');
        // Key lines before the first section or without "=" are dropped. The split is at the first
        // "=", so a value may contain "=".
        if (entries.empty() || equals == std::string::npos)
            continue;
        entries.back().keys.push_back(
            {Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)), lineNumber});
    }
    return entries;
}

std::optional<std::vector<Winapp2Entry>> ReadWinapp2File(const std::filesystem::path& file) {
    const std::optional<std::string> bytes = ReadHostFileBytes(file);
    // Only a read failure yields nothing. A readable file without sections yields an empty vector.
    if (!bytes)
        return std::nullopt;
    return ParseWinapp2(*bytes);
}
