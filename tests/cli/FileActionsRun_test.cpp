// tralvine-plugin run --real with file and path actions on fresh machines: the printed lines and
// what is left on the machine's drive afterwards; the same plug-in simulated leaves every file.
#include "platform/machine/Machine.h"
#include "tests/cli/support/CleanupFixture.h"
#include "tests/cli/support/CliProcess.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class FileActionsRun : public ::testing::Test {
protected:
    // The temp folder is held by a pointer and reset in TearDown, so each test's machine is
    // deleted once the test ends.
    void SetUp() override {
        temp_ = std::make_unique<test_support::TempFolder>("tralvine-files");
        scratch = temp_->path();
        // Seeds the cleanup files and keeps the returned temp path. The handle is released before
        // any CLI run.
        auto machine = platform::Machine::open(scratch / "machine");
        temp = cli_testing::SeedCleanupFiles(*machine);
    }
    void TearDown() override { temp_.reset(); }

    // Opens a fresh handle on every call, so the answer reflects what the last CLI process left. A
    // path counts as present when resolving it for reading yields a value.
    bool exists(const std::string& below) {
        auto machine = platform::Machine::open(scratch / "machine");
        return machine->files().resolve(temp + "\\" + below, platform::Access::Read).has_value();
    }

    // Splits standard output into lines, replacing what `lines` held before, and answers the exit
    // status.
    int run(const std::string& pluginText, std::vector<std::string> options, Lines& lines) {
        const cli_testing::CliResult result =
            cli_testing::RunPlugin(scratch, scratch / "machine", pluginText, options);
        lines.clear();
        std::istringstream out(result.out);
        for (std::string line; std::getline(out, line);)
            lines.push_back(line);
        return result.status;
    }

    std::unique_ptr<test_support::TempFolder> temp_;
    fs::path scratch;
    std::string temp;
};

const char* const kPlugin = cli_testing::kCleanupPlugin;

bool Has(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(FileActionsRun, RealRunDestroysWhatIsNotProtected) {
    Lines lines;
    EXPECT_EQ(run(kPlugin, {"--real"}, lines), 0);
    // The two *.tmp files are deleted and keep.tmp is reported as protected; then Logs is deleted
    // and C:\Neu created.
    EXPECT_TRUE(Has(lines, "Lösche " + temp + "\\Cache\\a.tmp"));
    EXPECT_TRUE(Has(lines, "Lösche " + temp + "\\Cache\\sub\\b.tmp"));
    EXPECT_TRUE(Has(lines, "Aktion Datei: geschützt > " + temp + "\\Cache\\keep.tmp"));
    EXPECT_TRUE(Has(lines, "FileAction: Filedeletion successful"));
    EXPECT_TRUE(Has(lines, "Lösche Pfad: " + temp + "\\Logs erfolgreich"));
    EXPECT_TRUE(Has(lines, "Aktion Pfad: Erstelle Pfad C:\\Neu erfolgreich"));
    EXPECT_EQ(lines.back(), "ENDE");
    EXPECT_FALSE(exists("Cache\\a.tmp"));
    EXPECT_FALSE(exists("Cache\\sub\\b.tmp"));
    EXPECT_TRUE(exists("Cache\\sub")); // file|delete removes files only
    EXPECT_TRUE(exists("Cache\\keep.tmp"));
    EXPECT_FALSE(exists("Logs"));
}

TEST_F(FileActionsRun, SimulationAndCollectionLeaveEveryFile) {
    Lines lines;
    // With no options the run is simulated. It prints the same "Lösche" lines, but never the line
    // of a successful deletion.
    EXPECT_EQ(run(kPlugin, {}, lines), 0);
    EXPECT_TRUE(Has(lines, "Lösche " + temp + "\\Cache\\a.tmp"));
    EXPECT_TRUE(Has(lines, "Lösche Pfad " + temp + "\\Logs"));
    EXPECT_TRUE(Has(lines, "Erstelle Pfad C:\\Neu"));
    EXPECT_FALSE(Has(lines, "FileAction: Filedeletion successful"));

    // Collecting (not simulated) counts what would go: a.tmp and sub\b.tmp, then Logs.
    EXPECT_EQ(run(kPlugin, {"--real", "--collect"}, lines), 1); // createpath answers false
    // Each seeded file holds its own relative name, so its size is the name's length: 11 + 15 + 12
    // + 13 = 51 bytes.
    const std::size_t expected =
        std::string("Cache\\a.tmp").size() + std::string("Cache\\sub\\b.tmp").size() +
        std::string("Logs\\old.log").size() + std::string("Logs\\note.txt").size();
    EXPECT_EQ(lines.back(), "CollectedSize=" + std::to_string(expected));
    for (const char* name :
         {"Cache\\a.tmp", "Cache\\sub\\b.tmp", "Logs\\old.log", "Logs\\note.txt"})
        EXPECT_TRUE(exists(name)) << name;
}

TEST_F(FileActionsRun, ExpressionsBuiltOnAPathVariableProtect) {
    // The variable's value carries capitals ("C:\Users\..."); the searched path is lower-cased.
    for (const char* name : {"Cache\\keep.txt", "Cache\\gone.txt"})
        std::ofstream(*platform::Machine::open(scratch / "machine")
                           ->files()
                           .resolve(temp + "\\" + name, platform::Access::Read,
                                    platform::ResolveMode::ForCreate))
            << name;
    Lines lines;
    // With PatternMatching=1 the Protect line is a regular expression. In it, %TEMP% is followed
    // by the lower-case cache\keep.txt with its backslashes and dot escaped.
    EXPECT_EQ(run("[1]\n"
                  "Name=Muster\n"
                  "PatternMatching=1\n"
                  "Protect1=^%TEMP%\\\\cache\\\\keep\\.txt$\n"
                  "Action1=file|delete|%TEMP%\\Cache\\*.txt|x\n",
                  {"--real"}, lines),
              0);
    EXPECT_TRUE(Has(lines, "Aktion Datei: geschützt > " + temp + "\\Cache\\keep.txt"));
    EXPECT_TRUE(exists("Cache\\keep.txt"));
    EXPECT_FALSE(exists("Cache\\gone.txt"));
}

} // namespace
