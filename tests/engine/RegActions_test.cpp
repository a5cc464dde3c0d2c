// The registry executors through the engine's dispatcher on fresh machines: parameter, root and
// rights errors, delkey around protected subkeys, delvalue masks, setvalue kinds, simulation,
// backups before deletions, and the export and import lines.
#include "common/Exceptions.h"
#include "platform/registry/RegValueData.h"
#include "system/ExRegistry.h"
#include "system/USystemLevel.h"
#include "system/WholeFile.h"
#include "tests/engine/support/CurrentTestMachine.h"
#include "tests/engine/support/EngineTestMachine.h"
#include "tests/engine/support/RegistrySnapshot.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>

using namespace platform;
using engine_testing::EngineTestMachine;
using engine_testing::LogCapture;
using engine_testing::RunLine;
using Lines = std::vector<std::string>;

namespace {

// Used where only one message matters and the rest of the log sequence is not pinned.
bool Contains(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Each test builds a fresh machine, not elevated by default, with this tree under HKCU: Tool holds
// subkeys A\A1, B and C plus values a.tmp and b.log, and Vendor holds Other (with x.log) plus its
// own value own.log.
class RegActions : public ::testing::Test {
protected:
    // The constructor body runs after every member is initialized, so kTool, kVendor and machine
    // are ready here.
    explicit RegActions(bool elevated = false) : box(MachineOptions{"win10", elevated, "User"}) {
        InitSystemLevel(machine);
        box.setString(HKEY_CURRENT_USER, kTool + "\\A\\A1", "v", "1");
        box.setString(HKEY_CURRENT_USER, kTool + "\\B", "kept", "yes");
        box.setString(HKEY_CURRENT_USER, kTool + "\\C", "c", "3");
        box.setString(HKEY_CURRENT_USER, kTool, "a.tmp", "1");
        box.setString(HKEY_CURRENT_USER, kTool, "b.log", "2");
        box.setString(HKEY_CURRENT_USER, kVendor + "\\Other", "x.log", "3");
        box.setString(HKEY_CURRENT_USER, kVendor, "own.log", "4");
    }
    // Runs InitSystemLevel again while box and its machine still exist, because members are
    // destroyed only after this body returns.
    ~RegActions() override { InitSystemLevel(machine); }

    bool keyExists(uint32_t root, const std::string& key) {
        RegKey k;
        return machine.registry().openKey(root, key, KEY_READ, k) == ERROR_SUCCESS;
    }
    // Any nonzero result from openKey or queryValue gives nullopt. The || skips queryValue when
    // the key did not open.
    std::optional<RegValue> value(uint32_t root, const std::string& key, const std::string& name) {
        RegKey k;
        RegValue v;
        if (machine.registry().openKey(root, key, KEY_READ, k) || k.queryValue(name, v))
            return std::nullopt;
        return v;
    }
    // Runs a plug-in named Tool with the lines and answers ParseActionItem's result.
    bool runPlugin(const std::string& body) {
        // The code is not checked. A null record fails the EXPECT_TRUE, and the && keeps
        // ParseActionItem from receiving null.
        int32_t code = 0;
        // The plug-in name "Tool" is what backup file names start with, as the backup tests show.
        auto info = engine.ReadActionInfo(code, box.writePlugin("[1]\nName=Tool\n" + body), "1");
        EXPECT_TRUE(info);
        return info && engine.ParseActionItem(info.get(), false);
    }

    const std::string kVendor = "Software\\Vendor";
    const std::string kTool = "Software\\Vendor\\Tool";
    EngineTestMachine box;
    // Declared after box, so the reference binds to an already built machine; moving it above box
    // would bind it to an unconstructed member.
    Machine& machine = box.machine();
    TMagicCleaner engine{machine};
    LogCapture log{engine};
};

// The same tree on an elevated machine, for lines on HKLM and HKCR, which the plain fixture
// refuses.
class RegActionsAsAdmin : public RegActions {
protected:
    RegActionsAsAdmin() : RegActions(true) {}
};

} // namespace

// Each error ends the line right after "Aktion Registry: Start", with no "type" line and no
// "Ende". The cases are: fewer than four fields, an unknown root name, HKLM or HKEY_CLASSES_ROOT
// without elevation, and an unknown type.
TEST_F(RegActions, ParameterRootAndRightsErrorsEndEarly) {
    struct Case {
        std::string line;
        std::string error;
    } cases[] = {
        {"reg|delkey|HKCU", "Aktion Registry: error not enough params"},
        {"reg|delkey|HKU|Software", "Aktion Registry: unknown HKEYHKU"},
        {"reg|delkey|HKLM|SOFTWARE\\Vendor",
         "Aktion Registry: RegAction needs administator rights"},
        {"reg|setvalue|HKEY_CLASSES_ROOT|.x|a|s|b",
         "Aktion Registry: RegAction needs administator rights"},
        {"reg|wipe|hkcu|Software", "Aktion Registry: type unknown wipe"},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        EXPECT_FALSE(RunLine(engine, c.line)) << c.line;
        EXPECT_EQ(log.lines,
                  (Lines{"AkTION: Start", "Aktion Registry: Start", c.error, "Aktion: ENDE"}));
    }
    // A missing key passes every check and logs the full sequence with "type DELKEY" and "Ende",
    // yet the line still answers false.
    log.lines.clear();
    EXPECT_FALSE(RunLine(engine, "reg|delkey|HKCU|Software\\Missing"));
    EXPECT_EQ(log.lines,
              (Lines{"AkTION: Start", "Aktion Registry: Start", "Aktion Registry: type DELKEY",
                     "Aktion Registry: Ende", "Aktion: ENDE"}));
}

// For this tree the log shows subkeys visited C, then B, then A, with children deleted before
// their parent. The protected B is reported with a trailing backslash. Tool gets its "Löschen"
// message yet stays, because B still lives under it.
TEST_F(RegActions, DelkeyDeletesAroundProtectedSubkeysAndKeepsTheirParents) {
    EXPECT_TRUE(RunLine(engine, "reg|DelKey|HKEY_CURRENT_USER|" + kTool,
                        {"reg|HKEY_CURRENT_USER\\" + kTool + "\\B"}));
    EXPECT_EQ(
        log.lines,
        (Lines{"AkTION: Start", "Aktion Registry: Start", "Aktion Registry: type DELKEY",
               "Aktion Registry: Löschen " + kTool + "\\C",
               "Geschütztes Objekt: HKEY_CURRENT_USER\\" + kTool + "\\B\\",
               "Aktion Registry: Löschen " + kTool + "\\A\\A1",
               "Aktion Registry: Löschen " + kTool + "\\A", "Aktion Registry: Löschen " + kTool,
               "Aktion Registry: Ende", "Aktion: ENDE"}));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kTool + "\\A"));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kTool + "\\C"));
    EXPECT_TRUE(value(HKEY_CURRENT_USER, kTool + "\\B", "kept"));

    // A protected key itself is left alone without a message; unprotected it goes entirely.
    log.lines.clear();
    // With Tool itself protected, no "Löschen" message for Tool appears and the key stays.
    EXPECT_TRUE(RunLine(engine, "reg|delkey|HKCU|" + kTool, {"reg|HKEY_CURRENT_USER\\" + kTool}));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, kTool));
    EXPECT_FALSE(Contains(log.lines, "Aktion Registry: Löschen " + kTool));
    // Unprotected, Tool goes with everything below it, while its parent Vendor stays.
    EXPECT_TRUE(RunLine(engine, "reg|delkey|HKCU|" + kTool));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kTool));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, kVendor));
}

