#pragma once
// A fresh registry file in a temporary folder of its own, removed with the fixture.
#include "platform/registry/Registry.h"
#include "tests/support/TempFolder.h"

#include <memory>
#include <string>

namespace registry_test {

inline constexpr const char* kUserSid = "S-1-5-21-1004336348-1177238915-682003330-1001";

class TempRegistry {
public:
    TempRegistry() : folder_(temp_.str()) {}

    const std::string& folder() const { return folder_; }
    std::string dbPath() const { return folder_ + "/registry.db"; }
    // A new connection to the file, as the user with or without elevation.
    std::unique_ptr<platform::Registry> open(bool elevated) const;

private:
    test_support::TempFolder temp_{"tralvine-registry"};
    std::string folder_;
};

} // namespace registry_test
