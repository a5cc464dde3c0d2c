#pragma once
// Tells whether anything was committed to a registry database since the watch began, by any
// connection of any process: a change report can then leave an untouched registry unread.
#include <cstdint>
#include <string>

struct sqlite3;

namespace platform {

class RegistryChangeWatch {
public:
    // Raises std::runtime_error when the database cannot be opened.
    explicit RegistryChangeWatch(const std::string& databasePath);
    ~RegistryChangeWatch();
    RegistryChangeWatch(const RegistryChangeWatch&) = delete;
    RegistryChangeWatch& operator=(const RegistryChangeWatch&) = delete;

    // True when a commit happened since the watch began (or the database cannot be read).
    bool changed() const;

private:
    int64_t version() const;

    sqlite3* db_ = nullptr;
    int64_t initial_ = 0;
};

} // namespace platform
