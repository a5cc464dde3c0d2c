/*
 * Drives one import into a staging machine folder. It copies or extracts drive C, collects report
 * lines, fills the registry database through the writer, and records which areas the source
 * covered. addDefaults() writes the standard content into a separate database, dumps it back, and
 * drops anything that lies below an imported area. It has to follow every addArea(). finish()
 * closes the registry before it stores the key times, writes machine.ini and reopens the machine
 * as a check, so no writes may follow it.
 */
#include "platform/import/ImportSession.h"

#include "common/Text.h"
#include "common/Utf16.h"
#include "platform/import/DriveCopy.h"
#include "platform/import/ImportError.h"
#include "platform/import/NtfsImage.h"
#include "platform/import/ProfileFolderRedirects.h"
#include "platform/machine/Machine.h"
#include "platform/machine/MachineError.h"
#include "platform/machine/RegistryContent.h"
#include "platform/registry/RegistryDump.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRegistryFile = "registry.db";
constexpr const char* kDefaultsFile = "defaults.db";
constexpr const char* kDriveFolder = "drive_c";

// Pads "label:" to 16 columns. "Drive C" becomes "Drive C:" plus 8 spaces; a label of 15 or more
// characters gets a single space instead.
std::string Label(const std::string& label) {
    std::string text = label + ":";
    if (text.size() < 16)
        text.resize(16, ' ');
    else
        text += ' ';
    return text;
}

// Removes the database together with its SQLite side files. Errors are ignored, so files that are
// absent do not matter.
void RemoveDatabase(const fs::path& file) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(fs::path(file.string() + suffix), ec);
}

} // namespace

bool IsRegistryPathBelow(std::string_view path, std::string_view root) {
    // The character after the prefix must be a backslash, so "HKEY_USERSX" is not below
    // "HKEY_USERS" while "HKEY_USERS\S-1" is.
    return path.size() >= root.size() && AnsiSameText(path.substr(0, root.size()), root) &&
           (path.size() == root.size() || path[root.size()] == '\\');
}

// registry_ is declared before writer_, so it exists when writer_ binds to *registry_.
ImportSession::ImportSession(const MachineImportOptions& options, const fs::path& folder)
    : options_(options), folder_(folder),
      registry_(std::make_unique<Registry>((folder / kRegistryFile).string(),
                                           RegistryIdentity{"", true})),
      writer_(*registry_) {}

void ImportSession::line(const std::string& label, const std::string& text) {
    report_.lines.push_back(Label(label) + text);
}

void ImportSession::hiveLine(const ImportArea& area, size_t keysBefore, size_t valuesBefore) {
    // Both counts are differences from the snapshots the caller took before importing the area.
    line("Hive " + area.label, std::to_string(writer_.keyCount() - keysBefore) + " keys, " +
                                   std::to_string(writer_.valueCount() - valuesBefore) +
                                   " values -> " + area.machinePath);
}

void ImportSession::missingLine(const ImportArea& area) {
    line("Hive " + area.label, "missing; the machine's defaults stand in for " + area.machinePath);
}

fs::path ImportSession::copyDrive(const fs::path& source,
                                  const std::vector<std::string>& leaveOut) {
    // Kept so that sourceFileOf() can map drive copies back to the source.
    driveSource_ = source;
    const fs::path drive = folder_ / kDriveFolder;
    const DriveCopyCounts counts = CopyDrive(source, drive, leaveOut);
    line("Drive C", counts.describe() + " of " + source.string());
    return drive;
}

fs::path ImportSession::extractImage(const fs::path& image,
                                     const std::vector<std::string>& leaveOut) {
    const fs::path drive = folder_ / kDriveFolder;
    const NtfsExtraction extraction =
        ExtractNtfsImage(image, drive, {options_.profilesOnly, leaveOut});
    const std::string volume = NtfsExtraction::VolumeName(image, extraction.partition);
    // For an image the source is the volume name, so sourceFileOf() names files under it rather
    // than under a host path.
    driveSource_ = volume;
    line("Source", "Windows installation on the NTFS image " + volume);
    line("Drive C", "extracted from image " + volume +
                        (options_.profilesOnly ? ", profiles and hives only" : "") + ": " +
                        extraction.counts.describe());
    return drive;
}