// The key mask "Vendor\*" matches the subkeys Tool and Other, and the value mask "*.LOG" matches
// b.log and x.log in any case. a.tmp does not match.
TEST_F(RegActions, DelvalueMatchesKeyNamesAndValueNames) {
    EXPECT_TRUE(RunLine(engine, "reg|delvalue|HKCU|" + kVendor + "\\*|*.LOG"));
    EXPECT_TRUE(Contains(log.lines, "Aktion Registry: Löschen b.log"));
    EXPECT_TRUE(Contains(log.lines, "Aktion Registry: Löschen x.log"));
    EXPECT_FALSE(value(HKEY_CURRENT_USER, kTool, "b.log"));
    EXPECT_FALSE(value(HKEY_CURRENT_USER, kVendor + "\\Other", "x.log"));
    EXPECT_TRUE(value(HKEY_CURRENT_USER, kTool, "a.tmp"));
    EXPECT_TRUE(value(HKEY_CURRENT_USER, kVendor, "own.log")); // the parent is no match

    // "*" takes every value, the default value too; the subkeys stay.
    box.setString(HKEY_CURRENT_USER, kTool, "", "default");
    log.lines.clear();
    // The default value is logged with its empty name, giving "Löschen " with nothing after it.
    EXPECT_TRUE(RunLine(engine, "reg|delvalue|HKCU|" + kTool + "|*"));
    EXPECT_EQ(log.lines,
              (Lines{"AkTION: Start", "Aktion Registry: Start", "Aktion Registry: type DELVALUE",
                     "Aktion Registry: Löschen a.tmp", "Aktion Registry: Löschen ",
                     "Aktion Registry: Ende", "Aktion: ENDE"}));
    RegKey tool;
    RegKeyInfo info;
    ASSERT_EQ(machine.registry().openKey(HKEY_CURRENT_USER, kTool, KEY_READ, tool), 0u);
    ASSERT_EQ(tool.queryInfo(info), 0u);
    EXPECT_EQ(info.values, 0u);
    // A, B and C remain: delvalue removes values, never keys.
    EXPECT_EQ(info.subKeys, 3u);

    // A missing key is no failure; a protected one is spared.
    box.setString(HKEY_CURRENT_USER, kVendor + "\\Other", "y", "1");
    EXPECT_TRUE(RunLine(engine, "reg|delvalue|HKCU|Software\\Nothing\\Here|*"));
    EXPECT_TRUE(RunLine(engine, "reg|delvalue|HKCU|" + kVendor + "\\Other|*",
                        {"reg|HKEY_CURRENT_USER\\" + kVendor + "\\Other"}));
    EXPECT_TRUE(value(HKEY_CURRENT_USER, kVendor + "\\Other", "y"));
}

