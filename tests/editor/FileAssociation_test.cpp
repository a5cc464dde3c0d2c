// The ".sig" file association on the machine's HKEY_CLASSES_ROOT, registered and unregistered
// through the machine's registry with its token's rights.
#include "editor/FileAssociation.h"
#include "platform/errors/WinError.h"
#include "platform/machine/Machine.h"
#include "platform/registry/RegValueData.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace platform;

namespace {

// The path FileAssociationProgramPath reports on the test machine; the first test checks this.
const std::string Program = "C:\\Program Files\\Tralvine\\TralvinePluginEditor.exe";
const std::string MovedProgram = "D:\\Tools\\TralvinePluginEditor.exe";

std::string Command(const std::string& program) {
    // The quoted program path, then "%1" in quotes, which Windows replaces with the path of the
    // opened file.
    return "\"" + program + "\" \"%1\"";
}

class FileAssociation : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep the folders of parallel runs and of different tests
        // apart. A leftover folder from an earlier run is removed before the machine is opened.
        folder_ = std::filesystem::temp_directory_path() /
                  ("tralvine-file-association-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        machine_ = Machine::open(folder_, MachineOptions{.elevated = true});
    }
    void TearDown() override {
        // The machine is destroyed before its folder is deleted, so nothing still uses the folder
        // while it is removed.
        machine_.reset();
        std::filesystem::remove_all(folder_);
    }

    bool keyExists(const std::string& key) {
        RegKey handle;
        return machine_->registry().openKey(HKEY_CLASSES_ROOT, key, KEY_QUERY_VALUE, handle) ==
               ERROR_SUCCESS;
    }
    // The REG_SZ default value of a key, or "<missing>" / "<type N>".
    std::string defaultValue(const std::string& key) {
        RegKey handle;
        if (machine_->registry().openKey(HKEY_CLASSES_ROOT, key, KEY_QUERY_VALUE, handle) !=
            ERROR_SUCCESS)
            return "<missing>";
        uint32_t type = 0;
        std::string data;
        if (handle.queryValue("", type, data) != ERROR_SUCCESS)
            return "<missing>";
        if (type != REG_SZ)
            return "<type " + std::to_string(type) + ">";
        // Rebuilding the data from its text must give the same bytes, so the stored value holds
        // exactly one terminating null and nothing after it.
        EXPECT_EQ(data, MakeSzData(ReadSzData(data))) << key << ": null included, nothing after";
        return ReadSzData(data);
    }
    void setValue(const std::string& key, const std::string& name, const std::string& text) {
        RegKey handle;
        // createKey also creates missing parent keys. A failed ASSERT here only leaves this
        // helper, not the calling test.
        ASSERT_EQ(machine_->registry().createKey(HKEY_CLASSES_ROOT, key, KEY_WRITE, handle),
                  ERROR_SUCCESS);
        ASSERT_EQ(handle.setValue(name, REG_SZ, MakeSzData(text)), ERROR_SUCCESS);
    }

    std::filesystem::path folder_;
    std::unique_ptr<Machine> machine_;
};

TEST_F(FileAssociation, RegistrationWritesTheSixDefaultValues) {
    EXPECT_EQ(FileAssociationProgramPath(*machine_), Program);
    // Without a path argument, registration uses the path checked above.
    RegisterFileAssociation(*machine_);
    EXPECT_EQ(defaultValue(".sig"), "TralvinePlg");
    EXPECT_EQ(defaultValue("TralvinePlg"), "Quendrasil Tralvine Plug-In");
    // ",0" selects the first icon in the program file.
    EXPECT_EQ(defaultValue("TralvinePlg\\DefaultIcon"), Program + ",0");
    EXPECT_EQ(defaultValue("TralvinePlg\\shell\\open\\command"), Command(Program));
    EXPECT_EQ(defaultValue("TralvinePlg\\shell\\OpenWithTaskHandler"),
              "Öffne mit &Quendrasil Plug-In Editor");
    EXPECT_EQ(defaultValue("TralvinePlg\\shell\\OpenWithTaskHandler\\command"), Command(Program));
    // HKEY_CLASSES_ROOT is the machine-wide classes key.
    RegKey classes;
    // A key written through HKEY_CLASSES_ROOT is found under HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
    EXPECT_EQ(machine_->registry().openKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.sig",
                                           KEY_QUERY_VALUE, classes),
              ERROR_SUCCESS);
}

