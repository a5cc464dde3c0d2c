// `reg query`: prints keys and values in reg.exe's layout.
#include "cli/commands/RegQuery.h"

#include "platform/errors/WinError.h"
#include "platform/registry/RegValueData.h"

using namespace platform;

namespace reg_command {

namespace {

void PrintValue(const RegValue& value, std::ostream& out) {
    // An empty name is printed as "(Default)".
    out << "    " << (value.name.empty() ? "(Default)" : value.name) << "    "
        << ValueTypeName(value.type) << "    " << FormatValueData(value.type, value.data) << '\n';
}

std::vector<std::string> SubKeyNames(const RegKey& key) {
    std::vector<std::string> names;
    std::string name;
    // Subkeys are enumerated by increasing index, and any code other than success ends the list.
    while (key.enumKey(static_cast<uint32_t>(names.size()), name) == ERROR_SUCCESS)
        names.push_back(name);
    return names;
}

// The whole key: its values, then (unless recursing, where each subkey follows in full)
// the names of its subkeys.
void PrintKey(const RegKey& key, const std::string& fullName, bool recurse, std::ostream& out) {
    // Each key's block starts with a blank line and then the key's full name.
    out << '\n' << fullName << '\n';
    RegValue value;
    for (uint32_t i = 0; key.enumValue(i, value) == ERROR_SUCCESS; ++i)
        PrintValue(value, out);
    const std::vector<std::string> subKeys = SubKeyNames(key);
    if (!recurse) {
        // The blank line before the subkey names appears only when there are subkeys.
        if (!subKeys.empty())
            out << '\n';
        for (const std::string& name : subKeys)
            out << fullName << '\\' << name << '\n';
        return;
    }
    for (const std::string& name : subKeys) {
        RegKey subKey;
        // A subkey that cannot be opened with KEY_READ is skipped without a message.
        if (key.openKey(name, KEY_READ, subKey) == ERROR_SUCCESS)
            PrintKey(subKey, fullName + '\\' + name, true, out);
    }
}

// Every key of the tree that has the value; answers the number of matches.
int PrintMatches(const RegKey& key, const std::string& fullName, const std::string& valueName,
                 std::ostream& out) {
    int matches = 0;
    RegValue value;
    // A key is printed only when it holds the value, but the search descends into its subkeys
    // either way.
    if (key.queryValue(valueName, value) == ERROR_SUCCESS) {
        out << '\n' << fullName << '\n';
        PrintValue(value, out);
        ++matches;
    }
    for (const std::string& name : SubKeyNames(key)) {
        RegKey subKey;
        if (key.openKey(name, KEY_READ, subKey) == ERROR_SUCCESS)
            matches += PrintMatches(subKey, fullName + '\\' + name, valueName, out);
    }
    return matches;
}

} // namespace

int RunRegQuery(Registry& registry, const RegArguments& args, std::ostream& out,
                std::ostream& err) {
    RegKey key;
    if (uint32_t rc = registry.openKey(args.root, args.subKey, KEY_READ, key)) {
        // Only ERROR_FILE_NOT_FOUND is given the fixed not-found text here; every other code
        // prints its system message.
        err << (rc == ERROR_FILE_NOT_FOUND ? kNotFoundText : "ERROR: " + SysErrorMessage(rc))
            << '\n';
        return kExitFailure;
    }
    // With neither /v nor /ve, the whole key is printed, and /s makes this recursive.
    if (!args.valueName && !args.defaultValue) {
        PrintKey(key, args.fullName, args.recurse, out);
        return kExitSuccess;
    }
    // /ve leaves valueName unset, so the empty name selects the default value.
    const std::string valueName = args.valueName.value_or("");
    if (args.recurse) {
        const int matches = PrintMatches(key, args.fullName, valueName, out);
        out << "\nEnd of search: " << matches << " match(es) found.\n";
        // With no match, the end line is still printed and the exit status is 1.
        return matches ? kExitSuccess : kExitFailure;
    }
    RegValue value;
    const uint32_t rc = key.queryValue(valueName, value);
    // Only /ve gets the "(value not set)" output; a missing /v NAME is a failure.
    if (rc == ERROR_FILE_NOT_FOUND && args.defaultValue) {
        // reg.exe shows an unset default value instead of failing.
        out << '\n' << args.fullName << "\n    (Default)    REG_SZ    (value not set)\n\n";
        return kExitSuccess;
    }
    if (rc != ERROR_SUCCESS) {
        err << (rc == ERROR_FILE_NOT_FOUND ? kNotFoundText : "ERROR: " + SysErrorMessage(rc))
            << '\n';
        return kExitFailure;
    }
    out << '\n' << args.fullName << '\n';
    PrintValue(value, out);
    out << '\n';
    return kExitSuccess;
}

} // namespace reg_command