// The count in the message is the number of fields after "reg". Four fields gives 3 and fails with
// nothing deleted. Six fields gives 5, yet the line still runs and "a.*" deletes a.tmp.
TEST_F(RegActions, DelvalueParameterCountErrors) {
    EXPECT_FALSE(RunLine(engine, "reg|delvalue|HKCU|" + kTool));
    EXPECT_TRUE(Contains(log.lines, "Aktion Registry: DELVALUE not enough params 3"));
    EXPECT_TRUE(value(HKEY_CURRENT_USER, kTool, "a.tmp"));

    log.lines.clear();
    EXPECT_TRUE(RunLine(engine, "reg|delvalue|HKCU|" + kTool + "|a.*|extra"));
    EXPECT_TRUE(Contains(log.lines, "Aktion Registry: DELVALUE not enough params 5"));
    EXPECT_FALSE(value(HKEY_CURRENT_USER, kTool, "a.tmp"));
}

// Kind letters match in any case. "$ff" is read as hex 255, and -42 is stored as the DWORD with
// the same bits. b accepts only 0 or 1. A failed kind logs its own error, then "error unknown
// type" plus the letter, answers false and stores nothing.
TEST_F(RegActions, SetvalueKindsAndTheirMessages) {
    struct Case {
        std::string params; // name|kind|value
        bool result;
        Lines messages; // between "type SETVALUE" and "Ende"
        std::optional<std::pair<uint32_t, std::string>> stored;
    } cases[] = {
        {"Text|s|Hallo Welt",
         true,
         {"RegSetValue: Valuekind String recognized", "Aktion Registry: Schreibe Hallo Welt"},
         std::pair{uint32_t{REG_SZ}, MakeSzData("Hallo Welt")}},
        {"Number|N|-42",
         true,
         {"RegSetValue: Valuekind Integer recognized", "Aktion Registry: Schreibe Wert -42"},
         std::pair{uint32_t{REG_DWORD}, MakeDwordData(static_cast<uint32_t>(-42))}},
        {"Hex|n|$ff",
         true,
         {"RegSetValue: Valuekind Integer recognized", "Aktion Registry: Schreibe Wert 255"},
         std::pair{uint32_t{REG_DWORD}, MakeDwordData(255)}},
        {"Flag|b|1",
         true,
         {"RegSetValue: Valuekind recognized as TRUE", "Aktion Registry: Schreibe BOOL"},
         std::pair{uint32_t{REG_DWORD}, MakeDwordData(1)}},
        {"Off|B|0",
         true,
         {"RegSetValue: Valuekind recognized as FALSE", "Aktion Registry: Schreibe BOOL"},
         std::pair{uint32_t{REG_DWORD}, MakeDwordData(0)}},
        {"Bad|b|2",
         false,
         {"RegSetValue: Valuekind error, parameter is not a Bool (0 or 1)2",
          "Aktion Registry: error unknown typeb"},
         std::nullopt},
        {"NaN|n|zwölf",
         false,
         {"RegSetValue: error, parameter is not a numberzwölf",
          "Aktion Registry: error unknown typen"},
         std::nullopt},
        {"Odd|x|1",
         false,
         {"RegSetValue: Valuekind error, not a valid type in parameter 4 (s|n|b)x<--->1",
          "Aktion Registry: error unknown typex"},
         std::nullopt},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        // Software\New does not exist beforehand; the successful cases create it.
        const std::string line = "reg|setvalue|HKCU|Software\\New|" + c.params;
        EXPECT_EQ(RunLine(engine, line), c.result) << line;
        Lines expected{"AkTION: Start", "Aktion Registry: Start", "Aktion Registry: type SETVALUE"};
        expected.insert(expected.end(), c.messages.begin(), c.messages.end());
        expected.insert(expected.end(), {"Aktion Registry: Ende", "Aktion: ENDE"});
        EXPECT_EQ(log.lines, expected) << line;
        // The value name is the first field of params.
        const std::string name = c.params.substr(0, c.params.find('|'));
        const auto stored = value(HKEY_CURRENT_USER, "Software\\New", name);
        EXPECT_EQ(stored.has_value(), c.stored.has_value()) << line;
        if (stored && c.stored) {
            EXPECT_EQ(stored->type, c.stored->first) << line;
            EXPECT_EQ(stored->data, c.stored->second) << line;
        }
    }
}

