#pragma once
// A new registry hive: a blank hive (BlankHive) opened for writing with hivex, filled key by key
// and written to its file by commit(). Failures raise EImportError naming the file.
#include "platform/registry/RegistryTypes.h"

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

struct hive_h;

namespace platform {

class HiveWriter {
public:
    using Node = std::size_t;

    // The file is written by commit() only; until then it is left alone.
    explicit HiveWriter(std::filesystem::path file);
    ~HiveWriter();
    HiveWriter(const HiveWriter&) = delete;
    HiveWriter& operator=(const HiveWriter&) = delete;

    Node root() const;
    Node addKey(Node parent, std::string_view name);
    // The key below `parent` at a "\"-separated path, made with the keys on its way.
    Node key(Node parent, std::string_view path);
    // Replaces the key's values by these, in this order.
    void setValues(Node node, const std::vector<RegValue>& values);
    void commit();

private:
    [[noreturn]] void fail(const char* what) const;
    std::filesystem::path file_;
    std::filesystem::path blank_;
    hive_h* hive_ = nullptr;
};

} // namespace platform
