// tralvine-plugin run with COM, LSP and wait actions on fresh elevated machines: each kind of
// COM server registered and unregistered, Winsock providers removed by file name, full path and
// fingerprint with the catalog renumbered, the wait's pause, and a simulation changing nothing.
#include "engine/UMagicCleaner.h"
#include "tests/cli/support/CliProcess.h"
#include "tests/support/ComFixtures.h"
#include "tests/support/MachinePrograms.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WinsockCatalogFixture.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>

namespace {

using namespace platform;
using Lines = std::vector<std::string>;
using test_support::ComServerTrace;

// Used as the type library's GUID, and so as the name of its key below TypeLib.
const std::string kGuid = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

class ComLspWaitRun : public ::testing::Test {
protected:
    // Every test gets a fresh elevated machine. The guard is declared after the machine, so it is
    // destroyed before it, while the temp folder, declared first, goes last.
    void SetUp() override {
        machine = Machine::open(temp.path() / "machine", MachineOptions{.elevated = true});
        guard = std::make_unique<test_support::MachineProcessGuard>(*machine);
    }
    // real=false leaves out --real, which makes the run a simulation.
    cli_testing::CliResult run(const std::string& plugin, bool real = true) {
        return cli_testing::RunPlugin(temp.path(), temp.path() / "machine", plugin,
                                      real ? std::vector<std::string>{"--real"}
                                           : std::vector<std::string>{});
    }
    static bool Has(const Lines& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // openKey answers 0 on success, so a key counts as present only when it can be opened for
    // reading.
    bool keyExists(uint32_t root, const std::string& key) {
        RegKey opened;
        return machine->registry().openKey(root, key, KEY_READ, opened) == 0;
    }
    // Installs an in-process DLL server, a local EXE server and an MSFT type library. Major
    // version 3 shows up as the key 3.0 once the library is registered.
    void installServers() {
        test_support::InstallComServerLibrary(*machine, "C:\\Lib\\server.dll");
        test_support::InstallLocalServer(*machine, "C:\\Lib\\server.exe");
        TypeLibAttributes library;
        library.guid = *ParseGuid(kGuid);
        library.majorVersion = 3;
        library.name = "WidgetLib";
        ASSERT_TRUE(machine->files().writeFile("C:\\Lib\\widget.tlb",
                                               test_support::MsftTypeLibBytes(library)));
    }
    // The catalog entries, then the entry count value.
    Lines catalog() {
        // The entries come first and the count line last, so a single list comparison checks both
        // the numbering and the count.
        Lines lines = test_support::CatalogEntries(*machine);
        lines.push_back("Num_Catalog_Entries=" +
                        std::to_string(test_support::CatalogCount(*machine)));
        return lines;
    }
    // Sets the count to this entry's number. Calls must therefore go in ascending order, so that
    // the last call leaves the right total.
    void addProvider(int number, const std::string& path) {
        test_support::SetCatalogEntry(*machine, number, path);
        test_support::SetCatalogCount(*machine, uint32_t(number));
    }

    test_support::TempFolder temp{"tralvine-com"};
    std::unique_ptr<Machine> machine;
    std::unique_ptr<test_support::MachineProcessGuard> guard;
};

TEST_F(ComLspWaitRun, RegistersAndUnregistersEachKindOfServer) {
    installServers();
    const std::string typeLibKey = "TypeLib\\" + kGuid;
    const cli_testing::CliResult registered = run("[1]\nName=COM\n"
                                                  "Action1=com|register|C:\\Lib\\server.dll\n"
                                                  "Action2=com|register|C:\\Lib\\widget.tlb\n"
                                                  "Action3=com|register|C:\\Lib\\server.exe\n");
    EXPECT_EQ(registered.status, 0) << registered.out << registered.err;
    const Lines lines = registered.lines();
    // Each of the three registrations prints this line once.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Registriere COM Objekt"), 3);
    EXPECT_EQ(ComServerTrace(*machine, "C:\\Lib\\server.dll"), Lines{"DllRegisterServer"});
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, typeLibKey + "\\3.0\\0\\win32"));
    // The EXE server records its calls itself, so the test waits until its trace holds one entry.
    EXPECT_EQ(test_support::WaitForComServerTrace(*machine, "C:\\Lib\\server.exe", 1),
              Lines{"/regserver"});

