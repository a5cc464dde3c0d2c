#include "platform/import/MachineImport.h"

#include "common/Text.h"
#include "common/Utf16.h"
#include "platform/import/DriveCopy.h"
#include "platform/import/HiveReader.h"
#include "platform/import/HostPathLookup.h"
#include "platform/import/ImportError.h"
#include "platform/import/ImportedRegistryWriter.h"
#include "platform/import/InstalledVersion.h"
#include "platform/import/KeyWriteTimes.h"
#include "platform/import/ProfileFolderRedirects.h"
#include "platform/import/UserProfiles.h"
#include "platform/import/WineRegistryFile.h"
#include "platform/machine/Machine.h"
#include "platform/machine/MachineError.h"
#include "platform/machine/RegistryContent.h"
#include "platform/registry/RegistryDump.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRegistryFile = "registry.db";
constexpr const char* kDefaultsFile = "defaults.db";

std::string Label(const std::string& label) {
    std::string text = label + ":";
    if (text.size() < 16)
        text.resize(16, ' ');
    else
        text += ' ';
    return text;
}

bool IsBelow(std::string_view path, std::string_view root) {
    return path.size() >= root.size() && AnsiSameText(path.substr(0, root.size()), root) &&
           (path.size() == root.size() || path[root.size()] == '\\');
}

void RemoveDatabase(const fs::path& file) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(fs::path(file.string() + suffix), ec);
}

// The folder the machine is built in, beside the target; removed unless it became the machine.
class StagingFolder {
public:
    explicit StagingFolder(const fs::path& target) : target_(fs::absolute(target)) {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(target_, ec)) &&
            !(fs::is_directory(target_, ec) && fs::is_empty(target_, ec)))
            throw EImportError(target_.string() + ": exists already and is not an empty folder");
        fs::create_directories(target_.parent_path(), ec);
        path_ = target_.parent_path() /
                ("." + target_.filename().string() + ".importing-" + std::to_string(getpid()));
        fs::remove_all(path_, ec);
        if (!fs::create_directory(path_, ec))
            throw EImportError("cannot create " + path_.string() + ": " + ec.message());
    }
    ~StagingFolder() {
        if (!done_) {
            std::error_code ec;
            fs::remove_all(path_, ec);
        }
    }
    const fs::path& path() const { return path_; }
    void moveIntoPlace() {
        std::error_code ec;
        if (fs::is_directory(target_, ec))
            fs::remove(target_, ec); // empty, checked above
        fs::rename(path_, target_, ec);
        if (ec)
            throw EImportError("cannot move the machine to " + target_.string() + ": " +
                               ec.message());
        done_ = true;
    }

private:
    fs::path target_;
    fs::path path_;
    bool done_ = false;
};

// One source of registry content for a part of the machine's registry.
struct Area {
    std::string label;       // "SOFTWARE", "system.reg"
    std::string machinePath; // "HKEY_LOCAL_MACHINE\SOFTWARE"
    bool imported = false;
};

class Importer {
public:
    Importer(const MachineImportOptions& options, StagingFolder& staging)
        : options_(options), staging_(staging),
          registry_(std::make_unique<Registry>((staging.path() / kRegistryFile).string(),
                                               RegistryIdentity{"", true})),
          writer_(*registry_) {}

    MachineImportReport run() {
        {
            Registry::Batch batch(*registry_);
            if (options_.kind == ImportSource::Windows)
                importWindows();
            else
                importWine();
            applyDefaults();
            if (uint32_t rc = batch.commit())
                throw EImportError("cannot write the machine's registry: " + SysErrorMessage(rc));
        }
        registry_.reset();
        keyTimes_.store((staging_.path() / kRegistryFile).string());
        config_.drives = {{'C', "drive_c"}};
        config_.write(staging_.path() / "machine.ini");
        try {
            Machine::open(staging_.path()); // the machine must open as it is
        } catch (const EMachineError& e) {
            throw EImportError(std::string("the imported machine does not open: ") + e.what());
        }
        staging_.moveIntoPlace();
        line("Machine", fs::absolute(options_.machineFolder).string());
        return std::move(report_);
    }

private:
    void line(const std::string& label, const std::string& text) {
        report_.lines.push_back(Label(label) + text);
    }

    void hiveLine(const Area& area, size_t keysBefore, size_t valuesBefore) {
        line("Hive " + area.label, std::to_string(writer_.keyCount() - keysBefore) + " keys, " +
                                       std::to_string(writer_.valueCount() - valuesBefore) +
                                       " values -> " + area.machinePath);
    }

    void missingLine(const Area& area) {
        line("Hive " + area.label,
             "missing; the machine's defaults stand in for " + area.machinePath);
    }

