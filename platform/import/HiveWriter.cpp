#include "platform/import/HiveWriter.h"

#include "common/Text.h"
#include "platform/import/BlankHive.h"
#include "platform/import/ImportError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <hivex.h>
#include <string>
#include <unistd.h>

namespace platform {

HiveWriter::HiveWriter(std::filesystem::path file) : file_(std::move(file)) {
    // hivex reads the whole blank file at open, so it goes at once.
    blank_ = file_;
    blank_ += ".blank-" + std::to_string(getpid());
    WriteBlankHive(blank_);
    errno = 0;
    hive_ = hivex_open(blank_.c_str(), HIVEX_OPEN_WRITE);
    const int openError = errno;
    std::error_code ignored;
    std::filesystem::remove(blank_, ignored);
    if (!hive_)
        throw EImportError(file_.string() + ": cannot start a hive (" +
                           std::strerror(openError ? openError : EINVAL) + ")");
}

HiveWriter::~HiveWriter() {
    if (hive_)
        hivex_close(hive_);
}

void HiveWriter::fail(const char* what) const {
    throw EImportError(file_.string() + ": cannot " + what + " (" +
                       std::strerror(errno ? errno : EINVAL) + ")");
}

HiveWriter::Node HiveWriter::root() const {
    return hivex_root(hive_);
}

HiveWriter::Node HiveWriter::addKey(Node parent, std::string_view name) {
    errno = 0;
    const std::string text(name);
    const Node node = hivex_node_add_child(hive_, parent, text.c_str());
    if (node == 0)
        fail(("add the key " + text).c_str());
    return node;
}

HiveWriter::Node HiveWriter::key(Node parent, std::string_view path) {
    Node node = parent;
    size_t at = 0;
    while (at < path.size()) {
        size_t end = path.find('\\', at);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string part(path.substr(at, end - at));
        at = end + 1;
        if (part.empty())
            continue;
        const Node found = hivex_node_get_child(hive_, node, part.c_str());
        node = found ? found : addKey(node, part);
    }
    return node;
}

void HiveWriter::setValues(Node node, const std::vector<RegValue>& values) {
    std::vector<hive_set_value> items;
    items.reserve(values.size());
    for (const RegValue& value : values)
        items.push_back(hive_set_value{const_cast<char*>(value.name.c_str()),
                                       static_cast<hive_type>(value.type), value.data.size(),
                                       const_cast<char*>(value.data.data())});
    errno = 0;
    if (hivex_node_set_values(hive_, node, items.size(), items.data(), 0) != 0)
        fail("write the values of a key");
}

void HiveWriter::commit() {
    errno = 0;
    if (hivex_commit(hive_, file_.c_str(), 0) != 0)
        fail("write the hive");
}

} // namespace platform
