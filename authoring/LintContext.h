#pragma once
// What every check of the linter works with: the engine's reading of one plug-in section, the
// place findings go to, and the options of the run. Internal to the linter.
#include "authoring/LintMessage.h"
#include "authoring/PluginLinter.h"
#include "authoring/PluginSource.h"
#include "engine/UTreeNodeStructures.h"

#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace authoring {

// Collects findings with their positions; columns count characters of the line.
class LintSink {
public:
    LintSink(const PluginSource& source, std::string file, LintMessages& out)
        : source_(source), file_(std::move(file)), out_(out) {}
    LintSink(const LintSink&) = delete;
    LintSink& operator=(const LintSink&) = delete;

    // A finding at byte `offset` of the line's text, covering `length` bytes (0: to the end).
    // The message is copied unless it repeats the check's last one.
    void report(const SourceLine& line, std::size_t offset, std::size_t length, Severity severity,
                std::string_view id, std::string_view message);
    // The same at the start of a value's text, for a finding about the whole value.
    void reportValue(const SourceLine& line, Severity severity, std::string_view id,
                     std::string_view message) {
        report(line, line.valueOffset, line.text.size() - line.valueOffset, severity, id, message);
    }
    void reportKey(const SourceLine& line, Severity severity, std::string_view id,
                   std::string_view message) {
        report(line, 0, line.keySize, severity, id, message);
    }

    const PluginSource& source() const { return source_; }

private:
    // The id's text, shared by every finding of the check; the last message of the check is
    // shared too while the next is the same.
    struct CheckTexts {
        SharedText idText;
        SharedText lastMessage;
    };
    CheckTexts& textsOf(std::string_view id);

    const PluginSource& source_;
    SharedText file_;
    LintMessages& out_;
    std::vector<CheckTexts> checks_;
    int lastSection_ = -1;
    SharedText sectionName_;
};

// Makes room for `count` findings in all; a large block is asked for in huge pages before it
// is first touched (a large file has tens of thousands of findings).
void ReserveFindings(LintMessages& messages, std::size_t count);

// The numbered key families of a plug-in section, in the order the engine reads them.
inline constexpr std::string_view KeyFamilies[] = {"Var",    "Indicator",  "AntiIndicator",
                                                   "Action", "AntiAction", "Protect"};

// One field of a line split as the engine splits it (SplitText with trimming), with the byte
// offset of its trimmed text in the split string (which `text` views).
struct Field {
    std::string_view text;
    std::size_t offset = 0;
};
// The fields of one line. Lines have a handful of fields, and every check splits every action
// line: the first ones are kept in place, so that splitting allocates nothing.
class FieldList {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Field* begin() const { return size_ <= InPlace ? inPlace_ : spilled_.data(); }
    const Field* end() const { return begin() + size_; }
    const Field& operator[](std::size_t i) const { return begin()[i]; }
    const Field& front() const { return begin()[0]; }
    const Field& back() const { return begin()[size_ - 1]; }
    void clear() {
        size_ = 0;
        spilled_.clear();
    }
    void push_back(const Field& field) {
        if (size_ < InPlace) {
            inPlace_[size_++] = field;
            return;
        }
        if (size_ == InPlace)
            spilled_.assign(inPlace_, inPlace_ + InPlace);
        spilled_.push_back(field);
        ++size_;
    }

private:
    static constexpr std::size_t InPlace = 10;
    Field inPlace_[InPlace];
    std::vector<Field> spilled_; // all fields, once there are more than InPlace
    std::size_t size_ = 0;
};

// The first and last character of `text` that is one of `chars`, or npos. The library's
// find_first_of searches `chars` once for every character of the text; the checks ask this of
// every line with a handful of characters.
inline std::size_t FindFirstOf(std::string_view text, std::string_view chars) {
    for (std::size_t i = 0; i < text.size(); ++i)
        for (const char c : chars)
            if (text[i] == c)
                return i;
    return std::string_view::npos;
}
inline std::size_t FindLastOf(std::string_view text, std::string_view chars) {
    for (std::size_t i = text.size(); i-- > 0;)
        for (const char c : chars)
            if (text[i] == c)
                return i;
    return std::string_view::npos;
}

// SameTextAscii and StartsTextAscii (ASCII letters in either case) inline: the checks compare
// fields and keys of every line with a few words each.
inline bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        x = x >= 'A' && x <= 'Z' ? static_cast<char>(x - 'A' + 'a') : x;
        y = y >= 'A' && y <= 'Z' ? static_cast<char>(y - 'A' + 'a') : y;
        if (x != y)
            return false;
    }
    return true;
}
inline bool StartsIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// Whether every byte is ASCII; eight bytes at a time.
bool IsAsciiText(std::string_view text);

