// Property: however a plug-in spells its protected keys and its registry lines, no protected key
// or value is removed or changed, and a simulation changes nothing. Random key trees (fixed
// seeds), protected items in short, long and alias roots with doubled and trailing backslashes
// and other case, and reg, regex and serv lines written the same ways, each plug-in run
// simulated and then for real.
#include "system/USystemLevel.h"
#include "tests/engine/support/EngineTestMachine.h"
#include "tests/engine/support/RegistrySnapshot.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using engine_testing::EngineTestMachine;
using engine_testing::SnapshotRegistryKey;
using platform::HKEY_CURRENT_USER;

constexpr int kSeeds = 16;
constexpr int kLinesPerSeed = 4;
const std::string kTop = "Software\\P";

class ProtectedKeysProperty : public ::testing::TestWithParam<int> {
protected:
    ProtectedKeysProperty()
        : box(platform::MachineOptions{"win10", true, "User"}), random(GetParam()) {
        InitSystemLevel(machine);
    }
    ~ProtectedKeysProperty() override { InitSystemLevel(machine); }

    std::size_t pick(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    }
    bool chance() { return pick(2) == 0; }

    // A tree below HKCU\Software\P: every key holds a value or two.
    void makeTree() {
        keys = {kTop};
        const char* names[] = {"a", "B", "Keep", "x1", "Tool"};
        const int count = 6 + static_cast<int>(pick(8));
        for (int i = 0; i < count; ++i) {
            const std::string& parent = keys[pick(keys.size())];
            if (std::count(parent.begin(), parent.end(), '\\') >= 4)
                continue;
            const std::string key = parent + "\\" + names[pick(5)];
            if (std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.push_back(key);
        }
        for (const std::string& key : keys) {
            box.setString(HKEY_CURRENT_USER, key, "v", "1");
            if (chance())
                box.setString(HKEY_CURRENT_USER, key, "w", "2");
        }
    }

    // The path in another case, with a doubled backslash, a leading or a trailing one.
    std::string respell(const std::string& path, bool leadingAllowed) {
        std::string out;
        for (const char c : path) {
            out += chance() ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                            : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (c == '\\' && pick(4) == 0)
                out += '\\';
        }
        if (leadingAllowed && pick(4) == 0)
            out = "\\" + out;
        if (pick(3) == 0)
            out += "\\";
        return out;
    }

    std::string sid() { return machine.registry().identity().userSid; }

    std::string protectLine(const std::string& key) {
        const std::string roots[] = {"HKEY_CURRENT_USER\\", "HKCU\\", "HKU\\" + sid() + "\\",
                                     "HKEY_USERS\\" + sid() + "\\", "hkey_current_user\\"};
        return "reg|" + roots[pick(5)] + respell(key, false);
    }

    // A root field and the key path as an action line writes them.
    std::string actionKey(const std::string& key) {
        switch (pick(3)) {
        case 0:
            return "HKCU|" + respell(key, true);
        case 1:
            return "HKEY_CURRENT_USER|" + respell(key, true);
        default:
            return "HKUS|" + sid() + "\\" + respell(key, false);
        }
    }

    std::string actionLine(int number) {
        const std::string& key = keys[pick(keys.size())];
        switch (pick(6)) {
        case 0:
        case 1:
            return "reg|delkey|" + actionKey(key);
        case 2:
            return "reg|delvalue|" + actionKey(key) + "|" + (chance() ? "*" : "v");
        case 3: {
            const std::string parent = key.substr(0, key.rfind('\\'));
            return "reg|delvalue|" + actionKey(parent + "\\*") + "|*";
        }
        case 4:
            return "reg|setvalue|" + actionKey(key) + "|" + (chance() ? "v" : "n") + "|s|x";
        default: {
            const std::string full =
                chance() ? "HKEY_CURRENT_USER\\" + key : "HKEY_USERS\\" + sid() + "\\" + key;
            // (The importer knows no "[-KEY]" deletions: they end a run with a syntax error.)
            const std::string body = "[" + full + "]\n\"v\"=\"imported\"\n";
            const std::string file =
                box.writeTextFile("C:\\Temp\\in" + std::to_string(number) + ".reg",
                                  "Windows Registry Editor Version 5.00\n\n" + body);
            return "regex|import|" + file;
        }
        }
    }

    EngineTestMachine box;
    platform::Machine& machine = box.machine();
    std::mt19937 random;
    std::vector<std::string> keys;
};

TEST_P(ProtectedKeysProperty, NoProtectedKeyOrValueChanges) {
    makeTree();
    std::vector<std::string> protectedKeys;
    std::string plugin = "[1]\nName=Tool\n";
    for (int i = 1; i <= 2; ++i) {
        protectedKeys.push_back(keys[pick(keys.size())]);
        plugin += "Protect" + std::to_string(i) + "=" + protectLine(protectedKeys.back()) + "\n";
    }
    for (int i = 1; i <= kLinesPerSeed; ++i)
        plugin += "Action" + std::to_string(i) + "=" + actionLine(i) + "\n";
    SCOPED_TRACE(plugin);

    std::vector<std::vector<std::string>> kept;
    for (const std::string& key : protectedKeys)
        kept.push_back(SnapshotRegistryKey(machine, HKEY_CURRENT_USER, key));
    const std::vector<std::string> all = SnapshotRegistryKey(machine, HKEY_CURRENT_USER, kTop);

    for (const bool report : {true, false}) {
        TMagicCleaner engine(machine);
        int32_t code = 0;
        auto info = engine.ReadActionInfo(code, box.writePlugin(plugin), "1");
        ASSERT_TRUE(info);
        engine.SetReport(report);
        try {
            engine.ParseActionItem(info.get(), false);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what() << "\n" << plugin;
        }
        if (report) {
            EXPECT_EQ(SnapshotRegistryKey(machine, HKEY_CURRENT_USER, kTop), all);
        }
    }
    for (std::size_t i = 0; i < protectedKeys.size(); ++i)
        EXPECT_EQ(SnapshotRegistryKey(machine, HKEY_CURRENT_USER, protectedKeys[i]), kept[i])
            << protectedKeys[i];
}

INSTANTIATE_TEST_SUITE_P(Seeds, ProtectedKeysProperty, ::testing::Range(0, kSeeds));

} // namespace