    // The drive comes first: the hives and profiles are then read from the copy, so that each
    // file of the source is read once, without moving its access time.
    fs::path copyDrive(const fs::path& source, const std::vector<std::string>& leaveOut) {
        driveSource_ = source;
        const fs::path drive = staging_.path() / "drive_c";
        const DriveCopyCounts counts = CopyDrive(source, drive, leaveOut);
        line("Drive C", counts.describe() + " of " + source.string());
        return drive;
    }

    // The source's file a file of the drive copy came from, for messages.
    fs::path sourceFileOf(const fs::path& copy) const {
        return driveSource_ / fs::relative(copy, staging_.path() / "drive_c");
    }

    // --- A Windows installation.

    void copyHiveTree(const HiveReader& hive, HiveReader::Node node, const RegKey& target,
                      std::string_view skipChild = {}) {
        writer_.values(target, hive.values(node));
        keyTimes_.note(target.path(), hive.writeTime(node));
        for (HiveReader::Node child : hive.children(node)) {
            const std::string name = hive.name(child);
            if (!skipChild.empty() && AnsiSameText(name, skipChild))
                continue;
            copyHiveTree(hive, child, writer_.child(target, name));
        }
    }

    // A hive file copied below a key of the machine; false when there is no file.
    bool importHive(const std::optional<fs::path>& file, Area& area) {
        if (!file || !fs::is_regular_file(*file)) {
            missingLine(area);
            areas_.push_back(area);
            return false;
        }
        HiveReader hive(*file, sourceFileOf(*file));
        const size_t keys = writer_.keyCount(), values = writer_.valueCount();
        std::string skip;
        std::optional<HiveReader::Node> controlSet;
        if (area.label == "SYSTEM")
            controlSet = currentControlSet(hive, skip);
        copyHiveTree(hive, hive.root(), writer_.key(area.machinePath), skip);
        hiveLine(area, keys, values);
        if (!hive.cleanlyClosed())
            line("Note", area.label + " was not closed cleanly: changes kept only in its .LOG1 "
                                      "and .LOG2 files are not in the machine");
        if (controlSet) {
            // CurrentControlSet is a link Windows makes at start; the machine keeps a copy.
            copyHiveTree(hive, *controlSet, writer_.key(area.machinePath + "\\CurrentControlSet"));
            line("Control set", "CurrentControlSet is " + hive.name(*controlSet));
        }
        area.imported = true;
        areas_.push_back(area);
        return true;
    }

    // The control set Select\Current names; `skip` is set to a stored CurrentControlSet key
    // that the copy replaces.
    std::optional<HiveReader::Node> currentControlSet(const HiveReader& hive, std::string& skip) {
        auto select = hive.find(hive.root(), "Select");
        if (!select)
            return std::nullopt;
        auto current = hive.value(*select, "Current");
        if (!current || current->type != REG_DWORD || current->data.size() != 4)
            return std::nullopt;
        const uint32_t number =
            uint32_t(uint8_t(current->data[0])) | uint32_t(uint8_t(current->data[1])) << 8 |
            uint32_t(uint8_t(current->data[2])) << 16 | uint32_t(uint8_t(current->data[3])) << 24;
        char name[32];
        std::snprintf(name, sizeof name, "ControlSet%03u", number);
        auto node = hive.find(hive.root(), name);
        if (node)
            skip = "CurrentControlSet";
        return node;
    }

