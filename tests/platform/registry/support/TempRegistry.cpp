/*
 * Opens a new Registry connection on the fixture's database file as the fixed test user SID,
 * elevated or not.
 */
#include "TempRegistry.h"

namespace registry_test {

std::unique_ptr<platform::Registry> TempRegistry::open(bool elevated) const {
    return std::make_unique<platform::Registry>(dbPath(),
                                                platform::RegistryIdentity{kUserSid, elevated});
}

} // namespace registry_test
