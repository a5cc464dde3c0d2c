#pragma once
// A fresh machine for the registry export and import tests, with a TExRegistry on its registry
// and helpers that read values and files back.
#include "platform/registry/RegValueData.h"
#include "system/ExRegistry.h"
#include "tests/support/TestMachine.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace registry_testing {

class RegistryFixture : public ::testing::Test {
protected:
    test_support::TestMachine box;
    platform::Machine& machine = box.machine();
    TExRegistry reg{machine.registry(), &machine.files()};

    // The value as stored, or nothing when it does not exist.
    std::optional<platform::RegValue> value(uint32_t root, const std::string& key,
                                            const std::string& name);
    bool keyExists(uint32_t root, const std::string& key);
    // Every value and key of a subtree as "path|name|type|hex bytes" lines, in walk order.
    std::vector<std::string> dump(uint32_t root, const std::string& key);
    // Opens the key as the current key of `reg` (creating it).
    void open(uint32_t root, const std::string& key);
    std::string fileBytes(const std::string& windowsPath);
    // Writes `text` with CR LF line ends in the ANSI code page and imports it.
    void importText(const std::string& text);
};

} // namespace registry_testing
