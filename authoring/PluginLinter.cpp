#include "authoring/PluginLinter.h"

#include "authoring/LintContext.h"
#include "common/Text.h"

#include <algorithm>
#include <tuple>

namespace authoring {

namespace {

// By line, then column; findings at one place keep their order. Sorts small keys and moves
// each message once: a file may have tens of thousands of findings.
LintMessages SortedByPlace(LintMessages messages) {
    struct Place {
        int line;
        int column;
        std::size_t index;
    };
    std::vector<Place> places(messages.size());
    bool sorted = true;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        places[i] = {messages[i].line, messages[i].column, i};
        sorted = sorted && (i == 0 || std::tie(places[i - 1].line, places[i - 1].column) <=
                                          std::tie(places[i].line, places[i].column));
    }
    if (sorted)
        return messages;
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return std::tie(a.line, a.column, a.index) < std::tie(b.line, b.column, b.index);
    });
    LintMessages out;
    out.reserve(messages.size());
    for (const Place& place : places)
        out.push_back(std::move(messages[place.index]));
    return out;
}

LintMessages LintSource(const PluginSource& source, const std::string& fileName,
                        const LintOptions& options) {
    LintMessages messages;
    LintSink sink(source, fileName, messages);
    CheckEncoding(source, sink);
    CheckStructure(source, sink);
    for (const SourceSection& section : source.sections) {
        if (section.duplicateOf >= 0)
            continue; // not read; reported as a duplicate
        const SectionView view(source, section);
        CheckSectionKeys(view, sink);
        CheckMetadata(view, sink);
        CheckVariables(view, sink, options);
        CheckIndicatorLines(view, sink);
        CheckActionLines(view, sink);
        CheckProtectedItems(view, sink);
        CheckSafety(view, sink);
    }
    return SortedByPlace(std::move(messages));
}

} // namespace

LintMessages LintPluginBytes(std::string_view ansiBytes, const std::string& fileName,
                             const LintOptions& options) {
    return LintSource(ReadPluginSource(ansiBytes), fileName, options);
}

LintMessages LintPluginText(std::string_view utf8Text, const std::string& fileName,
                            const LintOptions& options) {
    return LintSource(ReadPluginSourceText(utf8Text), fileName, options);
}

void LintRun::addBytes(std::string_view ansiBytes, const std::string& fileName) {
    files_.push_back(fileName);
    const PluginSource source = ReadPluginSource(ansiBytes);
    LintMessages found = LintSource(source, fileName, options_);
    messages_.insert(messages_.end(), found.begin(), found.end());
    // The IDs this file gives its plug-ins, for the check across files.
    LintMessages positions;
    LintSink sink(source, fileName, positions);
    for (const SourceSection& section : source.sections) {
        if (section.duplicateOf >= 0)
            continue;
        const SectionView view(source, section);
        const SourceLine* id = view.find("ID");
        if (!id || Trim(id->value).empty())
            continue;
        sink.reportValue(*id, Severity::Error, "", "");
        ids_.push_back({AnsiLowerCase(Trim(id->value)), positions.back()});
    }
}

LintMessages LintRun::finish() {
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (ids_[j].id != ids_[i].id)
                continue;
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