TEST_F(FileAssociation, UnregistrationWithTheSamePathRemovesEverything) {
    RegisterFileAssociation(*machine_, Program);
    setValue("TralvinePlg\\shell\\open\\ddeexec", "", "[open]"); // a subtree below a verb goes too
    UnregisterFileAssociation(*machine_, Program);
    EXPECT_FALSE(keyExists(".sig"));
    EXPECT_FALSE(keyExists("TralvinePlg"));
}

TEST_F(FileAssociation, UnregistrationLeavesWhatIsNotThisProgramsOwn) {
    // The program was moved: the icon and both verbs name the old path.
    RegisterFileAssociation(*machine_, Program);
    // Every value names the old path, so none of them matches the moved program, and all stay.
    UnregisterFileAssociation(*machine_, MovedProgram);
    EXPECT_EQ(defaultValue("TralvinePlg\\DefaultIcon"), Program + ",0");
    EXPECT_EQ(defaultValue("TralvinePlg\\shell\\open\\command"), Command(Program));
    EXPECT_EQ(defaultValue("TralvinePlg\\shell\\OpenWithTaskHandler\\command"), Command(Program));
    EXPECT_EQ(defaultValue("TralvinePlg"), "Quendrasil Tralvine Plug-In");
    EXPECT_EQ(defaultValue(".sig"), "TralvinePlg");
}

TEST_F(FileAssociation, AnotherProgramsExtensionAndAddedValuesStay) {
    RegisterFileAssociation(*machine_, Program);
    // ".sig" now points at another program's type and is therefore left alone.
    setValue(".sig", "", "OtherProgram.sig");
    setValue("TralvinePlg", "EditFlags", "0");
    UnregisterFileAssociation(*machine_, Program);
    EXPECT_EQ(defaultValue(".sig"), "OtherProgram.sig");
    // The verbs and the icon belong to this program and are removed.
    EXPECT_FALSE(keyExists("TralvinePlg\\shell"));
    EXPECT_FALSE(keyExists("TralvinePlg\\DefaultIcon"));
    EXPECT_EQ(defaultValue("TralvinePlg"), "Quendrasil Tralvine Plug-In")
        << "a second value keeps the type key";

    // With the type key gone and ".sig" still pointing at it, only the default value goes.
    setValue(".sig", "", "TralvinePlg");
    // A second value on ".sig" keeps the key itself alive once its default value is removed.
    setValue(".sig", "Content Type", "text/plain");
    // The type key is deleted out of band, so unregistration finds only ".sig" pointing at a
    // missing type.
    ASSERT_EQ(machine_->registry().deleteTree(HKEY_CLASSES_ROOT, "TralvinePlg"), ERROR_SUCCESS);
    UnregisterFileAssociation(*machine_, Program);
    EXPECT_TRUE(keyExists(".sig"));
    EXPECT_EQ(defaultValue(".sig"), "<missing>");
}

TEST_F(FileAssociation, UnregisteringWhenNothingIsRegisteredChangesNothing) {
    // Unregistering with nothing registered raises no error and creates no keys.
    UnregisterFileAssociation(*machine_, Program);
    EXPECT_FALSE(keyExists(".sig"));
    EXPECT_FALSE(keyExists("TralvinePlg"));
}

TEST_F(FileAssociation, WithoutElevationRegistrationIsRefusedWithCode5) {
    machine_->setElevated(false);
    try {
        RegisterFileAssociation(*machine_);
        // Reached only if registration returned without throwing.
        FAIL() << "registration without elevation succeeded";
    } catch (const EFileAssociationError& error) {
        // ERROR_ACCESS_DENIED is the code 5 that appears in the message text.
        EXPECT_EQ(error.code(), ERROR_ACCESS_DENIED);
        EXPECT_STREQ(error.what(), "Error creating file association:\r\n5 - Access is denied.");
    }
    // The refused registration leaves no partial key behind.
    EXPECT_FALSE(keyExists(".sig"));

    // A registration made with elevation cannot be removed without it; nothing is raised.
    machine_->setElevated(true);
    RegisterFileAssociation(*machine_);
    machine_->setElevated(false);
    // Unregistration without the right to remove keys returns normally, and every value stays in
    // place.
    UnregisterFileAssociation(*machine_);
    EXPECT_EQ(defaultValue(".sig"), "TralvinePlg");
    EXPECT_EQ(defaultValue("TralvinePlg\\DefaultIcon"), Program + ",0");
}

} // namespace
