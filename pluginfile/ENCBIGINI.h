#pragma once
// ENCBIGINI: the reader and writer of plug-in files (INI-like action scripts).
//
// TEncIniFile holds a whole file in memory as an ordered list of sections, each an ordered list
// of raw lines, answers every lookup from memory and writes the file back in one pass when it is
// flushed. Every physical line passes, on reading and on writing, through the optional hook
// EnDecryptFunction. Five reading switches make the reader tolerant of hand-written scripts; they
// act only while a file is read, so set them before assigning FileName. TEncBigIniFile adds a
// key existence test, whole-section writes, numbered lists and colour values.
//
// Files are 8-bit text in the ANSI code page (common/CodePage.h); lines end at LF (one CR before
// it is dropped) and are written with CR LF.
#include "common/StringList.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Receives one line and answers the line to use instead: bEncrypt is false on reading (stored
// line -> plain line) and true on writing (plain line -> stored line).
using TEnDecryptFunction =
    std::function<std::string(const std::string& EnDecryptedString, bool bEncrypt)>;
// Arbiter for two sections of the same name: sl1 is the earlier section in the file, sl2 the
// later one. True keeps sl1, false keeps sl2; either list may be changed (e.g. merged) first.
using TEraseSectionCallback =
    std::function<bool(const std::string& sectionName, TStringList& sl1, TStringList& sl2)>;

using TColor = int32_t;

// The sections of a file: each entry is a section name in file order, its object the section's
// line list (a TStringList the section list owns and frees with the entry).
class TSectionList : public TStringList {
public:
    TSectionList();

    // Position of the section named S (ASCII letters compared ignoring case) or -1. Searches
    // from the last hit and wraps around once. Hides TStringList::IndexOf.
    int IndexOf(std::string_view S);
    // Removes later sections whose names equal an earlier one's (ASCII letters ignoring case);
    // the callback, when set, decides which of each pair survives. True when any was removed.
    bool EraseDuplicates(const TEraseSectionCallback& callBackProc);
    // The line list of the section at that position.
    TStringList& GetSectionItems(int index);
    // Adds a section with a new empty line list; answers its position.
    int AddSection(std::string name);

    // Values over the section list's own entries (name "=" value); unused by the system.
    std::string GetValue(std::string_view name) const;
    void SetValue(std::string_view name, std::string_view Value);

    int FPrevIndex = 0; // position of the last IndexOf hit
};

class TEncIniFile {
public:
    static constexpr int DefaultTextBufferSize = 28672;

    explicit TEncIniFile(const std::string& FileName = std::string());
    // Writes pending changes. A destructor cannot report a failed write: callers that keep
    // changes call FlushFile first, which raises EInOutError.
    virtual ~TEncIniFile();
    TEncIniFile(const TEncIniFile&) = delete;
    TEncIniFile& operator=(const TEncIniFile&) = delete;

