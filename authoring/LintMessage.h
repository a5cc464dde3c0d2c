#pragma once
// One finding of the plug-in linter: where it is, how bad it is, and what to do about it.
#include "authoring/SharedText.h"

#include <string>
#include <vector>

namespace authoring {

enum class Severity { Error, Warning };

struct LintMessage {
    // The texts a file's findings repeat are shared between them.
    SharedText file; // as given to the linter
    int line = 0;    // 1-based
    int column = 0;  // 1-based, in characters of the line
    int length = 0;  // characters of the faulty text (0: up to the end of the line)
    Severity severity = Severity::Error;
    SharedText section; // the plug-in section, empty outside one
    std::string key;    // the key of the line, empty for lines without one
    SharedText message; // German, names the fix
    SharedText id;      // stable id of the check ("family-gap", ...)
};

using LintMessages = std::vector<LintMessage>;

inline bool HasErrors(const LintMessages& messages) {
    for (const LintMessage& m : messages)
        if (m.severity == Severity::Error)
            return true;
    return false;
}

} // namespace authoring
