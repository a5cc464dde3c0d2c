#pragma once
// The plug-in linter: finds what makes the engine read or run a plug-in other than its author
// meant (keys it never reads, lines it drops, fields in the wrong place, variables that do not
// resolve, protected items that stop the run) and what runs differently in the host, or
// dangerously. Without Qt; used by `tralvine-plugin lint` and by the editor.
#include "authoring/LintMessage.h"
#include "authoring/LintRules.h"
#include "common/StringList.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Machine;
}

namespace authoring {

struct LintOptions {
    // With a machine and its global variables (an engine's GlobalVars), variables are also
    // resolved on it: what stays empty or unknown there is a warning.
    platform::Machine* machine = nullptr;
    const TStringList* globalVars = nullptr;
    // A large file is checked on up to this many threads, its sections shared out in order;
    // the findings are the same whatever the number. Checks on a machine use one thread.
    int threads = 2;
    // The rules reported; by default every rule that is not off by default.
    RuleSelection rules;
};

// One plug-in file's bytes in the ANSI code page, as the engine reads them.
LintMessages LintPluginBytes(std::string_view ansiBytes, const std::string& fileName,
                             const LintOptions& options = {});
// The editor's buffer (Unicode text, written in the ANSI code page before a run).
LintMessages LintPluginText(std::string_view utf8Text, const std::string& fileName,
                            const LintOptions& options = {});

// A lint run over several files: each file's findings, and across files the same plug-in ID
// used twice. Messages are in file order, then line and column.
class LintRun {
public:
    explicit LintRun(LintOptions options = {}) : options_(options) {}
    void addBytes(std::string_view ansiBytes, const std::string& fileName);
    // The same with the rules of the file's own project.
    void addBytes(std::string_view ansiBytes, const std::string& fileName,
                  const RuleSelection& rules);
    // Ends the run: adds the findings that need every file.
    LintMessages finish();

private:
    struct IdUse {
        std::string id;
        LintMessage where; // position of the "ID" line
    };
    LintOptions options_;
    LintMessages messages_;
    std::vector<IdUse> ids_;
    std::vector<std::string> files_;
    std::vector<RuleSelection> fileRules_; // of files_
};

} // namespace authoring
