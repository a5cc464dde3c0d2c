// The hash signature facility: files of sections with the keys "TYP", "HASH" and "hint", read
// into a table that maps a file hash text to what is known of it. The engine itself does not
// use it; it serves hosts that keep lists of known file hashes.
#include "common/CodePage.h"
#include "common/Exceptions.h"
#include "common/Text.h"
#include "engine/PluginFileOpening.h"
#include "engine/UMagicCleaner.h"

#include <fstream>
#include <optional>

bool TMagicCleaner::CreateTree(TSignatureTree& ioTree) {
    if (ioTree)
        DeleteTree(ioTree);
    ioTree = std::make_unique<TSignatureTable>();
    return true;
}

bool TMagicCleaner::DeleteTree(TSignatureTree& ioTree) {
    ioTree.reset(); // the table owns its nodes
    return true;
}

bool TMagicCleaner::LoadSignaturesFromFile(TSignatureTree& ioTree, const std::string& filename) {
    if (!FMachine.files().fileExists(filename))
        return false;
    const std::optional<std::string> hostFile =
        FMachine.files().resolve(filename, platform::Access::Read);
    if (!hostFile)
        return false;
    if (!ioTree)
        ioTree = std::make_unique<TSignatureTable>();

    TEncBigIniFile ini;
    OpenPluginFile(ini, *hostFile, OnEnDecrypt);
    TStringList sections;
    ini.ReadSections(sections);
    for (const auto& section : sections) {
        const std::string& name = section.text;
        if (!SameTextAscii(ini.ReadString(name, "TYP", "-"), "hash"))
            continue;
        const std::string hash = ini.ReadString(name, "HASH", "-");
        if (hash == "-")
            continue;
        auto node = std::make_unique<TNodeInfo>();
        if (const std::optional<int32_t> number = TryStrToInt(name)) {
            node->No = *number;
            node->Info = ini.ReadString(name, "hint", "");
        }
        // A later section with the same hash replaces the earlier node (keeping its key text).
        (*ioTree)[hash] = std::move(node);
    }
    return true;
}

bool TMagicCleaner::SaveSignaturesToFile(TSignatureTree& ioTree, const std::string& filename) {
    if (!ioTree)
        return false;
    const std::optional<std::string> hostFile = FMachine.files().resolve(
        filename, platform::Access::Change, platform::ResolveMode::ForCreate);
    if (!hostFile)
        return false;
    std::ofstream out(*hostFile, std::ios::binary | std::ios::trunc);
    for (const auto& [key, node] : *ioTree) {
        if (!node)
            continue;
        out << Utf8ToAnsi(node->Info) << "\r\n" << Utf8ToAnsi(key) << "\r\n";
    }
    out.close();
    // A list that did not reach the disk must not look saved.
    return static_cast<bool>(out);
}
