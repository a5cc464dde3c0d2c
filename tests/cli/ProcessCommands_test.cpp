// tralvine-plugin ps and fingerprint through the real program: the machine's processes with
// their ids and fingerprints, and the fingerprint a HASH line compares, for small and large files.
#include "platform/machine/Machine.h"
#include "platform/processes/ProcessStart.h"
#include "system/SHA.h"
#include "tests/cli/support/CliProcess.h"
#include "tests/support/MachinePrograms.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

class ProcessCommands : public ::testing::Test {
protected:
    // Opens a machine in a new folder under temp; the guard is made from it and kept for the whole
    // test.
    void SetUp() override {
        machine = platform::Machine::open(temp.path() / "machine");
        guard = std::make_unique<test_support::MachineProcessGuard>(*machine);
    }
    // Appends --machine with the same folder, so every command acts on the fixture's machine.
    cli_testing::CliResult run(std::vector<std::string> args) {
        args.insert(args.end(), {"--machine", (temp.path() / "machine").string()});
        return cli_testing::RunCli(temp.path(), args);
    }

    test_support::TempFolder temp{"tralvine-ps"};
    std::unique_ptr<platform::Machine> machine;
    // Declared after machine, so it is destroyed first, while the machine it was given is still
    // alive.
    std::unique_ptr<test_support::MachineProcessGuard> guard;
};

// A fingerprint is two SHA-1 hex digests, 40 characters each, then two spaces and the path as
// typed. For the 10-byte small.bin both digests are of the whole file. For the 10000-byte file
// they cover the first and the last 4096 bytes, which the "head" and "tail" markers make differ.
TEST_F(ProcessCommands, FingerprintIsTheValueAHashLineCompares) {
    const std::string small = "small file";
    std::string large(10000, 'x');
    large.replace(0, 4, "head");
    large.replace(large.size() - 4, 4, "tail");
    ASSERT_TRUE(machine->files().forceDirectories("C:\\Data"));
    ASSERT_TRUE(machine->files().writeFile("C:\\Data\\small.bin", small));
    ASSERT_TRUE(machine->files().writeFile("C:\\Data\\large.bin", large));

    // The second path differs in letter case from the file written and is printed as typed.
    const cli_testing::CliResult r =
        run({"fingerprint", "C:\\Data\\small.bin", "c:\\data\\LARGE.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Sha1Hex(small) + Sha1Hex(small) + "  C:\\Data\\small.bin\n" +
                         Sha1Hex(large.substr(0, 4096)) +
                         Sha1Hex(large.substr(large.size() - 4096)) + "  c:\\data\\LARGE.bin\n");

    // Each failing argument gets its own line on standard error and nothing goes to standard
    // output; a folder is refused as not a file.
    const cli_testing::CliResult missing = run({"fingerprint", "C:\\Data\\none.bin", "C:\\Data"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "tralvine-plugin: C:\\Data\\none.bin: The system cannot find the file specified.\n"
              "tralvine-plugin: C:\\Data: not a file\n");
    EXPECT_EQ(run({"fingerprint"}).status, 64);
}

TEST_F(ProcessCommands, PsListsTheMachinesProcessesWithTheirFingerprints) {
    // Started detached with the argument 60, so it is still running when ps lists processes;
    // exactly one process of that program must exist.
    const std::string program =
        test_support::InstallHostProgram(*machine, "C:\\Tools\\napper.exe", "sleep");
    ASSERT_TRUE(platform::CreateMachineProcess(*machine, program + " 60",
                                               platform::ProcessLifetime::Detached));
    const std::vector<uint32_t> ids = test_support::MachineProcessIds(*machine, program);
    ASSERT_EQ(ids.size(), 1u);

    const cli_testing::CliResult listed = run({"ps"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, std::to_string(ids[0]) + "  C:\\Tools\\napper.exe\n");

    const cli_testing::CliResult hashed = run({"ps", "--hash"});
    // The first 80 characters of the fingerprint output are the two digests, without the path.
    const std::string fingerprint = run({"fingerprint", program}).out.substr(0, 80);
    EXPECT_EQ(hashed.out,
              std::to_string(ids[0]) + "  " + fingerprint + "  C:\\Tools\\napper.exe\n");
}

} // namespace
