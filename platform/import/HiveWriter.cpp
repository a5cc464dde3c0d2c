/*
 * Builds a registry hive in memory and writes it out in one go. Keys live in keys_, with index 0
 * as the root, and children_ finds a child by its parent and the hash of its upper-case name.
 * setValues turns values into cells at once. commit then adds one shared security cell and a key
 * (nk) cell with sorted subkey lists for each key, puts the base block first and writes the file.
 * Every key and value must therefore be set before commit.
 */
#include "platform/import/HiveWriter.h"

#include "common/Text.h"
#include "common/Utf16.h"
#include "platform/import/BlankHive.h"
#include "platform/import/ImportError.h"
#include "platform/registry/RegistryNames.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

namespace platform {
namespace {

constexpr uint32_t kNoCell = HiveWriterCells::kNoCell;
// Data longer than this lies in segments of this size, listed by a big data cell.
constexpr uint32_t kLargestDataCell = 16344;
// Subkeys per list leaf; more are split into leaves under an index (ri) list.
constexpr size_t kLeafEntries = 512;

// Offsets in a key node (nk) cell.
constexpr uint32_t kNkFlags = 0x02, kNkTime = 0x04, kNkParent = 0x10, kNkSubkeys = 0x14,
                   kNkSubkeyList = 0x1C, kNkVolatileList = 0x20, kNkValues = 0x24,
                   kNkValueList = 0x28, kNkSecurity = 0x2C, kNkClass = 0x30,
                   kNkLongestSubkey = 0x34, kNkLongestValueName = 0x3C, kNkLargestData = 0x40,
                   kNkNameLength = 0x48, kNkName = 0x4C;
constexpr uint16_t kKeyHiveEntry = 0x0004, kKeyNoDelete = 0x0008, kKeyCompressedName = 0x0020;
// Offsets in a value (vk) cell.
constexpr uint32_t kVkNameLength = 0x02, kVkDataSize = 0x04, kVkData = 0x08, kVkType = 0x0C,
                   kVkFlags = 0x10, kVkName = 0x14;
// The high bit of a vk data size: the data lies in the offset field itself, and the low bits give
// its length.
constexpr uint32_t kDataInline = 0x80000000;
constexpr uint16_t kValueCompressedName = 0x0001;

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 0x80; });
}

// A name as a hive stores it: Latin-1 when every character fits, else UTF-16LE.
std::pair<std::string, bool> StoredName(std::string_view utf8) {
    // "Run" stays as is, and "café" becomes four Latin-1 bytes. A name with a character above 0xFF
    // is stored as UTF-16LE; the bool says whether the name is compressed.
    if (IsAscii(utf8))
        return {std::string(utf8), true};
    const std::u16string wide = Utf8ToUtf16(utf8);
    if (std::all_of(wide.begin(), wide.end(), [](char16_t c) { return c <= 0xFF; })) {
        std::string latin1(wide.size(), '\0');
        std::transform(wide.begin(), wide.end(), latin1.begin(),
                       [](char16_t c) { return char(c); });
        return {latin1, true};
    }
    return {Utf8ToUtf16LeBytes(utf8), false};
}

// Gives the length in UTF-16 bytes either way. A compressed name has one byte per character, so
// "Run" gives 6.
uint32_t WideLength(const std::string& stored, bool compressed) {
    return uint32_t(compressed ? stored.size() * 2 : stored.size());
}

std::u16string UpperName(std::string_view utf8) {
    // ASCII names are upper-cased letter by letter, and others go through AnsiUpperCase before
    // widening. The result is both the comparison key and the hash input, so child lookup and the
    // sorted subkey lists rest on it.
    if (!IsAscii(utf8))
        return Utf8ToUtf16(AnsiUpperCase(utf8));
    std::u16string upper(utf8.size(), u'\0');
    std::transform(utf8.begin(), utf8.end(), upper.begin(),
                   [](char c) { return char16_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
    return upper;
}

uint32_t NameHash(const std::u16string& upper) {
    // Multiplies by 37 and adds each UTF-16 unit, wrapping at 32 bits: "AB" gives 65*37+66 = 2471.
    // lh leaves store it beside each subkey.
    uint32_t hash = 0;
    for (char16_t c : upper)
        hash = hash * 37 + c;
    return hash;
}

uint64_t FileTimeNow() {
    // Converts microseconds since the Unix epoch to 100-nanosecond steps and adds a fixed offset,
    // giving the FILETIME written into each key node.
    const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(since1970).count()) * 10 +
           116444736000000000ull;
}

} // namespace

