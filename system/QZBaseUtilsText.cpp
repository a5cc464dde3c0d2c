// Text and system helpers of QZBaseUtils.
#include "common/Text.h"
#include "system/QZBaseUtils.h"

#include <mutex>

// Example with ";": "a;;b;" gives "a", "" and "b"; the empty rest after the last delimiter is not
// added. An empty delimiter gives the whole text as one piece.
TStringList SplitText(std::string_view text, std::string_view delimiter, bool trim) {
    TStringList pieces;
    pieces.BeginUpdate();
    auto add = [&](std::string_view piece) { pieces.Add(trim ? Trim(piece) : std::string(piece)); };
    if (!delimiter.empty()) {
        std::size_t found;
        while ((found = text.find(delimiter)) != std::string_view::npos) {
            add(text.substr(0, found));
            text.remove_prefix(found + delimiter.size());
        }
    }
    // The rest counts only when something is there before trimming.
    if (!text.empty())
        add(text);
    pieces.EndUpdate();
    return pieces;
}

// An empty marker is found at position 0, so the whole text is returned.
std::string TextAfter(std::string_view text, std::string_view marker) {
    const std::size_t found = text.find(marker);
    if (found == std::string_view::npos)
        return std::string(text);
    return std::string(text.substr(found + marker.size()));
}

// An empty marker also returns the whole text here, not an empty one.
std::string TextAfterOrEmpty(std::string_view text, std::string_view marker) {
    const std::size_t found = text.find(marker);
    if (found == std::string_view::npos)
        return {};
    return std::string(text.substr(found + marker.size()));
}

bool IsInteger(std::string_view text) {
    return TryStrToInt(text).has_value();
}

std::string NewGUIDText() {
    return platform::NewGuidText();
}

std::string GetCurrentUserName(platform::Machine& machine) {
    // GetUserNameW with a buffer of 1025 characters: a longer name fails.
    const std::string& name = machine.userName();
    // A name longer than 1024 by Utf8Length gives an empty result.
    if (Utf8Length(name) > 1024)
        return {};
    return name;
}

namespace {

// Guards the registered arguments: setting and querying both lock it, so they never overlap.
std::mutex argumentsMutex;
std::vector<std::string>& RegisteredArguments() {
    static std::vector<std::string> arguments;
    return arguments;
}

} // namespace

void SetCommandLineArguments(std::vector<std::string> arguments) {
    std::lock_guard lock(argumentsMutex);
    RegisteredArguments() = std::move(arguments);
}

// Only the first "-" or "/" is removed before comparing, so "--verbose" matches the name
// "-verbose". The comparison uses AnsiSameText when case is ignored.
bool HasCommandLineSwitch(std::string_view name, bool ignoreCase) {
    std::lock_guard lock(argumentsMutex);
    for (const std::string& argument : RegisteredArguments()) {
        if (argument.empty() || (argument[0] != '-' && argument[0] != '/'))
            continue;
        const std::string_view switchName = std::string_view(argument).substr(1);
        if (ignoreCase ? AnsiSameText(switchName, name) : switchName == name)
            return true;
    }
    return false;
}
