#pragma once
// Special folders: the CSIDL name table, TPRSpecialFolderInfo (one folder number resolved to
// its path and display name through the shell), the Windows, system and temporary
// directories, SHGetFolderPath and the user's Explorer "Shell Folders" registry values. Every
// look-up asks the given machine; failures give an empty text, except TPRSpecialFolderInfo's
// FolderID setter, which raises EPRShellFolders.
#include "common/Exceptions.h"
#include "platform/machine/Machine.h"

#include <array>
#include <string>
#include <string_view>

struct SpecialFolderName {
    int id;
    std::string_view name;
};
// The 58 CSIDL numbers the system knows by name.
extern const std::array<SpecialFolderName, 58> SpecialFolderNames;

// The number of a CSIDL name (ASCII letters ignoring case); -1 when there is none.
int SpecialFolderIDFromName(std::string_view name);
bool IsValidSpecialFolderID(int id);

class EPRShellFolders : public ETralvineException {
public:
    using ETralvineException::ETralvineException;
};

class TPRSpecialFolderInfo {
public:
    // Describes CSIDL_DESKTOP right away.
    explicit TPRSpecialFolderInfo(platform::Machine& machine);
    virtual ~TPRSpecialFolderInfo() = default;

    int FolderID() const { return fFolderID; }
    // Same number: nothing happens. A number not in SpecialFolderNames raises EPRShellFolders
    // "Invalid special folder ID" and leaves the object as it was.
    void SetFolderID(int value);
    const std::string& Path() const { return fPath; }
    const std::string& DisplayName() const { return fDisplayName; }
    bool IsVirtual() const { return fIsVirtual; }
    bool IsSupported() const { return fIsSupported; }

    // Asks the shell again for the current number.
    virtual void Refresh();

private:
    platform::Machine& machine_;
    int fFolderID = 0;
    std::string fPath;
    std::string fDisplayName;
    bool fIsVirtual = false;
    bool fIsSupported = false;
};

// GetWindowsDirectory, GetSystemDirectory (no trailing backslash), GetTempPath (with one).
std::string GetWindowsDir(platform::Machine& machine);
std::string GetSystemDir(platform::Machine& machine);
std::string GetTempDir(platform::Machine& machine);
std::string GetSystemDirectoryPath(platform::Machine& machine);
std::string GetTempDirectoryPath(platform::Machine& machine);
// SHGetFolderPath (current path) with a trailing backslash; empty unless the shell answers S_OK
// (a folder that does not exist yet answers S_FALSE).
std::string GetShellFolderPath(platform::Machine& machine, int csidl);
// The user's roaming application-data folder with a trailing backslash, or empty.
std::string GetAppDataFolder(platform::Machine& machine);

// Value names of the user's Explorer "Shell Folders" key, indexed from 0.
extern const std::array<std::string_view, 18> ShellFolderValueNames;
// The string value ShellFolderValueNames[index] of the user's "Shell Folders" key with a
// trailing backslash; empty on any failure.
std::string GetShellFolderFromRegistry(platform::Machine& machine, int index);
