/*
 * Reproduces the data-driven disk clean-up over the machine's registry and files. ForEachCategory
 * enumerates the keys below VolumeCaches, lets a selector pick some, and turns each picked key
 * into a Category through ReadCategory. A CategoryWalk then lists that category's folders and
 * keeps files whose name, attributes and last access pass the category's rules, handing them to
 * callbacks. RunStoredCleanupProfile deletes what the walk reports and counts the outcome.
 * ForEachCleanupCandidate only reports the paths and can stop early.
 */
#include "platform/machine/DiskCleanup.h"

#include "common/Text.h"
#include "platform/files/WildcardMask.h"
#include "platform/machine/RegistryPaths.h"
#include "platform/registry/RegStringValue.h"
#include "platform/registry/RegValueData.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace platform {
namespace {

// Splits at each "|" and drops empty pieces, so "a||b|" gives a and b. When no bar is left, find
// answers npos and substr takes the rest.
std::vector<std::string> SplitAtBars(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = text.find('|', start);
        std::string piece = text.substr(start, bar - start);
        if (!piece.empty())
            pieces.push_back(std::move(piece));
        if (bar == std::string::npos)
            return pieces;
        start = bar + 1;
    }
}

// A category's rules once read: folders already expanded, masks of which any one may match, the
// kClean bits, and a cut-off time that stays empty when LastAccess is missing or zero.
struct Category {
    std::vector<std::string> folders;
    std::vector<WildcardMask> masks;
    uint32_t flags = 0;
    std::optional<FILETIME> accessedBefore;
};

// The entry itself is a symbolic link (the listing's details are those of its target).
bool IsLink(FileSystem& files, const std::string& path) {
    const auto host = files.resolve(path, Access::Read, ResolveMode::Existing, FinalLink::Keep);
    struct stat st;
    // An entry that cannot be resolved or examined counts as a link too, so the walk skips it
    // rather than touch it.
    return !host || lstat(host->c_str(), &st) != 0 || S_ISLNK(st.st_mode);
}

FILETIME Now() {
    using namespace std::chrono;
    // Counts 100-nanosecond ticks since the Unix epoch, which is FILETIME's unit, then adds the
    // constant to put the count on FILETIME's scale.
    const auto since1970 =
        duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
    return FILETIME(since1970 + 116444736000000000LL);
}

// The category's files, or nothing when the key holds no data-driven cleaner.
std::optional<Category> ReadCategory(Machine& machine, const RegKey& key) {
    const std::optional<std::string> folder = ReadStringValue(key, kCleanupFolderValue);
    if (!folder)
        return std::nullopt;
    Category category;
    for (const std::string& written : SplitAtBars(*folder)) {
        const std::string expanded = machine.expandEnvironmentStrings(written);
        // A leading "?:" stands for every configured drive. With drives C and D, "?:\Temp" becomes
        // "C:\Temp" and "D:\Temp"; substr(1) keeps the colon.
        if (expanded.starts_with("?:")) {
            for (const auto& drive : machine.config().drives)
                category.folders.push_back(std::string(1, drive.letter) + expanded.substr(1));
        } else {
            category.folders.push_back(expanded);
        }
    }
    for (const std::string& mask :
         SplitAtBars(ReadStringValue(key, kCleanupFileListValue).value_or("*.*")))
        category.masks.emplace_back(mask);
    category.flags = ReadDwordValue(key, kCleanupFlagsValue).value_or(0);
    // Seven days sets the cut-off 7*24*3600*10^7 = 6,048,000,000,000 ticks before now.
    if (const auto days = ReadDwordValue(key, kCleanupLastAccessValue); days && *days > 0)
        category.accessedBefore = Now() - FILETIME(*days) * 24 * 3600 * 10000000ULL;
    return category;
}

// Walks a category's folders as the clean-up does: the files it would remove go to `onFile`
// (false stops the walk), and each subfolder to `onSubfolderDone` after its content.
class CategoryWalk {
public:
    CategoryWalk(Machine& machine, const Category& category)
        : machine_(machine), category_(category) {}

    std::function<bool(const std::string& path, uint32_t attributes)> onFile;
    std::function<void(const std::string& folder)> onSubfolderDone;

