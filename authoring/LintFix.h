#pragma once
// The linter's safe fixes. `FixPlugin` changes only what cannot alter the engine's reading of
// the file: blanks around "=", trailing blanks where the engine trims the fields anyway, lines
// of blanks only, and exact duplicates of a key the engine reads once. An action or protected
// line that repeats an earlier one of its family (equal after case and blanks) goes, and the
// family's later keys move up, so the engine does each thing once. With `renumber` it also
// closes the gaps of numbered families ("Action1, Action2, Action4" becomes 1, 2, 3), which
// makes the engine read lines it ignored before: the author asks for that explicitly. "Var"
// keys are never renumbered, because lines refer to them by number.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace authoring {

struct FixOptions {
    bool renumber = false;
};

struct FixResult {
    std::string bytes; // the fixed file, in the same code page and line ends
    int changedLines = 0;
    int removedLines = 0;
    int renamedKeys = 0;
    // Each physical line of the original as it is in the fixed file (code-page bytes, without
    // line end); nothing where the line was removed. The fixes never add a line.
    std::vector<std::optional<std::string>> lines;
    bool changed() const { return changedLines + removedLines + renamedKeys > 0; }
};

FixResult FixPlugin(std::string_view ansiBytes, const FixOptions& options = {});

// The changes of a fix as a unified diff of the file ("--- NAME", "+++ NAME", hunks with three
// lines of context), in UTF-8; empty when nothing changed.
std::string FixDiff(std::string_view ansiBytes, const FixResult& fixed, const std::string& name);

} // namespace authoring
