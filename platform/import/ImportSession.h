#pragma once
// One import in progress: the staging machine's registry and its writer, what the source has
// said about the machine (version, user, architecture), the parts of the registry the source
// covered, and the report. The source-specific importers (a Windows installation, a Wine
// prefix) fill it in; addDefaults() and finish() are the same for both.
#include "platform/import/ImportedRegistryWriter.h"
#include "platform/import/InstalledVersion.h"
#include "platform/import/KeyWriteTimes.h"
#include "platform/import/MachineImport.h"
#include "platform/machine/MachineConfig.h"
#include "platform/registry/Registry.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// One source of registry content for a part of the machine's registry.
struct ImportArea {
    std::string label;       // "SOFTWARE", "system.reg"
    std::string machinePath; // "HKEY_LOCAL_MACHINE\SOFTWARE"
    bool imported = false;
};

class ImportSession {
public:
    ImportSession(const MachineImportOptions& options, const std::filesystem::path& folder);

    const MachineImportOptions& options() const { return options_; }
    Registry& registry() { return *registry_; }
    ImportedRegistryWriter& writer() { return writer_; }
    KeyWriteTimes& keyTimes() { return keyTimes_; }

    // What the source tells of the machine.
    InstalledVersion version;
    std::string userName;
    std::string userSid;
    bool x64 = true;

    // --- The report: "Label:         text".
    void line(const std::string& label, const std::string& text);
    // The keys and values written since the counts were taken.
    void hiveLine(const ImportArea& area, size_t keysBefore, size_t valuesBefore);
    void missingLine(const ImportArea& area);
    // An area that was imported keeps the machine's defaults out of it.
    void addArea(const ImportArea& area) { areas_.push_back(area); }

    // Copies the source's drive into the machine first: hives and profiles are then read from
    // the copy, so that each file of the source is read once, without moving its access time.
    // Answers the copy's folder.
    std::filesystem::path copyDrive(const std::filesystem::path& source,
                                    const std::vector<std::string>& leaveOut);
    // Extracts the installation on the NTFS image `image` into the machine's drive (all of it,
    // or the profiles and hives the options ask for). Answers the drive's folder.
    std::filesystem::path extractImage(const std::filesystem::path& image,
                                       const std::vector<std::string>& leaveOut);
    // The source's file a file of the drive copy came from, for messages.
    std::filesystem::path sourceFileOf(const std::filesystem::path& copy) const;

    // The content a new machine has, in the parts of the registry no imported file covers.
    void addDefaults();
    // Closes the registry, stores the key times and writes machine.ini; raises EImportError when
    // the machine does not open.
    void finish();
    MachineImportReport takeReport() { return std::move(report_); }

private:
    void readComputerName();

    const MachineImportOptions& options_;
    std::filesystem::path folder_;
    std::unique_ptr<Registry> registry_;
    ImportedRegistryWriter writer_;
    KeyWriteTimes keyTimes_;
    MachineImportReport report_;
    std::vector<ImportArea> areas_;
    MachineConfig config_;
    std::filesystem::path driveSource_;
};

// Whether `path` is `root` or lies below it (names compared without regard to case).
bool IsRegistryPathBelow(std::string_view path, std::string_view root);

} // namespace platform
