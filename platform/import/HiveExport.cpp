#include "platform/import/HiveExport.h"

#include "common/Text.h"
#include "platform/import/HiveWriter.h"
#include "platform/import/ImportError.h"
#include "platform/registry/RegistryDump.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <unistd.h>
#include <unordered_map>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMachine = "HKEY_LOCAL_MACHINE\\";
constexpr std::string_view kUsers = "HKEY_USERS\\";

struct StoredKey {
    std::string path; // full path as stored
    std::vector<RegValue> values;
};

// One hive to write: its root in the machine's registry and the keys below it, parents first.
struct PlannedHive {
    std::string fileName;
    std::string machinePath;
    std::vector<const StoredKey*> keys; // the root first
};

std::string FileNameOf(std::string_view rootPath, const std::string& userSid) {
    if (rootPath.starts_with(kMachine))
        return UpperCaseAscii(rootPath.substr(kMachine.size()));
    const std::string name(rootPath.substr(kUsers.size()));
    if (AnsiSameText(name, ".DEFAULT"))
        return "DEFAULT";
    if (AnsiSameText(name, userSid))
        return "NTUSER.DAT";
    if (AnsiSameText(name, userSid + "_Classes"))
        return "UsrClass.dat";
    if (EndsTextAscii("_Classes", name))
        return "UsrClass-" + name.substr(0, name.size() - 8) + ".dat";
    return "NTUSER-" + name + ".DAT";
}

// The hive root a key lies in ("HKEY_LOCAL_MACHINE\SOFTWARE"), empty for the roots themselves.
std::string_view HiveRootOf(std::string_view path) {
    size_t at = 0;
    if (path.starts_with(kMachine))
        at = kMachine.size();
    else if (path.starts_with(kUsers))
        at = kUsers.size();
    else
        return {};
    const size_t end = path.find('\\', at);
    return path.substr(0, end);
}

uint32_t DwordOf(const std::string& data) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4 && i < data.size(); ++i)
        value |= uint32_t(uint8_t(data[i])) << (8 * i);
    return value;
}

std::string DwordBytes(uint32_t value) {
    return std::string{char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF),
                       char(value >> 24)};
}

// Parents before their subkeys, and subkeys of one key in descending name order: hivex looks
// for a new subkey's place from the first name on, so each new name, being the least, is placed
// at once instead of after a comparison with every sibling.
void SortForHivex(std::vector<const StoredKey*>& keys) {
    std::vector<std::pair<std::vector<std::string>, const StoredKey*>> sortable;
    sortable.reserve(keys.size());
    for (const StoredKey* key : keys) {
        std::vector<std::string> names;
        size_t at = 0;
        while (at <= key->path.size()) {
            size_t end = key->path.find('\\', at);
            if (end == std::string::npos)
                end = key->path.size();
            names.push_back(LowerCaseAscii(std::string_view(key->path).substr(at, end - at)));
            at = end + 1;
        }
        sortable.emplace_back(std::move(names), key);
    }
    std::sort(sortable.begin(), sortable.end(), [](const auto& a, const auto& b) {
        const size_t common = std::min(a.first.size(), b.first.size());
        for (size_t i = 0; i < common; ++i)
            if (a.first[i] != b.first[i])
                return a.first[i] > b.first[i];
        return a.first.size() < b.first.size();
    });
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = sortable[i].second;
}

class HiveFileWriter {
public:
    HiveFileWriter(const PlannedHive& plan, const fs::path& outFolder)
        : plan_(plan), target_(outFolder / plan.fileName) {}

    ExportedHive write() {
        fs::path partial = target_;
        partial += ".partial-" + std::to_string(getpid());
        ExportedHive result{target_, plan_.machinePath};
        try {
            HiveWriter hive(partial);
            fillIn(hive, result);
            hive.commit();
        } catch (...) {
            std::error_code ec;
            fs::remove(partial, ec);
            throw;
        }
        std::error_code ec;
        fs::rename(partial, target_, ec);
        if (ec)
            throw EImportError(target_.string() + ": cannot be written: " + ec.message());
        return result;
    }

private:
    // The path below the hive's root as written: CurrentControlSet becomes its control set.
    std::optional<std::string> relativePath(const std::string& full) const {
        std::string rest = full.size() > plan_.machinePath.size()
                               ? full.substr(plan_.machinePath.size() + 1)
                               : std::string();
        if (!controlSetName_.empty()) {
            const std::string first = rest.substr(0, rest.find('\\'));
            if (AnsiSameText(first, controlSetName_))
                return std::nullopt; // the stored copy; CurrentControlSet is the live one
            if (AnsiSameText(first, "CurrentControlSet"))
                rest = controlSetName_ + rest.substr(first.size());
        }
        return rest;
    }

