/*
 * Imports a Wine prefix after checking that it is a folder with system.reg and drive_c. All
 * registry files are parsed into files_ before any is written, because copyLinkTarget resolves a
 * link against the keys of every loaded file, whichever file holds them. Writing follows the order
 * system.reg, userdef.reg, user.reg; the version and user are then read from the written registry,
 * and missing files are reported last, user.reg under the SID chosen.
 */
#include "platform/import/WinePrefixImport.h"

#include "common/Text.h"
#include "common/Utf16.h"
#include "platform/import/HostPathLookup.h"
#include "platform/import/ImportError.h"
#include "platform/import/UserProfiles.h"
#include "platform/import/WineRegistryFile.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

struct LoadedWineFile {
    ImportArea area;
    WineRegistryFile file;
};

// "\Registry\Machine\System\ControlSet001" as "HKEY_LOCAL_MACHINE\System\ControlSet001".
std::string MachineLinkTarget(const std::string& link) {
    // Only the Machine and User roots map; any other target gives empty text, and the link is then
    // not copied. e.g. "\Registry\User\S-1-5-21-1\Software" becomes
    // "HKEY_USERS\S-1-5-21-1\Software".
    for (auto [from, to] :
         {std::pair<const char*, const char*>{"\\Registry\\Machine\\", "HKEY_LOCAL_MACHINE\\"},
          {"\\Registry\\User\\", "HKEY_USERS\\"}})
        if (StartsTextAscii(from, link))
            return to + link.substr(std::string_view(from).size());
    return {};
}

// The user folder of drive_c\users other than Public.
std::string WineUserFolder(const fs::path& drive) {
    if (auto users = FindIgnoringCase(drive, "users")) {
        std::error_code ec;
        // The first such folder the directory iterator yields wins; with none, or with no users
        // folder, the name is "User".
        for (fs::directory_iterator it(*users, ec), last; !ec && it != last; it.increment(ec))
            if (it->is_directory() && !AnsiSameText(it->path().filename().string(), "Public"))
                return it->path().filename().string();
    }
    return "User";
}

class WinePrefixImporter {
public:
    explicit WinePrefixImporter(ImportSession& session)
        : session_(session), writer_(session.writer()) {}

    void run() {
        const fs::path& prefix = session_.options().source;
        if (!fs::is_directory(prefix))
            throw EImportError(prefix.string() + ": no folder of a Wine prefix");
        const fs::path systemFile = prefix / "system.reg";
        if (!fs::is_regular_file(systemFile))
            throw EImportError(systemFile.string() +
                               ": missing; a Wine prefix keeps its registry there");
        const auto drive = FindIgnoringCase(prefix, "drive_c");
        if (!drive || !fs::is_directory(*drive))
            throw EImportError((prefix / "drive_c").string() + ": missing; no drive C: to import");
        session_.line("Source", "Wine prefix " + prefix.string());
        const fs::path driveCopy = session_.copyDrive(*drive, {});

        std::optional<std::string> fileSid;
        bool defaultUserMissing = false;
        bool userHiveMissing = false;
        // system.reg was checked above, so only userdef.reg or user.reg can be missing here.
        for (const std::string name : {"system.reg", "userdef.reg", "user.reg"}) {
            const fs::path path = prefix / name;
            if (!fs::is_regular_file(path)) {
                (name == "userdef.reg" ? defaultUserMissing : userHiveMissing) = true;
                continue;
            }
            WineRegistryFile file = ReadWineRegistry(path);
            const bool machineFile = file.root == "HKEY_LOCAL_MACHINE";
            // system.reg must be rooted at HKEY_LOCAL_MACHINE, and the other two must not be.
            if ((name == "system.reg") != machineFile)
                throw EImportError(path.string() + ": holds the keys of " + file.root);
            // The parser roots a non-machine file at HKEY_USERS\SID, so the rest is the SID.
            if (name == "user.reg")
                fileSid = file.root.substr(std::string_view("HKEY_USERS\\").size());
            if (machineFile)
                session_.x64 = file.win64;
            // Copied before the move, since the file, root included, moves into files_.
            const std::string root = file.root;
            files_.push_back(LoadedWineFile{ImportArea{name, root, true}, std::move(file)});
        }

        for (const LoadedWineFile& loaded : files_)
            write(loaded);
        if (defaultUserMissing)
            session_.missingLine(ImportArea{"userdef.reg", "HKEY_USERS\\.DEFAULT"});

        session_.version = ReadInstalledVersion(session_.registry());
        chooseUser(fileSid, driveCopy);
        session_.line("Version", session_.version.describe());
        session_.line("User",
                      session_.userName + " (" + session_.userSid + ") is HKEY_CURRENT_USER");
        if (userHiveMissing)
            session_.missingLine(ImportArea{"user.reg", "HKEY_USERS\\" + session_.userSid});
    }

private:
    void write(const LoadedWineFile& loaded) {
        const size_t keys = writer_.keyCount(), values = writer_.valueCount();
        for (const WineRegistryKey& key : loaded.file.keys) {
            // Keys with an empty path are skipped.
            if (key.path.empty())
                continue;
            const std::string path = loaded.file.root + "\\" + key.path;
            RegKey target = writer_.key(path);
            session_.keyTimes().note(path, key.writeTime);
            // A link key gets the keys below its target instead of its own values, so its
            // SymbolicLinkValue is not written.
            if (key.isLink)
                copyLinkTarget(key, path);
            else
                writer_.values(target, key.values);
        }
        session_.hiveLine(loaded.area, keys, values);
        session_.addArea(loaded.area);
    }

