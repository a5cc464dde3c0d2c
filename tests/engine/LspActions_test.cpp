// The LSP executor on fresh machines with a Winsock catalog of the test's making: removal by
// file name, full path and fingerprint with the catalog renumbered, the provider list with
// entries that have no provider, simulation, and the refusals.
#include "engine/actions/LspAction.h"
#include "system/USystemLevel.h"
#include "tests/engine/support/CurrentTestMachine.h"
#include "tests/engine/support/EngineTestMachine.h"
#include "tests/support/WinsockCatalogFixture.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>

namespace {

using namespace platform;
using engine_testing::LogCapture;
using engine_testing::RunLine;
using Lines = std::vector<std::string>;

// Registry path of the catalog entries as the log writes it; the trailing backslash lets entry
// names be appended directly.
const std::string kEntries =
    "\\SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters\\Protocol_Catalog9\\"
    "Catalog_Entries\\";
// Left unexpanded in the catalog; the logged list shows it as C:\Windows\system32\mswsock.dll, so
// the list expands %SystemRoot%.
const std::string kMswsock = "%SystemRoot%\\system32\\mswsock.dll";

// The machine is elevated unless a subclass passes false; InitSystemLevel runs on it before any
// test body.
class LspActions : public ::testing::Test {
protected:
    explicit LspActions(bool elevated = true) : test(MachineOptions{.elevated = elevated}) {
        InitSystemLevel(machine());
    }
    Machine& machine() { return test.machine(); }
    // The first and the last captured line are dropped; at least two lines have to be in log.
    Lines executorLines() const { return Lines(log.lines.begin() + 1, log.lines.end() - 1); }

    // Replaces the catalog: one entry per provider path; an empty path gives an entry without
    // "PackedCatalogItem".
    void setCatalog(const std::vector<std::string>& providers) {
        // The count is written after the entries and on its own, so a test can give a count that
        // does not follow from the entry names.
        test_support::ClearCatalog(machine());
        for (std::size_t i = 0; i < providers.size(); ++i)
            test_support::SetCatalogEntry(machine(), int(i) + 1, providers[i]);
        test_support::SetCatalogCount(machine(), uint32_t(providers.size()));
    }
    Lines catalog() { return test_support::CatalogEntries(machine()); }
    uint32_t entryCount() { return test_support::CatalogCount(machine()); }

