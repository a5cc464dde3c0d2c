/*
 * Lists every rule id, decides per id whether a run reports it, and reads a project's settings
 * file into that decision. RuleSelection stores enable and disable patterns in the order given,
 * and isActive scans them from the last back, so a later pattern overrides an earlier one; filter
 * then drops the findings of inactive ids. FindLintSettings walks up from the plug-in's folder to
 * the first settings file. ApplyLintSettings feeds that file's "[lint]" lines through the same
 * enable and disable calls the options use.
 */
#include "authoring/LintRules.h"

#include "common/HostFile.h"
#include "common/Text.h"
#include "system/QZBaseUtils.h"

#include <algorithm>
#include <stdexcept>

namespace authoring {

// The function-local static is built once on the first call, so the reference handed out stays
// valid for the rest of the program.
const std::vector<std::string_view>& LintRuleIds() {
    static const std::vector<std::string_view> ids = {
        // the file's shape
        "outside-section", "header-blanks", "line-without-equals", "duplicate-section",
        "duplicate-key", "duplicate-key-identical", "duplicate-line", "unknown-key", "unread-key",
        "key-leading-zero", "key-blanks", "family-gap", "family-start", "encoding-utf8",
        "encoding-utf8-bom", "encoding-undefined-byte", "encoding-not-in-codepage",
        // action lines
        "action-empty", "action-unknown-type", "action-unknown-subtype", "action-too-few-fields",
        "action-too-many-fields", "action-ras", "file-spec-no-name", "file-mask-in-next-field",
        "file-mask-star-dot-star", "file-plusplus", "file-rename-wildcards", "path-option",
        "path-includepath-ignored", "reg-unknown-root", "reg-key-root-only", "value-kind",
        "value-not-bool", "value-not-number", "recognition-kind", "hash-format", "wait-number",
        "intern-number", "sage-number", "com-no-extension",
        // indicators
        "indicator-unknown-os", "indicator-unknown-root", "indicator-registry-pieces",
        "indicator-not-bool", "indicator-value-kind", "indicator-not-number", "indicator-empty",
        "indicator-empty-alternative", "indicator-path-bar",
        // variables
        "var-unknown", "var-environment", "var-number", "var-empty", "var-source", "var-pieces",
        "var-machine-missing", "var-machine-empty", "var-machine-placeholder",
        "var-machine-unresolved",
        // protected items
        "protect-field-count", "protect-kind", "protect-no-masks", "protect-invalid",
        "protect-regex", "protect-file-without-extension", "protect-star-dot-star",
        // the host
        "host-protect-question", "host-protect-regex-chars", "host-protect-variable-backslashes",
        "host-protect-case", "host-protect-short-root", "host-protect-slash",
        "host-tweak-simulation",
        // reach of deletions
        "safety-broad-folder", "safety-variable-folder", "safety-wildcard-recursive",
        "safety-sage-protected",
        // description
        "meta-name-missing", "meta-id-missing", "meta-id-not-guid", "meta-id-duplicate",
        "meta-parent", "meta-bool", "meta-katalog", "meta-autoactivate", "meta-admin-required"};
    return ids;
}

bool IsRuleOffByDefault(std::string_view id) {
    // The host writes a browser setting in a simulated run too: worth knowing when testing in
    // the host, no fault of the line.
    return id == "host-tweak-simulation";
}

namespace {

// A trailing "*" turns the pattern into a prefix: "host-*" matches "host-protect-slash", and a
// lone "*" matches every id because each one starts with the empty prefix. Otherwise the whole id
// must be equal, and a "*" anywhere else is taken literally.
bool Matches(std::string_view pattern, std::string_view id) {
    if (pattern.ends_with('*'))
        return id.starts_with(pattern.substr(0, pattern.size() - 1));
    return pattern == id;
}

} // namespace

// Patterns are lowered to ASCII before matching, since the ids are lower case, but an unknown one
// is reported as the user typed it. A pattern matching no id is never stored, so it cannot affect
// isActive.
std::vector<std::string> RuleSelection::add(std::string_view list, bool on) {
    std::vector<std::string> unknown;
    for (const TStringList::Item& item : SplitText(list, ",", true)) {
        const std::string pattern = LowerCaseAscii(item.text);
        if (pattern.empty())
            continue;
        const auto& ids = LintRuleIds();
        if (std::none_of(ids.begin(), ids.end(),
                         [&](std::string_view id) { return Matches(pattern, id); })) {
            unknown.push_back(item.text);
            continue;
        }
        choices_.push_back({pattern, on});
    }
    return unknown;
}

std::vector<std::string> RuleSelection::enable(std::string_view list) {
    return add(list, true);
}

std::vector<std::string> RuleSelection::disable(std::string_view list) {
    return add(list, false);
}

// With "--disable host-*" followed by "--enable host-protect-slash", that one rule is active and
// the other host rules are off. An id that no choice matches falls back to its default, which is
// off only for "host-tweak-simulation".
bool RuleSelection::isActive(std::string_view id) const {
    for (auto it = choices_.rbegin(); it != choices_.rend(); ++it)
        if (Matches(it->pattern, id))
            return it->on;
    return !IsRuleOffByDefault(id);
}

// erase_if removes in one pass and keeps the remaining messages in their order.
void RuleSelection::filter(LintMessages& messages) const {
    std::erase_if(messages, [&](const LintMessage& m) { return !isActive(m.id); });
}

// The error_code overloads keep failures from throwing. If absolute() fails, its empty result has
// an empty parent, the loop never runs, and nothing is returned; a failing is_regular_file just
// counts as no file there.
std::optional<std::filesystem::path> FindLintSettings(const std::filesystem::path& pluginFile) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(pluginFile, ec).parent_path();
    while (!folder.empty()) {
        const std::filesystem::path candidate = folder / LintSettingsFileName;
        if (std::filesystem::is_regular_file(candidate, ec))
            return candidate;
        // A root such as "/" is its own parent path, so without this test the loop would never
        // end.
        if (folder == folder.parent_path())
            break;
        folder = folder.parent_path();
    }
    return std::nullopt;
}

