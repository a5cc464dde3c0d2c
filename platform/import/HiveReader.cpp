/*
 * Reads a registry hive through a hivex handle that is only ever read. Each accessor clears errno,
 * calls the library and, on a null or zero result, raises EImportError through fail. The error
 * carries the errno the library left, or EINVAL if it left none. Strings and lists the library
 * allocates are released with free through Owned.
 */
#include "platform/import/HiveReader.h"

#include "common/Text.h"
#include "platform/import/ImportError.h"
#include "platform/registry/RegistryNames.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <hivex.h>
#include <memory>

namespace platform {
namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Owned = std::unique_ptr<T, FreeDeleter>;

} // namespace

HiveReader::HiveReader(const std::filesystem::path& file, const std::filesystem::path& shownAs)
    : file_(shownAs.empty() ? file : shownAs) {
    errno = 0;
    hive_ = hivex_open(file.c_str(), 0);
    if (!hive_)
        throw EImportError(file_.string() + ": not a readable registry hive (" +
                           std::strerror(errno ? errno : EINVAL) + ")");
    // The base block is read a second time directly. Bytes 4 to 7 and 8 to 11 hold the two
    // sequence numbers, and cleanlyClosed_ is false when they differ. If 12 bytes cannot be read,
    // the hive counts as cleanly closed.
    std::ifstream in(file, std::ios::binary);
    unsigned char header[12] = {};
    if (in.read(reinterpret_cast<char*>(header), sizeof header))
        cleanlyClosed_ = std::equal(header + 4, header + 8, header + 8);
}

HiveReader::~HiveReader() {
    if (hive_)
        hivex_close(hive_);
}

void HiveReader::fail(const char* what) const {
    throw EImportError(file_.string() + ": corrupt registry hive: cannot read " + what + " (" +
                       std::strerror(errno ? errno : EINVAL) + ")");
}

HiveReader::Node HiveReader::root() const {
    errno = 0;
    const Node node = hivex_root(hive_);
    if (node == 0)
        fail("the root key");
    return node;
}

std::string HiveReader::name(Node node) const {
    errno = 0;
    Owned<char> text(hivex_node_name(hive_, node));
    if (!text)
        fail("a key name");
    return text.get();
}

int64_t HiveReader::writeTime(Node node) const {
    const int64_t time = hivex_node_timestamp(hive_, node);
    // A negative timestamp is reported as 0 rather than raised.
    return time < 0 ? 0 : time;
}

std::vector<HiveReader::Node> HiveReader::children(Node node) const {
    errno = 0;
    Owned<hive_node_h> list(hivex_node_children(hive_, node));
    if (!list)
        fail("the subkeys of a key");
    std::vector<Node> result;
    // The library's list ends at a zero handle.
    for (const hive_node_h* child = list.get(); *child; ++child)
        result.push_back(*child);
    return result;
}

std::optional<HiveReader::Node> HiveReader::find(Node from, std::string_view path) const {
    // Each part is matched by a linear scan that reads every child's name. An empty path returns
    // `from` itself, and a missing part gives nullopt rather than an error.
    Node node = from;
    std::vector<std::string_view> parts;
    registry_detail::SplitSubKeyPath(path, true, parts);
    for (const std::string_view part : parts) {
        std::optional<Node> next;
        for (Node child : children(node))
            if (AnsiSameText(name(child), part)) {
                next = child;
                break;
            }
        if (!next)
            return std::nullopt;
        node = *next;
    }
    return node;
}

std::vector<RegValue> HiveReader::values(Node node) const {
    errno = 0;
    Owned<hive_value_h> list(hivex_node_values(hive_, node));
    if (!list)
        fail("the values of a key");
    std::vector<RegValue> result;
    for (const hive_value_h* item = list.get(); *item; ++item) {
        RegValue value;
        errno = 0;
        Owned<char> key(hivex_value_key(hive_, *item));
        if (!key)
            fail("a value name");
        value.name = key.get();
        // A value's type may be any number, not only one the library's enumeration names: it
        // is stored as a plain number and read as one.
        static_assert(sizeof(hive_type) == sizeof(uint32_t));
        uint32_t type = 0;
        size_t length = 0;
        errno = 0;
        Owned<char> data(
            hivex_value_value(hive_, *item, reinterpret_cast<hive_type*>(&type), &length));
        // Null data with zero length and errno untouched is an empty value, not a failure.
        if (!data && (length != 0 || errno != 0))
            fail("the data of a value");
        value.type = type;
        value.data.assign(data ? data.get() : "", length);
        result.push_back(std::move(value));
    }
    return result;
}

std::optional<RegValue> HiveReader::value(Node node, std::string_view name) const {
    // Reads all values and returns the first whose name matches regardless of case.
    for (RegValue& value : values(node))
        if (AnsiSameText(value.name, name))
            return std::move(value);
    return std::nullopt;
}

} // namespace platform
