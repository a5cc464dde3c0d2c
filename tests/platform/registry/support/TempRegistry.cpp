#include "TempRegistry.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace registry_test {

TempRegistry::TempRegistry() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tralvine-registry-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    folder_ = buffer.data();
}

TempRegistry::~TempRegistry() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::unique_ptr<platform::Registry> TempRegistry::open(bool elevated) const {
    return std::make_unique<platform::Registry>(dbPath(),
                                                platform::RegistryIdentity{kUserSid, elevated});
}

} // namespace registry_test
