/*
 * Supplies the clean-up plug-in text and lays out the files it acts on inside a machine's %TEMP%.
 * SeedCleanupFiles creates the folders and files through the machine's own file layer, so a run of
 * kCleanupPlugin on the same machine finds them at the expected Windows paths.
 */
#include "tests/cli/support/CleanupFixture.h"

#include <fstream>

namespace cli_testing {

// The name holds an umlaut, so this plug-in text is not plain ASCII.
const char* const kCleanupPlugin = "[1]\n"
                                   "Name=Aufräumen\n"
                                   "Protect1=file|%TEMP%\\Cache\\keep.tmp\n"
                                   "Action1=file|delete|%TEMP%\\Cache\\*.tmp|++\n"
                                   "Action2=path|deletepath|%TEMP%\\Logs|INCLUDEPATH\n"
                                   "Action3=path|createpath|C:\\Neu\n";

std::string SeedCleanupFiles(platform::Machine& machine) {
    // %TEMP% is expanded through the machine's own variables, so `temp` is a Windows path with
    // backslashes.
    const std::string temp = machine.expandEnvironmentStrings("%TEMP%");
    for (const char* name : {"Cache\\a.tmp", "Cache\\sub\\b.tmp", "Cache\\keep.tmp",
                             "Logs\\old.log", "Logs\\note.txt"}) {
        const std::string path = temp + "\\" + name;
        // The parent folder is everything before the last backslash, for example
        // "<temp>\Cache\sub" for "Cache\sub\b.tmp"; the nested folders are created before the file
        // is.
        machine.files().forceDirectories(path.substr(0, path.rfind('\\')));
        // The file's contents are its name relative to %TEMP%, so its size equals the length of
        // that name.
        std::ofstream(*machine.files().resolve(path, platform::Access::Read,
                                               platform::ResolveMode::ForCreate))
            << name;
    }
    return temp;
}

} // namespace cli_testing
