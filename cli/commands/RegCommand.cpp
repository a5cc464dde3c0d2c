/*
 * Dispatches the `reg` subcommands. `export` and `import` go straight to their own handlers.
 * `add`, `delete` and `query` are first parsed by ParseRegArguments and then run by RunAdd,
 * RunDelete or RunRegQuery. Failure maps both not-found codes to reg.exe's fixed text and any
 * other code to its system message, with exit status 1. Usage prints the parser's message and
 * returns 64. A registry store error thrown during add, delete or query produces the same output
 * as Failure.
 */
#include "cli/commands/RegCommand.h"

#include "cli/commands/RegCommandSupport.h"
#include "cli/commands/RegQuery.h"
#include "cli/commands/RegTransfer.h"
#include "common/Text.h"
#include "platform/errors/WinError.h"

using namespace platform;
using namespace reg_command;

namespace {

// "File not found" and "path not found" both print the same not-found line.
int Failure(uint32_t code, std::ostream& err) {
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
        err << kNotFoundText << '\n';
    else
        err << "ERROR: " << SysErrorMessage(code) << '\n';
    return kExitFailure;
}

int Usage(const std::string& message, std::ostream& err) {
    err << message << '\n';
    return kExitUsage;
}

int RunAdd(Registry& registry, const RegArguments& args, std::ostream& out, std::ostream& err) {
    // A value is written when any of /v, /ve, /t or /d is given; a bare "reg add KEY" only creates
    // the key. For example, "reg add HKCU\X /d 5" sets the default value to the REG_SZ "5".
    const bool setsValue = args.valueName || args.defaultValue || args.type || args.data;
    uint32_t type = REG_SZ;
    if (args.type) {
        const std::optional<uint32_t> named = ValueTypeFromName(*args.type);
        if (!named)
            return Usage("ERROR: Invalid type " + *args.type + ".", err);
        type = *named;
    }
    // The data is encoded before the registry is touched, so invalid data (for example /t
    // REG_DWORD /d 0x1G) returns 64 and changes nothing.
    std::optional<std::string> bytes;
    if (setsValue) {
        bytes = EncodeValueData(type, args.data.value_or(""), args.separator.value_or(""));
        if (!bytes)
            return Usage(
                "ERROR: Invalid data for the type " + std::string(ValueTypeName(type)) + ".", err);
    }
    const std::string name = args.valueName.value_or("");
    // reg.exe asks before it overwrites a value; without a prompt only /f may overwrite.
    RegKey existing;
    // This check runs only without /f. If the key cannot be opened, the check is skipped and
    // createKey below decides the outcome.
    if (setsValue && !args.force &&
        registry.openKey(args.root, args.subKey, KEY_QUERY_VALUE, existing) == ERROR_SUCCESS) {
        uint32_t oldType = 0;
        std::string oldData;
        if (existing.queryValue(name, oldType, oldData) == ERROR_SUCCESS) {
            err << "ERROR: The value " << (name.empty() ? "(Default)" : name)
                << " exists already; give /f to overwrite it.\n";
            return kExitFailure;
        }
    }
    RegKey key;
    // Any nonzero return code is a failure.
    if (uint32_t rc = registry.createKey(args.root, args.subKey, KEY_ALL_ACCESS, key))
        return Failure(rc, err);
    if (setsValue) {
        if (uint32_t rc = key.setValue(name, type, *bytes))
            return Failure(rc, err);
    }
    out << kSuccessText << '\n';
    return kExitSuccess;
}

int RunDelete(Registry& registry, const RegArguments& args, std::ostream& out, std::ostream& err) {
    // reg.exe asks before it deletes; without a prompt only /f may delete.
    if (!args.force) {
        err << "ERROR: Deleting needs /f; this tool does not ask for confirmation.\n";
        return kExitFailure;
    }
    // With none of /v, /ve or /va, the key and its whole subtree are deleted; ParseRegArguments
    // has already refused this for a bare root.
    if (!args.valueName && !args.defaultValue && !args.allValues) {
        if (uint32_t rc = registry.deleteTree(args.root, args.subKey))
            return Failure(rc, err);
        out << kSuccessText << '\n';
        return kExitSuccess;
    }
    RegKey key;
    if (uint32_t rc = registry.openKey(args.root, args.subKey, KEY_ALL_ACCESS, key))
        return Failure(rc, err);
    if (args.allValues) {
        // Deleting shifts the indexes, so the first value is taken until none is left.
        Registry::Batch batch(registry);
        RegValue value;
        uint32_t rc;
        while ((rc = key.enumValue(0, value)) == ERROR_SUCCESS) {
            if ((rc = key.deleteValue(value.name)))
                return Failure(rc, err);
        }
        // The loop ends normally on ERROR_NO_MORE_ITEMS; any other enumeration code is reported as
        // a failure.
        if (rc != ERROR_NO_MORE_ITEMS)
            return Failure(rc, err);
        if ((rc = batch.commit()))
            return Failure(rc, err);
    } else if (uint32_t rc = key.deleteValue(args.valueName.value_or(""))) {
        return Failure(rc, err);
    }
    out << kSuccessText << '\n';
    return kExitSuccess;
}

} // namespace

int RunRegCommand(Registry& registry, const std::vector<std::string>& args, std::ostream& out,
                  std::ostream& err) {
    // `export` and `import` are dispatched before ParseRegArguments, because that parser accepts
    // only add, delete and query; they receive all the words, including the operation.
    const std::string operation = args.empty() ? "" : LowerCaseAscii(args[0]);
    if (operation == "export")
        return RunRegExport(registry, args, out, err);
    if (operation == "import")
        return RunRegImport(registry, args, out, err);
    std::string error;
    const std::optional<RegArguments> parsed = ParseRegArguments(args, error);
    if (!parsed)
        return Usage(error, err);
    // Only add, delete and query run inside this try; export and import catch their own
    // exceptions.
    try {
        if (parsed->operation == "add")
            return RunAdd(registry, *parsed, out, err);
        if (parsed->operation == "delete")
            return RunDelete(registry, *parsed, out, err);
        return RunRegQuery(registry, *parsed, out, err);
    } catch (const ERegistryStoreError& e) {
        return Failure(e.code(), err);
    }
}