// "Default" and "STANDARD" both name the unnamed default value, so the second write replaces d1
// with d2.
TEST_F(RegActions, SetvalueDefaultNamesAndParameterCounts) {
    EXPECT_TRUE(RunLine(engine, "reg|setvalue|HKCU|Software\\New|Default|s|d1"));
    EXPECT_EQ(value(HKEY_CURRENT_USER, "Software\\New", "")->data, MakeSzData("d1"));
    EXPECT_TRUE(RunLine(engine, "reg|setvalue|HKCU|Software\\New|STANDARD|s|d2"));
    EXPECT_EQ(value(HKEY_CURRENT_USER, "Software\\New", "")->data, MakeSzData("d2"));

    // Six fields gives count 5 and fails without writing. Eight fields gives count 7, but the
    // value is still written and the line succeeds.
    log.lines.clear();
    EXPECT_FALSE(RunLine(engine, "reg|setvalue|HKCU|Software\\New|x|s"));
    EXPECT_TRUE(Contains(log.lines, "Aktion Registry: SETVALUE wrong number of params 5"));
    EXPECT_FALSE(value(HKEY_CURRENT_USER, "Software\\New", "x"));
    EXPECT_TRUE(RunLine(engine, "reg|setvalue|HKCU|Software\\New|y|s|v|extra"));
    EXPECT_TRUE(Contains(log.lines, "Aktion Registry: SETVALUE wrong number of params 7"));
    EXPECT_TRUE(value(HKEY_CURRENT_USER, "Software\\New", "y"));
}

// In report mode nothing changes and no backup file is written, even with backups on. Each of
// delkey, delvalue and setvalue on the protected Tool traces it once. delkey on the unprotected
// Vendor\Other adds no such trace, hence the count of 3.
TEST_F(RegActions, ReportChangesNothingAndTracesOnlyProtectedKeys) {
    engine.SetReport(true);
    box.makeFolder("C:\\Backup");
    engine.SetBackupRegistryKeys(true);
    engine.SetBackupPath("C:\\Backup");
    const std::string protectedItem = "reg|HKEY_CURRENT_USER\\" + kTool;
    EXPECT_TRUE(RunLine(engine, "reg|delkey|HKCU|" + kTool, {protectedItem}));
    EXPECT_TRUE(RunLine(engine, "reg|delvalue|HKCU|" + kTool + "|*", {protectedItem}));
    EXPECT_TRUE(RunLine(engine, "reg|delkey|HKCU|" + kVendor + "\\Other", {protectedItem}));
    EXPECT_TRUE(RunLine(engine, "reg|setvalue|HKCU|" + kTool + "|n|s|v", {protectedItem}));
    const std::string trace = "Aktion Registry: Protected Item HKEY_CURRENT_USER\\" + kTool + "\\";
    // delkey, delvalue and setvalue: a protected key is said by every branch that would change it.
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), trace), 3);
    EXPECT_TRUE(value(HKEY_CURRENT_USER, kTool, "a.tmp"));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, kVendor + "\\Other"));
    EXPECT_FALSE(value(HKEY_CURRENT_USER, kTool, "n"));
    EXPECT_FALSE(machine.files().findFirst("C:\\Backup\\*.reg"));
}

