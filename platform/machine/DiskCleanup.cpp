#include "platform/machine/DiskCleanup.h"

#include "platform/files/WildcardMask.h"
#include "platform/machine/RegistryPaths.h"
#include "platform/registry/RegStringValue.h"
#include "platform/registry/RegValueData.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace platform {
namespace {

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
    return !host || lstat(host->c_str(), &st) != 0 || S_ISLNK(st.st_mode);
}

FILETIME Now() {
    using namespace std::chrono;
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
    if (const auto days = ReadDwordValue(key, kCleanupLastAccessValue); days && *days > 0)
        category.accessedBefore = Now() - FILETIME(*days) * 24 * 3600 * 10000000ULL;
    return category;
}

class FolderCleaner {
public:
    FolderCleaner(Machine& machine, const Category& category, DiskCleanupResult& result)
        : machine_(machine), category_(category), result_(result) {}

    void clean(const std::string& folder) {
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
                } else if (wanted(name, attributes, search->lastAccessTime())) {
                    removeFile(path, attributes);
                }
            } while (search->next());
        }
        for (const std::string& subfolder : subfolders) {
            clean(subfolder);
            if (category_.flags & kRemoveEmptyFolders)
                machine_.files().removeDirectory(subfolder); // fails while anything is left
        }
    }

private:
    bool wanted(const std::string& name, uint32_t attributes, FILETIME lastAccess) const {
        bool matches = false;
        for (const WildcardMask& mask : category_.masks)
            matches = matches || mask.matches(name);
        if (!matches)
            return false;
        if (((attributes & FILE_ATTRIBUTE_READONLY) && !(category_.flags & kCleanReadOnly)) ||
            ((attributes & FILE_ATTRIBUTE_SYSTEM) && !(category_.flags & kCleanSystem)) ||
            ((attributes & FILE_ATTRIBUTE_HIDDEN) && !(category_.flags & kCleanHidden)))
            return false;
        return !category_.accessedBefore || lastAccess < *category_.accessedBefore;
    }

    void removeFile(const std::string& path, uint32_t attributes) {
        FileSystem& files = machine_.files();
        if (attributes & FILE_ATTRIBUTE_READONLY)
            files.setFileAttributes(path, FILE_ATTRIBUTE_NORMAL);
        if (files.deleteFile(path))
            ++result_.filesDeleted;
        else
            ++result_.filesKept;
    }

    Machine& machine_;
    const Category& category_;
    DiskCleanupResult& result_;
};

} // namespace

std::string StateFlagsValueName(uint32_t profile) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04u", profile);
    return std::string("StateFlags") + digits;
}

DiskCleanupResult RunStoredCleanupProfile(Machine& machine, uint32_t profile) {
    DiskCleanupResult result;
    RegKey caches;
    if (machine.registry().openKey(HKEY_LOCAL_MACHINE, regpath::kVolumeCaches, KEY_READ, caches) !=
        ERROR_SUCCESS)
        return result;
    const std::string marker = StateFlagsValueName(profile);
    std::string name;
    for (uint32_t index = 0; caches.enumKey(index, name) == ERROR_SUCCESS; ++index) {
        RegKey key;
        if (caches.openKey(name, KEY_READ, key) != ERROR_SUCCESS ||
            !ReadDwordValue(key, "StateFlags") || ReadDwordValue(key, marker) != 2u)
            continue;
        const std::optional<Category> category = ReadCategory(machine, key);
        if (!category)
            continue;
        ++result.categories;
        FolderCleaner cleaner(machine, *category, result);
        for (const std::string& folder : category->folders)
            if (machine.files().directoryExists(folder))
                cleaner.clean(folder);
    }
    return result;
}

} // namespace platform
