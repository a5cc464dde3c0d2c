#pragma once
// The linter's rules by id, and which of them a run reports: every rule is on unless it is off
// by default, "--enable" and "--disable" (or a project's settings file) change that. A pattern
// ending in "*" names every rule whose id starts with the rest ("host-*").
#include "authoring/LintMessage.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace authoring {

// Every rule id the linter reports.
const std::vector<std::string_view>& LintRuleIds();
// Rules that describe how the host behaves rather than a fault of the plug-in; off unless
// enabled.
bool IsRuleOffByDefault(std::string_view id);

class RuleSelection {
public:
    // "ID,ID,..." as given to --enable or --disable; later calls win over earlier ones. Answers
    // the patterns that name no rule (nothing is changed for them).
    std::vector<std::string> enable(std::string_view list);
    std::vector<std::string> disable(std::string_view list);
    bool isActive(std::string_view id) const;
    // Drops the messages of rules that are not active.
    void filter(LintMessages& messages) const;

private:
    struct Choice {
        std::string pattern;
        bool on;
    };
    std::vector<std::string> add(std::string_view list, bool on);
    std::vector<Choice> choices_; // in the order given; the last that matches decides
};

// The project settings file a plug-in file is linted with: the first "tralvine-lint.ini" in
// its folder or a parent folder. Nothing when there is none.
inline constexpr std::string_view LintSettingsFileName = "tralvine-lint.ini";
std::optional<std::filesystem::path> FindLintSettings(const std::filesystem::path& pluginFile);
// Applies the file's section "[lint]", whose keys "enable" and "disable" take ids as the options
// do, to the selection. Answers the patterns that name no rule; raises std::runtime_error when
// the file cannot be read.
std::vector<std::string> ApplyLintSettings(const std::filesystem::path& settingsFile,
                                           RuleSelection& selection);

} // namespace authoring