fs::path ImportSession::sourceFileOf(const fs::path& copy) const {
    // The copy's path relative to drive_c, placed below the recorded source.
    return driveSource_ / fs::relative(copy, folder_ / kDriveFolder);
}

void ImportSession::addDefaults() {
    version.applyTo(config_);
    config_.userName = userName;
    config_.userSid = userSid;
    config_.x64 = x64;
    // Reads the computer name from the imported registry, after the version has been applied to
    // config_.
    readComputerName();

    const fs::path defaultsFile = folder_ / kDefaultsFile;
    {
        Registry defaults(defaultsFile.string(), RegistryIdentity{config_.userSid, true});
        // "Modern" means Windows 6.3 or later; for example, 6.1 gives false and 10.0 gives true.
        const bool modern = config_.major > 6 || (config_.major == 6 && config_.minor >= 3);
        const WindowsLayout layout =
            WindowsLayout::Make(config_.layout, config_.x64, config_.userName, modern);
        const ShellVersion shell{config_.versionProfile().shell, config_.versionRecord().isNt(),
                                 config_.major, config_.minor};
        // Redirected folders are only reported here.
        for (const FolderRedirect& r : FindFolderRedirects(*registry_, userSid, layout))
            line("Redirected",
                 r.valueName + " -> " + r.path + " (the machine's folder is " + r.layoutPath + ")");
        try {
            WriteStandardRegistryContent(defaults, MachineFacts{config_, layout, shell});
        } catch (const EMachineError& e) {
            // Rethrown as EImportError, so callers of the import see one exception type.
            throw EImportError(std::string("cannot make the machine's defaults: ") + e.what());
        }
    }
    // Paths without a backslash are roots and are always skipped. Paths at or below an imported
    // area are skipped too, so imported content wins over the defaults.
    const auto covered = [&](std::string_view path) {
        if (path.find('\\') == std::string_view::npos)
            return true; // a root
        for (const ImportArea& area : areas_)
            if (area.imported && IsRegistryPathBelow(path, area.machinePath))
                return true;
        return false;
    };
    // Caches the key last opened for values, so that values of one key arriving in a row open it
    // only once.
    std::string openPath;
    RegKey open;
    RegistryDumpVisitor visitor;
    visitor.key = [&](std::string_view path) {
        if (!covered(path))
            writer_.key(path);
    };
    visitor.value = [&](std::string_view path, std::string_view name, uint32_t type,
                        std::string_view data) {
        if (covered(path))
            return;
        if (path != openPath) {
            open = writer_.key(path);
            openPath = path;
        }
        writer_.value(open, RegValue{std::string(name), type, std::string(data)});
    };
    // Replays the defaults database as key and value callbacks into the visitor above.
    DumpRegistry(defaultsFile.string(), visitor);
    RemoveDatabase(defaultsFile);
}

void ImportSession::readComputerName() {
    // Any failure here leaves the computer name in config_ as it was.
    RegKey key;
    if (registry_->openKey(HKEY_LOCAL_MACHINE,
                           "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
                           KEY_READ, key) != 0)
        return;
    uint32_t type = 0;
    std::string data;
    if (key.queryValue("ComputerName", type, data) != 0 || type != REG_SZ)
        return;
    std::string name = Utf16LeBytesToUtf8(data);
    // Stored strings can end in NULs after decoding, and these are stripped; a name that ends up
    // empty is ignored.
    while (!name.empty() && name.back() == '\0')
        name.pop_back();
    if (!name.empty())
        config_.computerName = name;
}

void ImportSession::finish() {
    // Closes the registry first, so that store() writes the source's key times straight into the
    // database and no later write through the registry sets them to now. writer_ still refers to
    // the closed registry afterwards.
    registry_.reset();
    keyTimes_.store((folder_ / kRegistryFile).string());
    // Maps drive C to the drive_c folder inside the machine folder.
    config_.drives = {{'C', kDriveFolder}};
    config_.write(folder_ / "machine.ini");
    try {
        Machine::open(folder_); // the machine must open as it is
    } catch (const EMachineError& e) {
        throw EImportError(std::string("the imported machine does not open: ") + e.what());
    }
}

} // namespace platform
