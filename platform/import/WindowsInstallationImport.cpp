/*
 * Imports an offline Windows installation in a fixed order: the drive is extracted from an image
 * or copied from a folder, the hives SOFTWARE, SYSTEM and DEFAULT are copied into the session's
 * registry, and only then are the version and the user profiles read from that registry. The
 * chosen user's SID decides where NTUSER.DAT and UsrClass.dat go, and Program Files (x86) or
 * Windows\SysWOW64 on the drive makes the machine x64. Every hive goes through importHive, which
 * walks it with HiveReader into the session's writer and reports a missing file instead of
 * failing.
 */
#include "platform/import/WindowsInstallationImport.h"

#include "common/Text.h"
#include "platform/import/HiveReader.h"
#include "platform/import/HostPathLookup.h"
#include "platform/import/ImportError.h"
#include "platform/import/UserProfiles.h"

#include <cstdio>
#include <optional>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Names separated by single spaces, e.g. "alice bob"; empty for no profiles.
std::string ProfileNames(const std::vector<UserProfile>& profiles) {
    std::string text;
    for (const UserProfile& p : profiles)
        text += (text.empty() ? "" : " ") + p.name;
    return text;
}

class WindowsInstallationImporter {
public:
    explicit WindowsInstallationImporter(ImportSession& session)
        : session_(session), writer_(session.writer()) {}

    void run() {
        const fs::path& root = session_.options().source;
        // Paging, hibernation and swap files: the running system's memory, no plug-in's business.
        const std::vector<std::string> memoryFiles{"pagefile.sys", "hiberfil.sys", "swapfile.sys"};
        fs::path drive;
        if (session_.options().kind == ImportSource::Image) {
            drive = session_.extractImage(root, memoryFiles);
        } else {
            if (!fs::is_directory(root))
                throw EImportError(root.string() + ": no folder of a Windows installation");
            // The Windows folder is looked for without regard to case, as every path below is.
            if (!FindIgnoringCase(root, "Windows"))
                throw EImportError(root.string() +
                                   ": no Windows folder; not a Windows installation");
            session_.line("Source", "Windows installation " + root.string());
            drive = session_.copyDrive(root, memoryFiles);
        }
        const auto hive = [&](const char* name) {
            return FindIgnoringCase(drive, std::string("Windows\\System32\\config\\") + name);
        };
        // These three must be in the session's registry before ReadInstalledVersion and
        // FindUserProfiles read from it below.
        importHive(hive("SOFTWARE"), {"SOFTWARE", "HKEY_LOCAL_MACHINE\\SOFTWARE"});
        importHive(hive("SYSTEM"), {"SYSTEM", "HKEY_LOCAL_MACHINE\\SYSTEM"});
        importHive(hive("DEFAULT"), {"DEFAULT", "HKEY_USERS\\.DEFAULT"});

        session_.version = ReadInstalledVersion(session_.registry());
        const std::vector<UserProfile> profiles = FindUserProfiles(session_.registry(), drive);
        const auto& wanted = session_.options().userName;
        const UserProfile* user = SelectUserProfile(profiles, wanted);
        // Only a requested name can fail; without one, a null user means there are no profiles,
        // and a user "User" with a new SID stands in.
        if (!user && wanted)
            throw EImportError(root.string() + ": no profile of a user " + *wanted +
                               (profiles.empty() ? " (the installation has no user profiles)"
                                                 : " (profiles: " + ProfileNames(profiles) + ")"));
        session_.userName = user ? user->name : "User";
        session_.userSid = user ? user->sid : NewUserSid();
        session_.line("Version", session_.version.describe());
        // A profile found only as a folder is marked, since its SID is a new one.
        session_.line("User",
                      session_.userName + " (" + session_.userSid + ") is HKEY_CURRENT_USER" +
                          (user && !user->listed ? "; its profile is not in ProfileList" : ""));
        if (profiles.size() > 1)
            session_.line("Profiles", ProfileNames(profiles));

        // Without a user, or without a host folder for it, both user hives are reported missing.
        const std::optional<fs::path> folder = user ? user->folder : std::nullopt;
        importHive(folder ? FindIgnoringCase(*folder, "NTUSER.DAT") : std::nullopt,
                   {"NTUSER.DAT", "HKEY_USERS\\" + session_.userSid});
        std::optional<fs::path> classes;
        if (folder) {
            // The AppData location is tried first, then the Local Settings one.
            classes = FindIgnoringCase(*folder, "AppData\\Local\\Microsoft\\Windows\\UsrClass.dat");
            if (!classes)
                classes = FindIgnoringCase(
                    *folder, "Local Settings\\Application Data\\Microsoft\\Windows\\UsrClass.dat");
        }
        importHive(classes, {"UsrClass.dat", "HKEY_USERS\\" + session_.userSid + "_Classes"});
        // Either folder on the drive makes the machine x64.
        session_.x64 = FindIgnoringCase(drive, "Program Files (x86)").has_value() ||
                       FindIgnoringCase(drive, "Windows\\SysWOW64").has_value();
    }

private:
    // Copies depth first: a key's values and write time, then each child; skipChild applies only
    // at the level it is passed to, since the recursive calls drop it.
    void copyHiveTree(const HiveReader& hive, HiveReader::Node node, const RegKey& target,
                      std::string_view skipChild = {}) {
        writer_.values(target, hive.values(node));
        session_.keyTimes().note(target.path(), hive.writeTime(node));
        for (HiveReader::Node child : hive.children(node)) {
            const std::string name = hive.name(child);
            if (!skipChild.empty() && AnsiSameText(name, skipChild))
                continue;
            copyHiveTree(hive, child, writer_.child(target, name));
        }
    }