    // Binding: writes pending changes to the file bound so far, discards every section, binds
    // the new name and loads it (a missing file gives no sections). Loading never counts as a
    // change. Raises EInOutError when the old file cannot be written or the new one not read.
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& name);

    TSectionList& SectionNames() { return FSectionList; }
    const TSectionList& SectionNames() const { return FSectionList; }

    const TEraseSectionCallback& EraseSectionCallback() const { return FEraseSectionCallback; }
    void SetEraseSectionCallback(TEraseSectionCallback cb) {
        FEraseSectionCallback = std::move(cb);
    }
    const TEnDecryptFunction& EnDecryptFunction() const { return FEnDecryptFunction; }
    void SetEnDecryptFunction(TEnDecryptFunction fn) { FEnDecryptFunction = std::move(fn); }

    // Reading switches, applied in this order to every line that is not a section header.
    bool FlagDropCommentLines() const { return FFlagDropCommentLines; } // ";" lines
    void SetFlagDropCommentLines(bool on) { FFlagDropCommentLines = on; }
    bool FlagFilterOutInvalid() const { return FFlagFilterOutInvalid; } // lines without "="
    void SetFlagFilterOutInvalid(bool on) { FFlagFilterOutInvalid = on; }
    bool FlagDropWhiteSpace() const { return FFlagDropWhiteSpace; } // blanks around first "="
    void SetFlagDropWhiteSpace(bool on) { FFlagDropWhiteSpace = on; }
    bool FlagDropApostrophes() const { return FFlagDropApostrophes; } // one pair of quotes
    void SetFlagDropApostrophes(bool on) { FFlagDropApostrophes = on; }
    bool FlagTrimRight() const { return FFlagTrimRight; } // trailing codes <= 32
    void SetFlagTrimRight(bool on) { FFlagTrimRight = on; }

    virtual std::string ReadString(std::string_view aSection, std::string_view aKey,
                                   std::string_view aDefault);
    virtual void WriteString(std::string_view aSection, std::string_view aKey,
                             std::string_view aValue);
    virtual int32_t ReadInteger(std::string_view aSection, std::string_view aKey, int32_t aDefault);
    virtual void WriteInteger(std::string_view aSection, std::string_view aKey, int32_t aValue);
    virtual bool ReadBool(std::string_view aSection, std::string_view aKey, bool aDefault);
    virtual void WriteBool(std::string_view aSection, std::string_view aKey, bool aValue);
    virtual void ReadSection(std::string_view aSection, TStringList& aStrings);
    virtual void ReadSections(TStringList& aStrings);
    virtual void ReadSectionValues(std::string_view aSection, TStringList& aStrings);
    virtual void EraseSection(std::string_view aSection);
    virtual void DeleteKey(std::string_view aSection, std::string_view aKey);
    // The whole content in its written form, without the hook.
    virtual void ReadAll(TStringList& aStrings);
    // Writes the file when changes are pending: to a temporary file beside it, flushed to disk
    // and renamed over the old one, so a failed write leaves the old file as it was.
    virtual void FlushFile();
    // Reads the file and appends its sections (nothing when it does not exist). On an error
    // the content in memory is unchanged.
    virtual void AppendFromFile(const std::string& aName);

protected:
    // The line list of a section, found from the remembered position; a writing caller gets a
    // missing section appended. nullptr when the section is missing for a reader.
    TStringList* FindSection(std::string_view aSection, bool forWriting);
    // Position of the first line whose key equals aKey ignoring case, or -1.
    static int FindKey(const TStringList& lines, std::string_view aKey);
    void ClearSections();

    std::string FFileName;
    bool FHasChanged = false;
    TSectionList FSectionList;
    int FPrevSectionIndex = 0;
    TEraseSectionCallback FEraseSectionCallback;
    TEnDecryptFunction FEnDecryptFunction;
    int FTextBufferSize = DefaultTextBufferSize;
    bool FFlagDropCommentLines = false;
    bool FFlagFilterOutInvalid = false;
    bool FFlagDropWhiteSpace = false;
    bool FFlagDropApostrophes = false;
    bool FFlagTrimRight = false;
};

class TEncBigIniFile : public TEncIniFile {
public:
    using TEncIniFile::TEncIniFile;

    // A numbered list reads at most this many entries, whatever its "Count" says.
    static constexpr int MaxNumberedListCount = 100000;

    bool HasChanged() const { return FHasChanged; }
    void SetHasChanged(bool on) { FHasChanged = on; }
    int TextBufferSize() const { return FTextBufferSize; }
    void SetTextBufferSize(int size) { FTextBufferSize = size; }

    bool ValueExists(std::string_view Section, std::string_view Ident);
    void WriteSectionValues(std::string_view aSection, const TStringList& aStrings);
    // Appends the values of the keys "1".."Count" (each defaulting to Deflt).
    void ReadNumberedList(std::string_view Section, TStringList& aStrings, std::string_view Deflt);
    // Writes "Count" and the keys "1".."Count"; counts as a change only when the section's
    // lines end up different.
    void WriteNumberedList(std::string_view Section, const TStringList& aStrings);
    // Raises EConvertError when the value is no hexadecimal number.
    virtual TColor ReadColor(std::string_view aSection, std::string_view aKey, TColor aDefault);
    virtual void WriteColor(std::string_view aSection, std::string_view aKey, TColor aValue);
};
