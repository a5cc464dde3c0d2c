/*
 * Writes the environment a fresh NT-family machine starts with, each value chosen by shell version
 * and folder layout. Fixed system variables go under the machine key. The user gets TEMP and TMP,
 * plus Path from major version 10. The logon values go under the volatile key.
 */
#include "platform/machine/RegistryContent.h"
#include "platform/machine/RegistryPaths.h"

namespace platform {

namespace {

bool AtLeast(const ShellVersion& v, uint32_t major, uint32_t minor) {
    // Compares the major version first, then the minor: 6.1 is at least 6.0, and 10.0 is at least
    // 6.2.
    return v.major > major || (v.major == major && v.minor >= minor);
}

// The user's TEMP as Windows writes it into HKCU\Environment.
std::string UserTempValue(const WindowsLayout& l) {
    switch (l.layout) {
    case FolderLayout::Vista:
        return "%USERPROFILE%\\AppData\\Local\\Temp";
    case FolderLayout::WinXP:
    case FolderLayout::Win2000:
        return "%USERPROFILE%\\Local Settings\\Temp";
    default:
        // Other layouts take the temp folder the layout already holds.
        return l.userTemp;
    }
}

} // namespace

void WriteEnvironmentKeys(RegistryWriter& w, const MachineFacts& facts) {
    // The 9x family takes its environment from AUTOEXEC.BAT, not from the registry.
    if (!facts.shell.nt)
        return;
    const WindowsLayout& l = facts.layout;
    const ShellVersion& v = facts.shell;

    RegKey system = w.key(HKEY_LOCAL_MACHINE, regpath::kSystemEnvironment);
    w.expandSz(system, "ComSpec", "%SystemRoot%\\system32\\cmd.exe");
    w.sz(system, "NUMBER_OF_PROCESSORS", "4");
    w.sz(system, "OS", "Windows_NT");
    std::string path = "%SystemRoot%\\system32;%SystemRoot%;%SystemRoot%\\System32\\Wbem";
    // The PowerShell folder joins Path from 6.1 on.
    if (AtLeast(v, 6, 1))
        path += ";%SYSTEMROOT%\\System32\\WindowsPowerShell\\v1.0\\";
    w.expandSz(system, "Path", path);
    // .MSC joins PATHEXT from 6.0 on.
    w.sz(system, "PATHEXT",
         AtLeast(v, 6, 0) ? ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC"
                          : ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH");
    w.expandSz(system, "TEMP", "%SystemRoot%\\TEMP");
    w.expandSz(system, "TMP", "%SystemRoot%\\TEMP");
    w.sz(system, "USERNAME", "SYSTEM");
    w.expandSz(system, "windir", "%SystemRoot%");

    RegKey user = w.key(HKEY_CURRENT_USER, regpath::kUserEnvironment);
    w.expandSz(user, "TEMP", UserTempValue(l));
    w.expandSz(user, "TMP", UserTempValue(l));
    if (v.major >= 10)
        w.expandSz(user, "Path", "%USERPROFILE%\\AppData\\Local\\Microsoft\\WindowsApps;");

    const std::string& computer = facts.config.computerName;
    RegKey volatileEnv = w.key(HKEY_CURRENT_USER, regpath::kVolatileEnvironment);
    w.sz(volatileEnv, "LOGONSERVER", "\\\\" + computer);
    w.sz(volatileEnv, "USERDOMAIN", computer);
    w.sz(volatileEnv, "USERNAME", facts.config.userName);
    w.sz(volatileEnv, "USERPROFILE", l.userProfile);
    w.sz(volatileEnv, "HOMEDRIVE", l.systemDrive);
    // HOMEPATH is the profile without its drive prefix. A profile of C:\Users\name with system
    // drive C: gives \Users\name.
    w.sz(volatileEnv, "HOMEPATH", l.userProfile.substr(l.systemDrive.size()));
    w.sz(volatileEnv, "APPDATA", l.roamingAppData);
    // LOCALAPPDATA is written only for the Vista layout. USERDOMAIN_ROAMINGPROFILE follows from
    // 6.2 on.
    if (l.layout == FolderLayout::Vista)
        w.sz(volatileEnv, "LOCALAPPDATA", l.localAppData);
    if (AtLeast(v, 6, 2))
        w.sz(volatileEnv, "USERDOMAIN_ROAMINGPROFILE", computer);
}

} // namespace platform
