#pragma once
// The last write times of imported keys. Every write through the registry sets its key's time
// to now, so the times the source gives are stored once all writes are done, straight into the
// registry database.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class KeyWriteTimes {
public:
    // `fullPath` as "HKEY_LOCAL_MACHINE\SOFTWARE\Vendor"; a time of 0 (none given) is ignored.
    void note(std::string fullPath, int64_t fileTime);
    // Raises EImportError when the database cannot be written; keys that are not there are
    // passed over.
    void store(const std::string& databasePath) const;

private:
    std::vector<std::pair<std::string, int64_t>> times_;
};

} // namespace platform