    void planControlSet() {
        if (plan_.machinePath != std::string(kMachine) + "SYSTEM")
            return;
        bool hasCurrent = false;
        uint32_t number = 1;
        for (const StoredKey* key : plan_.keys) {
            const std::string rest = key->path.size() > plan_.machinePath.size()
                                         ? key->path.substr(plan_.machinePath.size() + 1)
                                         : std::string();
            if (SameTextAscii(rest.substr(0, rest.find('\\')), "CurrentControlSet"))
                hasCurrent = true;
            if (SameTextAscii(rest, "Select"))
                for (const RegValue& v : key->values)
                    if (SameTextAscii(v.name, "Current") && v.type == REG_DWORD &&
                        v.data.size() == 4) {
                        number = DwordOf(v.data);
                        hasSelect_ = true;
                    }
        }
        if (!hasCurrent)
            return;
        char name[32];
        std::snprintf(name, sizeof name, "ControlSet%03u", number);
        controlSetName_ = name;
    }

    void fillIn(HiveWriter& hive, ExportedHive& result) {
        planControlSet();
        std::unordered_map<std::string, HiveWriter::Node> nodes; // folded relative path
        nodes[""] = hive.root();
        for (const StoredKey* key : plan_.keys) {
            const auto rest = relativePath(key->path);
            if (!rest)
                continue;
            HiveWriter::Node node = hive.root();
            if (!rest->empty()) {
                const size_t slash = rest->rfind('\\');
                const std::string parent =
                    slash == std::string::npos ? std::string() : rest->substr(0, slash);
                const auto found = nodes.find(AnsiUpperCase(parent));
                node = found != nodes.end() ? hive.addKey(found->second, rest->substr(slash + 1))
                                            : hive.key(hive.root(), *rest);
                nodes[AnsiUpperCase(*rest)] = node;
                ++result.keys;
            }
            if (!key->values.empty()) {
                hive.setValues(node, key->values);
                result.values += key->values.size();
            }
        }
        if (!controlSetName_.empty() && !hasSelect_) {
            const HiveWriter::Node select = hive.addKey(hive.root(), "Select");
            hive.setValues(select, {{"Current", REG_DWORD, DwordBytes(1)},
                                    {"Default", REG_DWORD, DwordBytes(1)},
                                    {"Failed", REG_DWORD, DwordBytes(0)},
                                    {"LastKnownGood", REG_DWORD, DwordBytes(1)}});
            ++result.keys;
            result.values += 4;
        }
    }

    const PlannedHive& plan_;
    fs::path target_;
    std::string controlSetName_;
    bool hasSelect_ = false;
};

} // namespace

std::vector<ExportedHive> ExportHives(const std::string& registryDatabase,
                                      const std::string& userSid, const fs::path& outFolder) {
    std::vector<StoredKey> keys;
    std::unordered_map<std::string, size_t> index; // path as stored -> keys[]
    RegistryDumpVisitor visitor;
    visitor.key = [&](std::string_view path) {
        index.emplace(std::string(path), keys.size());
        keys.push_back(StoredKey{std::string(path), {}});
    };
    visitor.value = [&](std::string_view path, std::string_view name, uint32_t type,
                        std::string_view data) {
        const auto found = index.find(std::string(path));
        if (found != index.end())
            keys[found->second].values.push_back(
                RegValue{std::string(name), type, std::string(data)});
    };
    try {
        DumpRegistry(registryDatabase, visitor);
    } catch (const std::runtime_error& e) {
        throw EImportError(e.what());
    }

    std::map<std::string, PlannedHive> plans; // by the folded hive root, in name order
    for (const StoredKey& key : keys) {
        const std::string_view root = HiveRootOf(key.path);
        if (root.empty())
            continue;
        PlannedHive& plan = plans[AnsiUpperCase(root)];
        if (plan.machinePath.empty()) {
            plan.machinePath = std::string(root);
            plan.fileName = FileNameOf(root, userSid);
        }
        plan.keys.push_back(&key);
    }

    for (auto& [folded, plan] : plans)
        SortForHivex(plan.keys);

    std::error_code ec;
    fs::create_directories(outFolder, ec);
    if (ec)
        throw EImportError(outFolder.string() + ": cannot be created: " + ec.message());
    std::vector<ExportedHive> written;
    for (const auto& [folded, plan] : plans)
        written.push_back(HiveFileWriter(plan, outFolder).write());
    return written;
}

} // namespace platform