    // The user.reg's SID, with its name from ProfileList; without user.reg, the first profile.
    // --user names the user; else its profile folder does.
    void chooseUser(const std::optional<std::string>& fileSid, const fs::path& drive) {
        // With a user.reg SID, the profile with that SID supplies the name; without one, the first
        // profile supplies both.
        std::string sid = fileSid.value_or("");
        std::string name;
        for (const UserProfile& p : FindUserProfiles(session_.registry(), drive))
            if (sid.empty() || AnsiSameText(p.sid, sid)) {
                if (sid.empty())
                    sid = p.sid;
                name = p.name;
                break;
            }
        // --user replaces only the name; the SID stays the one found.
        if (session_.options().userName)
            name = *session_.options().userName;
        // An empty name falls back to the users folder; an empty SID, when there is no user.reg
        // and no profile, falls back to a new SID.
        session_.userName = name.empty() ? WineUserFolder(drive) : name;
        session_.userSid = sid.empty() ? NewUserSid() : sid;
    }

    // The keys below the link's target, copied to the link: the machine's registry has no
    // links, and CurrentControlSet is one.
    void copyLinkTarget(const WineRegistryKey& key, const std::string& path) {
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
        // Every non-link key of every loaded file below the target is copied, its remainder
        // appended to the link path: with link HKEY_LOCAL_MACHINE\System\CurrentControlSet and
        // target HKEY_LOCAL_MACHINE\System\ControlSet001, the key ...\ControlSet001\Services
        // becomes ...\CurrentControlSet\Services. Links inside the target are not followed, and
        // the copies get no write times.
        for (const LoadedWineFile& loaded : files_)
            for (const WineRegistryKey& other : loaded.file.keys) {
                const std::string otherPath = loaded.file.root + "\\" + other.path;
                if (other.isLink || !IsRegistryPathBelow(otherPath, target))
                    continue;
                RegKey copy = writer_.key(path + otherPath.substr(target.size()));
                writer_.values(copy, other.values);
            }
    }

    ImportSession& session_;
    ImportedRegistryWriter& writer_;
    std::vector<LoadedWineFile> files_;
};

} // namespace

void ImportWinePrefix(ImportSession& session) {
    WinePrefixImporter(session).run();
}

} // namespace platform
