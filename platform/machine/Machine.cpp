/*
 * Opens, creates and reconfigures a machine kept in a host folder. open checks an existing
 * machine.ini, or hands off to create when there is none. create makes the drive folders and
 * builds the object, then fills in folders and registry with full rights, and writes machine.ini
 * last. The constructor and both settings changes go through openFacilities, which rebuilds the
 * layout, token, drive map, registry and file system from config_ and drops the cached
 * environment. Settings changes work on a copy of the config, which replaces config_ only after
 * machine.ini has been written.
 */
#include "platform/machine/Machine.h"

#include "common/Text.h"
#include "platform/errors/WinError.h"
#include "platform/machine/BuiltInPrograms.h"
#include "platform/machine/DelayedRename.h"
#include "platform/machine/MachineError.h"
#include "platform/machine/RegistryContent.h"

namespace platform {

namespace {

// exists() tests only for this file, and create writes it last, so a folder without it counts as
// holding no machine yet.
constexpr const char* kConfigFile = "machine.ini";
constexpr const char* kRegistryFile = "registry.db";

// Windows refuses these in account names; they would also change the meaning of the paths
// and registry keys the name goes into.
bool IsValidUserName(std::string_view name) {
    // The limit of 20 is measured with Utf8Length rather than the byte size. "." and ".." would
    // name the folder itself or its parent once the name goes into a path.
    if (name.empty() || Utf8Length(name) > 20 || name == "." || name == "..")
        return false;
    if (name.back() == '.' || name.back() == ' ' || name.front() == ' ')
        return false;
    // Control characters (below 32, and 127) and each listed punctuation character reject the
    // whole name. Bytes of 128 and above pass, so non-ASCII names are allowed.
    for (unsigned char c : name)
        if (c < 32 || c == 127 ||
            std::string_view("\"/\\[]:;|=,+*?<>%").find(static_cast<char>(c)) !=
                std::string_view::npos)
            return false;
    return true;
}

// Needs "S-1-" plus at least one more character, with only digits and dashes after the prefix.
// "S-1-5-21-1-2-3-1001" passes, while "S-1-" and "S-1-5-x" fail. The number of parts is not
// checked.
bool IsValidSid(std::string_view sid) {
    if (sid.size() < 5 || sid.substr(0, 4) != "S-1-")
        return false;
    for (char c : sid.substr(4))
        if (!(c == '-' || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// True from version 6.3 on: 6.2 gives false, while 6.3 and 10.0 give true. Every
// WindowsLayout::Make call passes it, so openFacilities and setVersionProfile build the same
// layout for the same config.
bool ModernInternetFolders(const MachineConfig& c) {
    return c.major > 6 || (c.major == 6 && c.minor >= 3);
}

// What the file layer protects from a standard user, in this machine's layout.
SystemFolderLayout ProtectedFolders(const WindowsLayout& l) {
    // Takes the first folder below a three-character root such as "C:\": "C:\Windows" gives
    // "Windows" and "C:\Users\User" gives "Users".
    auto topName = [](const std::string& path) {
        std::string rest = path.substr(3); // after "C:\"
        return rest.substr(0, rest.find('\\'));
    };
    SystemFolderLayout s;
    s.windowsFolder = topName(l.windows);
    s.programFolders = {"Program Files", "Program Files (x86)"};
    // An empty profiles path leaves profilesFolder at its default.
    if (!l.profiles.empty())
        s.profilesFolder = topName(l.profiles);
    s.publicProfile = l.layout == FolderLayout::Vista ? "Public" : "All Users";
    return s;
}

} // namespace

// folder_ and config_ are set before the body runs, and openFacilities reads both.
Machine::Machine(std::filesystem::path folder, MachineConfig config)
    : folder_(std::move(folder)), config_(std::move(config)) {
    openFacilities();
}

Machine::~Machine() = default;

bool Machine::exists(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::is_regular_file(folder / kConfigFile, ec);
}

std::unique_ptr<Machine> Machine::open(const std::filesystem::path& folder,
                                       const MachineOptions& options) {
    // An existing machine ignores options; only a missing machine.ini leads to create.
    if (!exists(folder))
        return create(folder, options);
    MachineConfig config = MachineConfig::Read(folder / kConfigFile);
    // The stored name and SID go into paths and registry keys, so an edited machine.ini is checked
    // the same way a new name is.
    if (!IsValidUserName(config.userName))
        throw EMachineError("machine.ini: invalid user name: " + config.userName);
    if (!IsValidSid(config.userSid))
        throw EMachineError("machine.ini: invalid user SID: " + config.userSid);
    return std::unique_ptr<Machine>(new Machine(folder, std::move(config)));
}

std::unique_ptr<Machine> Machine::create(const std::filesystem::path& folder,
                                         const MachineOptions& options) {
    const VersionProfile* profile = FindVersionProfile(options.osProfile);
    if (!profile)
        throw EMachineError("unknown Windows version: " + options.osProfile);
    if (!IsValidUserName(options.userName))
        throw EMachineError("invalid user name: " + options.userName);

    MachineConfig config;
    config.applyProfile(*profile);
    config.layout = profile->layout;
    config.userName = options.userName;
    config.userSid = NewUserSid();
    config.elevated = options.elevated;

    std::error_code ec;
    // Drive host folders (and the machine folder above relative ones) must exist before the
    // constructor, because its DriveMap throws for a drive without a folder.
    for (const auto& drive : config.drives)
        std::filesystem::create_directories(MachineConfig::DriveHostFolder(folder, drive), ec);
    if (ec)
        throw EMachineError("cannot create the machine in " + folder.string() + ": " +
                            ec.message());
    // The constructor opens registry.db, populate fills files and registry, and saveConfig writes
    // machine.ini only after both. A creation cut short therefore leaves no machine.ini, and the
    // next open creates the machine again.
    auto machine = std::unique_ptr<Machine>(new Machine(folder, std::move(config)));
    machine->populate();
    machine->saveConfig();
    return machine;
}

void Machine::openFacilities() {
    const VersionRecord record = config_.versionRecord();
    layout_ = WindowsLayout::Make(config_.layout, config_.x64, config_.userName,
                                  ModernInternetFolders(config_));
    // The last field is true only for NT records with major version 6 or later.
    token_ = Token{config_.userName,   config_.userSid, config_.elevated,
                   config_.adminGroup, record.isNt(),   record.isNt() && record.major >= 6};

    DriveMap drives;
    for (const auto& drive : config_.drives) {
        std::filesystem::path host = MachineConfig::DriveHostFolder(folder_, drive);
        if (!drives.map(drive.letter, host.string()))
            throw EMachineError(std::string("drive ") + drive.letter + ": has no folder at " +
                                host.string());
    }
    // The old registry object is released before the same registry.db is opened again with the new
    // identity.
    registry_.reset();
    try {
        registry_ = std::make_unique<Registry>(
            (folder_ / kRegistryFile).string(),
            RegistryIdentity{config_.userSid, token_.hasAdministratorRights()});
    } catch (const ERegistryStoreError& e) {
        // Store errors surface as EMachineError, the one error type open and create raise
        // themselves.
        throw EMachineError(e.what());
    }
    files_ = std::make_unique<FileSystem>(
        std::move(drives), fileToken(),
        [this](const std::string& source, const std::string& target) {
            // The lambda reads registry_ when it is called, so pending renames go into whichever
            // registry is current at that moment.
            return RecordPendingFileRename(*registry_, source, target);
        },
        ProtectedFolders(layout_));
    // Dropped so that environment() builds it again from the new registry on its next use.
    environment_.reset();
}

FileToken Machine::fileToken() const {
    return FileToken{token_.hasAdministratorRights(), config_.userName};
}

// The folders and registry content of a new machine, made with full rights: they are the
// installation, not something the user does.
void Machine::populate() {
    // Folders first, then registry content written through a full-rights view, using the facts of
    // the current config, layout and shell version.
    createStandardFolders();
    auto admin = registry_->withFullRights();
    WriteStandardRegistryContent(*admin, MachineFacts{config_, layout_, shellVersion()});
}

void Machine::createStandardFolders() {
    // Grants full file rights for the installation; both the failure path and the normal end
    // restore the token's own rights.
    files_->setToken(FileToken{true, config_.userName});
    for (const auto& folder : layout_.standardFolders()) {
        // Folders that already exist are skipped, so the call from setVersionProfile only adds
        // what is missing.
        if (files_->directoryExists(folder))
            continue;
        if (!files_->forceDirectories(folder)) {
            // The code is read before the token is restored, so the message reports the failed
            // forceDirectories call.
            uint32_t code = GetLastError();
            files_->setToken(fileToken());
            throw EMachineError("cannot create " + folder + ": " + SysErrorMessage(code));
        }
    }
    InstallBuiltInPrograms(*files_, layout_);
    files_->setToken(fileToken());
}

void Machine::saveConfig() {
    config_.write(folder_ / kConfigFile);
}

int Machine::getSystemMetrics(int metric) const {
    // Metrics come from the profile's table, not from the numbers in config_.
    return versionProfile().metrics.value(metric);
}

ShellVersion Machine::shellVersion() const {
    // NT or not comes from versionRecord (the profile's record); the version numbers come straight
    // from config_.
    return ShellVersion{versionProfile().shell, versionRecord().isNt(), config_.major,
                        config_.minor};
}

void Machine::setVersionProfile(const VersionProfile& profile) {
    // All work happens on a copy: if the registry rewrite or the file write throws, config_ and
    // the open facilities keep the old settings.
    MachineConfig changed = config_;
    changed.applyProfile(profile);
    WindowsLayout layout = WindowsLayout::Make(changed.layout, changed.x64, changed.userName,
                                               ModernInternetFolders(changed));
    ShellVersion shell{profile.shell, profile.record.isNt(), changed.major, changed.minor};
    auto admin = registry_->withFullRights();
    RewriteVersionKeys(*admin, MachineFacts{changed, layout, shell});
    changed.write(folder_ / kConfigFile);
    config_ = std::move(changed);
    // openFacilities rebuilds everything from the new config, and createStandardFolders then uses
    // the new files_ and layout_.
    openFacilities();
    // A new architecture may want folders the machine was not created with.
    createStandardFolders();
}

void Machine::setElevated(bool elevated) {
    // Uses the same copy, write, swap order as setVersionProfile. openFacilities then reopens the
    // registry and file system with the new token's rights, which is why registry keys opened
    // before must be closed.
    MachineConfig changed = config_;
    changed.elevated = elevated;
    changed.write(folder_ / kConfigFile);
    config_ = std::move(changed);
    openFacilities();
}

std::optional<std::string> Machine::hostPath(std::string_view windowsPath) {
    // Resolved as for creating a file, so only the parent of the path has to exist.
    return files_->resolve(windowsPath, Access::Read, ResolveMode::ForCreate);
}

} // namespace platform

namespace platform {

std::string Machine::processMark() const {
    // A mark set by setProcessMark takes precedence.
    if (!processMark_.empty())
        return processMark_;
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(folder_, error);
    // When canonical fails, the folder as stored is used instead.
    return (error ? folder_ : canonical).string();
}

} // namespace platform
