// TEncBigIniFile: key existence, whole sections, numbered lists and colours.
#include "common/Exceptions.h"
#include "common/Text.h"
#include "pluginfile/ENCBIGINI.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

// The number a key "1", "2", ... stands for, or 0 for any other key.
int64_t listNumberOf(std::string_view key) {
    // At most ten characters keep n far inside int64_t, and a leading zero makes "0" and "01" no
    // list numbers; "12" gives 1*10+2 = 12.
    if (key.empty() || key.size() > 10 || key[0] == '0')
        return 0;
    int64_t n = 0;
    for (char c : key) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Compares position by position, so the same lines in another order count as different.
bool sameLines(const TStringList& a, const TStringList& b) {
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

} // namespace

// Goes through ReadSection, so a missing section answers false; keys compare ignoring case, and a
// line without "=" yields an empty key.
bool TEncBigIniFile::ValueExists(std::string_view Section, std::string_view Ident) {
    TStringList keys;
    ReadSection(Section, keys);
    for (const auto& key : keys)
        if (AnsiSameText(key.text, Ident))
            return true;
    return false;
}

void TEncBigIniFile::WriteSectionValues(std::string_view aSection, const TStringList& aStrings) {
    const int index = FSectionList.IndexOf(aSection);
    // A missing section is appended even when aStrings is empty, and FlushFile then skips it.
    if (index < 0) {
        TStringList& lines =
            FSectionList.GetSectionItems(FSectionList.AddSection(std::string(aSection)));
        for (const auto& item : aStrings)
            lines.Add(item.text);
        FHasChanged = true;
        return;
    }
    TStringList& lines = FSectionList.GetSectionItems(index);
    // With the same count only differing lines are replaced, so rewriting identical content leaves
    // FHasChanged as it was.
    if (lines.Count() == aStrings.Count()) {
        for (int i = 0; i < lines.Count(); ++i) {
            if (lines[i] != aStrings[i]) {
                lines.Put(i, aStrings[i]);
                FHasChanged = true;
            }
        }
        return;
    }
    lines.BeginUpdate();
    lines.Clear();
    for (const auto& item : aStrings)
        lines.Add(item.text);
    lines.EndUpdate();
    FHasChanged = true;
}

// A missing, negative or non-numeric Count gives no entries; aStrings is appended to, and Count=3
// with only keys 1 and 3 present gives three entries, the second Deflt.
void TEncBigIniFile::ReadNumberedList(std::string_view Section, TStringList& aStrings,
                                      std::string_view Deflt) {
    // A hand-edited "Count" of two thousand million must not exhaust memory.
    const int count = std::min(ReadInteger(Section, "Count", 0), MaxNumberedListCount);
    aStrings.BeginUpdate();
    for (int i = 1; i <= count; ++i)
        aStrings.Add(ReadString(Section, std::to_string(i), Deflt));
    aStrings.EndUpdate();
}

void TEncBigIniFile::WriteNumberedList(std::string_view Section, const TStringList& aStrings) {
    // The section's lines before any change, compared at the end to tell whether anything really
    // changed.
    TStringList before;
    if (const TStringList* lines = FindSection(Section, false))
        before = *lines;
    // Read before Count is overwritten, because it bounds which numbered keys get deleted.
    const int oldCount = ReadInteger(Section, "Count", 0);

    WriteInteger(Section, "Count", aStrings.Count());
    // Taken after writing Count: if Count changed or changes were already pending, the call stays
    // a change and the final comparison is skipped.
    const bool changedBefore = FHasChanged;

    // Deleting the keys "1".."oldCount" one by one: only keys present can be deleted, so visit
    // those instead of every number up to a possibly huge count.
    std::set<int64_t> present;
    if (const TStringList* lines = FindSection(Section, false))
        for (const auto& item : *lines) {
            const int64_t n = listNumberOf(item.text.substr(0, item.text.find('=')));
            // Keys above the old Count stay, so with old Count 2 a stray key "3" is overwritten in
            // place when three items are written.
            if (item.text.find('=') != std::string::npos && n >= 1 && n <= oldCount)
                present.insert(n);
        }
    for (int64_t n : present)
        DeleteKey(Section, std::to_string(n));
    for (int i = 0; i < aStrings.Count(); ++i)
        WriteString(Section, std::to_string(i + 1), aStrings[i]);

    // Deleting and re-adding can reorder lines: 1=a,2=b,Count=2 rewritten with [a,b] ends as
    // Count=2,1=a,2=b and counts as a change, while Count=2,1=a,2=b stays unchanged.
    if (!changedBefore) {
        const TStringList* lines = FindSection(Section, false);
        FHasChanged = lines == nullptr || !sameLines(*lines, before);
    }
}

TColor TEncBigIniFile::ReadColor(std::string_view aSection, std::string_view aKey,
                                 TColor aDefault) {
    char defaultText[9];
    // The cast to uint32_t prints the 32-bit pattern as eight hex digits, so -1 becomes FFFFFFFF;
    // nine bytes hold those digits and the terminator.
    std::snprintf(defaultText, sizeof defaultText, "%08X", static_cast<uint32_t>(aDefault));
    // Stored colours carry no prefix, so "$" is added here, the same prefix ReadInteger
    // substitutes for "0x".
    std::string text(1, '$');
    text += ReadString(aSection, aKey, defaultText);
    const std::optional<int32_t> value = TryStrToInt(text);
    if (!value)
        throw EConvertError("'" + text + "' is not a valid integer value");
    return *value;
}

void TEncBigIniFile::WriteColor(std::string_view aSection, std::string_view aKey, TColor aValue) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<uint32_t>(aValue));
    // Writes the eight-digit form without "$", which ReadColor adds back.
    WriteString(aSection, aKey, text);
}
