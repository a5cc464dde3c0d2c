/*
 * Parses the import command line into Winapp2ImportOptions, checks that the format word is winapp2
 * and that --out names a folder, then passes the file to ImportWinapp2File and prints each report
 * line followed by the report's summary.
 */
#include "cli/commands/ImportCommand.h"

#include "authoring/winapp2/Winapp2Import.h"
#include "cli/commands/CommandLine.h"

namespace cli {

int RunImportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandLine line(args);
    Winapp2ImportOptions options;
    const std::optional<std::string> folder = line.takeOption("--out");
    options.onlyPattern = line.takeOption("--only").value_or("");
    options.force = line.takeFlag("--force");
    const std::vector<std::string> words = line.positionals(2, 2);
    if (words[0] != "winapp2")
        throw UsageError("unknown import format " + words[0] + " (known: winapp2)");
    if (!folder || folder->empty())
        throw UsageError("import winapp2 needs --out DIR");
    options.outFolder = *folder;
    const std::optional<Winapp2ImportReport> report = ImportWinapp2File(words[1], options);
    // An empty report means no entry could be read; this gives status 1 with a message on err, not
    // a usage error.
    if (!report) {
        err << "tralvine-plugin: " << words[1] << ": no Winapp2.ini entries could be read\n";
        return 1;
    }
    for (const std::string& entryLine : report->lines)
        out << entryLine << '\n';
    out << report->Summary() << '\n';
    return 0;
}

} // namespace cli
