/*
 * Writes the version-dependent values and the machine's identity. WriteVersionKeys first removes
 * every value in its owned lists from the Windows and Windows NT CurrentVersion keys. It then
 * writes either the NT set (version values, product type, processor variables) or the 9x set, and
 * finally the program folder values both families share. The removal step is what lets
 * RewriteVersionKeys run it again after a version change. WriteIdentityKeys writes the computer
 * name, owner and Windows folder, plus the profile list when the layout has a profiles folder.
 */
#include "platform/machine/RegistryContent.h"
#include "platform/machine/RegistryPaths.h"

namespace platform {

namespace {

// Values this writer owns; a rewrite removes them first so nothing of the previous version
// stays behind.
constexpr const char* kNtVersionValues[] = {
    "ProductName",
    "CurrentVersion",
    "CurrentBuild",
    "CurrentBuildNumber",
    "CSDVersion",
    "CSDBuildNumber",
    "CurrentMajorVersionNumber",
    "CurrentMinorVersionNumber",
    "EditionID",
    "InstallationType",
    "DisplayVersion",
    "ReleaseId",
    "UBR",
    "CurrentType",
};
constexpr const char* kWindowsVersionValues[] = {
    "ProductName",     "Version",        "VersionNumber",         "SubVersionNumber",
    "ProgramFilesDir", "CommonFilesDir", "ProgramFilesDir (x86)", "CommonFilesDir (x86)",
    "ProgramW6432Dir", "CommonW6432Dir", "ProgramFilesPath",
};
// Cleared and rewritten by WriteProcessor in the system environment key.
constexpr const char* kProcessorValues[] = {
    "PROCESSOR_ARCHITECTURE",
    "PROCESSOR_IDENTIFIER",
    "PROCESSOR_LEVEL",
    "PROCESSOR_REVISION",
};

bool AtLeast(const VersionRecord& r, uint32_t major, uint32_t minor) {
    return r.major > major || (r.major == major && r.minor >= minor);
}

void WriteNtVersion(RegistryWriter& w, const MachineFacts& facts, const VersionRecord& r) {
    const VersionProfile& profile = facts.config.versionProfile();
    RegKey nt = w.key(HKEY_LOCAL_MACHINE, regpath::kWindowsNtCurrentVersion);
    w.sz(nt, "ProductName", profile.productName);
    w.sz(nt, "CurrentVersion", profile.currentVersionText());
    w.sz(nt, "CurrentBuild", std::to_string(r.build));
    // Both values come from the same build number.
    w.sz(nt, "CurrentBuildNumber", std::to_string(r.build));
    w.sz(nt, "CurrentType", "Multiprocessor Free");
    if (!r.csdVersion.empty())
        w.sz(nt, "CSDVersion", r.csdVersion);
    // The numeric major and minor DWORDs and the release values are written only from major 10 on;
    // older records get only the text CurrentVersion.
    if (r.major >= 10) {
        w.dword(nt, "CurrentMajorVersionNumber", r.major);
        w.dword(nt, "CurrentMinorVersionNumber", r.minor);
        w.sz(nt, "ReleaseId", "2009");
        w.dword(nt, "UBR", 1);
    }
    if (!profile.displayVersion.empty())
        w.sz(nt, "DisplayVersion", profile.displayVersion);
    if (!profile.editionId.empty())
        w.sz(nt, "EditionID", profile.editionId);
    if (AtLeast(r, 6, 1))
        w.sz(nt, "InstallationType", r.productType == VER_NT_WORKSTATION ? "Client" : "Server");

    RegKey options = w.key(HKEY_LOCAL_MACHINE, regpath::kProductOptions);
    // Workstation maps to WinNT and domain controller to LanmanNT; every other product type is
    // written as ServerNT.
    w.sz(options, "ProductType",
         r.productType == VER_NT_WORKSTATION         ? "WinNT"
         : r.productType == VER_NT_DOMAIN_CONTROLLER ? "LanmanNT"
                                                     : "ServerNT");
}

void Write9xVersion(RegistryWriter& w, const MachineFacts& facts, const VersionRecord& r,
                    const RegKey& windows) {
    const VersionProfile& profile = facts.config.versionProfile();
    w.sz(windows, "ProductName", profile.productName);
    // Drops the first ten characters, the length of "Microsoft ", e.g. Microsoft Windows 98
    // becomes Windows 98; the product name must start with that prefix.
    w.sz(windows, "Version", std::string(profile.productName.substr(sizeof("Microsoft ") - 1)));
    // Pads the minor number to two digits: major 4 with minor 10 gives 4.10 and with minor 0 gives
    // 4.00, followed by the record's build number.
    w.sz(windows, "VersionNumber",
         std::to_string(r.major) + "." + (r.minor < 10 ? "0" : "") + std::to_string(r.minor) + "." +
             std::to_string(r.buildNumber()));
    w.sz(windows, "SubVersionNumber", r.csdVersion);
}

void WriteProgramFolders(RegistryWriter& w, const MachineFacts& facts, const VersionRecord& r,
                         const RegKey& windows) {
    const WindowsLayout& l = facts.layout;
    w.sz(windows, "ProgramFilesDir", l.programFiles);
    w.sz(windows, "CommonFilesDir", l.commonFiles);
    if (l.x64) {
        w.sz(windows, "ProgramFilesDir (x86)", l.programFilesX86);
        w.sz(windows, "CommonFilesDir (x86)", l.commonFilesX86);
        // ProgramW6432Dir and CommonW6432Dir repeat the native folders and appear only on 64-bit
        // layouts from 6.1 on.
        if (AtLeast(r, 6, 1)) {
            w.sz(windows, "ProgramW6432Dir", l.programFiles);
            w.sz(windows, "CommonW6432Dir", l.commonFiles);
        }
    }
    // Left unexpanded so that it follows the ProgramFiles environment variable.
    if (AtLeast(r, 6, 0))
        w.expandSz(windows, "ProgramFilesPath", "%ProgramFiles%");
}

void WriteProcessor(RegistryWriter& w, const MachineFacts& facts) {
    RegKey env = w.key(HKEY_LOCAL_MACHINE, regpath::kSystemEnvironment);
    // Removed before writing so that a rewrite starts from an empty set.
    for (const char* name : kProcessorValues)
        w.remove(env, name);
    const bool x64 = facts.layout.x64;
    w.sz(env, "PROCESSOR_ARCHITECTURE", x64 ? "AMD64" : "x86");
    w.sz(env, "PROCESSOR_IDENTIFIER",
         std::string(x64 ? "Intel64" : "x86") + " Family 6 Model 158 Stepping 10, GenuineIntel");
    w.sz(env, "PROCESSOR_LEVEL", "6");
    w.sz(env, "PROCESSOR_REVISION", "9e0a");
}

} // namespace

void WriteVersionKeys(RegistryWriter& w, const MachineFacts& facts) {
    // Read once and passed to each helper.
    const VersionRecord r = facts.config.versionRecord();
    RegKey windows = w.key(HKEY_LOCAL_MACHINE, regpath::kWindowsCurrentVersion);
    for (const char* name : kWindowsVersionValues)
        w.remove(windows, name);
    RegKey nt = w.key(HKEY_LOCAL_MACHINE, regpath::kWindowsNtCurrentVersion);
    for (const char* name : kNtVersionValues)
        w.remove(nt, name);
    // The removal above runs for both families, so switching a machine between them clears the
    // other family's owned values in these two keys.
    if (r.isNt()) {
        WriteNtVersion(w, facts, r);
        WriteProcessor(w, facts);
    } else {
        Write9xVersion(w, facts, r, windows);
    }
    WriteProgramFolders(w, facts, r, windows);
}

void WriteIdentityKeys(RegistryWriter& w, const MachineFacts& facts) {
    const MachineConfig& c = facts.config;
    const WindowsLayout& l = facts.layout;
    w.sz(w.key(HKEY_LOCAL_MACHINE, regpath::kComputerName), "ComputerName", c.computerName);
    w.sz(w.key(HKEY_LOCAL_MACHINE, regpath::kActiveComputerName), "ComputerName", c.computerName);

    RegKey nt = w.key(HKEY_LOCAL_MACHINE, regpath::kWindowsNtCurrentVersion);
    w.sz(nt, "RegisteredOwner", c.userName);
    w.sz(nt, "RegisteredOrganization", "");
    w.sz(nt, "SystemRoot", l.windows);
    w.sz(nt, "PathName", l.windows);
    w.sz(w.key(HKEY_LOCAL_MACHINE, regpath::kWindowsCurrentVersion), "SystemRoot", l.windows);
    // A layout with no profiles folder gets no ProfileList entries.
    if (l.profiles.empty())
        return;
    RegKey profiles = w.key(HKEY_LOCAL_MACHINE, regpath::kProfileList);
    // substr(2) drops a two-character drive prefix, e.g. C:\Users becomes %SystemDrive%\Users, so
    // the profiles path must start with one.
    w.expandSz(profiles, "ProfilesDirectory", "%SystemDrive%" + l.profiles.substr(2));
    // The user's entry is a subkey named by the SID from the config; its ProfileImagePath is
    // REG_EXPAND_SZ but holds the expanded profile path.
    RegKey own = w.key(HKEY_LOCAL_MACHINE, std::string(regpath::kProfileList) + "\\" + c.userSid);
    w.expandSz(own, "ProfileImagePath", l.userProfile);
}

} // namespace platform
