/*
 * Turns a list of findings into either compiler-style text, one line per finding, or a single JSON
 * document with totals. Both keep the messages in the order given, and the text form leaves out
 * the section and key parts when they are empty.
 */
#include "authoring/LintReport.h"

#include <nlohmann/json.hpp>

namespace authoring {

const char* SeverityName(Severity severity) {
    return severity == Severity::Error ? "error" : "warning";
}

std::string FormatLintText(const LintMessages& messages) {
    std::string text;
    for (const LintMessage& m : messages) {
        text += m.file + ":" + std::to_string(m.line) + ":" + std::to_string(m.column) + ": " +
                SeverityName(m.severity) + ": ";
        if (!m.section.empty())
            text += "[" + m.section + "] ";
        if (!m.key.empty())
            text += m.key + ": ";
        text += m.message + " [" + m.id + "]\n";
    }
    return text;
}

// Errors are counted in the same pass that builds the list, and warnings are the rest, because
// Severity has only two values: 5 messages with 2 errors give errors 2 and warnings 3.
std::string FormatLintJson(const LintMessages& messages, int fileCount) {
    // ordered_json keeps keys in insertion order, so each entry's fields come out in the order
    // written here.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    int errors = 0;
    for (const LintMessage& m : messages) {
        errors += m.severity == Severity::Error;
        list.push_back({{"file", m.file.str()},
                        {"line", m.line},
                        {"column", m.column},
                        {"length", m.length},
                        {"severity", SeverityName(m.severity)},
                        {"section", m.section.str()},
                        {"key", m.key},
                        {"id", m.id.str()},
                        {"message", m.message.str()}});
    }
    nlohmann::ordered_json document = {
        {"files", fileCount},
        {"errors", errors},
        {"warnings", static_cast<int>(messages.size()) - errors},
        {"messages", list},
    };
    // dump(2) indents by two spaces; the final newline ends the output like the text form's lines.
    return document.dump(2) + "\n";
}

} // namespace authoring