    void importWindows() {
        const fs::path& root = options_.source;
        if (!fs::is_directory(root))
            throw EImportError(root.string() + ": no folder of a Windows installation");
        if (!FindIgnoringCase(root, "Windows"))
            throw EImportError(root.string() + ": no Windows folder; not a Windows installation");
        line("Source", "Windows installation " + root.string());
        // Paging, hibernation and swap files: the running system's memory, no plug-in's business.
        const fs::path drive = copyDrive(root, {"pagefile.sys", "hiberfil.sys", "swapfile.sys"});
        const auto hive = [&](const char* name) {
            return FindIgnoringCase(drive, std::string("Windows\\System32\\config\\") + name);
        };
        Area software{"SOFTWARE", "HKEY_LOCAL_MACHINE\\SOFTWARE"};
        Area system{"SYSTEM", "HKEY_LOCAL_MACHINE\\SYSTEM"};
        Area defaultUser{"DEFAULT", "HKEY_USERS\\.DEFAULT"};
        importHive(hive("SOFTWARE"), software);
        importHive(hive("SYSTEM"), system);
        importHive(hive("DEFAULT"), defaultUser);

        version_ = ReadInstalledVersion(*registry_);
        const std::vector<UserProfile> profiles = FindUserProfiles(*registry_, drive);
        const UserProfile* user = SelectUserProfile(profiles, options_.userName);
        if (!user && options_.userName)
            throw EImportError(root.string() + ": no profile of a user " + *options_.userName +
                               (profiles.empty() ? " (the installation has no user profiles)"
                                                 : " (profiles: " + profileNames(profiles) + ")"));
        if (user) {
            userName_ = user->name;
            userSid_ = user->sid;
        } else {
            userName_ = "User";
            userSid_ = NewUserSid();
        }
        line("Version", version_.describe());
        line("User", userName_ + " (" + userSid_ + ") is HKEY_CURRENT_USER" +
                         (user && !user->listed ? "; its profile is not in ProfileList" : ""));
        if (profiles.size() > 1)
            line("Profiles", profileNames(profiles));

        Area ntuser{"NTUSER.DAT", "HKEY_USERS\\" + userSid_};
        Area classes{"UsrClass.dat", "HKEY_USERS\\" + userSid_ + "_Classes"};
        std::optional<fs::path> folder = user ? user->folder : std::nullopt;
        importHive(folder ? FindIgnoringCase(*folder, "NTUSER.DAT") : std::nullopt, ntuser);
        std::optional<fs::path> classesFile;
        if (folder) {
            classesFile =
                FindIgnoringCase(*folder, "AppData\\Local\\Microsoft\\Windows\\UsrClass.dat");
            if (!classesFile)
                classesFile = FindIgnoringCase(
                    *folder, "Local Settings\\Application Data\\Microsoft\\Windows\\UsrClass.dat");
        }
        importHive(classesFile, classes);
        x64_ = FindIgnoringCase(drive, "Program Files (x86)").has_value() ||
               FindIgnoringCase(drive, "Windows\\SysWOW64").has_value();
    }

    static std::string profileNames(const std::vector<UserProfile>& profiles) {
        std::string text;
        for (const UserProfile& p : profiles)
            text += (text.empty() ? "" : " ") + p.name;
        return text;
    }

    // --- A Wine prefix.

    struct LoadedWineFile {
        Area area;
        WineRegistryFile file;
    };

    static std::string MachineLinkTarget(const std::string& link) {
        for (auto [from, to] :
             {std::pair<const char*, const char*>{"\\Registry\\Machine\\", "HKEY_LOCAL_MACHINE\\"},
              {"\\Registry\\User\\", "HKEY_USERS\\"}})
            if (StartsTextAscii(from, link))
                return to + link.substr(std::string_view(from).size());
        return {};
    }

    void importWine() {
        const fs::path& prefix = options_.source;
        if (!fs::is_directory(prefix))
            throw EImportError(prefix.string() + ": no folder of a Wine prefix");
        const fs::path systemFile = prefix / "system.reg";
        if (!fs::is_regular_file(systemFile))
            throw EImportError(systemFile.string() +
                               ": missing; a Wine prefix keeps its registry there");
        const auto drive = FindIgnoringCase(prefix, "drive_c");
        if (!drive || !fs::is_directory(*drive))
            throw EImportError((prefix / "drive_c").string() + ": missing; no drive C: to import");
        line("Source", "Wine prefix " + prefix.string());
        const fs::path driveCopy = copyDrive(*drive, {});

        std::vector<LoadedWineFile> files;
        std::optional<std::string> fileSid;
        bool defaultUserMissing = false;
        for (const char* name : {"system.reg", "userdef.reg", "user.reg"}) {
            const fs::path path = prefix / name;
            if (!fs::is_regular_file(path)) {
                if (std::string(name) == "userdef.reg")
                    defaultUserMissing = true;
                else
                    userHiveMissing_ = true; // said once the user is known
                continue;
            }
            WineRegistryFile file = ReadWineRegistry(path);
            const bool machineFile = file.root == "HKEY_LOCAL_MACHINE";
            if ((std::string(name) == "system.reg") != machineFile)
                throw EImportError(path.string() + ": holds the keys of " + file.root);
            if (std::string(name) == "user.reg")
                fileSid = file.root.substr(std::string_view("HKEY_USERS\\").size());
            if (machineFile)
                x64_ = file.win64;
            std::string root = file.root;
            files.push_back(LoadedWineFile{Area{name, root, true}, std::move(file)});
        }

        for (const LoadedWineFile& loaded : files) {
            const size_t keys = writer_.keyCount(), values = writer_.valueCount();
            for (const WineRegistryKey& key : loaded.file.keys) {
                if (key.path.empty())
                    continue;
                const std::string path = loaded.file.root + "\\" + key.path;
                RegKey target = writer_.key(path);
                keyTimes_.note(path, key.writeTime);
                if (key.isLink) {
                    linkKey(files, key, path);
                    continue;
                }
                writer_.values(target, key.values);
            }
            hiveLine(loaded.area, keys, values);
            if (loaded.area.label != "user.reg")
                areas_.push_back(loaded.area);
        }
        if (defaultUserMissing)
            missingLine(Area{"userdef.reg", "HKEY_USERS\\.DEFAULT"});
        version_ = ReadInstalledVersion(*registry_);
        const std::vector<UserProfile> profiles = FindUserProfiles(*registry_, driveCopy);
        userSid_ = fileSid.value_or("");
        for (const UserProfile& p : profiles)
            if (userSid_.empty() ? true : AnsiSameText(p.sid, userSid_)) {
                if (userSid_.empty())
                    userSid_ = p.sid;
                userName_ = p.name;
                break;
            }
        if (options_.userName)
            userName_ = *options_.userName;
        if (userName_.empty())
            userName_ = WineUserFolder(driveCopy);
        if (userSid_.empty())
            userSid_ = NewUserSid();
        line("Version", version_.describe());
        line("User", userName_ + " (" + userSid_ + ") is HKEY_CURRENT_USER");
        Area user{"user.reg", "HKEY_USERS\\" + userSid_, !userHiveMissing_};
        if (userHiveMissing_)
            missingLine(user);
        areas_.push_back(user);
    }

