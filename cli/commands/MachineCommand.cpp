/*
 * Carries out the machine subcommands. RunMachineCommand takes the first word as the subcommand
 * and passes the remaining words, wrapped in a CommandLine, to Init, Info, Set, Path or the import
 * and export functions. Init is the only one here that makes a machine; Info, Set and Path go
 * through OpenExisting, which raises EMachineError for a folder without one. Init, Info and Set
 * end by printing the machine's settings through PrintInfo.
 */
#include "cli/commands/MachineCommand.h"

#include "cli/commands/CommandLine.h"
#include "cli/commands/CommandMachine.h"
#include "cli/commands/MachineImportCommand.h"
#include "platform/errors/WinError.h"
#include "platform/machine/Machine.h"
#include "platform/machine/MachineError.h"

#include <cstdio>

namespace cli {

namespace {

using platform::Machine;

// An unknown name raises UsageError listing every known profile name, each after a space, as in
// "(one of: NAME NAME)".
const platform::VersionProfile& ProfileOption(const std::string& name) {
    const platform::VersionProfile* profile = platform::FindVersionProfile(name);
    if (!profile) {
        std::string names;
        for (const auto& p : platform::VersionProfiles())
            names += " " + std::string(p.name);
        throw UsageError("unknown Windows version " + name + " (one of:" + names + ")");
    }
    return *profile;
}

// An existing machine; commands other than init never create one.
std::unique_ptr<Machine> OpenExisting(const std::string& folder) {
    // Checked first, so a folder without a machine fails with a message that names the init
    // command instead of reaching Machine::open.
    if (!Machine::exists(folder))
        throw platform::EMachineError(
            folder + ": not a machine; make one with: tralvine-plugin machine init " + folder);
    return Machine::open(folder);
}

// Any value not listed reads as "none".
const char* ProductTypeName(uint8_t type) {
    switch (type) {
    case platform::VER_NT_WORKSTATION:
        return "workstation";
    case platform::VER_NT_DOMAIN_CONTROLLER:
        return "domain controller";
    case platform::VER_NT_SERVER:
        return "server";
    default:
        return "none";
    }
}

// Prints at least four upper-case hex digits: 272 gives "0x0110". Wider values keep all their
// digits, so 65536 gives "0x10000".
std::string Hex4(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// Prints one labelled line for each setting read from the machine's config, version record and
// token, then one line per configured drive with its host folder. The folder is made absolute, so
// the output does not depend on the working directory.
void PrintInfo(Machine& m, std::ostream& out) {
    const platform::MachineConfig& c = m.config();
    const platform::VersionProfile& profile = m.versionProfile();
    const platform::VersionRecord r = m.versionRecord();
    const platform::Token& t = m.token();
    out << "Folder:         " << std::filesystem::absolute(m.folder()).string() << "\n"
        << "Profile:        " << profile.name << " (" << profile.productName << ")\n"
        << "Version:        " << c.versionText() << "\n"
        << "Platform id:    " << r.platformId << (r.isNt() ? " (NT)" : " (9x)") << "\n"
        << "Build number:   " << r.build << "\n"
        << "Service pack:   " << (r.csdVersion.empty() ? "none" : "\"" + r.csdVersion + "\"")
        << " (major " << r.servicePackMajor << ", minor " << r.servicePackMinor << ")\n"
        << "Product type:   " << int(r.productType) << " (" << ProductTypeName(r.productType)
        << ")\n"
        << "Suite mask:     " << Hex4(r.suiteMask) << "\n"
        << "Architecture:   " << (m.isX64() ? "x64 (AMD64)" : "x86") << "\n"
        << "System metrics: SM_SERVERR2=" << m.getSystemMetrics(platform::SM_SERVERR2)
        << " SM_TABLETPC=" << m.getSystemMetrics(platform::SM_TABLETPC)
        << " SM_STARTER=" << m.getSystemMetrics(platform::SM_STARTER)
        << " SM_MEDIACENTER=" << m.getSystemMetrics(platform::SM_MEDIACENTER) << "\n"
        << "Folder layout:  " << platform::FolderLayoutName(c.layout) << "\n"
        << "User:           " << c.userName << " (" << c.userSid << ")\n"
        << "Computer:       " << c.computerName << "\n"
        << "Elevated:       " << (t.elevated ? "yes" : "no") << "\n"
        << "Admin group:    " << (t.adminGroup ? "member" : "not a member") << "\n"
        << "IsUserAnAdmin:  " << (t.isUserAnAdmin() ? "true" : "false") << "\n"
        << "Admin member:   " << (t.isAdminGroupMember() ? "true" : "false")
        << " (enabled membership of Administrators)\n"
        << "ANSI code page: " << c.ansiCodePage << "\n";
    for (const auto& drive : c.drives)
        out << "Drive " << drive.letter << ":       "
            << platform::MachineConfig::DriveHostFolder(m.folder(), drive).string() << "\n";
}

// Options are taken before positionals(1, 1), so only the folder word remains. A folder that
// already holds a machine, or holds anything else, is refused with status 1 rather than a usage
// error.
int Init(CommandLine& line, std::ostream& out, std::ostream& err) {
    platform::MachineOptions options;
    if (auto os = line.takeOption("--os"))
        options.osProfile = std::string(ProfileOption(*os).name);
    if (auto user = line.takeOption("--user"))
        options.userName = *user;
    options.elevated = line.takeFlag("--elevated");
    const std::string folder = line.positionals(1, 1)[0];
    if (Machine::exists(folder)) {
        err << "tralvine-plugin: a machine exists in " << folder << " already\n";
        return 1;
    }
    // A folder with files of its own is never adopted: its drive_c would become a drive.
    if (!IsMissingOrEmptyFolder(folder)) {
        err << "tralvine-plugin: " << folder
            << " is not empty; a new machine needs a new or empty folder\n";
        return 1;
    }
    // Reached only for a missing or empty folder; opening with options here makes the new machine,
    // which is then printed.
    auto machine = Machine::open(folder, options);
    PrintInfo(*machine, out);
    return 0;
}

int Info(CommandLine& line, std::ostream& out) {
    auto machine = OpenExisting(line.positionals(1, 1)[0]);
    PrintInfo(*machine, out);
    return 0;
}

// At least one change is required, and the two elevation flags conflict. The --os name is checked
// before the machine is opened, so a bad name changes nothing. With neither elevation flag,
// elevation stays as it was.
int Set(CommandLine& line, std::ostream& out) {
    std::optional<std::string> os = line.takeOption("--os");
    const bool elevated = line.takeFlag("--elevated");
    const bool notElevated = line.takeFlag("--not-elevated");
    const std::string folder = line.positionals(1, 1)[0];
    if (elevated && notElevated)
        throw UsageError("--elevated and --not-elevated exclude each other");
    if (!os && !elevated && !notElevated)
        throw UsageError("machine set needs --os, --elevated or --not-elevated");
    const platform::VersionProfile* profile = os ? &ProfileOption(*os) : nullptr;

    auto machine = OpenExisting(folder);
    if (profile)
        machine->setVersionProfile(*profile);
    // setElevated gets false exactly when --not-elevated was given.
    if (elevated || notElevated)
        machine->setElevated(elevated);
    PrintInfo(*machine, out);
    return 0;
}

// Translates the second word through the machine's hostPath. On failure, the reason is the
// machine's last-error value turned into text, and the status is 1.
int Path(CommandLine& line, std::ostream& out, std::ostream& err) {
    const auto args = line.positionals(2, 2);
    auto machine = OpenExisting(args[0]);
    auto host = machine->hostPath(args[1]);
    if (!host) {
        err << "tralvine-plugin: " << platform::SysErrorMessage(platform::GetLastError()) << "\n";
        return 1;
    }
    out << *host << "\n";
    return 0;
}

} // namespace

// The subcommand word is removed before CommandLine is built, so each handler sees only its own
// words. An unknown subcommand raises UsageError.
int RunMachineCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty())
        throw UsageError("machine needs a subcommand: init, info, set, path, import or export-hives");
    CommandLine line(std::vector<std::string>(args.begin() + 1, args.end()));
    const std::string& sub = args[0];
    if (sub == "init")
        return Init(line, out, err);
    if (sub == "info")
        return Info(line, out);
    if (sub == "set")
        return Set(line, out);
    if (sub == "path")
        return Path(line, out, err);
    if (sub == "import")
        return RunMachineImport(line, out, err);
    if (sub == "export-hives")
        return RunMachineExportHives(line, out, err);
    throw UsageError("unknown machine subcommand " + sub);
}

} // namespace cli