HiveWriter::HiveWriter(std::filesystem::path file) : file_(std::move(file)) {
    // The root is key 0, named ROOT and recorded as its own parent.
    keys_.push_back(Key{"ROOT", true, u"ROOT", 0, {}, {}, 0, 0, 0});
}

void HiveWriter::fail(const std::string& what, int error) const {
    throw EImportError(file_.string() + ": cannot " + what + " (" + std::strerror(error) + ")");
}

uint64_t HiveWriter::indexKey(Node parent, const std::u16string& upper) {
    // Puts the parent in the high 32 bits and XORs in the hash. Different names can share a key,
    // so findChild also compares the parent and the upper-case name.
    return uint64_t(parent) << 32 ^ NameHash(upper);
}

std::optional<HiveWriter::Node> HiveWriter::findChild(Node parent,
                                                      const std::u16string& upper) const {
    const auto [first, last] = children_.equal_range(indexKey(parent, upper));
    for (auto it = first; it != last; ++it)
        if (keys_[it->second].parent == parent && keys_[it->second].upper == upper)
            return it->second;
    return std::nullopt;
}

HiveWriter::Node HiveWriter::add(Node parent, std::string_view name, std::u16string upper) {
    // The stored name is limited to 0xFFFF bytes because nk holds its length in 16 bits.
    // keys_[parent] is updated before push_back, which may move the vector's elements.
    auto [stored, compressed] = StoredName(name);
    if (stored.size() > 0xFFFF)
        fail("add the key " + std::string(name), ENAMETOOLONG);
    const Node node = keys_.size();
    children_.emplace(indexKey(parent, upper), node);
    keys_[parent].children.push_back(node);
    keys_.push_back(Key{std::move(stored), compressed, std::move(upper), parent, {}, {}, 0, 0, 0});
    return node;
}

HiveWriter::Node HiveWriter::addKey(Node parent, std::string_view name) {
    // Unlike key, this takes a single name. It raises EEXIST when the parent already has a child
    // of that name in any case, and EINVAL for an empty name or one with a backslash.
    if (name.empty() || name.find('\\') != std::string_view::npos)
        fail("add the key \"" + std::string(name) + "\"", EINVAL);
    std::u16string upper = UpperName(name);
    if (findChild(parent, upper))
        fail("add the key " + std::string(name), EEXIST);
    return add(parent, name, std::move(upper));
}

HiveWriter::Node HiveWriter::key(Node parent, std::string_view path) {
    // Reuses each existing child and creates missing ones. On an empty hive, key(root, "A\B")
    // makes A and B and returns B, and a second call returns the same B.
    Node node = parent;
    std::vector<std::string_view> parts;
    registry_detail::SplitSubKeyPath(path, true, parts);
    for (const std::string_view part : parts) {
        std::u16string upper = UpperName(part);
        const std::optional<Node> found = findChild(node, upper);
        node = found ? *found : add(node, part, std::move(upper));
    }
    return node;
}

uint32_t HiveWriter::writeData(std::string_view data, std::vector<uint32_t>& cells) {
    // Every cell made is appended to cells, so setValues can release them when the key's values
    // are replaced. The result is the cell the value's data offset points to.
    if (data.size() <= kLargestDataCell) {
        const uint32_t cell = cells_.allocate(uint32_t(data.size()));
        cells_.putBytes(cell, 0, data);
        cells.push_back(cell);
        return cell;
    }
    // Big data: a "db" cell naming a list of the segments.
    const size_t segments = (data.size() + kLargestDataCell - 1) / kLargestDataCell;
    if (segments > 0xFFFF)
        fail("write a value of " + std::to_string(data.size()) + " bytes", EFBIG);
    const uint32_t big = cells_.allocate(8);
    const uint32_t list = cells_.allocate(uint32_t(4 * segments));
    cells.push_back(big);
    cells.push_back(list);
    cells_.putBytes(big, 0, "db");
    cells_.put16(big, 2, uint16_t(segments));
    cells_.put32(big, 4, list);
    for (size_t i = 0; i < segments; ++i) {
        const std::string_view part = data.substr(i * kLargestDataCell, kLargestDataCell);
        const uint32_t segment = cells_.allocate(uint32_t(part.size()));
        cells_.putBytes(segment, 0, part);
        cells_.put32(list, uint32_t(4 * i), segment);
        cells.push_back(segment);
    }
    return big;
}