TEST_F(RegActions, BackupIsWrittenBeforeTheDeletionAndNamedAfterThePlugin) {
    box.makeFolder("C:\\Backup");
    engine.SetBackupRegistryKeys(true);
    engine.SetBackupPath("C:\\Backup");
    engine.SetReport(false);
    // The backup must exist before A goes, so it holds A and A1 in parent-first order with CRLF
    // line ends.
    EXPECT_TRUE(runPlugin("Action1=reg|delkey|HKCU|" + kTool + "\\A\n"));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kTool + "\\A"));
    auto found = machine.files().findFirst("C:\\Backup\\*.reg");
    ASSERT_TRUE(found);
    const std::string name = found->name();
    // The file name is the plug-in name, then seven underscore-separated digit groups, the last of
    // three digits.
    EXPECT_TRUE(
        std::regex_match(name, std::regex(R"(Tool_\d\d_\d\d_\d\d_\d\d_\d\d_\d\d_\d\d\d\.reg)")))
        << name;
    EXPECT_EQ(ReadWholeFile(&machine.files(), "C:\\Backup\\" + name),
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\Vendor\\Tool\\A]\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\Vendor\\Tool\\A\\A1]\r\n\"v\"=\"1\"\r\n\r\n");
    EXPECT_TRUE(Contains(log.lines, "Aktion Registry-Export: Typ Export"));
}

TEST_F(RegActions, BackupsStayInTheBackupFolderWhateverThePluginIsCalled) {
    box.makeFolder("C:\\Backup");
    engine.SetBackupRegistryKeys(true);
    engine.SetBackupPath("C:\\Backup");
    const std::pair<std::string, std::string> cases[] = {
        {"..\\Documents\\Evil", ".._Documents_Evil_"},
        {"Tool: Cache?/*", "Tool_ Cache____"},
    };
    int key = 0;
    for (const auto& [name, fileStart] : cases) {
        SCOPED_TRACE(name);
        const std::string keyPath = kVendor + "\\Backed" + std::to_string(++key);
        box.setString(HKEY_CURRENT_USER, keyPath, "v", "1");
        int32_t code = 0;
        auto info = engine.ReadActionInfo(
            code,
            box.writePlugin("[1]\nName=" + name + "\nAction1=reg|delkey|HKCU|\\" + keyPath + "\n"),
            "1");
        ASSERT_TRUE(info);
        EXPECT_TRUE(engine.ParseActionItem(info.get(), false));
        EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, keyPath));
        auto found = machine.files().findFirst("C:\\Backup\\" + fileStart + "*.reg");
        ASSERT_TRUE(found);
        // The backup of a key written with a leading "\\" holds the key.
        EXPECT_NE(ReadWholeFile(&machine.files(), "C:\\Backup\\" + found->name())
                      .find("[HKEY_CURRENT_USER\\" + keyPath + "]\r\n\"v\"=\"1\""),
                  std::string::npos);
    }
    // No .reg file escaped into the Documents folder that the first name points at.
    EXPECT_FALSE(machine.files().findFirst("C:\\Users\\User\\Documents\\*.reg"));
}