    // The keys below the link's target, copied to the link: the machine's registry has no
    // links, and CurrentControlSet is one.
    void linkKey(const std::vector<LoadedWineFile>& files, const WineRegistryKey& key,
                 const std::string& path) {
        std::string target;
        for (const RegValue& v : key.values)
            if (AnsiSameText(v.name, "SymbolicLinkValue")) {
                target = Utf16LeBytesToUtf8(v.data);
                while (!target.empty() && target.back() == '\0')
                    target.pop_back();
            }
        target = MachineLinkTarget(target);
        if (target.empty())
            return;
        for (const auto& loaded : files)
            for (const WineRegistryKey& other : loaded.file.keys) {
                const std::string otherPath = loaded.file.root + "\\" + other.path;
                if (other.isLink || !IsBelow(otherPath, target))
                    continue;
                RegKey copy = writer_.key(path + otherPath.substr(target.size()));
                writer_.values(copy, other.values);
            }
    }

    static std::string WineUserFolder(const fs::path& drive) {
        if (auto users = FindIgnoringCase(drive, "users")) {
            std::error_code ec;
            for (fs::directory_iterator it(*users, ec), last; !ec && it != last; it.increment(ec))
                if (it->is_directory() && !AnsiSameText(it->path().filename().string(), "Public"))
                    return it->path().filename().string();
        }
        return "User";
    }

    // --- What no source gave: the content a new machine has, in the parts of the registry no
    // imported file covers.
    void applyDefaults() {
        version_.applyTo(config_);
        config_.userName = userName_;
        config_.userSid = userSid_;
        config_.x64 = x64_;
        computerName();

        const fs::path defaultsFile = staging_.path() / kDefaultsFile;
        {
            Registry defaults(defaultsFile.string(), RegistryIdentity{config_.userSid, true});
            const bool modern = config_.major > 6 || (config_.major == 6 && config_.minor >= 3);
            const WindowsLayout layout =
                WindowsLayout::Make(config_.layout, config_.x64, config_.userName, modern);
            const ShellVersion shell{config_.versionProfile().shell, config_.versionRecord().isNt(),
                                     config_.major, config_.minor};
            for (const FolderRedirect& r : FindFolderRedirects(*registry_, userSid_, layout))
                line("Redirected", r.valueName + " -> " + r.path + " (the machine's folder is " +
                                       r.layoutPath + ")");
            try {
                WriteStandardRegistryContent(defaults, MachineFacts{config_, layout, shell});
            } catch (const EMachineError& e) {
                throw EImportError(std::string("cannot make the machine's defaults: ") + e.what());
            }
        }
        const auto covered = [&](std::string_view path) {
            if (path.find('\\') == std::string_view::npos)
                return true; // a root
            for (const Area& area : areas_)
                if (area.imported && IsBelow(path, area.machinePath))
                    return true;
            return false;
        };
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
        DumpRegistry(defaultsFile.string(), visitor);
        RemoveDatabase(defaultsFile);
    }

    void computerName() {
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
        while (!name.empty() && name.back() == '\0')
            name.pop_back();
        if (!name.empty())
            config_.computerName = name;
    }

    const MachineImportOptions& options_;
    StagingFolder& staging_;
    std::unique_ptr<Registry> registry_;
    ImportedRegistryWriter writer_;
    KeyWriteTimes keyTimes_;
    MachineImportReport report_;
    std::vector<Area> areas_;
    bool userHiveMissing_ = false;
    InstalledVersion version_;
    MachineConfig config_;
    std::string userName_;
    std::string userSid_;
    bool x64_ = true;
    fs::path driveSource_;
};

} // namespace

MachineImportReport ImportMachine(const MachineImportOptions& options) {
    StagingFolder staging(options.machineFolder);
    return Importer(options, staging).run();
}

} // namespace platform
