// The special functions on fresh machines: the markers the handler takes and refuses, the
// simulation, a user without the right to mark categories, a category this Windows version
// lacks, the profile written for every category, and a real clean-up of exactly one category.
#include "platform/machine/DiskCleanup.h"
#include "platform/machine/RegistryPaths.h"
#include "platform/registry/RegValueData.h"
#include "testbench/DiskCleanupSpecialFunctions.h"
#include "tests/support/TestMachine.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

using Lines = std::vector<std::string>;

// Seeds one file for each of three clean-up categories, thumbnail cache, icon cache and queued
// error reports, so a test can see which category a run touched.
class SpecialFunctions : public ::testing::Test {
protected:
    // Elevated by default; SpecialFunctionsUnelevated passes false.
    explicit SpecialFunctions(bool elevated = true) : test({.elevated = elevated}) {
        const std::string explorer =
            machine().expandEnvironmentStrings("%LOCALAPPDATA%\\Microsoft\\Windows\\Explorer");
        thumbnails = test.writeFile(explorer + "\\thumbcache_96.db", "t");
        icons = test.writeFile(explorer + "\\iconcache_96.db", "i");
        report = test.writeFile(
            machine().expandEnvironmentStrings("%ProgramData%\\Microsoft\\Windows\\WER\\"
                                               "ReportQueue\\r.wer"),
            "r");
    }
    Machine& machine() { return test.machine(); }
    // Collects every output line through the callback; true as the last argument gives the
    // simulation lines, as MarkersAndSimulation shows.
    Lines run(const std::string& action, bool report) {
        Lines lines;
        MagicCleanerDoInternAction(
            machine(), [&](const std::string& line) { lines.push_back(line); }, action, report);
        return lines;
    }
    bool exists(const std::string& path) { return machine().files().fileExists(path); }
    // The profile's marker of a category; nothing when it has none.
    std::optional<uint32_t> marker(const std::string& category) {
        // Reads the StateFlags value of profile 3762 under the category's key; a missing key or a
        // missing value both give nothing.
        RegKey key;
        uint32_t type = 0;
        std::string data;
        if (machine().registry().openKey(HKEY_LOCAL_MACHINE,
                                         std::string(regpath::kVolumeCaches) + "\\" + category,
                                         KEY_READ, key) != ERROR_SUCCESS ||
            key.queryValue(StateFlagsValueName(3762), type, data) != ERROR_SUCCESS)
            return std::nullopt;
        return ReadDwordData(data);
    }

    test_support::TestMachine test;
    std::string thumbnails, icons, report;
};

class SpecialFunctionsUnelevated : public SpecialFunctions {
protected:
    SpecialFunctionsUnelevated() : SpecialFunctions(false) {}
};

// "intern" and "SAGE_" match in any case. Numbers from 0 to 16 are defined; 17, -1, non-digits, an
// empty number and a trailing field are rejected. Actions without "|" or without the underscore
// produce no output.
TEST_F(SpecialFunctions, MarkersAndSimulation) {
    const Lines undefined{"Fehler: Spezialfunktion nicht definiert ..."};
    const std::pair<const char*, Lines> cases[] = {
        {"intern|SAGE_11",
         {"Spezialfunktion Miniaturbilder - Bereite vor ...",
          "Miniaturbilder Bereinigung (Simulation) beendet ..."}},
        {"intern|sage_3",
         {"Spezialfunktion Alte Checkdisk Dateien - Bereite vor ...",
          "Alte Checkdisk Dateien Bereinigung (Simulation) beendet ..."}},
        {"Intern|Sage_0",
         {"Spezialfunktion Alte Setup Dateien - Bereite vor ...",
          "Alte Setup Dateien Bereinigung (Simulation) beendet ..."}},
        {"intern|SAGE_17", undefined},
        {"intern|SAGE_-1", undefined},
        {"intern|SAGE_x", undefined},
        {"intern|SAGE_", undefined},
        {"intern|SAGE_3|more", undefined},
        {"intern_9", {}},
        {"intern|SAGE11", {}},
    };
    for (const auto& [action, lines] : cases)
        EXPECT_EQ(run(action, true), lines) << action;
    // After all the simulations, no marker was written and the thumbnail file is still there.
    EXPECT_EQ(marker("Thumbnail Cache"), std::nullopt);
    EXPECT_TRUE(exists(thumbnails));
}