// Whatever a deleting line removes, its backup brings back: importing it restores the keys and
// values exactly as they were.
TEST_F(RegActions, EveryDeletingLineLeavesABackupThatRestoresWhatWent) {
    // The same targets written with a leading backslash, a trailing backslash, or a doubled
    // separator ("Software\\Vendor" in the line itself), plus key and value masks. Each line
    // starts from the restored tree of the line before it.
    const std::string lines[] = {
        "reg|delkey|HKCU|" + kTool,
        "reg|delkey|HKCU|\\" + kTool,
        "reg|delkey|HKCU|" + kTool + "\\",
        "reg|delkey|HKEY_CURRENT_USER|Software\\\\Vendor\\Tool",
        "reg|delvalue|HKCU|" + kTool + "|*",
        "reg|delvalue|HKCU|\\" + kTool + "|*.log",
        "reg|delvalue|HKCU|" + kVendor + "\\*|*",
        "reg|delvalue|HKCU|" + kVendor + "\\T?ol|a.*",
    };
    const std::vector<std::string> before =
        engine_testing::SnapshotRegistryKey(machine, HKEY_CURRENT_USER, kVendor);
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // The index of line in the array gives each line its own folder, C:\Backup0 to C:\Backup7,
        // so findFirst sees only that line's backup.
        const std::string folder = "C:\\Backup" + std::to_string(&line - lines);
        box.makeFolder(folder);
        engine.SetBackupRegistryKeys(true);
        engine.SetBackupPath(folder);
        EXPECT_TRUE(RunLine(engine, line));
        // Proves the line removed something, so an equal snapshot after the import is not
        // trivially true.
        EXPECT_NE(engine_testing::SnapshotRegistryKey(machine, HKEY_CURRENT_USER, kVendor), before);
        auto found = machine.files().findFirst(folder + "\\*.reg");
        ASSERT_TRUE(found);
        engine.SetBackupRegistryKeys(false);
        EXPECT_TRUE(RunLine(engine, "regex|import|" + folder + "\\" + found->name()));
        EXPECT_EQ(engine_testing::SnapshotRegistryKey(machine, HKEY_CURRENT_USER, kVendor), before);
    }
}

// A backup that cannot be written makes delkey and delvalue answer false and delete nothing. The
// error names a file under C:\Windows starting with "_" (no plug-in name) and carries the system's
// message.
TEST_F(RegActions, AFailedBackupKeepsTheKey) {
    // Without elevation nothing can be written into the Windows folder.
    engine.SetBackupRegistryKeys(true);
    engine.SetBackupPath("C:\\Windows");
    EXPECT_FALSE(RunLine(engine, "reg|delkey|HKCU|" + kTool));
    EXPECT_FALSE(RunLine(engine, "reg|delvalue|HKCU|" + kTool + "|*"));
    EXPECT_TRUE(value(HKEY_CURRENT_USER, kTool, "a.tmp"));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, kTool + "\\A\\A1"));
    const auto failure = std::find_if(log.lines.begin(), log.lines.end(), [](const std::string& l) {
        return l.starts_with("Aktion Registry: C:\\Windows\\_") && l.ends_with("Access is denied.");
    });
    EXPECT_NE(failure, log.lines.end());
    // A backup folder that does not exist means no backup, and the deletion goes ahead.
    engine.SetBackupPath("C:\\NoSuchFolder");
    EXPECT_TRUE(RunLine(engine, "reg|delkey|HKCU|" + kTool));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kTool));
}

// The same root and rights checks that fail in ParameterRootAndRightsErrorsEndEarly pass here.
// HKCR also takes "Default" for the unnamed value.
TEST_F(RegActionsAsAdmin, MachineWideKeysNeedAndTakeAdministratorRights) {
    EXPECT_TRUE(RunLine(engine, "reg|setvalue|HKLM|SOFTWARE\\Vendor|n|n|5"));
    EXPECT_EQ(value(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", "n")->data, MakeDwordData(5));
    EXPECT_TRUE(RunLine(engine, "reg|setvalue|HKCR|.xyz|Default|s|xyzfile"));
    EXPECT_EQ(value(HKEY_CLASSES_ROOT, ".xyz", "")->data, MakeSzData("xyzfile"));
    EXPECT_TRUE(RunLine(engine, "reg|delkey|HKLM|SOFTWARE\\Vendor"));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor"));
}

// The missing folders Saved and Deep are created, and the file has the same format as a backup.
TEST_F(RegActions, ExportLinesWriteTheKeyAndCreateTheirFolder) {
    const std::string file = "C:\\Users\\User\\Documents\\Saved\\Deep\\tool.reg";
    EXPECT_TRUE(RunLine(engine, "regex|EXPORT|HKCU|" + kTool + "\\A|" + file));
    EXPECT_EQ(ReadWholeFile(&machine.files(), file),
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\Vendor\\Tool\\A]\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\Vendor\\Tool\\A\\A1]\r\n\"v\"=\"1\"\r\n\r\n");
    EXPECT_EQ(log.lines, (Lines{"AkTION: Start", "Aktion Registry-Export: Start",
                                "Aktion Registry-Export: Typ Export",
                                "Aktion Registry-Export: Ende", "Aktion: ENDE"}));
    // A missing key and a simulation write nothing and succeed.
    EXPECT_TRUE(RunLine(engine, "regex|export|HKCU|Software\\Missing|C:\\Users\\User\\m.reg"));
    engine.SetReport(true);
    EXPECT_TRUE(RunLine(engine, "regex|export|HKCU|" + kTool + "|C:\\Users\\User\\New\\r.reg"));
    EXPECT_FALSE(machine.files().fileExists("C:\\Users\\User\\m.reg"));
    EXPECT_FALSE(machine.files().directoryExists("C:\\Users\\User\\New"));
}