// Lines are read in file order, so a later "enable" or "disable" line overrides an earlier one,
// just as later options do. Blank lines, lines starting with ";" or "#", lines outside "[lint]",
// lines without "=" and keys other than enable and disable are passed over without a finding.
std::vector<std::string> ApplyLintSettings(const std::filesystem::path& settingsFile,
                                           RuleSelection& selection) {
    const std::optional<std::string> bytes = ReadHostFileBytes(settingsFile);
    if (!bytes)
        throw std::runtime_error("cannot read " + settingsFile.string());
    std::vector<std::string> unknown;
    bool inLint = false;
    for (const TStringList::Item& item : SplitText(*bytes, "\n", true)) {
        const std::string& line = item.text;
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[') {
            // Without a closing "]", find gives npos, npos - 1 wraps to a huge length, and substr
            // takes the rest of the line; so "[lint" also opens the section.
            inLint = SameTextAscii(Trim(line.substr(1, line.find(']') - 1)), "lint");
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!inLint || eq == std::string::npos)
            continue;
        const std::string key = Trim(line.substr(0, eq));
        // The value is passed on as it stands, blanks included, to the same list parsing that the
        // command-line options get.
        const std::string value = line.substr(eq + 1);
        std::vector<std::string> found;
        if (SameTextAscii(key, "enable"))
            found = selection.enable(value);
        else if (SameTextAscii(key, "disable"))
            found = selection.disable(value);
        // Unknown patterns are gathered across all lines. For keys other than enable and disable,
        // found stays empty and adds nothing.
        unknown.insert(unknown.end(), found.begin(), found.end());
    }
    return unknown;
}

} // namespace authoring
