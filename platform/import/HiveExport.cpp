/*
 * Exports a registry database as one hive file per hive root. ExportHives reads every key and
 * value from DumpRegistry into StoredKey records, links each key to its parent, then groups the
 * keys by hive root into PlannedHive plans, keeping the order they arrived in. Each plan goes to a
 * HiveFileWriter. It builds the hive with HiveWriter, writes the SYSTEM hive's CurrentControlSet
 * as a numbered control set and drops the stored copy that set replaces. It writes the hive under
 * a temporary name and renames it into place. Hives are written one after another, in the order of
 * their upper-cased roots.
 */
#include "platform/import/HiveExport.h"

#include "common/Text.h"
#include "platform/import/HiveWriter.h"
#include "platform/import/ImportError.h"
#include "platform/registry/RegistryDump.h"

#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <unistd.h>
#include <unordered_map>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Both prefixes end in a backslash, so a bare root such as HKEY_USERS matches neither and
// HiveRootOf gives it no hive.
constexpr std::string_view kMachine = "HKEY_LOCAL_MACHINE\\";
constexpr std::string_view kUsers = "HKEY_USERS\\";

// Held in a deque, so the parent pointers and the index's string views stay valid as keys are
// added. fillIn sets written once the key exists in the hive; a child whose parent has no written
// node is made from its full relative path instead.
struct StoredKey {
    std::string path; // full path as stored
    std::vector<RegValue> values;
    StoredKey* parent = nullptr;             // none for the roots
    std::optional<HiveWriter::Node> written; // its key in the hive, once made
};

// One hive to write: its root in the machine's registry and the keys below it, parents first.
struct PlannedHive {
    std::string fileName;
    std::string machinePath;
    std::vector<StoredKey*> keys; // parents before their subkeys
};

// Called only with a root from HiveRootOf, so a path not under HKEY_LOCAL_MACHINE lies under
// HKEY_USERS. For example, HKEY_USERS\ABC_Classes, where ABC is not the user's SID, gives
// UsrClass-ABC.dat, and HKEY_USERS\XYZ gives NTUSER-XYZ.DAT.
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
    // For HKEY_LOCAL_MACHINE\SOFTWARE\Classes the search starts after the prefix and yields
    // HKEY_LOCAL_MACHINE\SOFTWARE. With no further backslash, find gives npos and substr keeps the
    // whole path, so a hive's root key maps to itself.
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

// Reads up to four bytes little-endian; shorter data leaves the high bytes zero, so the bytes 02
// 00 give 2.
uint32_t DwordOf(const std::string& data) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4 && i < data.size(); ++i)
        value |= uint32_t(uint8_t(data[i])) << (8 * i);
    return value;
}

// The inverse of DwordOf: 1 becomes the bytes 01 00 00 00.
std::string DwordBytes(uint32_t value) {
    return std::string{char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF),
                       char(value >> 24)};
}

class HiveFileWriter {
public:
    HiveFileWriter(const PlannedHive& plan, const fs::path& outFolder)
        : plan_(plan), target_(outFolder / plan.fileName) {}

    // The process id in the temporary name keeps two processes writing the same folder from
    // sharing a file. Any failure while building or committing removes the temporary file and
    // rethrows, so only a committed hive is renamed onto the target.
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
        // Strips the hive root and its backslash; the root key itself gives an empty path. With
        // controlSetName_ ControlSet002, SYSTEM\CurrentControlSet\Services becomes
        // ControlSet002\Services, while SYSTEM\ControlSet002\Services gives nullopt.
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

    // A key of the control set CurrentControlSet stands for: the export writes the live copy.
    bool isStoredControlSet(std::string_view path) const {
        // Valid only for a path longer than machinePath, which fillIn checks before calling. It
        // tests the first component below the root, so every subkey of the stored set is matched
        // as well.
        if (controlSetName_.empty())
            return false;
        const std::string_view rest = path.substr(plan_.machinePath.size() + 1);
        return AnsiSameText(rest.substr(0, rest.find('\\')), controlSetName_);
    }