// "regex|export" fails before the "Typ Export" line, the four-field export after it. A folder
// under C:\Windows cannot be created without elevation. A missing file and a folder both give the
// same import error with the path appended. Only the unknown type logs "Ende".
TEST_F(RegActions, ExportAndImportLineErrors) {
    struct Case {
        std::string line;
        Lines messages;
    } cases[] = {
        {"regex|export", {"Aktion Registry-Export: Fehler - nicht genügend Parameter"}},
        {"regex|export|HKCU|x",
         {"Aktion Registry-Export: Typ Export",
          "Aktion Registry-Export: Fehler - nicht genügend Parameter"}},
        {"regex|export|HKU|x|C:\\x.reg",
         {"Aktion Registry-Export: Typ Export",
          "Aktion Registry-Export: Fehler - unbekannter HKEYHKU"}},
        {"regex|export|HKCU|" + kTool + "|C:\\Windows\\Sub\\x.reg",
         {"Aktion Registry-Export: Typ Export",
          "Aktion Registry-Export: Fehler - Kann Zielpfad nicht erstellen"}},
        {"regex|import|C:\\missing.reg",
         {"Aktion Registry-Export: Fehler - Quelldatei existiert nicht"
          "C:\\missing.reg"}},
        {"regex|import|C:\\Users",
         {"Aktion Registry-Export: Fehler - Quelldatei existiert nichtC:\\Users"}},
        {"regex|restore|x",
         {"Aktion Registry-Export: Fehler - unbekannter Typ restore",
          "Aktion Registry-Export: Ende"}},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        EXPECT_FALSE(RunLine(engine, c.line)) << c.line;
        Lines expected{"AkTION: Start", "Aktion Registry-Export: Start"};
        expected.insert(expected.end(), c.messages.begin(), c.messages.end());
        expected.push_back("Aktion: ENDE");
        EXPECT_EQ(log.lines, expected) << c.line;
    }
}

// Report mode answers true but imports nothing. The real import accepts LF line ends and reads
// dword:00000010 as 16.
TEST_F(RegActions, ImportLinesImportUnlessSimulatedAndRaiseOnBadFiles) {
    const std::string file =
        box.writeTextFile("C:\\Users\\User\\in.reg",
                          "Windows Registry Editor Version 5.00\n\n"
                          "[HKEY_CURRENT_USER\\Software\\Imported]\n\"v\"=dword:00000010\n");
    engine.SetReport(true);
    EXPECT_TRUE(RunLine(engine, "regex|import|" + file));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\Imported"));
    engine.SetReport(false);
    EXPECT_TRUE(RunLine(engine, "regex|IMPORT|" + file));
    EXPECT_EQ(value(HKEY_CURRENT_USER, "Software\\Imported", "v")->data, MakeDwordData(16));

    box.writeTextFile(file, "Windows Registry Editor Version 5.00\n"
                            "[HKEY_CURRENT_USER\\Software\\Bad]\n\"v\"=\"1\"\nnonsense\n");
    // Software\Bad is never created although its line comes before "nonsense", so a bad file
    // changes nothing before the throw.
    EXPECT_THROW(RunLine(engine, "regex|import|" + file), ERegFileError);
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\Bad"));

    // A FIFO would wait for a writer: refused at once.
    const std::string folder = *box.machine().files().resolve("C:\\Users\\User", Access::Read);
    ASSERT_EQ(mkfifo((folder + "/pipe.reg").c_str(), 0644), 0);
    // A FIFO is refused by throwing EInOutError out of RunLine.
    EXPECT_THROW(RunLine(engine, "regex|import|C:\\Users\\User\\pipe.reg"), EInOutError);
}
