// Protected registry keys against every executor that removes or changes a key or a value, with
// the protected item and the action written in every spelling a plug-in may use: short, long and
// alias roots, doubled, leading and trailing backslashes, other case, key-name masks. Each case
// runs simulated and for real on a fresh machine; the protected keys and their values must be
// exactly as before.
#include "platform/registry/RegValueData.h"
#include "platform/registry/RegistryKeyNames.h"
#include "system/USystemLevel.h"
#include "tests/engine/support/EngineTestMachine.h"
#include "tests/engine/support/RegistrySnapshot.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace platform;
using engine_testing::EngineTestMachine;
using engine_testing::LogCapture;

namespace {

const std::string kKeep = "Software\\V\\Keep";
const std::string kClassesKeep = ".keepext";
const std::string kServiceKey = "SYSTEM\\CurrentControlSet\\Services\\Spooler";

class ProtectedKeys : public ::testing::Test {
protected:
    ProtectedKeys() : box(MachineOptions{"win10", true, "User"}) {
        InitSystemLevel(machine);
        populate();
    }
    ~ProtectedKeys() override { InitSystemLevel(machine); }

    // The keys of every case; a case's real run may remove the unprotected ones.
    void populate() {
        box.setString(HKEY_CURRENT_USER, kKeep, "k", "1");
        box.setString(HKEY_CURRENT_USER, kKeep + "\\Inner", "i", "1");
        box.setString(HKEY_CURRENT_USER, "Software\\V\\Tool", "t", "1");
        box.setString(HKEY_CURRENT_USER, "Software\\V\\Tool\\Keep", "k", "1");
        box.setString(HKEY_CLASSES_ROOT, kClassesKeep, "k", "1");
    }

    std::string sid() { return machine.registry().identity().userSid; }

    std::vector<std::string> snapshot(uint32_t root, const std::string& key) {
        return engine_testing::SnapshotRegistryKey(machine, root, key);
    }

    // Runs a plug-in with one protected item and one action line.
    void run(const std::string& protect, const std::string& action, bool report) {
        std::string body = "[1]\nName=Tool\nProtect1=" + protect + "\nAction1=" + action + "\n";
        int32_t code = 0;
        auto info = engine.ReadActionInfo(code, box.writePlugin(body), "1");
        ASSERT_TRUE(info);
        engine.SetReport(report);
        engine.ParseActionItem(info.get(), false);
    }

    EngineTestMachine box;
    Machine& machine = box.machine();
    TMagicCleaner engine{machine};
    LogCapture log{engine};
};

struct Case {
    std::string protect;
    std::string action;
    uint32_t root;   // where the protected key is
    std::string key; // the protected key
};

} // namespace

