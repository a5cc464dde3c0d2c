// The environment of the machine's processes, built as Windows builds a logged-on user's:
// the values the system derives from its settings, then the system environment key, the
// user's environment key (its Path appended to the system's) and the volatile environment.
#include "common/Text.h"
#include "platform/errors/WinError.h"
#include "platform/machine/Csidl.h"
#include "platform/machine/Machine.h"
#include "platform/machine/RegistryPaths.h"
#include "platform/registry/RegValueData.h"

namespace platform {

namespace {

void SetDerived(Environment& env, const MachineConfig& c, const WindowsLayout& l,
                const VersionRecord& r) {
    const bool vista = l.layout == FolderLayout::Vista;
    const bool win7 = r.major > 6 || (r.major == 6 && r.minor >= 1);
    env.set("ALLUSERSPROFILE", l.allUsersProfile);
    env.set("CommonProgramFiles", l.commonFiles);
    if (l.x64) {
        env.set("CommonProgramFiles(x86)", l.commonFilesX86);
        if (win7)
            env.set("CommonProgramW6432", l.commonFiles);
    }
    env.set("COMPUTERNAME", c.computerName);
    if (vista)
        env.set("ProgramData", l.allUsersProfile);
    env.set("ProgramFiles", l.programFiles);
    if (l.x64) {
        env.set("ProgramFiles(x86)", l.programFilesX86);
        if (win7)
            env.set("ProgramW6432", l.programFiles);
    }
    if (vista)
        env.set("PUBLIC", l.publicProfile);
    env.set("SystemDrive", l.systemDrive);
    env.set("SystemRoot", l.windows);
    env.set("USERPROFILE", l.userProfile);
    env.set("USERNAME", c.userName);
    env.set("USERDOMAIN", c.computerName);
    env.set("HOMEDRIVE", l.systemDrive);
    env.set("HOMEPATH", l.userProfile.substr(l.systemDrive.size()));
    env.set("APPDATA", l.roamingAppData);
    if (vista)
        env.set("LOCALAPPDATA", l.localAppData);
    env.set("LOGONSERVER", "\\\\" + c.computerName);
}

// The 9x family's environment comes from AUTOEXEC.BAT and the system's defaults.
void Set9x(Environment& env, const WindowsLayout& l) {
    env.set("windir", l.windows);
    env.set("winbootdir", l.windows);
    env.set("TEMP", l.userTemp);
    env.set("TMP", l.userTemp);
    env.set("PATH", l.windows + ";" + l.windows + "\\COMMAND");
    env.set("COMSPEC", l.windows + "\\COMMAND.COM");
    env.set("PROMPT", "$p$g");
}

// Adds the string values of one key; REG_EXPAND_SZ values are expanded against what is set
// so far. `appendPath`: a Path value is added to the Path already set (the user's key).
void AddKey(Environment& env, Registry& registry, uint32_t root, const char* subKey,
            bool appendPath) {
    RegKey key;
    if (registry.openKey(root, subKey, KEY_READ, key) != ERROR_SUCCESS)
        return;
    RegValue value;
    for (uint32_t i = 0; key.enumValue(i, value) == ERROR_SUCCESS; ++i) {
        if (value.type != REG_SZ && value.type != REG_EXPAND_SZ)
            continue;
        std::string text = ReadSzData(value.data);
        if (value.type == REG_EXPAND_SZ)
            text = env.expand(text);
        if (appendPath && SameTextAscii(value.name, "Path") && env.get("Path")) {
            std::string path = *env.get("Path");
            if (!path.empty() && path.back() != ';')
                path += ';';
            text = path + text;
        }
        env.set(value.name, text);
    }
}

} // namespace

Environment& Machine::environment() {
    if (!environment_)
        rebuildEnvironment();
    return *environment_;
}

void Machine::rebuildEnvironment() {
    Environment env;
    const VersionRecord r = versionRecord();
    if (!r.isNt()) {
        Set9x(env, layout_);
    } else {
        SetDerived(env, config_, layout_, r);
        AddKey(env, *registry_, HKEY_LOCAL_MACHINE, regpath::kSystemEnvironment, false);
        AddKey(env, *registry_, HKEY_CURRENT_USER, regpath::kUserEnvironment, true);
        AddKey(env, *registry_, HKEY_CURRENT_USER, regpath::kVolatileEnvironment, false);
        // The variables of redirected profile folders follow "User Shell Folders", as logon sets
        // them.
        if (const auto roaming = env.get("APPDATA"))
            env.set("APPDATA", registeredFolder(CSIDL_APPDATA, *roaming, env));
        if (const auto local = env.get("LOCALAPPDATA"))
            env.set("LOCALAPPDATA", registeredFolder(CSIDL_LOCAL_APPDATA, *local, env));
    }
    environment_ = std::move(env);
}

std::string Machine::tempPath() {
    Environment& env = environment();
    std::string path;
    for (const char* name : {"TMP", "TEMP", "USERPROFILE"}) {
        if (auto value = env.get(name); value && !value->empty()) {
            path = *value;
            break;
        }
    }
    if (path.empty())
        path = layout_.windows;
    if (path.back() != '\\')
        path += '\\';
    return path;
}

} // namespace platform
