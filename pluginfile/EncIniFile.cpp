// TEncIniFile: binding, lookups and changes in memory.
#include "common/Text.h"
#include "pluginfile/ENCBIGINI.h"

namespace {

// Answers the text before the first "=", so "a=b=c" gives "a"; a line without "=" gives an empty
// key, which only an empty aKey matches.
std::string_view keyOf(std::string_view line) {
    const std::size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view() : line.substr(0, eq);
}

} // namespace

TEncIniFile::TEncIniFile(const std::string& FileName) {
    // During construction the virtual FlushFile and AppendFromFile run TEncIniFile's own versions,
    // and with nothing pending yet only the loading happens.
    SetFileName(FileName);
}

TEncIniFile::~TEncIniFile() {
    try {
        // This runs TEncIniFile::FlushFile even for a derived object, because the derived part is
        // already destroyed.
        FlushFile();
    } catch (...) {
        // Nothing can be raised from here; see the declaration.
    }
}

void TEncIniFile::SetFileName(const std::string& name) {
    // Flushing first writes pending changes under the old name; if it raises, the sections and the
    // name stay as they were.
    FlushFile();
    ClearSections();
    FFileName = name;
    if (!FFileName.empty())
        AppendFromFile(FFileName);
    // Loading may erase duplicate sections and set the flag, so it is reset here and a freshly
    // loaded file is not written back.
    FHasChanged = false;
}

void TEncIniFile::ClearSections() {
    // Both remembered positions go back to 0, so neither points past the emptied list.
    FSectionList.Clear();
    FSectionList.FPrevIndex = 0;
    FPrevSectionIndex = 0;
}

TStringList* TEncIniFile::FindSection(std::string_view aSection, bool forWriting) {
    const int count = FSectionList.Count();
    if (FPrevSectionIndex < 0 || FPrevSectionIndex >= count)
        FPrevSectionIndex = 0;
    // From the last hit on, wrapping around once: reading one section's keys in sequence costs
    // one comparison per lookup.
    for (int n = 0, i = FPrevSectionIndex; n < count; ++n, i = (i + 1 == count) ? 0 : i + 1) {
        if (CompareTextAscii(FSectionList[i], aSection) == 0) {
            FPrevSectionIndex = i;
            return &FSectionList.GetSectionItems(i);
        }
    }
    if (!forWriting)
        return nullptr;
    // The appended section becomes the remembered position, so the following writes to it find it
    // first.
    FPrevSectionIndex = FSectionList.AddSection(std::string(aSection));
    return &FSectionList.GetSectionItems(FPrevSectionIndex);
}

int TEncIniFile::FindKey(const TStringList& lines, std::string_view aKey) {
    // The first match from the top wins, and later lines with the same key are never read or
    // changed.
    for (int i = 0; i < lines.Count(); ++i)
        if (AnsiCompareText(keyOf(lines[i]), aKey) == 0)
            return i;
    return -1;
}

