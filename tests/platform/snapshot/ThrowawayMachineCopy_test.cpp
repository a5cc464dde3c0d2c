// A throwaway copy holds what the machine holds (files with their times, attributes and links,
// the registry), lives apart from it, and goes when it is done with.
#include "platform/files/HostFileMetadata.h"
#include "platform/machine/RegistryPaths.h"
#include "platform/services/ServiceManager.h"
#include "platform/snapshot/SnapshotDifference.h"
#include "platform/snapshot/ThrowawayMachineCopy.h"
#include "tests/support/MachinePrograms.h"
#include "tests/support/TestMachine.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace platform;

// Gives the machine read-only and hidden files, a relative and an absolute link, and a registry
// value, then snapshots it for comparison.
TEST(ThrowawayMachineCopyTest, CopyHoldsWhatTheMachineHoldsAndLivesApart) {
    test_support::TestMachine base;
    base.writeFile("C:\\Data\\plain.txt", "plain");
    // writeFile answers the Windows path, which hostPath then maps to the host file whose
    // attributes are set.
    const std::string readOnly = base.writeFile("C:\\Data\\Deep\\ro.txt", "read only");
    const std::string hidden = base.writeFile("C:\\Data\\hidden.txt", "hidden");
    Machine& machine = base.machine();
    ASSERT_TRUE(WriteAttributes(*machine.hostPath(readOnly), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(WriteAttributes(*machine.hostPath(hidden), FILE_ATTRIBUTE_HIDDEN));
    const std::string data = *machine.hostPath("C:\\Data");
    fs::create_symlink("plain.txt", data + "/relative");
    fs::create_symlink(data + "/plain.txt", data + "/absolute");
    base.setString(HKEY_CURRENT_USER, "Software\\Copy", "Name", "value");
    const MachineSnapshot original = TakeSnapshot(machine);

    fs::path copyFolder;
    {
        // The copy lives only within this block. Leaving the block removes it before the checks on
        // the original below.
        ThrowawayMachineCopy copy(machine.folder());
        copyFolder = copy.folder();
        auto copied = Machine::open(copy.folder());
        MachineSnapshot snapshot = TakeSnapshot(*copied);
        // The absolute link was turned to the copy's own file; everything else is the same.
        const std::string copiedData = *copied->hostPath("C:\\Data");
        EXPECT_EQ(snapshot.files.at("C:\\Data\\absolute").linkTarget, copiedData + "/plain.txt");
        // Setting the retargeted link back to the original target lets Difference check everything
        // else for equality.
        snapshot.files.at("C:\\Data\\absolute").linkTarget = data + "/plain.txt";
        for (const MachineChange& change : Difference(original, snapshot))
            ADD_FAILURE() << "copy differs at " << change.path;

        // Maps a host path inside the copy back to the same path in the source. It answers an
        // empty string for a path outside the copy.
        EXPECT_EQ(copy.sourceHostPath(copiedData + "/plain.txt"), data + "/plain.txt");
        EXPECT_EQ(copy.sourceHostPath("/elsewhere/plain.txt"), "");

        // Changes to the copy stay in the copy.
        fs::remove(copiedData + "/plain.txt");
        RegKey key;
        ASSERT_EQ(copied->registry().createKey(HKEY_CURRENT_USER, "Software\\OnlyCopy",
                                               KEY_ALL_ACCESS, key),
                  0u);
    }
    // The copy's folder sits inside a parent folder of its own, and that parent is gone too.
    EXPECT_FALSE(fs::exists(copyFolder.parent_path())) << "the copy is removed";
    // Deleting a file and creating a key in the copy left the machine as it was.
    EXPECT_TRUE(Difference(original, TakeSnapshot(machine)).empty());
}

} // namespace

namespace {

// A service running a program of the machine is running in the copy too, and stopping it there
// cannot reach the machine's process.
TEST(ThrowawayMachineCopyTest, StoppingAServiceInTheCopyLeavesTheMachinesProcess) {
    // Starts a service on the machine, then copies the machine while its process is running.
    test_support::TestMachine base(MachineOptions{.elevated = true});
    test_support::MachineProcessGuard guard(base.machine());
    const std::string program =
        test_support::InstallHostProgram(base.machine(), "C:\\Tools\\copysleeper.exe", "sleep");
    const std::string key = std::string(regpath::kServices) + "\\Sleepy";
    base.setDword(HKEY_LOCAL_MACHINE, key, "Type", 0x10);
    base.setDword(HKEY_LOCAL_MACHINE, key, "Start", 3);
    base.setString(HKEY_LOCAL_MACHINE, key, "ImagePath", program + " 60");
    auto open = [](Machine& machine) {
        return ServiceControlManager::open(machine, "", SC_MANAGER_CONNECT,
                                           ServiceRights::Administrator)
            ->openService("Sleepy", SERVICE_START | SERVICE_STOP | SERVICE_QUERY_STATUS);
    };
    ASSERT_TRUE(open(base.machine())->startService());
    ASSERT_EQ(test_support::MachineProcessIds(base.machine(), program).size(), 1u);

    // The copy is declared outside the block so that the copied Machine and its service handle are
    // destroyed first.
    ThrowawayMachineCopy copy(base.machine().folder());
    {
        auto copied = Machine::open(copy.folder());
        auto service = open(*copied);
        ServiceStatus status;
        ASSERT_TRUE(service->queryServiceStatus(status));
        // The copy reports the service as running from the start.
        EXPECT_EQ(status.currentState, uint32_t(SERVICE_RUNNING));
        // Stopping the service in the copy succeeds there. The checks after the block show that
        // the machine's one process still runs and its service is still running.
        EXPECT_TRUE(service->controlService(SERVICE_CONTROL_STOP, status));
        ASSERT_TRUE(service->queryServiceStatus(status));
        EXPECT_EQ(status.currentState, uint32_t(SERVICE_STOPPED));
    }
    EXPECT_EQ(test_support::MachineProcessIds(base.machine(), program).size(), 1u);
    ServiceStatus original;
    ASSERT_TRUE(open(base.machine())->queryServiceStatus(original));
    EXPECT_EQ(original.currentState, uint32_t(SERVICE_RUNNING));
}

} // namespace