TEST_F(SpecialFunctionsUnelevated, NoRightToMarkCategories) {
    // Without elevation the markers cannot be written. The run reports the failed preparation and
    // deletes nothing.
    EXPECT_FALSE(PrepareSageFlags(machine(), 11));
    EXPECT_EQ(run("intern|SAGE_11", false),
              (Lines{"Spezialfunktion Miniaturbilder - Bereite vor ...",
                     "Fehler Vorbereitung zum Entfernen Miniaturbilder nicht möglich"}));
    EXPECT_TRUE(exists(thumbnails));
    EXPECT_EQ(marker("Thumbnail Cache"), std::nullopt);
}

TEST_F(SpecialFunctions, CategoryThisWindowsLacks) {
    // A marker of 2 is left on another category first, to show that a failed preparation does not
    // leave it on.
    test.setDword(HKEY_LOCAL_MACHINE, std::string(regpath::kVolumeCaches) + "\\Thumbnail Cache",
                  StateFlagsValueName(3762), 2);
    EXPECT_EQ(run("intern|SAGE_9", false),
              (Lines{"Spezialfunktion Systemwiederherstellungspunkte - Bereite vor ...",
                     "Fehler Vorbereitung zum Entfernen Systemwiederherstellungspunkte nicht "
                     "möglich"}));
    // The profile was rewritten with nothing on, and the clean-up did not run.
    EXPECT_EQ(marker("Thumbnail Cache"), 0u);
    EXPECT_TRUE(exists(thumbnails));
    // Numbers outside 0 to 16 are refused before anything is written.
    EXPECT_FALSE(PrepareSageFlags(machine(), -1));
    EXPECT_FALSE(PrepareSageFlags(machine(), 17));
}

TEST_F(SpecialFunctions, AllMarksEveryCategory) {
    test.setString(HKEY_LOCAL_MACHINE, std::string(regpath::kVolumeCaches) + "\\Not A Category",
                   "Folder", "C:\\");
    // Number 16 marks each real category with 2. A subkey holding only a Folder value gets no
    // marker, and no "All" key is created.
    EXPECT_TRUE(PrepareSageFlags(machine(), 16));
    for (const char* category : {"Thumbnail Cache", "Recycle Bin", "Update Cleanup"})
        EXPECT_EQ(marker(category), 2u) << category;
    EXPECT_EQ(marker("Not A Category"), std::nullopt);
    EXPECT_EQ(marker("All"), std::nullopt);
}

TEST_F(SpecialFunctions, RealRunCleansTheOneCategory) {
    // A real run deletes the thumbnail file only. The icon cache and the queued report stay, and
    // only Thumbnail Cache is marked 2 while the others are set to 0.
    EXPECT_EQ(run("intern|SAGE_11", false),
              (Lines{"Spezialfunktion Miniaturbilder - Bereite vor ...",
                     "Vorbereitung erfolgreich, starte Bereinigung...",
                     "Bereinigung Miniaturbilder beendet ..."}));
    EXPECT_FALSE(exists(thumbnails));
    EXPECT_TRUE(exists(icons));
    EXPECT_TRUE(exists(report));
    EXPECT_EQ(marker("Thumbnail Cache"), 2u);
    EXPECT_EQ(marker("Windows Error Reporting Files"), 0u);

    // Without the clean-up program the wait ends at once and the end line follows.
    ASSERT_TRUE(machine().files().deleteFile(machine().systemDirectory() + "\\CleanMgr.exe"));
    EXPECT_EQ(run("intern|SAGE_14", false).back(),
              "Bereinigung Windows Fehlerreport-Dateien beendet ...");
    // With the program gone, category 14's report file is left in place.
    EXPECT_TRUE(exists(report));
}

} // namespace
