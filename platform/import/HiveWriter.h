#pragma once
// A new registry hive in the regf format, built in memory key by key and written to its file by
// commit(): every key with the security descriptor of a blank hive (BlankHive), subkey lists
// sorted as Windows looks them up, values of any size (large data in segments). Failures raise
// EImportError naming the file.
#include "platform/import/HiveWriterCells.h"
#include "platform/registry/RegistryTypes.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

class HiveWriter {
public:
    using Node = std::size_t;

    // The file is written by commit() only; until then it is left alone.
    explicit HiveWriter(std::filesystem::path file);

    Node root() const { return 0; }
    // A new subkey; a name that is empty, holds a "\" or is taken (in any case) raises.
    Node addKey(Node parent, std::string_view name);
    // The key below `parent` at a "\"-separated path, made with the keys on its way.
    Node key(Node parent, std::string_view path);
    // Replaces the key's values by these, in this order.
    void setValues(Node node, const std::vector<RegValue>& values);
    void commit();

private:
    struct Key {
        std::string name;     // as stored: Latin-1 when it fits, else UTF-16LE
        bool compressed;      // Latin-1
        std::u16string upper; // the name in upper case: the order and hash of subkey lists
        Node parent;
        std::vector<Node> children;
        std::vector<uint32_t> valueCells; // the list first
        uint32_t valueCount = 0;
        uint32_t longestValueName = 0; // bytes in UTF-16
        uint32_t largestValueData = 0;
    };

    [[noreturn]] void fail(const std::string& what, int error) const;
    static uint64_t indexKey(Node parent, const std::u16string& upper);
    std::optional<Node> findChild(Node parent, const std::u16string& upper) const;
    Node add(Node parent, std::string_view name, std::u16string upper);
    uint32_t writeValue(const RegValue& value, Key& key);
    uint32_t writeData(std::string_view data, std::vector<uint32_t>& cells);
    uint32_t writeSubkeyList(const Key& key, const std::vector<uint32_t>& keyCells);

    std::filesystem::path file_;
    std::vector<Key> keys_;
    // Subkeys by their parent and the hash of their upper-case name.
    std::unordered_multimap<uint64_t, Node> children_;
    HiveWriterCells cells_;
};

} // namespace platform