    engine_testing::EngineTestMachine test;
    TMagicCleaner engine{test.machine()};
    LogCapture log{engine};
};

// The file name is compared without the folder and without case, so both C:\LSP\x.dll at 4 and
// C:\Other\X.DLL at 7 go; the eight left are renumbered 1 to 8 and the count becomes 8.
TEST_F(LspActions, FileNameRemovesEveryMatchAndRenumbersTheRest) {
    setCatalog({kMswsock, kMswsock, kMswsock, "C:\\LSP\\x.dll", "%SystemRoot%\\system32\\a.dll",
                kMswsock, "C:\\Other\\X.DLL", "C:\\LSP\\b.dll", "C:\\LSP\\c.dll", kMswsock});
    EXPECT_TRUE(RunLine(engine, "lsp|KILL|filename|x.dll"));
    EXPECT_EQ(catalog(),
              (Lines{"000000000001=" + kMswsock, "000000000002=" + kMswsock,
                     "000000000003=" + kMswsock, "000000000004=%SystemRoot%\\system32\\a.dll",
                     "000000000005=" + kMswsock, "000000000006=C:\\LSP\\b.dll",
                     "000000000007=C:\\LSP\\c.dll", "000000000008=" + kMswsock}));
    EXPECT_EQ(entryCount(), 8u);

    // Every entry is logged as found, with %SystemRoot% expanded; keys are deleted from the
    // highest number down, 7 before 4.
    const std::string mswsock = "LSPAction: entry found C:\\Windows\\system32\\mswsock.dll";
    const Lines expected = {"LSPAction: START",
                            "LSPAction: START GetLSPDLLList",
                            mswsock,
                            mswsock,
                            mswsock,
                            "LSPAction: entry found C:\\LSP\\x.dll",
                            "LSPAction: entry found C:\\Windows\\system32\\a.dll",
                            mswsock,
                            "LSPAction: entry found C:\\Other\\X.DLL",
                            "LSPAction: entry found C:\\LSP\\b.dll",
                            "LSPAction: entry found C:\\LSP\\c.dll",
                            mswsock,
                            "LSPAction: END GetLSPDLLList",
                            "LSPAction: LSPKill Recognition by FILENAME ",
                            "LSPAction: START RemoveLSPs",
                            "LSPAction: CHECKPoint inKill not nil",
                            "LSPAction: CHECKPoint inKill valid",
                            "LSPAction: delete key " + kEntries + "000000000007",
                            "LSPAction: delete key " + kEntries + "000000000004",
                            "LSPAction: reorganize LSP",
                            "LSPAction: recalculate Entries",
                            "LSPAction: LSP successfully removed x.dll",
                            "LSPAction: END"};
    EXPECT_EQ(executorLines(), expected);
}

// Keys 1, 2, 4 and 5 with a count of 4: x.dll sits at key 4, the third position, and key 4 is the
// one removed; the rest become 1 to 3.
TEST_F(LspActions, AGapInTheNumberingRemovesTheEntryThatMatched) {
    test_support::ClearCatalog(machine());
    test_support::SetCatalogEntry(machine(), 1, "C:\\LSP\\a.dll");
    test_support::SetCatalogEntry(machine(), 2, "C:\\LSP\\b.dll");
    test_support::SetCatalogEntry(machine(), 4, "C:\\LSP\\x.dll");
    test_support::SetCatalogEntry(machine(), 5, "C:\\LSP\\c.dll");
    test_support::SetCatalogCount(machine(), 4);
    EXPECT_TRUE(RunLine(engine, "lsp|kill|filename|x.dll"));
    EXPECT_EQ(catalog(), (Lines{"000000000001=C:\\LSP\\a.dll", "000000000002=C:\\LSP\\b.dll",
                                "000000000003=C:\\LSP\\c.dll"}));
    EXPECT_EQ(entryCount(), 3u);
}

TEST_F(LspActions, FullPathAndFingerprintRemoveTheirEntries) {
    test.writeFile("C:\\LSP\\hashed.dll", "the provider to remove");
    test.writeFile("C:\\LSP\\other.dll", "another provider");
    std::string error;
    // Fingerprints taken from the engine itself, so the expected log lines hold the same text the
    // action compares.
    const std::string print = engine.FileFingerprint("C:\\LSP\\hashed.dll", error);
    const std::string otherPrint = engine.FileFingerprint("C:\\LSP\\other.dll", error);
    setCatalog({"C:\\LSP\\first.dll", kMswsock, "C:\\LSP\\other.dll", "C:\\LSP\\hashed.dll"});

    // The whole path is compared as a file name, without regard to case.
    EXPECT_TRUE(RunLine(engine, "lsp|kill|FULLPATH|c:\\lsp\\FIRST.dll"));
    EXPECT_EQ(catalog(), (Lines{"000000000001=" + kMswsock, "000000000002=C:\\LSP\\other.dll",
                                "000000000003=C:\\LSP\\hashed.dll"}));
    EXPECT_EQ(entryCount(), 3u);

    // Files that do not exist (mswsock.dll) are not fingerprinted.
    log.lines.clear();
    // Upper-casing the fingerprint shows that the HASH comparison ignores case.
    const std::string upper = [&] {
        std::string text = print;
        for (char& c : text)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return text;
    }();
    EXPECT_TRUE(RunLine(engine, "lsp|kill|HASH|" + upper));
    EXPECT_EQ(catalog(), (Lines{"000000000001=" + kMswsock, "000000000002=C:\\LSP\\other.dll"}));
    EXPECT_EQ(entryCount(), 2u);
    const Lines lines = executorLines();
    // The log slice from the recognition line up to RemoveLSPs: only other.dll and hashed.dll get
    // checks, first.dll being gone already and mswsock.dll not existing on the test machine.
    const Lines checks(
        std::find(lines.begin(), lines.end(), "LSPAction: LSPKill Recognition by HASH"),
        std::find(lines.begin(), lines.end(), "LSPAction: START RemoveLSPs"));
    EXPECT_EQ(checks,
              (Lines{"LSPAction: LSPKill Recognition by HASH",
                     "LSPAction: CHECKPoint UID is " + otherPrint + " checked against " + upper,
                     "LSPAction: CHECKPoint no UID match " + otherPrint + "<--->" + upper,
                     "LSPAction: CHECKPoint UID is " + print + " checked against " + upper,
                     "LSPAction: CHECKPoint UID match"}));
}

TEST_F(LspActions, EntriesWithoutProviderKeepThePositionsAligned) {
    // Empty strings make entries 2 and 4 without a provider.
    setCatalog({kMswsock, "", "C:\\LSP\\x.dll", ""});
    TStringList list;
    EXPECT_TRUE(GetLSPDLLList(engine, list));
    // Each entry without a provider appears as "uns", so list position i still stands for entry
    // i+1.
    EXPECT_EQ(list.Text(),
              "C:\\Windows\\system32\\mswsock.dll\r\nuns\r\nC:\\LSP\\x.dll\r\nuns\r\n");

    // Entry 3 goes and the two empty entries survive, renumbered, as lines with nothing after "=".
    EXPECT_TRUE(RunLine(engine, "lsp|kill|FILENAME|x.dll"));
    EXPECT_EQ(catalog(), (Lines{"000000000001=" + kMswsock, "000000000002=", "000000000003="}));
}

TEST_F(LspActions, RemoveLSPsReportsNumbersThatAreNotThere) {
    setCatalog({kMswsock, "C:\\LSP\\x.dll"});
    // An empty list answers false after the two checkpoint lines and deletes nothing.
    EXPECT_FALSE(RemoveLSPs(engine, {}));
    EXPECT_EQ(log.lines,
              (Lines{"LSPAction: START RemoveLSPs", "LSPAction: CHECKPoint inKill not nil"}));
    log.lines.clear();
    // Number 9 does not exist and logs the system's error text, yet entry 1 is still deleted, the
    // result is true, and x.dll becomes entry 1 with a count of 1.
    EXPECT_TRUE(RemoveLSPs(engine, {9, 1}));
    EXPECT_EQ(log.lines[2], "LSPAction: CHECKPoint inKill valid");
    EXPECT_EQ(log.lines[3], "LSPAction: error couldn't remove LSP " + kEntries +
                                "000000000009 The system cannot find the file specified.");
    EXPECT_EQ(catalog(), Lines{"000000000001=C:\\LSP\\x.dll"});
    EXPECT_EQ(entryCount(), 1u);
}

TEST_F(LspActions, LinesThatRemoveNothing) {
    setCatalog({kMswsock, "C:\\LSP\\x.dll"});
    const Lines before = catalog();
    // Lines that leave the catalog as it was, each with its report mode, result and log; the
    // simulation answers true and logs only its German line.
    const struct {
        const char* line;
        bool report;
        bool result;
        Lines lines; // after "LSPAction: START"
    } cases[] = {
        {"lsp|kill", false, false, {"LSPAction: error not enough params"}},
        {"lsp|kill|FILENAME", false, false, {"LSPAction: error not enough params"}},
        {"lsp|remove|FILENAME|x.dll",
         false,
         false,
         {"LSPAction: error unknown actiontypelsp|remove|FILENAME|x.dll", "LSPAction: END"}},
        {"lsp|kill|NAME|x.dll", false, false, {"LSPAction: error unknown RecognitionTypeNAME"}},
        {"lsp|kill|FILENAME|x.dll", true, true, {"Lösche Layered Service Provider"}},
    };
    // Parameter errors end without an "END" line, while an unknown action type still logs it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        engine.SetReport(c.report);
        log.lines.clear();
        EXPECT_EQ(RunLine(engine, c.line), c.result);
        Lines expected = {"LSPAction: START"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(executorLines(), expected);
    }
    // Nothing matched: reported, but the action answers true.
    engine.SetReport(false);
    log.lines.clear();
    EXPECT_TRUE(RunLine(engine, "lsp|kill|FILENAME|none.dll"));
    const Lines lines = executorLines();
    // Only the last five lines are compared, since the catalog listing in front of them is covered
    // by other tests.
    EXPECT_EQ(Lines(lines.end() - 5, lines.end()),
              (Lines{"LSPAction: LSPKill Recognition by FILENAME ", "LSPAction: START RemoveLSPs",
                     "LSPAction: CHECKPoint inKill not nil",
                     "LSPAction: error could not remove LSP none.dll", "LSPAction: END"}));
    // Also shows that the simulated kill earlier removed nothing.
    EXPECT_EQ(catalog(), before);
}

TEST_F(LspActions, AMachineWithoutCatalogRemovesNothing) {
    // A full-rights handle deletes the entries key; deleteTree has to return 0 before the test
    // goes on.
    auto admin = machine().registry().withFullRights();
    ASSERT_EQ(admin->deleteTree(HKEY_LOCAL_MACHINE,
                                "SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters\\"
                                "Protocol_Catalog9\\Catalog_Entries"),
              0u);
    // Without the key the list is empty, the kill finds nothing to remove, and the action still
    // answers true.
    EXPECT_TRUE(RunLine(engine, "lsp|kill|FILENAME|x.dll"));
    EXPECT_EQ(executorLines(),
              (Lines{"LSPAction: START", "LSPAction: START GetLSPDLLList",
                     "LSPAction: Couldn't Open Key " + kEntries, "LSPAction: END GetLSPDLLList",
                     "LSPAction: LSPKill Recognition by FILENAME ", "LSPAction: START RemoveLSPs",
                     "LSPAction: CHECKPoint inKill not nil",
                     "LSPAction: error could not remove LSP x.dll", "LSPAction: END"}));
}

class LspActionsStandardUser : public LspActions {
protected:
    // Same fixture on a machine that is not elevated.
    LspActionsStandardUser() : LspActions(false) {}
};

// In both modes the action stops at the rights check with a single line, and the catalog stays as
// it was.
TEST_F(LspActionsStandardUser, NeedsAdministratorRights) {
    const Lines before = catalog();
    for (bool report : {false, true}) {
        engine.SetReport(report);
        log.lines.clear();
        EXPECT_FALSE(RunLine(engine, "lsp|kill|FILENAME|mswsock.dll"));
        EXPECT_EQ(executorLines(), Lines{"LSPAction: Admin Privilegies required"});
    }
    EXPECT_EQ(catalog(), before);
}

} // namespace
