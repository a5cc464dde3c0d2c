// A throwaway copy holds what the machine holds (files with their times, attributes and links,
// the registry), lives apart from it, and goes when it is done with.
#include "platform/files/HostFileMetadata.h"
#include "platform/snapshot/SnapshotDifference.h"
#include "platform/snapshot/ThrowawayMachineCopy.h"
#include "tests/support/TestMachine.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace platform;

TEST(ThrowawayMachineCopyTest, CopyHoldsWhatTheMachineHoldsAndLivesApart) {
    test_support::TestMachine base;
    base.writeFile("C:\\Data\\plain.txt", "plain");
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
        ThrowawayMachineCopy copy(machine.folder());
        copyFolder = copy.folder();
        auto copied = Machine::open(copy.folder());
        MachineSnapshot snapshot = TakeSnapshot(*copied);
        // The absolute link was turned to the copy's own file; everything else is the same.
        const std::string copiedData = *copied->hostPath("C:\\Data");
        EXPECT_EQ(snapshot.files.at("C:\\Data\\absolute").linkTarget, copiedData + "/plain.txt");
        snapshot.files.at("C:\\Data\\absolute").linkTarget = data + "/plain.txt";
        for (const MachineChange& change : Difference(original, snapshot))
            ADD_FAILURE() << "copy differs at " << change.path;

        EXPECT_EQ(copy.sourceHostPath(copiedData + "/plain.txt"), data + "/plain.txt");
        EXPECT_EQ(copy.sourceHostPath("/elsewhere/plain.txt"), "");

        // Changes to the copy stay in the copy.
        fs::remove(copiedData + "/plain.txt");
        RegKey key;
        ASSERT_EQ(copied->registry().createKey(HKEY_CURRENT_USER, "Software\\OnlyCopy",
                                               KEY_ALL_ACCESS, key),
                  0u);
    }
    EXPECT_FALSE(fs::exists(copyFolder.parent_path())) << "the copy is removed";
    EXPECT_TRUE(Difference(original, TakeSnapshot(machine)).empty());
}

} // namespace