    // A hive file copied below a key of the machine; a missing file is said.
    void importHive(const std::optional<fs::path>& file, ImportArea area) {
        // A missing or non-regular file is reported, and the area is not added.
        if (!file || !fs::is_regular_file(*file)) {
            session_.missingLine(area);
            return;
        }
        HiveReader hive(*file, session_.sourceFileOf(*file));
        // Counts before the copy, handed to hiveLine along with the area.
        const size_t keys = writer_.keyCount(), values = writer_.valueCount();
        std::string skip;
        std::optional<HiveReader::Node> controlSet;
        if (area.label == "SYSTEM")
            controlSet = currentControlSet(hive, skip);
        // For SYSTEM, when currentControlSet found its control set, the stored CurrentControlSet
        // key is left out here and rebuilt below.
        copyHiveTree(hive, hive.root(), writer_.key(area.machinePath), skip);
        session_.hiveLine(area, keys, values);
        if (!hive.cleanlyClosed())
            session_.line("Note", area.label +
                                      " was not closed cleanly: changes kept only in its .LOG1 "
                                      "and .LOG2 files are not in the machine");
        if (controlSet) {
            // CurrentControlSet is a link Windows makes at start; the machine keeps a copy.
            copyHiveTree(hive, *controlSet, writer_.key(area.machinePath + "\\CurrentControlSet"));
            session_.line("Control set", "CurrentControlSet is " + hive.name(*controlSet));
        }
        // The area counts as imported only once its copy has gone through.
        area.imported = true;
        session_.addArea(area);
    }

    // The control set Select\Current names; `skip` is set to a stored CurrentControlSet key
    // that the copy replaces.
    static std::optional<HiveReader::Node> currentControlSet(const HiveReader& hive,
                                                             std::string& skip) {
        // Any missing piece (a Select key, a Current value, a 4-byte REG_DWORD) gives no control
        // set, and the SYSTEM hive is then copied as it is, with any stored CurrentControlSet.
        auto select = hive.find(hive.root(), "Select");
        if (!select)
            return std::nullopt;
        auto current = hive.value(*select, "Current");
        if (!current || current->type != REG_DWORD || current->data.size() != 4)
            return std::nullopt;
        // Little-endian: bytes 01 00 00 00 give 1, and so the name "ControlSet001".
        const uint32_t number =
            uint32_t(uint8_t(current->data[0])) | uint32_t(uint8_t(current->data[1])) << 8 |
            uint32_t(uint8_t(current->data[2])) << 16 | uint32_t(uint8_t(current->data[3])) << 24;
        char name[32];
        std::snprintf(name, sizeof name, "ControlSet%03u", number);
        auto node = hive.find(hive.root(), name);
        // skip is set only when the named set exists, so a stored CurrentControlSet is kept
        // otherwise.
        if (node)
            skip = "CurrentControlSet";
        return node;
    }

    ImportSession& session_;
    ImportedRegistryWriter& writer_;
};

} // namespace

void ImportWindowsInstallation(ImportSession& session) {
    WindowsInstallationImporter(session).run();
}

} // namespace platform