uint32_t HiveWriter::writeValue(const RegValue& value, Key& key) {
    std::vector<uint32_t>& cells = key.valueCells;
    const auto [name, compressed] = StoredName(value.name);
    // Measured in UTF-16 bytes, the unit the nk field uses.
    key.longestValueName = std::max(key.longestValueName, WideLength(name, compressed));
    if (name.size() > 0xFFFF)
        fail("write the value " + value.name, ENAMETOOLONG);
    const uint32_t cell = cells_.allocate(kVkName + uint32_t(name.size()));
    cells.push_back(cell);
    cells_.putBytes(cell, 0, "vk");
    cells_.put16(cell, kVkNameLength, uint16_t(name.size()));
    if (value.data.size() <= 4) {
        // Up to four bytes lie in the data offset itself.
        cells_.put32(cell, kVkDataSize, kDataInline | uint32_t(value.data.size()));
        // A four-byte REG_DWORD, for example, gets the size field 0x80000004 and its bytes in the
        // offset field.
        cells_.putBytes(cell, kVkData, value.data);
    } else {
        cells_.put32(cell, kVkDataSize, uint32_t(value.data.size()));
        cells_.put32(cell, kVkData, writeData(value.data, cells));
    }
    cells_.put32(cell, kVkType, value.type);
    cells_.put16(cell, kVkFlags, compressed ? kValueCompressedName : 0);
    cells_.putBytes(cell, kVkName, name);
    return cell;
}

void HiveWriter::setValues(Node node, const std::vector<RegValue>& values) {
    // Replaces any values set before by releasing their cells first. The value list cell goes
    // first into valueCells, and commit writes valueCells.front() as the list. With no values the
    // count is 0 and commit writes no list.
    Key& key = keys_[node];
    for (uint32_t cell : key.valueCells)
        cells_.release(cell);
    key.valueCells.clear();
    key.valueCount = uint32_t(values.size());
    key.longestValueName = key.largestValueData = 0;
    if (values.empty())
        return;
    const uint32_t list = cells_.allocate(uint32_t(4 * values.size()));
    key.valueCells.push_back(list);
    for (size_t i = 0; i < values.size(); ++i) {
        cells_.put32(list, uint32_t(4 * i), writeValue(values[i], key));
        key.largestValueData = std::max(key.largestValueData, uint32_t(values[i].data.size()));
    }
}

// Windows finds a subkey by a binary search of the upper-case names: the list is in that order.
uint32_t HiveWriter::writeSubkeyList(const Key& key, const std::vector<uint32_t>& keyCells) {
    // Each leaf holds up to 512 entries, each a child's nk cell and its name hash. 1000 children
    // give leaves of 512 and 488 under one ri cell, while 512 or fewer return the single leaf.
    // This is called only for a key with children, so there is always at least one leaf.
    std::vector<Node> sorted = key.children;
    std::sort(sorted.begin(), sorted.end(),
              [&](Node a, Node b) { return keys_[a].upper < keys_[b].upper; });
    std::vector<uint32_t> leaves;
    for (size_t first = 0; first < sorted.size(); first += kLeafEntries) {
        const size_t count = std::min(kLeafEntries, sorted.size() - first);
        const uint32_t leaf = cells_.allocate(uint32_t(4 + 8 * count));
        cells_.putBytes(leaf, 0, "lh");
        cells_.put16(leaf, 2, uint16_t(count));
        for (size_t i = 0; i < count; ++i) {
            const Node child = sorted[first + i];
            cells_.put32(leaf, uint32_t(4 + 8 * i), keyCells[child]);
            cells_.put32(leaf, uint32_t(8 + 8 * i), NameHash(keys_[child].upper));
        }
        leaves.push_back(leaf);
    }
    if (leaves.size() == 1)
        return leaves.front();
    const uint32_t index = cells_.allocate(uint32_t(4 + 4 * leaves.size()));
    cells_.putBytes(index, 0, "ri");
    cells_.put16(index, 2, uint16_t(leaves.size()));
    for (size_t i = 0; i < leaves.size(); ++i)
        cells_.put32(index, uint32_t(4 + 4 * i), leaves[i]);
    return index;
}

