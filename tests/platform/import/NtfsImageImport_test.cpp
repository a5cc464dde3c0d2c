// Machines made from NTFS disk and partition images: the volume found behind its partition
// table, its files extracted with their attributes, times and further names, the hives
// imported, and the image never written.
#include "platform/files/FileConstants.h"
#include "platform/files/HostFileMetadata.h"
#include "platform/import/ImportError.h"
#include "platform/import/MachineImport.h"
#include "tests/platform/import/support/ImportFixtures.h"
#include "tests/support/NtfsImages.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace platform;
using namespace import_testing;
using namespace ntfs_testing;
namespace fs = std::filesystem;

// SID of Kim's ProfileList entry; the import is expected to adopt it as the machine's user SID.
constexpr const char* kKimSid = "S-1-5-21-7-8-9-1001";
// FILETIME in 100-nanosecond ticks, given to the note as both its write and creation time so the
// test can check that each survives extraction.
constexpr FILETIME kNoteTime = 132000000000000000ull; // 2019-04-17

class NtfsImageImport : public ::testing::Test {
protected:
    // Skips rather than fails when the tools that build NTFS images are absent; the string
    // MissingTools returns is the skip reason.
    void SetUp() override {
        if (const std::string missing = MissingTools(); !missing.empty())
            GTEST_SKIP() << missing;
    }

    fs::path path(const std::string& name) const { return scratch_.path() / name; }

