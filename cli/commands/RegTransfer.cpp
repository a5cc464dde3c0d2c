/*
 * Implements `reg export` and `reg import` on top of TExRegistry. Each command checks its own word
 * count. Export also reads the key through ParseKey and refuses a file that already exists unless
 * /y is given. An exception thrown by TExRegistry becomes an "ERROR:" line with exit status 1. For
 * an ERegFileError during import, that line also carries the file name and line number.
 */
#include "cli/commands/RegTransfer.h"

#include "cli/commands/RegCommandSupport.h"
#include "system/ExRegistry.h"
#include "system/WholeFile.h"

using namespace reg_command;

namespace {

int Usage(const char* synopsis, std::ostream& err) {
    err << "ERROR: Invalid syntax.\n" << synopsis << '\n';
    return kExitUsage;
}

int Failure(const std::string& message, std::ostream& err) {
    err << "ERROR: " << message << '\n';
    return kExitFailure;
}

bool IsOverwriteSwitch(const std::string& word) {
    // Only "/y" and "-y" are accepted, in lower or upper case.
    return word == "/y" || word == "/Y" || word == "-y" || word == "-Y";
}

} // namespace

int RunRegExport(platform::Registry& registry, const std::vector<std::string>& args,
                 std::ostream& out, std::ostream& err) {
    constexpr const char* kSynopsis = "Usage: reg export KEY FILE [/y]";
    // The words are "export KEY FILE [/y]", so there must be three or four, and a fourth must be
    // the overwrite switch.
    if (args.size() < 3 || args.size() > 4 || (args.size() == 4 && !IsOverwriteSwitch(args[3])))
        return Usage(kSynopsis, err);
    RegArguments key;
    if (!ParseKey(args[1], key)) {
        err << "ERROR: Invalid key name.\n" << kSynopsis << '\n';
        return kExitUsage;
    }
    const std::string& file = args[2];
    // The existence check runs only without /y; with /y the file is written over.
    if (args.size() == 3 && WholeFileExists(nullptr, file))
        return Failure("The file " + file + " exists already; give /y to overwrite it.", err);
    try {
        TExRegistry reg(registry, nullptr, platform::KEY_READ);
        // The root is set with an empty path, and then the subKey is opened below it with a
        // leading backslash; for "HKLM\Software" the path opened is "\Software".
        reg.SetRoot(key.root, "");
        if (!reg.OpenKeyReadOnly("\\" + key.subKey)) {
            err << kNotFoundText << '\n';
            return kExitFailure;
        }
        reg.ExportKey(file, false, false);
    } catch (const std::exception& e) {
        return Failure(e.what(), err);
    }
    out << kSuccessText << '\n';
    return kExitSuccess;
}

int RunRegImport(platform::Registry& registry, const std::vector<std::string>& args,
                 std::ostream& out, std::ostream& err) {
    if (args.size() != 2)
        return Usage("Usage: reg import FILE", err);
    const std::string& file = args[1];
    try {
        // The import runs on a TExRegistry built only from the given registry.
        TExRegistry(registry).ImportRegFile(file);
    } catch (const ERegFileError& e) {
        return Failure(std::string(e.what()) + " (" + file + ", line " +
                           std::to_string(e.FileLine()) + ")",
                       err);
    } catch (const std::exception& e) {
        return Failure(e.what(), err);
    }
    out << kSuccessText << '\n';
    return kExitSuccess;
}