    // Acts only on HKEY_LOCAL_MACHINE\SYSTEM. The number comes from Select's Current value when it
    // is a four-byte REG_DWORD, else it stays 1; Current 2 gives ControlSet002. Without any
    // CurrentControlSet key, controlSetName_ stays empty and no renaming or added Select happens.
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
        // Must run before the loop: relativePath, isStoredControlSet and the renaming below all
        // read controlSetName_.
        planControlSet();
        // Parents come first: each key is made below its parent's key by its own name alone.
        for (StoredKey* key : plan_.keys) {
            const std::string_view path = key->path;
            // A key whose path equals machinePath is the hive's own root: it takes the root node
            // and adds nothing to the key count.
            HiveWriter::Node node = hive.root();
            if (path.size() > plan_.machinePath.size()) {
                // A skipped key keeps written empty, so its subkeys reach this same check and are
                // skipped by their own paths.
                if (isStoredControlSet(path))
                    continue;
                if (key->parent && key->parent->written) {
                    const HiveWriter::Node parent = *key->parent->written;
                    std::string_view name = path.substr(path.rfind('\\') + 1);
                    // Only a direct child of the root is renamed, which is where CurrentControlSet
                    // sits under SYSTEM.
                    if (parent == hive.root() && !controlSetName_.empty() &&
                        AnsiSameText(name, "CurrentControlSet"))
                        name = controlSetName_;
                    // key() reuses an existing child of the same name regardless of case. A second
                    // spelling of a stored key therefore merges into the first, and its values
                    // replace the earlier ones.
                    node = hive.key(parent, name);
                } else {
                    // Without a written parent, the whole relative path is made from the root,
                    // creating any missing keys between. The dereference holds because
                    // relativePath returns nullopt only for the stored control set, which was
                    // skipped above.
                    node = hive.key(hive.root(), *relativePath(key->path));
                }
                ++result.keys;
            }
            key->written = node;
            if (!key->values.empty()) {
                hive.setValues(node, key->values);
                result.values += key->values.size();
            }
        }
        // The added Select names set 1, matching the ControlSet001 chosen when no usable Current
        // value was found.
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

    // A reference: the plan lives in the plans map of ExportHives, which outlives each writer.
    const PlannedHive& plan_;
    fs::path target_;
    std::string controlSetName_;
    bool hasSelect_ = false;
};

} // namespace

std::vector<ExportedHive> ExportHives(const std::string& registryDatabase,
                                      const std::string& userSid, const fs::path& outFolder) {
    std::deque<StoredKey> keys; // in place while more are added: the index points into it
    std::unordered_map<std::string_view, StoredKey*> index; // by the path as stored
    RegistryDumpVisitor visitor;
    visitor.key = [&](std::string_view path) {
        StoredKey& key = keys.emplace_back(StoredKey{std::string(path), {}, nullptr, std::nullopt});
        index.emplace(key.path, &key);
        // Parents come first: the parent is known by now.
        if (const size_t slash = path.rfind('\\'); slash != std::string_view::npos)
            if (const auto parent = index.find(path.substr(0, slash)); parent != index.end())
                key.parent = parent->second;
    };
    // The values of one key come together: its place is looked up once for them all.
    StoredKey* valuesOf = nullptr;
    visitor.value = [&](std::string_view path, std::string_view name, uint32_t type,
                        std::string_view data) {
        if (!valuesOf || valuesOf->path != path) {
            const auto found = index.find(path);
            valuesOf = found != index.end() ? found->second : nullptr;
        }
        // A value whose key path was never visited as a key is dropped rather than raised.
        if (valuesOf)
            valuesOf->values.push_back(RegValue{std::string(name), type, std::string(data)});
    };
    try {
        DumpRegistry(registryDatabase, visitor);
    } catch (const std::runtime_error& e) {
        throw EImportError(e.what());
    }

    std::map<std::string, PlannedHive> plans; // by the folded hive root, in name order
    PlannedHive* last = nullptr;              // the hive of the key before, most often this one's
    for (StoredKey& key : keys) {
        // Keys above every hive root have no root and go into no hive.
        const std::string_view root = HiveRootOf(key.path);
        if (root.empty())
            continue;
        // The cache compares the exact spelling. A root seen in another case misses it, but the
        // lookup by folded name finds the same plan, so differently cased roots share one hive
        // named after the first spelling seen.
        if (!last || last->machinePath != root)
            last = &plans[AnsiUpperCase(root)];
        PlannedHive& plan = *last;
        if (plan.machinePath.empty()) {
            plan.machinePath = std::string(root);
            plan.fileName = FileNameOf(root, userSid);
        }
        plan.keys.push_back(&key);
    }

    std::error_code ec;
    // The folder is made once before any hive. A failure in one hive stops the loop and leaves the
    // hives written before it in place.
    fs::create_directories(outFolder, ec);
    if (ec)
        throw EImportError(outFolder.string() + ": cannot be created: " + ec.message());
    std::vector<ExportedHive> written;
    for (const auto& [folded, plan] : plans)
        written.push_back(HiveFileWriter(plan, outFolder).write());
    return written;
}

} // namespace platform