std::string TEncIniFile::ReadString(std::string_view aSection, std::string_view aKey,
                                    std::string_view aDefault) {
    const TStringList* lines = FindSection(aSection, false);
    if (lines == nullptr)
        return std::string(aDefault);
    const int index = FindKey(*lines, aKey);
    if (index < 0)
        return std::string(aDefault);
    // The value is everything after the first "=", untrimmed, so "a = b" is found only under "a "
    // unless FlagDropWhiteSpace was on while reading.
    const std::string& line = (*lines)[index];
    const std::size_t eq = line.find('=');
    // This is reached only when an empty aKey matched a line without "=".
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

void TEncIniFile::WriteString(std::string_view aSection, std::string_view aKey,
                              std::string_view aValue) {
    // An empty key erases the section when the section or the value is non-empty; with all three
    // empty it only flushes.
    if (aKey.empty()) {
        if (!aSection.empty() || !aValue.empty())
            EraseSection(aSection);
        else
            FlushFile();
        return;
    }
    std::string line = std::string(aKey) + "=" + std::string(aValue);
    // FindSection never answers nullptr when forWriting is set.
    TStringList& lines = *FindSection(aSection, true);
    const int index = FindKey(lines, aKey);
    if (index < 0) {
        lines.Add(std::move(line));
        FHasChanged = true;
    } else if (lines[index] != line) {
        lines.Put(index, std::move(line));
        FHasChanged = true;
    }
}

int32_t TEncIniFile::ReadInteger(std::string_view aSection, std::string_view aKey,
                                 int32_t aDefault) {
    std::string value = ReadString(aSection, aKey, "");
    // A "0x" prefix becomes "$", so "0x1F" becomes "$1F"; empty, missing or unparsable values give
    // aDefault.
    if (value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        std::string hex(1, '$');
        hex.append(value, 2, 255);
        value = std::move(hex);
    }
    return TryStrToInt(value).value_or(aDefault);
}

void TEncIniFile::WriteInteger(std::string_view aSection, std::string_view aKey, int32_t aValue) {
    WriteString(aSection, aKey, std::to_string(aValue));
}

bool TEncIniFile::ReadBool(std::string_view aSection, std::string_view aKey, bool aDefault) {
    // Text that is no integer takes the default here, so with aDefault true any such text reads
    // true; with false only "true" in any letter case reads true.
    if (ReadInteger(aSection, aKey, aDefault ? 1 : 0) != 0)
        return true;
    return UpperCaseAscii(ReadString(aSection, aKey, "")) == "TRUE";
}

void TEncIniFile::WriteBool(std::string_view aSection, std::string_view aKey, bool aValue) {
    WriteString(aSection, aKey, aValue ? "1" : "0");
}

// Keys are appended without clearing aStrings, and a missing section leaves aStrings untouched.
void TEncIniFile::ReadSection(std::string_view aSection, TStringList& aStrings) {
    const TStringList* lines = FindSection(aSection, false);
    if (lines == nullptr)
        return;
    aStrings.BeginUpdate();
    for (const auto& item : *lines)
        aStrings.Add(std::string(keyOf(item.text)));
    aStrings.EndUpdate();
}

void TEncIniFile::ReadSections(TStringList& aStrings) {
    aStrings.BeginUpdate();
    // Unlike the other readers this clears aStrings, and it lists sections without lines, which
    // FlushFile does not write.
    aStrings.Clear();
    for (const auto& item : FSectionList)
        aStrings.Add(item.text);
    aStrings.EndUpdate();
}

void TEncIniFile::ReadSectionValues(std::string_view aSection, TStringList& aStrings) {
    const TStringList* lines = FindSection(aSection, false);
    if (lines == nullptr)
        return;
    aStrings.BeginUpdate();
    for (const auto& item : *lines)
        aStrings.Add(item.text);
    aStrings.EndUpdate();
}

void TEncIniFile::EraseSection(std::string_view aSection) {
    const int index = FSectionList.IndexOf(aSection);
    if (index < 0)
        return;
    // Deleting the entry frees its line list and shifts later positions, hence FPrevIndex goes
    // back to 0.
    FSectionList.Delete(index);
    FSectionList.FPrevIndex = 0;
    FHasChanged = true;
    // FPrevSectionIndex may now name another section, which FindSection tolerates because it
    // searches all of them.
    if (FPrevSectionIndex >= FSectionList.Count())
        FPrevSectionIndex = 0;
}

void TEncIniFile::DeleteKey(std::string_view aSection, std::string_view aKey) {
    // A missing section is appended empty without marking a change, and empty sections are never
    // written.
    TStringList& lines = *FindSection(aSection, true);
    const int index = FindKey(lines, aKey);
    if (index < 0)
        return;
    lines.Delete(index);
    FHasChanged = true;
}

// Uses the same layout as FlushFile: empty sections are skipped, and each other section gives its
// header, its lines and one blank line, all appended to aStrings.
void TEncIniFile::ReadAll(TStringList& aStrings) {
    aStrings.BeginUpdate();
    for (int i = 0; i < FSectionList.Count(); ++i) {
        const TStringList& lines = FSectionList.GetSectionItems(i);
        if (lines.IsEmpty())
            continue;
        aStrings.Add("[" + FSectionList[i] + "]");
        for (const auto& item : lines)
            aStrings.Add(item.text);
        aStrings.Add("");
    }
    aStrings.EndUpdate();
}
