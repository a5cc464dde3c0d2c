#pragma once
// A registry hive file opened for reading with hivex. Every read that fails (a corrupt or
// truncated hive) raises EImportError naming the file; the file itself is never written.
#include "platform/registry/RegistryTypes.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct hive_h;

namespace platform {

class HiveReader {
public:
    using Node = std::size_t;

    // Messages name the file as `shownAs` when given (the original of a copy).
    explicit HiveReader(const std::filesystem::path& file,
                        const std::filesystem::path& shownAs = {});
    ~HiveReader();
    HiveReader(const HiveReader&) = delete;
    HiveReader& operator=(const HiveReader&) = delete;

    // False when the two sequence numbers of the base block differ: Windows was writing the hive
    // when it stopped, and the latest changes lie only in its transaction logs (.LOG1, .LOG2),
    // which hivex does not apply.
    bool cleanlyClosed() const { return cleanlyClosed_; }
    Node root() const;
    std::string name(Node node) const;
    // Last write time of the key (FILETIME).
    int64_t writeTime(Node node) const;
    std::vector<Node> children(Node node) const;
    // Names compare without regard to case; a "\"-separated path below `from`.
    std::optional<Node> find(Node from, std::string_view path) const;
    // Every value in stored order, with its type and raw bytes.
    std::vector<RegValue> values(Node node) const;
    std::optional<RegValue> value(Node node, std::string_view name) const;

private:
    [[noreturn]] void fail(const char* what) const;
    std::filesystem::path file_;
    hive_h* hive_ = nullptr;
    bool cleanlyClosed_ = true;
};

} // namespace platform