void HiveWriter::commit() {
    // One security cell for every key.
    const std::string descriptor = NewHiveSecurityDescriptor();
    const uint32_t security = cells_.allocate(0x14 + uint32_t(descriptor.size()));
    cells_.putBytes(security, 0, "sk");
    cells_.put32(security, 0x04, security); // previous and next in the ring of one
    cells_.put32(security, 0x08, security);
    cells_.put32(security, 0x0C, uint32_t(keys_.size())); // reference count
    cells_.put32(security, 0x10, uint32_t(descriptor.size()));
    cells_.putBytes(security, 0x14, descriptor);

    // Every nk cell is allocated before any is filled, because a key needs its parent's cell and
    // writeSubkeyList needs every child's.
    std::vector<uint32_t> keyCells(keys_.size());
    for (size_t i = 0; i < keys_.size(); ++i)
        keyCells[i] = cells_.allocate(kNkName + uint32_t(keys_[i].name.size()));
    // All keys get the same write time.
    const uint64_t now = FileTimeNow();
    for (size_t i = 0; i < keys_.size(); ++i) {
        const Key& key = keys_[i];
        const uint32_t cell = keyCells[i];
        uint16_t flags = key.compressed ? kKeyCompressedName : 0;
        // Only the root gets the hive-entry and no-delete flags, and it has no parent cell.
        if (i == 0)
            flags |= kKeyHiveEntry | kKeyNoDelete;
        uint32_t longestSubkey = 0;
        for (Node child : key.children)
            longestSubkey =
                std::max(longestSubkey, WideLength(keys_[child].name, keys_[child].compressed));
        cells_.putBytes(cell, 0, "nk");
        cells_.put16(cell, kNkFlags, flags);
        cells_.put64(cell, kNkTime, now);
        cells_.put32(cell, kNkParent, i == 0 ? kNoCell : keyCells[key.parent]);
        cells_.put32(cell, kNkSubkeys, uint32_t(key.children.size()));
        cells_.put32(cell, kNkSubkeyList,
                     key.children.empty() ? kNoCell : writeSubkeyList(key, keyCells));
        cells_.put32(cell, kNkVolatileList, kNoCell);
        cells_.put32(cell, kNkValues, key.valueCount);
        cells_.put32(cell, kNkValueList, key.valueCount ? key.valueCells.front() : kNoCell);
        cells_.put32(cell, kNkSecurity, security);
        cells_.put32(cell, kNkClass, kNoCell);
        cells_.put32(cell, kNkLongestSubkey, longestSubkey);
        cells_.put32(cell, kNkLongestValueName, key.longestValueName);
        cells_.put32(cell, kNkLargestData, key.largestValueData);
        cells_.put16(cell, kNkNameLength, uint16_t(key.name.size()));
        cells_.putBytes(cell, kNkName, key.name);
    }

    // The base block needs the root's cell and the total size of the bins, so it is made only
    // after every cell is placed.
    const std::string& bins = cells_.finish();
    const std::string base = HiveBaseBlock(keyCells[0], uint32_t(bins.size()));
    errno = 0;
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out.write(base.data(), std::streamsize(base.size()));
    out.write(bins.data(), std::streamsize(bins.size()));
    out.close();
    // errno may be unset after a stream failure, hence the EIO fallback.
    if (!out)
        fail("write the hive", errno ? errno : EIO);
}

} // namespace platform