    const cli_testing::CliResult unregistered = run("[1]\nName=COM\n"
                                                    "Action1=com|unregister|C:\\Lib\\server.dll\n"
                                                    "Action2=com|unregister|C:\\Lib\\widget.tlb\n"
                                                    "Action3=com|unregister|C:\\Lib\\server.exe\n");
    EXPECT_EQ(unregistered.status, 0) << unregistered.out << unregistered.err;
    EXPECT_TRUE(
        Has(unregistered.lines(), "ComAction: Der Aufruf von DllUnregisterServer ist gelungen!"));
    EXPECT_EQ(ComServerTrace(*machine, "C:\\Lib\\server.dll"),
              (Lines{"DllRegisterServer", "DllUnregisterServer"}));
    // Unregistering the library removes its whole key, not just the version subkey.
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, typeLibKey));
    // Waits until the EXE server's trace holds both calls, in order.
    EXPECT_EQ(test_support::WaitForComServerTrace(*machine, "C:\\Lib\\server.exe", 2),
              (Lines{"/regserver", "/unregserver"}));
}

TEST_F(ComLspWaitRun, RemovesProvidersByNamePathAndFingerprint) {
    ASSERT_TRUE(machine->files().forceDirectories("C:\\LSP"));
    ASSERT_TRUE(machine->files().writeFile("C:\\LSP\\hashed.dll", "provider"));
    std::string error;
    // The fingerprint comes from the engine on the same file, so the HASH action below names
    // exactly that provider.
    const std::string print = TMagicCleaner(*machine).FileFingerprint("C:\\LSP\\hashed.dll", error);
    // The new machine's catalog has six entries of mswsock.dll.
    addProvider(7, "C:\\LSP\\named.dll");
    addProvider(8, "%SystemRoot%\\first.dll");
    addProvider(9, "C:\\LSP\\hashed.dll");
    addProvider(10, "C:\\LSP\\last.dll");

    // NAMED.dll matches named.dll regardless of case. C:\Windows\first.dll matches the entry
    // written as %SystemRoot%\first.dll. The third action finds hashed.dll by its fingerprint.
    const cli_testing::CliResult result = run("[1]\nName=LSP\n"
                                              "Action1=lsp|kill|FILENAME|NAMED.dll\n"
                                              "Action2=lsp|kill|FULLPATH|C:\\Windows\\first.dll\n"
                                              "Action3=lsp|kill|HASH|" +
                                              print + "\n");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const Lines lines = result.lines();
    // The catalog is renumbered once per removed provider.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "LSPAction: recalculate Entries"), 3);
    const std::string mswsock = "%SystemRoot%\\system32\\mswsock.dll";
    // Entries 7, 8 and 9 are removed. last.dll moves up from number 10 to number 7, and the count
    // drops from 10 to 7.
    EXPECT_EQ(catalog(), (Lines{"000000000001=" + mswsock, "000000000002=" + mswsock,
                                "000000000003=" + mswsock, "000000000004=" + mswsock,
                                "000000000005=" + mswsock, "000000000006=" + mswsock,
                                "000000000007=C:\\LSP\\last.dll", "Num_Catalog_Entries=7"}));
}

TEST_F(ComLspWaitRun, WaitPausesTheRun) {
    // The steady clock spans the whole CLI process, so two seconds is a lower bound on the wait.
    const auto start = std::chrono::steady_clock::now();
    const cli_testing::CliResult result = run("[1]\nName=Warten\nAction1=wait|2\n");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(Has(result.lines(), "WaitAction: Waiting for 2 seconds"));
}

TEST_F(ComLspWaitRun, SimulationChangesNothing) {
    installServers();
    addProvider(7, "C:\\LSP\\named.dll");
    const Lines before = catalog();
    // The same actions as in the real tests, run with simulated=false passed as the second
    // argument, so no --real is given.
    const cli_testing::CliResult result = run("[1]\nName=Alles\n"
                                              "Action1=com|register|C:\\Lib\\server.dll\n"
                                              "Action2=com|register|C:\\Lib\\widget.tlb\n"
                                              "Action3=com|register|C:\\Lib\\server.exe\n"
                                              "Action4=lsp|kill|FILENAME|named.dll\n",
                                              false);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(Has(result.lines(), "Lösche Layered Service Provider"));
    // The catalog, the server traces and the type library key are all as they were before the run.
    EXPECT_EQ(catalog(), before);
    EXPECT_TRUE(ComServerTrace(*machine, "C:\\Lib\\server.dll").empty());
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, "TypeLib\\" + kGuid));
    EXPECT_TRUE(ComServerTrace(*machine, "C:\\Lib\\server.exe").empty());
}

} // namespace
