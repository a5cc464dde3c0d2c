// The Winsock 2 protocol catalog as the LSP executor reads and changes it: the provider list
// and the removal of entries with the renumbering of those that remain.
#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "engine/actions/LspAction.h"
#include "platform/errors/WinError.h"
#include "platform/registry/Registry.h"
#include "system/ExRegistry.h"

#include <cstdio>

using namespace platform;

namespace {

const std::string kCatalogKey =
    "\\SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters\\Protocol_Catalog9\\";
const std::string kEntriesKey = kCatalogKey + "Catalog_Entries\\";
constexpr uint32_t kValueSizeModulus = 65536;

std::string EntryName(int number) {
    char name[24];
    std::snprintf(name, sizeof name, "%012d", number);
    return name;
}

// The provider path of a packed catalog item: one character per byte up to the first zero.
std::string PackedItemPath(std::string_view bytes) {
    std::string path;
    for (const char byte : bytes) {
        if (byte == '\0')
            break;
        AppendUtf8(path, static_cast<unsigned char>(byte));
    }
    return path;
}

// Moves the entry key `from` to `to` with its values and subkeys, in one transaction.
bool MoveEntry(Registry& registry, const std::string& from, const std::string& to) {
    try {
        Registry::Batch batch(registry);
        TExRegistry source(registry);
        TExRegistry target(registry);
        source.SetRootKey(HKEY_LOCAL_MACHINE);
        target.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!source.OpenKey(kEntriesKey + from, false) || !target.OpenKey(kEntriesKey + to, true))
            return false;
        // An empty name copies between the two current keys: every value and subkey.
        target.CopyKeyFromReg("", source, false);
        source.CloseKey();
        return target.DeleteKey(kEntriesKey + from) && batch.commit() == ERROR_SUCCESS;
    } catch (const ETralvineException&) {
        return false;
    }
}

// Gives the remaining entries the numbers 1, 2, ... in the registry's order: entries that
// already carry the next number keep it; from the first gap on every remaining entry moves down.
void Renumber(TMagicCleaner& engine, TStringList names) {
    int next = 1;
    while (!names.IsEmpty()) {
        const int index = names.IndexOf(EntryName(next));
        if (index >= 0) {
            names.Delete(index);
            ++next;
            continue;
        }
        for (const auto& name : names) {
            if (!MoveEntry(engine.Machine().registry(), name.text, EntryName(next)))
                engine.DoError("LSPAction: error couldn't open " + kEntriesKey + name.text);
            ++next;
        }
        names.Clear();
    }
}

} // namespace

bool GetLSPDLLList(TMagicCleaner& engine, TStringList& list, TStringList* entryNames) {
    engine.DoTrace("LSPAction: START GetLSPDLLList");
    RegistryWrapper reg(engine.Machine().registry(), KEY_READ);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly(kEntriesKey)) {
        engine.DoError("LSPAction: Couldn't Open Key " + kEntriesKey);
    } else {
        TStringList names;
        reg.GetKeyNames(names);
        reg.CloseKey();
        for (const auto& name : names) {
            if (!reg.OpenKeyReadOnly(kEntriesKey + name.text))
                continue;
            if (entryNames)
                entryNames->Add(name.text);
            RegValue item;
            if (reg.CurrentKey().queryValue("PackedCatalogItem", item) == ERROR_SUCCESS &&
                item.type == REG_BINARY && item.data.size() % kValueSizeModulus != 0) {
                const std::string bytes = item.data.substr(0, item.data.size() % kValueSizeModulus);
                const std::string path =
                    engine.Machine().expandEnvironmentStrings(PackedItemPath(bytes));
                engine.DoTrace("LSPAction: entry found " + path);
                list.Add(path);
            } else {
                list.Add("uns");
            }
            reg.CloseKey();
        }
    }
    engine.DoTrace("LSPAction: END GetLSPDLLList");
    return true;
}

bool RemoveLSPs(TMagicCleaner& engine, const std::vector<int>& numbers) {
    std::vector<std::string> names;
    for (const int number : numbers)
        names.push_back(EntryName(number));
    return RemoveLSPEntries(engine, names);
}

bool RemoveLSPEntries(TMagicCleaner& engine, const std::vector<std::string>& entryNames) {
    engine.DoTrace("LSPAction: START RemoveLSPs");
    engine.DoTrace("LSPAction: CHECKPoint inKill not nil");
    if (entryNames.empty())
        return false;
    engine.DoTrace("LSPAction: CHECKPoint inKill valid");

    RegistryWrapper reg(engine.Machine().registry());
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    for (const std::string& entryName : entryNames) {
        const std::string key = kEntriesKey + entryName;
        // A deletion that fails is reported as the failed opening is, with the system's reason.
        if (reg.OpenKey(key, false)) {
            reg.CloseKey();
            if (reg.DeleteKey(key)) {
                engine.DoTrace("LSPAction: delete key " + key);
                continue;
            }
        }
        engine.DoError("LSPAction: error couldn't remove LSP " + key + " " +
                       SysErrorMessage(reg.LastError()));
    }

    if (!reg.OpenKey(kEntriesKey, false)) {
        engine.DoError("LSPAction: error couldn't open " + kEntriesKey);
        return true;
    }
    engine.DoTrace("LSPAction: reorganize LSP");
    TStringList names;
    reg.GetKeyNames(names);
    reg.CloseKey();
    const int total = names.Count();
    Renumber(engine, std::move(names));

    if (!reg.OpenKey(kCatalogKey, false)) {
        engine.DoError("LSPAction: error couldn't open " + kCatalogKey);
    } else if (reg.ValueExists("Num_Catalog_Entries")) {
        try {
            reg.WriteInteger("Num_Catalog_Entries", total);
            engine.DoTrace("LSPAction: recalculate Entries");
        } catch (const ETralvineException&) {
            engine.DoError("LSPAction: error couldn't open " + kCatalogKey);
        }
    }
    return true;
}
