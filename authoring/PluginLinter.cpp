#include "authoring/PluginLinter.h"

#include "authoring/LintContext.h"
#include "common/Text.h"

#include <algorithm>
#include <future>
#include <iterator>

namespace authoring {

namespace {

bool BeforeByPlace(const LintMessage& a, const LintMessage& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
}

// Sorts messages[first, end) by line, then column; findings at one place keep their order.
void SortByPlace(LintMessages& messages, std::size_t first) {
    const auto begin = messages.begin() + static_cast<std::ptrdiff_t>(first);
    if (std::is_sorted(begin, messages.end(), BeforeByPlace))
        return;
    // A section has a handful of findings: sorted in place by insertion (stable too), without
    // the buffer a stable sort asks for.
    constexpr std::ptrdiff_t FewFindings = 32;
    if (messages.end() - begin > FewFindings) {
        std::stable_sort(begin, messages.end(), BeforeByPlace);
        return;
    }
    for (auto it = begin + 1; it != messages.end(); ++it) {
        if (!BeforeByPlace(*it, *(it - 1)))
            continue;
        LintMessage moving = std::move(*it);
        auto hole = it;
        for (; hole != begin && BeforeByPlace(moving, *(hole - 1)); --hole)
            *hole = std::move(*(hole - 1));
        *hole = std::move(moving);
    }
}

// Room for about one finding in three entries of sections [first, last), made at once and not
// grown step by step: a large file's findings are many, and every step moves all found so far.
std::size_t ExpectedFindings(const PluginSource& source, std::size_t first, std::size_t last) {
    std::size_t entries = 0;
    for (std::size_t s = first; s < last; ++s)
        entries += source.sections[s].lines.size();
    return entries / 3;
}

// The checks of sections [first, last), each section's findings sorted by place.
void CheckSections(const PluginSource& source, const std::string& fileName,
                   const LintOptions& options, std::size_t first, std::size_t last,
                   LintMessages& messages) {
    LintSink sink(source, fileName, messages);
    SectionView view(source);
    ReserveFindings(messages, messages.size() + ExpectedFindings(source, first, last));
    for (std::size_t s = first; s < last; ++s) {
        const SourceSection& section = source.sections[s];
        if (section.duplicateOf >= 0)
            continue; // not read; reported as a duplicate
        const std::size_t start = messages.size();
        view.read(section);
        CheckSectionKeys(view, sink);
        CheckMetadata(view, sink);
        CheckVariables(view, sink, options);
        CheckIndicatorLines(view, sink);
        CheckActionLines(view, sink);
        CheckProtectedItems(view, sink);
        CheckSafety(view, sink);
        CheckDuplicateLines(view, sink);
        SortByPlace(messages, start);
    }
}

// Where a second thread takes over: the first section of the second half of the entries, or
// the end where one thread is enough (a small file, or checks on a machine, which is not
// shared between threads).
std::size_t SecondThreadStart(const PluginSource& source, const LintOptions& options) {
    constexpr std::size_t WorthASecondThread = 20000; // lines
    const std::size_t none = source.sections.size();
    if (options.threads < 2 || options.machine || options.globalVars ||
        source.lines.size() < WorthASecondThread)
        return none;
    std::size_t entries = 0;
    for (const SourceSection& section : source.sections)
        entries += section.lines.size();
    std::size_t passed = 0;
    for (std::size_t s = 0; s < source.sections.size(); ++s) {
        if (passed >= entries / 2)
            return s;
        passed += source.sections[s].lines.size();
    }
    return none;
}

// The findings by line, then column; findings at one place in the order they were found, those
// about the whole file first. Each section's findings stay within its lines: sorted section by
// section they are sorted all through, and only the few about the whole file need merging in. A
// large file has tens of thousands of findings, which so are never moved through a sort. Its
// sections are checked in two runs of consecutive sections, the second on a thread of its
// own: the second run's findings follow the first's, as one run would have found them.
LintMessages LintSource(const PluginSource& source, const std::string& fileName,
                        const LintOptions& options) {
    LintMessages messages;
    LintSink sink(source, fileName, messages);
    CheckEncoding(source, sink);
    CheckStructure(source, sink);
    SortByPlace(messages, 0);
    const std::size_t wholeFile = messages.size();

    // Room for the findings of every section at once: the second run's are moved in after the
    // first's without moving those again.
    ReserveFindings(messages,
                    messages.size() + ExpectedFindings(source, 0, source.sections.size()));
    const std::size_t split = SecondThreadStart(source, options);
    LintMessages secondRun;
    std::future<void> second;
    if (split < source.sections.size())
        second = std::async(std::launch::async, [&] {
            CheckSections(source, fileName, options, split, source.sections.size(), secondRun);
        });
    CheckSections(source, fileName, options, 0, split, messages);
    if (second.valid()) {
        second.get();
        ReserveFindings(messages, messages.size() + secondRun.size());
        std::move(secondRun.begin(), secondRun.end(), std::back_inserter(messages));
    }

    const auto middle = messages.begin() + static_cast<std::ptrdiff_t>(wholeFile);
    if (wholeFile > 0 && !std::is_sorted(messages.begin(), messages.end(), BeforeByPlace))
        std::inplace_merge(messages.begin(), middle, messages.end(), BeforeByPlace);
    return messages;
}

} // namespace

LintMessages LintPluginBytes(std::string_view ansiBytes, const std::string& fileName,
                             const LintOptions& options) {
    LintMessages messages = LintSource(ReadPluginSource(ansiBytes), fileName, options);
    options.rules.filter(messages);
    return messages;
}

LintMessages LintPluginText(std::string_view utf8Text, const std::string& fileName,
                            const LintOptions& options) {
    LintMessages messages = LintSource(ReadPluginSourceText(utf8Text), fileName, options);
    options.rules.filter(messages);
    return messages;
}

void LintRun::addBytes(std::string_view ansiBytes, const std::string& fileName) {
    addBytes(ansiBytes, fileName, options_.rules);
}

void LintRun::addBytes(std::string_view ansiBytes, const std::string& fileName,
                       const RuleSelection& rules) {
    files_.push_back(fileName);
    fileRules_.push_back(rules);
    const PluginSource source = ReadPluginSource(ansiBytes);
    LintMessages found = LintSource(source, fileName, options_);
    rules.filter(found);
    messages_.insert(messages_.end(), found.begin(), found.end());
    // The IDs this file gives its plug-ins, for the check across files.
    LintMessages positions;
    LintSink sink(source, fileName, positions);
    SectionView view(source);
    for (const SourceSection& section : source.sections) {
        if (section.duplicateOf >= 0)
            continue;
        view.read(section);
        const SourceLine* id = view.find("ID");
        if (!id || Trim(id->value()).empty())
            continue;
        sink.reportValue(*id, Severity::Error, "", "");
        ids_.push_back({AnsiLowerCase(Trim(id->value())), positions.back()});
    }
}

LintMessages LintRun::finish() {
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (ids_[j].id != ids_[i].id)
                continue;
            const auto file = std::find(files_.begin(), files_.end(), ids_[i].where.file.str());
            if (!fileRules_[file - files_.begin()].isActive("meta-id-duplicate"))
                break;
            LintMessage m = ids_[i].where;
            m.id = "meta-id-duplicate";
            m.message = "Dieselbe ID steht schon in " + ids_[j].where.file + ":" +
                        std::to_string(ids_[j].where.line) +
                        "; der Host hält beide für ein Plug-in. Eine neue GUID eintragen";
            messages_.push_back(std::move(m));
            break;
        }
    }
    // Files stay in the order they were added.
    auto fileIndex = [&](const std::string& file) {
        return std::find(files_.begin(), files_.end(), file) - files_.begin();
    };
    std::stable_sort(messages_.begin(), messages_.end(),
                     [&](const LintMessage& a, const LintMessage& b) {
                         const auto fa = fileIndex(a.file);
                         const auto fb = fileIndex(b.file);
                         if (fa != fb)
                             return fa < fb;
                         return a.line != b.line ? a.line < b.line : a.column < b.column;
                     });
    return std::move(messages_);
}

} // namespace authoring