    // False when `onFile` stopped the walk.
    bool walk(const std::string& folder) {
        // Subfolders are gathered during the listing and walked only after it ends, so a folder's
        // own files are reported before anything below it.
        std::vector<std::string> subfolders;
        if (auto search = machine_.files().findFirst(folder + "\\*")) {
            do {
                const std::string& name = search->name();
                if (name == "." || name == "..")
                    continue;
                const std::string path = folder + "\\" + name;
                if (IsLink(machine_.files(), path))
                    continue; // a link is never followed, nor removed
                const uint32_t attributes = search->attributes();
                if (search->isDirectory()) {
                    if (category_.flags & kCleanSubfolders)
                        subfolders.push_back(path);
                } else if (wanted(name, attributes, search->lastAccessTime()) &&
                           !onFile(path, attributes)) {
                    return false;
                }
            } while (search->next());
        }
        // onSubfolderDone runs only for folders found inside, after their whole content, and never
        // for the named folder itself. A false from any depth ends every level.
        for (const std::string& subfolder : subfolders) {
            if (!walk(subfolder))
                return false;
            if (onSubfolderDone)
                onSubfolderDone(subfolder);
        }
        return true;
    }

private:
    bool wanted(const std::string& name, uint32_t attributes, FILETIME lastAccess) const {
        bool matches = false;
        for (const WildcardMask& mask : category_.masks)
            matches = matches || mask.matches(name);
        if (!matches)
            return false;
        // A read-only, system or hidden file is wanted only when the matching kClean bit is set.
        // The access time must then be strictly earlier than the cut-off.
        if (((attributes & FILE_ATTRIBUTE_READONLY) && !(category_.flags & kCleanReadOnly)) ||
            ((attributes & FILE_ATTRIBUTE_SYSTEM) && !(category_.flags & kCleanSystem)) ||
            ((attributes & FILE_ATTRIBUTE_HIDDEN) && !(category_.flags & kCleanHidden)))
            return false;
        return !category_.accessedBefore || lastAccess < *category_.accessedBefore;
    }

    Machine& machine_;
    // Held by reference, so the Category must outlive the walk, as it does inside the visit
    // callbacks.
    const Category& category_;
};

// Each category below VolumeCaches that holds a data-driven cleaner and that `selects` takes.
void ForEachCategory(Machine& machine,
                     const std::function<bool(const std::string&, const RegKey&)>& selects,
                     const std::function<bool(const Category&)>& visit) {
    RegKey caches;
    if (machine.registry().openKey(HKEY_LOCAL_MACHINE, regpath::kVolumeCaches, KEY_READ, caches) !=
        ERROR_SUCCESS)
        return;
    std::string name;
    // Enumerates by index until enumKey fails, so the first error also ends the loop.
    for (uint32_t index = 0; caches.enumKey(index, name) == ERROR_SUCCESS; ++index) {
        RegKey key;
        if (caches.openKey(name, KEY_READ, key) != ERROR_SUCCESS || !selects(name, key))
            continue;
        const std::optional<Category> category = ReadCategory(machine, key);
        // A key without Folder gives no Category and is skipped. A false from visit ends the
        // enumeration.
        if (category && !visit(*category))
            return;
    }
}

} // namespace

std::string StateFlagsValueName(uint32_t profile) {
    char digits[16];
    // %04u pads to at least four digits, and longer numbers keep all of theirs. Sixteen bytes hold
    // the ten digits of any uint32_t.
    std::snprintf(digits, sizeof digits, "%04u", profile);
    return std::string("StateFlags") + digits;
}

DiskCleanupResult RunStoredCleanupProfile(Machine& machine, uint32_t profile) {
    DiskCleanupResult result;
    const std::string marker = StateFlagsValueName(profile);
    FileSystem& files = machine.files();
    ForEachCategory(
        machine,
        [&](const std::string&, const RegKey& key) {
            // Both conditions must hold: a StateFlags value of any content, and the profile's own
            // value equal to 2.
            return ReadDwordValue(key, "StateFlags") && ReadDwordValue(key, marker) == 2u;
        },
        [&](const Category& category) {
            ++result.categories;
            CategoryWalk walk(machine, category);
            walk.onFile = [&](const std::string& path, uint32_t attributes) {
                // A read-only file gets its attributes reset first, so that bit alone does not
                // block the delete.
                if (attributes & FILE_ATTRIBUTE_READONLY)
                    files.setFileAttributes(path, FILE_ATTRIBUTE_NORMAL);
                if (files.deleteFile(path))
                    ++result.filesDeleted;
                else
                    ++result.filesKept;
                // Always true: a file that will not go is counted in filesKept and the walk goes
                // on, so the walk's result is not needed.
                return true;
            };
            if (category.flags & kRemoveEmptyFolders)
                walk.onSubfolderDone = [&](const std::string& folder) {
                    files.removeDirectory(folder); // fails while anything is left
                };
            // Folders that do not exist are passed over, but the category still counts in
            // result.categories.
            for (const std::string& folder : category.folders)
                if (files.directoryExists(folder))
                    walk.walk(folder);
            return true;
        });
    return result;
}

void ForEachCleanupCandidate(Machine& machine, const std::vector<std::string>& categories,
                             const std::function<bool(const std::string& path)>& visit) {
    ForEachCategory(
        machine,
        [&](const std::string& name, const RegKey&) {
            // An empty list selects every category. Otherwise key names are compared with the
            // listed ones ignoring ASCII case.
            if (categories.empty())
                return true;
            for (const std::string& wanted : categories)
                if (SameTextAscii(wanted, name))
                    return true;
            return false;
        },
        [&](const Category& category) {
            CategoryWalk walk(machine, category);
            // The visitor's false travels back through walk and the category visit, which makes
            // ForEachCategory return at once.
            walk.onFile = [&](const std::string& path, uint32_t) { return visit(path); };
            for (const std::string& folder : category.folders)
                if (machine.files().directoryExists(folder) && !walk.walk(folder))
                    return false;
            return true;
        });
}

} // namespace platform