// Lowers the ASCII letters of [begin, end) in place, eight bytes at a time; false when a byte
// is not ASCII (which then needs Unicode lower-casing instead).
bool LowerAsciiInPlace(char* begin, char* end);

// `delimiter` is found ignoring ASCII case ("+or+" in indicator lines).
FieldList SplitFields(std::string_view text, std::string_view delimiter);
// The same into `fields`, which a caller splitting line after line keeps.
void SplitFieldsInto(std::string_view text, std::string_view delimiter, FieldList& fields);

// One section as the engine reads it: first key of a name wins (ignoring case), families up to
// their first gap. Built once per section, so that every check looks keys up cheaply; one view
// can be pointed at one section after another and keeps its buffers.
class SectionView {
public:
    explicit SectionView(const PluginSource& source) : source_(source) {}
    SectionView(const PluginSource& source, const SourceSection& section) : source_(source) {
        read(section);
    }
    void read(const SourceSection& section);

    const SourceSection& section() const { return *section_; }
    const std::vector<const SourceLine*>& entries() const { return entries_; }
    // The line the engine reads for the key of entries()[i]: that entry itself, or an earlier
    // one with the same key.
    const SourceLine* firstWithKeyOf(std::size_t i) const { return firstWithKey_[i]; }
    // The line the engine reads for a key, or null.
    const SourceLine* find(std::string_view key) const;
    // "Action1", "Action2", ... up to the first missing number. `name` is one of KeyFamilies.
    const std::vector<const SourceLine*>& family(std::string_view name) const;
    // The value of a key as ReadBool reads it.
    bool readBool(std::string_view key) const;
    // The fields of each line of family("Action") or family("AntiAction"), split once for the
    // checks that all read them.
    const std::vector<FieldList>& actionFields(std::string_view family) const;
    // The type each of those lines names (atUnknown for a line without fields).
    const std::vector<TActionTyp>& actionTypes(std::string_view family) const;

private:
    const PluginSource& source_;
    const SourceSection* section_ = nullptr;
    std::vector<const SourceLine*> entries_;
    std::vector<const SourceLine*> firstWithKey_;
    // The slot of a lowered key in the table of hashes (open addressing).
    std::size_t slotOf(std::string_view lowered) const;

    std::vector<std::string> lowered_;  // of entries_, in file order
    std::vector<std::uint32_t> table_;  // 1 + index of the first entry of a key; 0: free
    std::vector<std::uint32_t> firsts_; // indexes of the first entry of each key, in file order
    // Scratch: each family's numbered keys.
    std::vector<std::pair<int, const SourceLine*>> numbered_[std::size(KeyFamilies)];
    std::vector<const SourceLine*> families_[std::size(KeyFamilies)];
    std::vector<FieldList> actionFields_[2]; // Action, AntiAction
    std::vector<TActionTyp> actionTypes_[2];
};

// A name or value as the messages quote it: „text“.
inline std::string Quoted(std::string_view text) {
    return "„" + std::string(text) + "“";
}

// The closest of `candidates` to `word` (ignoring case) within a small edit distance, or empty.
// Equally close candidates of different meaning (by `meaningOf`; without it, different names)
// give no answer: a suggestion must not depend on the order of the list.
std::string ClosestName(std::string_view word, const std::vector<std::string_view>& candidates,
                        const std::function<int(std::string_view)>& meaningOf = {});

// The families whose repeated lines are reported (and removed by the fixes).
inline constexpr std::string_view DuplicateCheckedFamilies[] = {"Action", "AntiAction", "Protect"};
// A line's value as compared for repetition: its fields trimmed, in lower case.
std::string NormalisedLine(std::string_view value);
// Whether the family's lines are regular expressions (protected items with PatternMatching),
// which compare as written.
bool IsExpressionFamily(const SectionView& view, std::string_view family);
// The indexes of lines that repeat an earlier line of `lines`, and with `firsts` the index of
// the earlier line for each.
std::vector<std::size_t> RepeatedLines(const std::vector<const SourceLine*>& lines,
                                       bool expressions,
                                       std::vector<std::size_t>* firsts = nullptr);

// The checks, one group per file.
void CheckStructure(const PluginSource& source, LintSink& sink);
void CheckEncoding(const PluginSource& source, LintSink& sink);
void CheckSectionKeys(const SectionView& view, LintSink& sink);
void CheckActionLines(const SectionView& view, LintSink& sink);
void CheckIndicatorLines(const SectionView& view, LintSink& sink);
void CheckVariables(const SectionView& view, LintSink& sink, const LintOptions& options);
void CheckProtectedItems(const SectionView& view, LintSink& sink);
void CheckMetadata(const SectionView& view, LintSink& sink);
void CheckSafety(const SectionView& view, LintSink& sink);
void CheckDuplicateLines(const SectionView& view, LintSink& sink);

} // namespace authoring
