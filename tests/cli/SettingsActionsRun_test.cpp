// tralvine-plugin run with INI lines, browser tweaks and special functions on fresh machines:
// the printed lines and the files afterwards; the same plug-in simulated leaves every byte of
// the drive and every registry value as it was.
#include "platform/machine/Machine.h"
#include "tests/cli/support/CliProcess.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Matches whole printed lines only; a line that merely contains the text does not count.
bool Has(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Each test works in its own temporary folder. No Machine object is kept between steps: each
// helper opens the machine from its folder and drops it on return.
class SettingsActionsRun : public ::testing::Test {
protected:
    void SetUp() override {
        temp_ = std::make_unique<test_support::TempFolder>("tralvine-settings");
        scratch = temp_->path();
        // Opened elevated once to set the machine up and read %APPDATA%, then released when SetUp
        // ends.
        auto machine = platform::Machine::open(scratch / "machine", {.elevated = true});
        appData = machine->expandEnvironmentStrings("%APPDATA%");
    }

    // Turns a Windows path into the host file behind it, creating the parent folders first;
    // ForCreate lets the file itself be missing. The folders it creates do not upset driveFiles,
    // which counts regular files only.
    std::string hostPath(const std::string& windowsPath) {
        auto machine = platform::Machine::open(scratch / "machine");
        machine->files().forceDirectories(windowsPath.substr(0, windowsPath.rfind('\\')));
        return *machine->files().resolve(windowsPath, platform::Access::Read,
                                         platform::ResolveMode::ForCreate);
    }
    void put(const std::string& windowsPath, const std::string& bytes) {
        // Writes the bytes exactly, with no newline translation.
        std::ofstream(hostPath(windowsPath), std::ios::binary) << bytes;
    }
    std::string content(const std::string& windowsPath) {
        std::stringstream text;
        text << std::ifstream(hostPath(windowsPath), std::ios::binary).rdbuf();
        return text.str();
    }
    // Every file of the drive with its bytes.
    std::map<std::string, std::string> driveFiles() {
        std::map<std::string, std::string> files;
        // Keys are host paths as the iterator spells them. Erasing an entry by hostPath below only
        // works when the resolved path has the same spelling.
        for (const auto& entry : fs::recursive_directory_iterator(scratch / "machine" / "drive_c"))
            if (entry.is_regular_file()) {
                std::stringstream text;
                text << std::ifstream(entry.path(), std::ios::binary).rdbuf();
                files[entry.path().string()] = text.str();
            }
        return files;
    }

    // Every key and value of the registry, one text per value.
    std::set<std::string> registryValues() {
        auto machine = platform::Machine::open(scratch / "machine");
        std::set<std::string> values;
        // walk is a std::function so the lambda can call itself for each subkey.
        std::function<void(const platform::RegKey&)> walk = [&](const platform::RegKey& key) {
            platform::RegValue value;
            // Both loops stop at the first index that does not return ERROR_SUCCESS. A subkey that
            // cannot be opened for reading is skipped along with its whole subtree.
            for (uint32_t i = 0; key.enumValue(i, value) == platform::ERROR_SUCCESS; ++i)
                values.insert(key.path() + "|" + value.name + "|" + std::to_string(value.type) +
                              "|" + value.data);
            std::string name;
            for (uint32_t i = 0; key.enumKey(i, name) == platform::ERROR_SUCCESS; ++i) {
                platform::RegKey sub;
                if (key.openKey(name, platform::KEY_READ, sub) == platform::ERROR_SUCCESS)
                    walk(sub);
            }
        };
        // Only HKEY_LOCAL_MACHINE and HKEY_USERS are walked.
        for (uint32_t root : {platform::HKEY_LOCAL_MACHINE, platform::HKEY_USERS})
            walk(machine->registry().root(root));
        return values;
    }

    // Without options the plug-in is simulated; "--real" makes it change the machine. lines is
    // replaced by the printed lines of this run.
    int run(const std::string& pluginText, std::vector<std::string> options, Lines& lines) {
        const cli_testing::CliResult result =
            cli_testing::RunPlugin(scratch, scratch / "machine", pluginText, options);
        lines = result.lines();
        return result.status;
    }

    std::unique_ptr<test_support::TempFolder> temp_;
    fs::path scratch;
    std::string appData;
};

// Action1 removes a whole section and Action2 removes the values matching File*. Actions 3 and 4
// set Tips to 0 with the b kind and Name with the s kind.
const char* const kIniPlugin = "[1]\n"
                               "Name=Einstellungen\n"
                               "Action1=ini|delsection|%APPDATA%\\App\\app.ini|History\n"
                               "Action2=ini|delvalue|%APPDATA%\\App\\app.ini|Recent|File*\n"
                               "Action3=ini|setvalue|%APPDATA%\\App\\app.ini|Options|Tips|b|0\n"
                               "Action4=ini|setvalue|%APPDATA%\\App\\app.ini|Options|Name|s|Grün\n";
// The file uses CRLF line ends, and the expected result keeps them.
const char* const kIniFile = "[Recent]\r\nFile1=a\r\nFile2=b\r\nKeep=1\r\n"
                             "[History]\r\nx=1\r\n[Options]\r\nTips=1\r\n";

TEST_F(SettingsActionsRun, IniLinesRealAndSimulated) {
    const std::string ini = appData + "\\App\\app.ini";
    put(ini, kIniFile);
    const auto before = driveFiles();
    Lines lines;
    // The simulated run comes first on the same file, so the real run below still starts from
    // kIniFile.
    EXPECT_EQ(run(kIniPlugin, {}, lines), 0);
    EXPECT_TRUE(Has(lines, "Lösche Anteile aus Initialisierungsdatei"));
    EXPECT_TRUE(Has(lines, "Lösche Wert aus Initialisierungsdatei"));
    EXPECT_TRUE(Has(lines, "Schreibe Wert in Initialisierungsdatei"));
    EXPECT_TRUE(driveFiles() == before);

    EXPECT_EQ(run(kIniPlugin, {"--real"}, lines), 0);
    EXPECT_TRUE(Has(lines, "IniSetValue: Valuekind recognized as FALSE"));
    EXPECT_TRUE(Has(lines, "IniSetValue: Valuekind String recognized"));
    EXPECT_EQ(lines.back(), "ENDE");
    // History is gone, File1 and File2 are removed while Keep stays, Tips is overwritten in place,
    // and Name is appended to Options. The ü of the plug-in text lands in the file as the single
    // byte 0xFC.
    EXPECT_EQ(content(ini), "[Recent]\r\nKeep=1\r\n[Options]\r\nTips=0\r\nName=Gr\xFCn\r\n");
}

TEST_F(SettingsActionsRun, BrowserTweaksRealAndSimulated) {
    auto machine = platform::Machine::open(scratch / "machine");
    const std::string base =
        machine->expandEnvironmentStrings("%LOCALAPPDATA%\\Google\\Chrome\\User Data\\");
    machine.reset();
    // The é is stored raw in the input file.
    put(base + "Local State", R"({"user_experience_metrics":{"client_id":"c-1"},"x":"é"})");
    put(base + "Default\\Preferences", R"({"search":{}})");
    const char* plugin = "[1]\nName=Browser\nAction1=intern_1\nAction2=intern_5\n";
    const auto before = driveFiles();
    Lines lines;
    EXPECT_EQ(run(plugin, {}, lines), 0);
    EXPECT_TRUE(Has(lines, "Schreibe geänderte Client_ID Daten"));
    EXPECT_TRUE(Has(lines, "Schreibe geänderte Fehlerseiten Daten"));
    EXPECT_TRUE(driveFiles() == before);

    EXPECT_EQ(run(plugin, {"--real"}, lines), 0);
    // The real run does not print the simulated write line.
    EXPECT_FALSE(Has(lines, "Schreibe geänderte Client_ID Daten"));
    const std::string hidden = R"({"user_experience_metrics":{"client_id_":"c-1",)"
                               R"("client_id_timestamp_":"","ongoing_logs_":""},"x":"\u00e9"})";
    EXPECT_EQ(content(base + "Local State"), hidden);
    // The same text is also written to Local State.tmp next to the original.
    EXPECT_EQ(content(base + "Local State.tmp"), hidden);
    // Preferences gains an alternate_error_pages object, with enabled written as the string
    // "false".
    EXPECT_EQ(content(base + "Default\\Preferences"),
              R"({"search":{},"alternate_error_pages":{"enabled":"false"}})");
}

TEST_F(SettingsActionsRun, SpecialFunctionCleansExactlyItsCategory) {
    auto machine = platform::Machine::open(scratch / "machine");
    const std::string explorer =
        machine->expandEnvironmentStrings("%LOCALAPPDATA%\\Microsoft\\Windows\\Explorer\\");
    const std::string windows = machine->windowsDirectory();
    machine.reset();
    // The two thumbcache files are to be cleaned; iconcache_32.db and setupact.log are controls
    // that must survive.
    for (const std::string& file : {explorer + "thumbcache_32.db", explorer + "thumbcache_256.db",
                                    explorer + "iconcache_32.db", windows + "\\setupact.log"})
        put(file, "x");
    const char* plugin = "[1]\nName=Miniaturbilder\nAction1=intern|SAGE_11\n";
    const auto files = driveFiles();
    // Both snapshots are taken once, before either run; the registry is compared only after the
    // simulation.
    const auto values = registryValues();

    Lines lines;
    EXPECT_EQ(run(plugin, {}, lines), 0);
    EXPECT_TRUE(Has(lines, "Spezialfunktion Miniaturbilder - Bereite vor ..."));
    EXPECT_TRUE(Has(lines, "Miniaturbilder Bereinigung (Simulation) beendet ..."));
    EXPECT_TRUE(driveFiles() == files);
    EXPECT_TRUE(registryValues() == values);

    EXPECT_EQ(run(plugin, {"--real"}, lines), 0);
    EXPECT_TRUE(Has(lines, "Vorbereitung erfolgreich, starte Bereinigung..."));
    EXPECT_TRUE(Has(lines, "Bereinigung Miniaturbilder beendet ..."));
    // The expected drive is the starting files minus the two thumbcache files, looked up by their
    // host paths.
    auto expected = files;
    for (const char* name : {"thumbcache_32.db", "thumbcache_256.db"})
        expected.erase(hostPath(explorer + name));
    EXPECT_TRUE(driveFiles() == expected);
}

} // namespace
