/*
 * Turns the machine import and export-hives command lines into calls to ImportMachine and
 * ExportHives, printing each line or hive they report. An EImportError becomes a message on err
 * and status 1; a wrong command line raises UsageError.
 */
#include "cli/commands/MachineImportCommand.h"

#include "cli/commands/CommandLine.h"
#include "platform/import/HiveExport.h"
#include "platform/import/ImportError.h"
#include "platform/import/MachineImport.h"
#include "platform/machine/Machine.h"

namespace cli {

int RunMachineImport(CommandLine& line, std::ostream& out, std::ostream& err) {
    const auto windows = line.takeOption("--windows");
    const auto wine = line.takeOption("--wine");
    const auto image = line.takeOption("--image");
    const auto user = line.takeOption("--user");
    const bool profilesOnly = line.takeFlag("--profiles-only");
    const std::string folder = line.positionals(1, 1)[0];
    // Each present option adds 1, so no source option or two of them both fail: exactly one is
    // required.
    if (int(windows.has_value()) + int(wine.has_value()) + int(image.has_value()) != 1)
        throw UsageError("machine import needs one of --windows ROOT, --image FILE or --wine "
                         "PREFIX");
    if (profilesOnly && !image)
        throw UsageError("--profiles-only goes with --image FILE");
    platform::MachineImportOptions options;
    // Kind and source are chosen in the same order (windows, image, wine), so the source value
    // always belongs to the chosen kind.
    options.kind = windows ? platform::ImportSource::Windows
                   : image ? platform::ImportSource::Image
                           : platform::ImportSource::Wine;
    options.source = windows ? *windows : image ? *image : *wine;
    options.machineFolder = folder;
    options.userName = user;
    options.profilesOnly = profilesOnly;
    try {
        for (const std::string& text : platform::ImportMachine(options).lines)
            out << text << "\n";
    } catch (const platform::EImportError& e) {
        err << "tralvine-plugin: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int RunMachineExportHives(CommandLine& line, std::ostream& out, std::ostream& err) {
    const auto args = line.positionals(2, 2);
    if (!platform::Machine::exists(args[0])) {
        err << "tralvine-plugin: no machine in " << args[0] << "\n";
        return 1;
    }
    std::string database;
    std::string userSid;
    {
        auto machine = platform::Machine::open(args[0]);
        database = machine->registry().dbPath();
        userSid = machine->config().userSid;
    }
    try {
        for (const platform::ExportedHive& hive : platform::ExportHives(database, userSid, args[1]))
            out << hive.file.string() << ": " << hive.keys << " keys, " << hive.values
                << " values from " << hive.machinePath << "\n";
    } catch (const platform::EImportError& e) {
        err << "tralvine-plugin: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace cli