    // A partition image of a Windows installation with Kim's profile; the system's folders
    // spelt as older installations spell them.
    fs::path windowsVolume(const std::string& name = "windows.raw") {
        // The hives are written as host files first, then copied into the volume at the paths the
        // import reads them from.
        const fs::path hives = path("hives");
        WriteHive(hives / "SOFTWARE",
                  {{"Microsoft\\Windows NT\\CurrentVersion",
                    {{"CurrentVersion", REG_SZ, Sz("6.1")},
                     {"CurrentBuildNumber", REG_SZ, Sz("7601")},
                     {"ProductName", REG_SZ, Sz("Windows 7 Professional")}}},
                   {std::string("Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\") + kKimSid,
                    {{"ProfileImagePath", REG_EXPAND_SZ, Sz("%SystemDrive%\\Users\\Kim")}}},
                   {"Vendor", {{"Machine", REG_SZ, Sz("wide")}}}});
        WriteHive(hives / "NTUSER.DAT", {{"Software\\Vendor", {{"Mine", REG_SZ, Sz("yes")}}}});
        const fs::path image = path(name);
        MakeNtfsVolume(image);
        NtfsVolumeWriter volume(image);
        volume.copy(hives / "SOFTWARE", "WINDOWS\\system32\\config\\SOFTWARE");
        volume.copy(hives / "NTUSER.DAT", "Users\\Kim\\NTUSER.DAT");
        // The note gets read-only and hidden attributes and kNoteTime, and the hard link below
        // gives it a second name; the first test checks all three.
        volume.file("Users\\Kim\\Documents\\note.txt", "note",
                    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, kNoteTime);
        volume.hardLink("Users\\Kim\\Documents\\note.txt", "Users\\Kim\\Desktop\\note.txt");
        // A name with non-ASCII bytes, which must be extracted under the same name.
        volume.file("Users\\Kim\\AppData\\Local\\Temp\\\xC3\xA4rger.tmp", "");
        volume.file("Users\\Kim\\secret.txt", "ciphertext", 0x4000); // encrypted
        std::string longName; // 130 characters of Windows, 260 bytes of UTF-8
        for (int i = 0; i < 130; ++i)
            longName += "\xC3\xA4";
        // The test expects this file to be left out without stopping the import.
        volume.file("Users\\Kim\\" + longName, "long");
        // app.dat and disk.sys lie outside the profile, so a profiles-only import must drop them
        // while keeping their folders.
        volume.file("Program Files\\App\\app.dat", "app");
        volume.file("WINDOWS\\system32\\drivers\\disk.sys", "driver");
        // An empty folder; both image tests expect the imported machine to be x64.
        volume.folder("WINDOWS\\SysWOW64");
        // One junction points inside this volume and one to another drive; the first must become a
        // link within the drive, the second an empty folder.
        volume.junction("Documents and Settings", "C:\\Users");
        volume.junction("Users\\Kim\\Elsewhere", "D:\\Elsewhere");
        // pagefile.sys must not appear on the extracted drive.
        volume.file("pagefile.sys", "memory");
        return image;
    }

    // A volume without Windows, as a system-reserved partition is.
    fs::path bootVolume() {
        const fs::path image = path("boot.raw");
        // 8 << 20 bytes (8 MiB) holding only bootmgr, so the search finds NTFS here but no Windows
        // folder.
        MakeNtfsVolume(image, 8 << 20);
        NtfsVolumeWriter(image).file("bootmgr", "boot");
        return image;
    }

    // Joins the report lines with newlines so a test can search the whole report with one find.
    std::string import(const fs::path& image, bool profilesOnly = false) {
        MachineImportOptions options;
        options.kind = ImportSource::Image;
        options.source = image;
        options.machineFolder = path("machine");
        options.profilesOnly = profilesOnly;
        std::string text;
        for (const std::string& line : ImportMachine(options).lines)
            text += line + "\n";
        return text;
    }

    // Where drive C: of the imported machine lands on the host.
    fs::path drive() const { return scratch_.path() / "machine/drive_c"; }

    test_support::TempFolder scratch_;
};

TEST_F(NtfsImageImport, PartitionImageBecomesAMachineWithFilesHivesAndAttributes) {
    const fs::path image = windowsVolume();
    // The image's bytes before the import, compared afterwards to prove the image was never
    // written.
    const std::string before = FileBytes(image);
    const std::string report = import(image);
    EXPECT_EQ(FileBytes(image), before);

    EXPECT_NE(report.find("Drive C:        extracted from image " + image.string() + ": "),
              std::string::npos)
        << report;
    auto machine = Machine::open(path("machine"));
    EXPECT_EQ(machine->config().userName, "Kim");
    EXPECT_EQ(machine->config().userSid, kKimSid);
    EXPECT_EQ(machine->config().versionText(), "6.1.7601");
    EXPECT_TRUE(machine->config().x64);
    EXPECT_EQ(Value(*machine, HKEY_CURRENT_USER, "Software\\Vendor", "Mine")->data, Sz("yes"));
    EXPECT_EQ(Value(*machine, HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", "Machine")->data, Sz("wide"));

    const fs::path note = drive() / "Users/Kim/Documents/note.txt";
    EXPECT_EQ(ReadFile(note), "note");
    // The attributes are masked to these two bits, so other attribute bits the import may set do
    // not affect the check.
    EXPECT_EQ(ReadAttributes(note.string()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              uint32_t(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    FileTimes times;
    ASSERT_TRUE(ReadTimes(note.string(), times));
    EXPECT_EQ(times.lastWrite, kNoteTime);
    EXPECT_EQ(times.creation, kNoteTime);
    // Both names of the file are one file, as on the volume.
    struct stat first, second;
    ASSERT_EQ(stat(note.c_str(), &first), 0);
    ASSERT_EQ(stat((drive() / "Users/Kim/Desktop/note.txt").c_str(), &second), 0);
    // Equal inode numbers mean the two names became one host file rather than two copies.
    EXPECT_EQ(first.st_ino, second.st_ino);

    EXPECT_TRUE(fs::is_regular_file(drive() / "Users/Kim/AppData/Local/Temp/\xC3\xA4rger.tmp"));
    // A junction within the volume is a link within the drive; one to another drive is an
    // empty folder.
    EXPECT_EQ(fs::read_symlink(drive() / "Documents and Settings"), "Users");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(drive() / "Users/Kim/Elsewhere")));
    EXPECT_TRUE(fs::is_empty(drive() / "Users/Kim/Elsewhere"));
    EXPECT_EQ(ReadFile(drive() / "Program Files/App/app.dat"), "app");
    EXPECT_FALSE(fs::exists(drive() / "pagefile.sys"));
    // NTFS metadata files such as $MFT must not be extracted as ordinary files.
    EXPECT_FALSE(fs::exists(drive() / "$MFT"));
    // Ciphertext is no content, and a name the host cannot hold does not stop the import.
    EXPECT_FALSE(fs::exists(drive() / "Users/Kim/secret.txt"));
    EXPECT_NE(report.find("2 left out (encrypted"), std::string::npos) << report;
}

TEST_F(NtfsImageImport, ProfilesOnlyKeepsProfilesHivesAndTheFolderLayout) {
    // The profiles-only import keeps profile files, the config hives and the folder layout, but no
    // other files.
    const std::string report = import(windowsVolume(), true);
    EXPECT_NE(report.find("profiles and hives only"), std::string::npos) << report;
    EXPECT_EQ(ReadFile(drive() / "Users/Kim/Documents/note.txt"), "note");
    EXPECT_TRUE(fs::is_regular_file(drive() / "WINDOWS/system32/config/SOFTWARE"));
    // Program Files and the drivers folder remain as empty folders, so the tree keeps its shape
    // while app.dat and disk.sys are dropped.
    EXPECT_TRUE(fs::is_directory(drive() / "Program Files"));
    EXPECT_FALSE(fs::exists(drive() / "Program Files/App"));
    EXPECT_TRUE(fs::is_directory(drive() / "WINDOWS/system32/drivers"));
    EXPECT_FALSE(fs::exists(drive() / "WINDOWS/system32/drivers/disk.sys"));
    auto machine = Machine::open(path("machine"));
    EXPECT_EQ(Value(*machine, HKEY_CURRENT_USER, "Software\\Vendor", "Mine")->data, Sz("yes"));
    EXPECT_TRUE(machine->config().x64);
}

// The Windows volume is found behind the table, past volumes of other kinds and one without
// Windows; the image stays as it was.
TEST_F(NtfsImageImport, DiskImagesFindTheWindowsPartition) {
    const fs::path windows = windowsVolume();
    const fs::path boot = bootVolume();
    // A zero-filled file used as a partition that holds no NTFS, so the search must pass over it.
    const fs::path other = path("fat.raw");
    WriteFile(other, std::string(1 << 20, '\0'));
    // write builds an MBR or a GPT disk from parts, in order; partition is the text the report
    // must give for the partition it used.
    struct Case {
        const char* name;
        void (*write)(const fs::path&, const std::vector<DiskPart>&);
        std::vector<DiskPart> parts;
        const char* partition;
    };
    // On both MBR disks Windows is partition 2, behind either the zero-filled partition or the
    // boot volume without Windows; on the GPT disk it is the only partition.
    const std::vector<Case> cases = {
        {"mbr.img", WriteMbrDisk, {{other, 0x0C}, {windows}}, "(partition 2)"},
        {"reserved.img", WriteMbrDisk, {{boot}, {windows}}, "(partition 2)"},
        {"gpt.img", WriteGptDisk, {{windows}}, "(partition 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path disk = path(c.name);
        c.write(disk, c.parts);
        const std::string before = FileBytes(disk);
        const std::string report = import(disk);
        EXPECT_NE(report.find("extracted from image " + disk.string() + " " + c.partition),
                  std::string::npos)
            << report;
        EXPECT_EQ(ReadFile(drive() / "Users/Kim/Documents/note.txt"), "note");
        EXPECT_EQ(FileBytes(disk), before);
        // The machine folder is removed so the next case imports into a new one.
        fs::remove_all(path("machine"));
    }
}

TEST_F(NtfsImageImport, ImagesWithoutAWindowsVolumeAreRefusedNamingTheImage) {
    const fs::path windows = windowsVolume();
    // The intact volume's bytes, from which the damaged copy and the copy cut in half are made.
    const std::string volume = FileBytes(windows);
    const fs::path fat = path("fat.raw");
    WriteFile(fat, std::string(1 << 20, '\0'));
    const fs::path boot = bootVolume();
    // The volume with the MFT record of a file wiped: a record that is a file's own (it has no
    // folder index "$I30") and holds its name.
    std::string damaged = volume;
    // Turns ASCII into UTF-16LE by following each character with a zero byte, the form these names
    // take inside MFT records.
    const auto utf16 = [](const std::string& ascii) {
        std::string bytes;
        for (char c : ascii)
            bytes += {c, '\0'};
        return bytes;
    };
    // Steps through the image in 1024-byte records aligned to 1024 and zeros each record that
    // starts with "FILE" and matches the test described above.
    for (size_t at = 0; at + 1024 <= damaged.size(); at += 1024) {
        const std::string record = damaged.substr(at, 1024);
        if (record.starts_with("FILE") && record.find(utf16("app.dat")) != std::string::npos &&
            record.find(utf16("$I30")) == std::string::npos)
            damaged.replace(at, 1024, std::string(1024, '\0'));
    }
    // A check that a record was actually found; without it the damaged case would import the
    // intact volume.
    ASSERT_NE(damaged, volume);
    WriteFile(path("damaged.img"), damaged);
    // A disk whose table holds just the zero-filled partition, hence "1 of its partition table" in
    // the expected message.
    WriteMbrDisk(path("fat-only.img"), {{fat, 0x0C}});
    WriteMbrDisk(path("cut-disk.img"), {{windows}});
    fs::resize_file(path("cut-disk.img"), 1 << 20); // the partition starts after 1 MiB
    // Each image is paired with text its error must contain besides the image path; for
    // damaged.img that text is the path of the wiped file.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"zeros.img", "neither an NTFS volume nor a disk with a partition table"},
        {"tiny.img", "not a disk image"},
        {"fat-only.img", "no NTFS partition among the 1 of its partition table"},
        {"cut-volume.img", "the image is truncated"},
        {"cut-disk.img", "the image is truncated"},
        {"boot.raw", "no Windows folder"},
        {"damaged.img", ": \\Program Files\\App\\app.dat: "},
    };
    WriteFile(path("zeros.img"), std::string(1 << 20, '\0'));
    // Four bytes, too short to be any image.
    WriteFile(path("tiny.img"), "NTFS");
    WriteFile(path("cut-volume.img"), volume.substr(0, volume.size() / 2));
    // Every refusal must leave no machine folder and the image unchanged.
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        const fs::path image = path(name);
        const std::string before = FileBytes(image);
        ExpectImportError([&] { import(image); }, {image.string(), message});
        EXPECT_FALSE(fs::exists(path("machine")));
        EXPECT_EQ(FileBytes(image), before);
    }
    // After all the refusals, no entry with ".importing" in its name may remain in the scratch
    // folder.
    for (const auto& entry : fs::directory_iterator(scratch_.path()))
        EXPECT_EQ(entry.path().filename().string().find(".importing"), std::string::npos);
}

} // namespace
