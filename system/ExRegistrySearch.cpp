// TExRegistry: the resumable search for key and value names.
#include "common/Text.h"
#include "platform/machine/MessagePump.h"
#include "system/ExRegistry.h"

using namespace platform;

namespace {

void LoadUpperNames(Registry& registry, uint32_t root, const std::string& path, bool keys,
                    TStringList& names) {
    // A separate read-only wrapper at the node's root, so this object's current key does not move.
    RegistryWrapper reader(registry, KEY_READ);
    reader.SetRootKey(root);
    if (!reader.OpenKeyReadOnly(path))
        return; // a key that went away has nothing to search
    TStringList found;
    if (keys)
        reader.GetKeyNames(found);
    else
        reader.GetValueNames(found);
    for (const auto& item : found)
        names.Add(AnsiUpperCase(item.text));
}

} // namespace

TSearchNode::TSearchNode(uint32_t ARegRoot, std::string APath)
    : fRegRoot(ARegRoot), fPath(std::move(APath)) {}

void TSearchNode::LoadKeyNames(Registry& registry) {
    // Loaded once per node: even an empty list is kept and not read again.
    if (fKeyNames)
        return;
    fKeyNames = std::make_unique<TStringList>();
    LoadUpperNames(registry, fRegRoot, fPath, true, *fKeyNames);
}

void TSearchNode::LoadValueNames(Registry& registry) {
    if (fValueNames)
        return;
    fValueNames = std::make_unique<TStringList>();
    LoadUpperNames(registry, fRegRoot, fPath, false, *fValueNames);
}

void TExRegistry::clearSearchStack() {
    fSearchStack.clear();
}

bool TExRegistry::matchesSearch(const std::string& upperName) const {
    return fMatchWholeString ? upperName == fSearchString
                             : upperName.find(fSearchString) != std::string::npos;
}

bool TExRegistry::FindFirst(const std::string& data, const TSearchParams& params,
                            bool MatchWholeString, std::string& retPath, std::string& retValue) {
    clearSearchStack();
    const uint32_t root = RootKey();
    std::vector<std::string> components;
    // Empty parts are skipped: "Software\A\B" gives Software, A and B.
    for (std::size_t start = 0; start < CurrentPath().size();) {
        std::size_t end = CurrentPath().find('\\', start);
        if (end == std::string::npos)
            end = CurrentPath().size();
        if (end > start)
            components.push_back(CurrentPath().substr(start, end - start));
        start = end + 1;
    }
    // The ancestors from the first component down to the parent, each positioned on the next
    // component; their values lie before the start and are passed already.
    std::string path;
    // For that example, the nodes "\Software" at A and "\Software\A" at B are stacked. When the
    // current key's subtree is done, FindNext moves them on to the next sibling, so the search
    // goes on through the rest of the first component's subtree, never above it. IndexOf gives -1
    // for a missing name, which restarts that level at its first subkey.
    for (std::size_t level = 0; level + 1 < components.size(); ++level) {
        path += "\\" + components[level];
        auto node = std::make_unique<TSearchNode>(root, path);
        node->LoadKeyNames(registry());
        node->LoadValueNames(registry());
        node->fKeyIDX = node->fKeyNames->IndexOf(AnsiUpperCase(components[level + 1]));
        node->fValueIDX = node->fValueNames->Count();
        fSearchStack.push_back(std::move(node));
    }
    // The current key itself, with both positions at -1, so all its values and subkeys are
    // searched.
    fSearchStack.push_back(std::make_unique<TSearchNode>(
        root, CurrentPath().empty() ? std::string() : "\\" + CurrentPath()));
    fSearchString = AnsiUpperCase(data);
    fSearchParams = params;
    fMatchWholeString = MatchWholeString;
    return FindNext(retPath, retValue);
}

bool TExRegistry::FindNext(std::string& retPath, std::string& retValue) {
    // Reset so each call can be cancelled afresh; processMessages below lets a CancelSearch made
    // meanwhile stop the loop at its next check.
    fCancelSearch = false;
    bool found = false;
    while (!found && !fCancelSearch && !fSearchStack.empty()) {
        processMessages();
        // Each pass takes the top node: first its remaining values, then one subkey step.
        TSearchNode& node = *fSearchStack.back();
        retValue.clear();
        if (fSearchParams.count(rsValues)) {
            node.LoadValueNames(registry());
            while (!found && ++node.fValueIDX < node.fValueNames->Count()) {
                if (matchesSearch((*node.fValueNames)[node.fValueIDX])) {
                    found = true;
                    retValue = (*node.fValueNames)[node.fValueIDX];
                }
            }
        }
        if (found) {
            retPath = node.fPath;
            if (node.fKeyIDX >= 0 && node.fKeyIDX < node.fKeyNames->Count())
                retPath += "\\" + (*node.fKeyNames)[node.fKeyIDX];
            break;
        }
        node.LoadKeyNames(registry());
        // A matching key is reported and not entered, so the next call continues with its next
        // sibling; any other subkey is pushed and searched at once.
        if (++node.fKeyIDX < node.fKeyNames->Count()) {
            const std::string& name = (*node.fKeyNames)[node.fKeyIDX];
            if (fSearchParams.count(rsKeys) && matchesSearch(name)) {
                found = true;
                retPath = node.fPath + "\\" + name;
            } else {
                std::string childPath = node.fPath + "\\" + name;
                fSearchStack.push_back(
                    std::make_unique<TSearchNode>(node.fRegRoot, std::move(childPath)));
            }
        } else {
            // Exhausted level: the parent resumes after the subkey just finished, and an empty
            // stack ends the search with false.
            fSearchStack.pop_back();
        }
    }
    return found;
}