TEST_F(ProtectedKeys, NoSpellingOfKeyOrActionReachesAProtectedKey) {
    const std::string importFile = box.writeTextFile(
        "C:\\Temp\\in.reg", "Windows Registry Editor Version 5.00\n\n[HKEY_USERS\\" + sid() +
                                "\\Software\\V\\Keep]\n\"k\"=\"changed\"\n");
    const std::string deletingImport = box.writeTextFile(
        "C:\\Temp\\del.reg",
        "Windows Registry Editor Version 5.00\n\n[-HKEY_CURRENT_USER\\Software\\V]\n");
    const Case cases[] = {
        // The deletion as written, through doubled, trailing and leading backslashes.
        {"reg|HKEY_CURRENT_USER\\Software\\V\\Keep", "reg|delkey|HKCU|Software\\V",
         HKEY_CURRENT_USER, kKeep},
        {"reg|HKEY_CURRENT_USER\\Software\\V\\Keep", "reg|delkey|HKCU|Software\\V\\\\Keep",
         HKEY_CURRENT_USER, kKeep},
        {"reg|HKEY_CURRENT_USER\\Software\\V\\Keep", "reg|delkey|HKCU|\\Software\\V\\Keep\\",
         HKEY_CURRENT_USER, kKeep},
        {"reg|HKEY_CURRENT_USER\\Software\\V\\Tool\\Keep", "reg|delkey|HKCU|Software\\V\\Tool\\",
         HKEY_CURRENT_USER, "Software\\V\\Tool\\Keep"},
        // Protected items in short roots, other case, and an alias root on either side.
        {"reg|HKCU\\Software\\V\\Keep", "reg|delkey|HKCU|Software\\V", HKEY_CURRENT_USER, kKeep},
        {"reg|hkey_current_user\\SOFTWARE\\v\\keep", "reg|delkey|HKEY_CURRENT_USER|Software\\V",
         HKEY_CURRENT_USER, kKeep},
        {"reg|HKEY_CURRENT_USER\\Software\\V\\Keep", "reg|delkey|HKUS|" + sid() + "\\Software\\V",
         HKEY_CURRENT_USER, kKeep},
        {"reg|HKU\\" + sid() + "\\Software\\V\\Keep", "reg|delkey|HKCU|Software\\V",
         HKEY_CURRENT_USER, kKeep},
        {"reg|HKEY_CLASSES_ROOT\\" + kClassesKeep,
         "reg|delkey|HKLM|Software\\Classes\\" + kClassesKeep, HKEY_CLASSES_ROOT, kClassesKeep},
        // Values: a key-name mask, a protected subkey named by the mask, writing.
        {"reg|HKEY_CURRENT_USER\\Software\\V\\Keep", "reg|delvalue|HKCU|Software\\V\\*|*",
         HKEY_CURRENT_USER, kKeep},
        {"reg|HKEY_CURRENT_USER\\Software\\V\\Keep", "reg|delvalue|HKCU|Software\\V\\K?ep|k",
         HKEY_CURRENT_USER, kKeep},
        {"reg|HKEY_CURRENT_USER\\Software\\V\\Keep", "reg|setvalue|HKCU|Software\\V\\Keep|k|s|x",
         HKEY_CURRENT_USER, kKeep},
        {"reg|HKCU\\Software\\V\\Keep",
         "reg|setvalue|HKUS|" + sid() + "\\Software\\V\\Keep\\|n|s|x", HKEY_CURRENT_USER, kKeep},
        // Imports that write into or delete a protected key, a service whose key is protected.
        {"reg|HKEY_CURRENT_USER\\Software\\V\\Keep", "regex|import|" + importFile,
         HKEY_CURRENT_USER, kKeep},
        {"reg|HKEY_CURRENT_USER\\Software\\V\\Keep", "regex|import|" + deletingImport,
         HKEY_CURRENT_USER, kKeep},
        {"reg|HKEY_LOCAL_MACHINE\\" + kServiceKey, "serv|delete|Spooler", HKEY_LOCAL_MACHINE,
         kServiceKey},
        {"reg|HKLM\\" + kServiceKey, "serv|deactivate|Spooler", HKEY_LOCAL_MACHINE, kServiceKey},
    };
    for (const Case& c : cases) {
        for (const bool report : {true, false}) {
            SCOPED_TRACE(c.protect + " / " + c.action + (report ? " (simulated)" : " (real)"));
            populate();
            const std::vector<std::string> before = snapshot(c.root, c.key);
            ASSERT_FALSE(before.empty());
            std::vector<std::string> protectedEvents;
            engine.OnIsProtectedItem = [&](const std::string& item) {
                protectedEvents.push_back(item);
            };
            run(c.protect, c.action, report);
            engine.OnIsProtectedItem = nullptr;
            EXPECT_EQ(snapshot(c.root, c.key), before);
            // A simulation of a tree deletion names only the key it was given.
            if (!report) {
                EXPECT_FALSE(protectedEvents.empty());
            }
        }
    }
}

TEST_F(ProtectedKeys, APathThatNamesOnlyTheRootIsRefused) {
    const std::vector<std::string> before = snapshot(HKEY_CURRENT_USER, "Software");
    for (const std::string line : {"reg|delkey|HKCU|\\", "reg|delkey|HKCU|\\\\",
                                   "reg|delkey|HKCU| \\ ", "reg|delvalue|HKCU|\\|*"}) {
        SCOPED_TRACE(line);
        log.lines.clear();
        run("reg|HKEY_CURRENT_USER\\Nothing", line, false);
        EXPECT_NE(std::find(log.lines.begin(), log.lines.end(),
                            "Aktion Registry: error key path names only the root HKCU"),
                  log.lines.end());
    }
    EXPECT_EQ(snapshot(HKEY_CURRENT_USER, "Software"), before);
}

TEST_F(ProtectedKeys, UnprotectedKeysBesideAProtectedOneStillGo) {
    run("reg|HKCU\\Software\\V\\Keep", "reg|delkey|HKCU|Software\\\\V\\", false);
    RegKey key;
    EXPECT_EQ(machine.registry().openKey(HKEY_CURRENT_USER, "Software\\V\\Tool", KEY_READ, key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(machine.registry().openKey(HKEY_CURRENT_USER, kKeep + "\\Inner", KEY_READ, key),
              ERROR_SUCCESS);
}

TEST(RegistryKeyNames, EverySpellingLeadsToOneCanonicalName) {
    const std::string sid = "S-1-5-21-1";
    struct {
        std::string name;
        std::vector<std::string> spellings;
    } cases[] = {
        {"HKCU\\\\Software\\V\\",
         {"HKEY_USERS\\S-1-5-21-1\\Software\\V", "HKEY_CURRENT_USER\\Software\\V"}},
        {"hku\\S-1-5-21-1\\Software",
         {"HKEY_USERS\\S-1-5-21-1\\Software", "HKEY_CURRENT_USER\\Software"}},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.x",
         {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.x", "HKEY_CLASSES_ROOT\\.x"}},
        {"HKCR\\.x", {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.x", "HKEY_CLASSES_ROOT\\.x"}},
        {"HKLM\\Software\\ClassesX", {"HKEY_LOCAL_MACHINE\\Software\\ClassesX"}},
        {"HKCU", {"HKEY_USERS\\S-1-5-21-1", "HKEY_CURRENT_USER"}},
        {"NoRoot\\X", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyNameSpellings(c.name, sid), c.spellings);
    }
}
