#pragma once
// One sandboxed Windows machine, kept in a folder:
//
//   machine.ini   the settings (MachineConfig)
//   drive_c/      the C: drive
//   registry.db   the registry
//
// A Machine owns the folder's file system (with the token's rights), its registry (opened with
// the token's rights) and its settings, and answers the version, token, environment, names and
// folders questions a Windows program asks. Opening a folder without machine.ini creates a new
// machine there: the folder layout of its Windows version, and the registry content Windows has
// and the engine reads, written in one transaction. machine.ini is written last, so a creation
// that was cut short is simply done again on the next open.
//
// One machine is the process's current machine (set by the front ends at start); tests make
// their own machines and pass them explicitly.
#include "platform/files/FileSystem.h"
#include "platform/machine/Environment.h"
#include "platform/machine/Guid.h"
#include "platform/machine/MachineConfig.h"
#include "platform/machine/ShellFolders.h"
#include "platform/machine/Token.h"
#include "platform/machine/WindowsLayout.h"
#include "platform/processes/MachineProcesses.h"
#include "platform/registry/Registry.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Settings of a machine that is created; an existing machine keeps its own.
struct MachineOptions {
    std::string osProfile = "win10";
    bool elevated = false;
    std::string userName = "User";
};

// What SHGetSpecialFolderLocation, SHGetPathFromIDList and SHGetFileInfo tell of one folder.
struct SpecialFolderInfo {
    bool supported = false; // the shell gave an item for the number
    bool isVirtual = false; // supported, without a file-system path
    std::string path;
    std::string displayName;
};

class Machine {
public:
    // Opens the machine in `folder`, creating it (and the folder) when there is no machine.ini.
    // Raises EMachineError for an unknown profile, an invalid user name, an unreadable
    // machine.ini or a drive folder that is missing.
    static std::unique_ptr<Machine> open(const std::filesystem::path& folder,
                                         const MachineOptions& options = {});
    // True when `folder` holds a machine (a machine.ini).
    static bool exists(const std::filesystem::path& folder);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // --- The process's current machine. setCurrent also makes the machine's ANSI code page the
    // process's. current() raises EMachineError when none was set.
    static Machine& current();
    static Machine* currentOrNull();
    static void setCurrent(std::unique_ptr<Machine> machine);

    const std::filesystem::path& folder() const { return folder_; }
    const MachineConfig& config() const { return config_; }
    const WindowsLayout& layout() const { return layout_; }
    const Token& token() const { return token_; }

    // --- Version facts (RtlGetVersion, GetNativeSystemInfo, GetSystemMetrics).
    const VersionProfile& versionProfile() const { return config_.versionProfile(); }
    VersionRecord versionRecord() const { return config_.versionRecord(); }
    bool isX64() const { return config_.x64; }
    int getSystemMetrics(int metric) const;
    ShellVersion shellVersion() const;

    FileSystem& files() { return *files_; }
    Registry& registry() { return *registry_; }

    // --- Settings changes, written to machine.ini at once. A new version also rewrites the
    // version values of the registry; the folder layout stays as created. Changing the token
    // replaces the registry object: keys opened before must be closed first.
    void setVersionProfile(const VersionProfile& profile);
    void setElevated(bool elevated);

    // --- Environment of the machine's processes, built from the registry on first use.
    Environment& environment();
    void rebuildEnvironment();
    std::string expandEnvironmentStrings(std::string_view text) {
        return environment().expand(text);
    }

    // --- Names and folders.
    const std::string& userName() const { return config_.userName; }
    const std::string& computerName() const { return config_.computerName; }
    const std::string& windowsDirectory() const { return layout_.windows; }
    const std::string& systemDirectory() const { return layout_.system; }
    // GetTempPath: TMP, else TEMP, else USERPROFILE, else the Windows folder; with a trailing
    // backslash.
    std::string tempPath();

    // SHGetSpecialFolderLocation: S_OK; E_INVALIDARG for a number this version does not know;
    // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for a file-system folder that does not exist.
    int32_t getSpecialFolderLocation(int csidl, SpecialFolderInfo& info);
    // SHGetFolderPath (SHGFP_TYPE_CURRENT): S_OK with the path; S_FALSE when the folder does
    // not exist (the path is filled in all the same); E_FAIL for a virtual folder; E_INVALIDARG
    // for an unknown number. CSIDL_FLAG_CREATE creates a missing folder (failing as the file
    // system does), CSIDL_FLAG_DONT_VERIFY skips the test.
    int32_t getFolderPath(int csidlAndFlags, std::string& path);
    // Whether SHGetKnownFolderPath exists on this version (Vista and later).
    bool knownFolderApiAvailable() const;
    // SHGetKnownFolderPath without flags: S_OK with the path; E_INVALIDARG for a folder this
    // machine does not have; E_FAIL for a virtual folder; HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
    // when the folder does not exist; HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND) before Vista.
    int32_t getKnownFolderPath(const Guid& folder, std::string& path);

    // The host path a Windows path maps to (its parent must exist), or nothing with the last
    // error set.
    std::optional<std::string> hostPath(std::string_view windowsPath);

    // --- A preview sees the running processes of the machine it previews beside its own, so
    // that its run finds what a real run finds; it must end none of them. Taken when the preview
    // begins; null when the machine is no preview.
    void setMirroredProcesses(std::optional<std::vector<MachineProcess>> processes) {
        mirroredProcesses_ = std::move(processes);
    }
    const std::vector<MachineProcess>* mirroredProcesses() const {
        return mirroredProcesses_ ? &*mirroredProcesses_ : nullptr;
    }

    // --- The mark every confined process of the machine carries, and all it starts inherit
    // (Confinement.h): the machine's canonical folder unless set. A preview that runs on the
    // machine's own folder marks its processes apart, so that it ends only what it started.
    std::string processMark() const;
    void setProcessMark(std::string mark) { processMark_ = std::move(mark); }

private:
    Machine(std::filesystem::path folder, MachineConfig config);
    static std::unique_ptr<Machine> create(const std::filesystem::path& folder,
                                           const MachineOptions& options);
    void openFacilities();
    void populate();
    void createStandardFolders();
    void saveConfig();
    FileToken fileToken() const;
    // A file-system folder where the profile's "User Shell Folders" puts it (a redirected
    // Documents, Desktop or AppData), else `layoutPath`. `env` expands the value.
    std::string registeredFolder(int csidl, const std::string& layoutPath, const Environment& env);

    std::filesystem::path folder_;
    MachineConfig config_;
    WindowsLayout layout_;
    Token token_;
    std::unique_ptr<Registry> registry_;
    std::unique_ptr<FileSystem> files_;
    std::optional<Environment> environment_;
    std::optional<std::vector<MachineProcess>> mirroredProcesses_;
    std::string processMark_;
};

// The folder of the default machine: $TRALVINE_MACHINE, else
// $XDG_DATA_HOME/tralvine-plugin-editor/machine (XDG_DATA_HOME defaults to ~/.local/share).
std::filesystem::path DefaultMachineFolder();
// A folder given on the command line wins over the default.
std::filesystem::path SelectMachineFolder(const std::optional<std::string>& commandLineFolder);

} // namespace platform
