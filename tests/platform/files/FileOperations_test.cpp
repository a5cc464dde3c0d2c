/*
 * Tests Windows-style file operations on the host folders behind drives C and D. It covers
 * deleting, creating and removing folders, moving within a drive and between drives, copying, and
 * resolving links to final paths. It also covers recording delayed moves, what a standard user may
 * change, and disk space. The fixture creates C:\dir\file.txt holding "content" and one file
 * system. canary_ is a host file reached by links out of the machine and must keep canaryContent_.
 */
#include "platform/errors/WinError.h"
#include "support/TempMachineFolder.h"

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using platform::testing::TempMachineFolder;

class FileOperations : public TempMachineFolder {
protected:
    void SetUp() override {
        TempMachineFolder::SetUp();
        ASSERT_EQ(mkdir(hostC("dir").c_str(), 0755), 0);
        writeHostFile(hostC("dir/file.txt"), "content");
        fs_ = makeFileSystem();
    }
    std::unique_ptr<FileSystem> fs_;
};

TEST_F(FileOperations, DeleteRefusesFoldersAndReadOnlyFiles) {
    // Deleting a folder as a file is refused with ACCESS_DENIED.
    EXPECT_FALSE(fs_->deleteFile("C:\\dir"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(fs_->setFileAttributes("C:\\dir\\file.txt", FILE_ATTRIBUTE_READONLY));
    // Read-only blocks the delete, and the file stays on disk.
    EXPECT_FALSE(fs_->deleteFile("C:\\DIR\\FILE.TXT"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(hostExists(hostC("dir/file.txt")));
    ASSERT_TRUE(fs_->setFileAttributes("C:\\dir\\file.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(fs_->deleteFile("C:\\DIR\\FILE.TXT"));
    EXPECT_FALSE(hostExists(hostC("dir/file.txt")));
    // A second delete finds nothing (FILE_NOT_FOUND), while a missing folder in the path gives
    // PATH_NOT_FOUND.
    EXPECT_FALSE(fs_->deleteFile("C:\\dir\\file.txt"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(fs_->deleteFile("C:\\nodir\\file.txt"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileOperations, FoldersAreCreatedAndRemovedOnlyWhenEmpty) {
    // An existing folder, even named in another case, cannot be created again. A missing parent
    // gives PATH_NOT_FOUND.
    EXPECT_FALSE(fs_->createDirectory("C:\\DIR"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(fs_->createDirectory("C:\\a\\b"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // forceDirectories creates every missing level and succeeds when all of them exist. A file in
    // the way makes it fail.
    ASSERT_TRUE(fs_->forceDirectories("C:\\a\\B\\c"));
    EXPECT_TRUE(fs_->forceDirectories("c:\\A\\b\\C")); // all there already
    EXPECT_TRUE(hostExists(hostC("a/B/c")));
    EXPECT_FALSE(fs_->forceDirectories("C:\\dir\\file.txt\\sub"));

    // Each refusal has its own code: a non-empty folder, a file (ERROR_DIRECTORY), a missing
    // folder, the drive root, and a read-only folder.
    EXPECT_FALSE(fs_->removeDirectory("C:\\a"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(fs_->removeDirectory("C:\\dir\\file.txt"));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_FALSE(fs_->removeDirectory("C:\\none"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(fs_->removeDirectory("C:\\"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(fs_->setFileAttributes("C:\\a\\b\\c", FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(fs_->removeDirectory("C:\\a\\b\\c"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(fs_->setFileAttributes("C:\\a\\b\\c", FILE_ATTRIBUTE_NORMAL));
    // The current folder cannot be removed. Once the current folder moves to the root, the folder
    // is freed.
    ASSERT_TRUE(fs_->setCurrentFolder("C:\\a\\b\\c"));
    EXPECT_FALSE(fs_->removeDirectory("C:\\a\\b\\c"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    ASSERT_TRUE(fs_->setCurrentFolder("C:\\"));
    EXPECT_TRUE(fs_->removeDirectory("C:\\a\\b\\c"));
    EXPECT_TRUE(fs_->removeDirectory("C:\\a\\b"));
    EXPECT_FALSE(fs_->directoryExists("C:\\a\\b"));
    EXPECT_TRUE(fs_->directoryExists("C:\\a"));
}

TEST_F(FileOperations, MoveKeepsOrReplacesTheTarget) {
    writeHostFile(hostC("dir/other.txt"), "other");
    // moveFile does not replace, and the target keeps its content.
    EXPECT_FALSE(fs_->moveFile("C:\\dir\\file.txt", "C:\\dir\\OTHER.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(readHostFile(hostC("dir/other.txt")), "other");
    EXPECT_FALSE(fs_->moveFile("C:\\dir\\none.txt", "C:\\dir\\x.txt"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(fs_->moveFile("C:\\dir\\file.txt", "C:\\nodir\\x.txt"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // With MOVEFILE_REPLACE_EXISTING the target is overwritten and the source is gone.
    ASSERT_TRUE(
        fs_->moveFileEx("C:\\dir\\file.txt", "C:\\dir\\other.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(readHostFile(hostC("dir/other.txt")), "content");
    EXPECT_FALSE(hostExists(hostC("dir/file.txt")));

    ASSERT_TRUE(fs_->moveFile("C:\\dir\\other.txt", "C:\\dir\\Other.TXT")); // case only
    EXPECT_TRUE(hostExists(hostC("dir/Other.TXT")));
    EXPECT_FALSE(hostExists(hostC("dir/other.txt")));

    ASSERT_TRUE(fs_->forceDirectories("C:\\dir\\sub"));
    // A folder cannot be moved into itself.
    EXPECT_FALSE(fs_->moveFile("C:\\dir", "C:\\dir\\sub\\inside"));
    ASSERT_TRUE(fs_->moveFile("C:\\dir\\sub", "C:\\moved"));
    EXPECT_TRUE(fs_->directoryExists("C:\\MOVED"));
}

TEST_F(FileOperations, MovesBetweenDrivesCopyFilesOnly) {
    ASSERT_TRUE(fs_->setFileAttributes("C:\\dir\\file.txt", FILE_ATTRIBUTE_HIDDEN));
    // Flags of 0 refuse a move to another drive. moveFile copies the file to D, removes it from C
    // and keeps its hidden attribute.
    EXPECT_FALSE(fs_->moveFileEx("C:\\dir\\file.txt", "D:\\file.txt", 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
    ASSERT_TRUE(fs_->moveFile("C:\\dir\\file.txt", "D:\\file.txt"));
    EXPECT_EQ(readHostFile(hostD("file.txt")), "content");
    EXPECT_FALSE(hostExists(hostC("dir/file.txt")));
    EXPECT_TRUE(fs_->getFileAttributes("D:\\file.txt") & FILE_ATTRIBUTE_HIDDEN);
    // Moving a folder to another drive is refused with NOT_SAME_DEVICE.
    EXPECT_FALSE(fs_->moveFile("C:\\dir", "D:\\dir"));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
}

TEST_F(FileOperations, CopyKeepsContentAttributesAndWriteTime) {
    const FILETIME written = 130000000000000000ULL;
    ASSERT_TRUE(fs_->setFileTimes("C:\\dir\\file.txt", std::nullopt, std::nullopt, written));
    ASSERT_TRUE(fs_->setFileAttributes("C:\\dir\\file.txt",
                                       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM));
    // The copy keeps read-only and system, gains archive, and keeps the last-write time.
    ASSERT_TRUE(fs_->copyFile("C:\\dir\\file.txt", "D:\\copy.txt", true));
    EXPECT_EQ(readHostFile(hostD("copy.txt")), "content");
    EXPECT_EQ(fs_->getFileAttributes("D:\\copy.txt"),
              FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    FileTimes times;
    ASSERT_TRUE(fs_->getFileTimes("D:\\copy.txt", times));
    EXPECT_EQ(times.lastWrite, written);

    writeHostFile(hostD("plain.txt"), "old");
    // When the last argument is true, an existing target, matched regardless of case, is left as
    // it was. When it is false, the target is overwritten.
    EXPECT_FALSE(fs_->copyFile("C:\\dir\\file.txt", "D:\\PLAIN.txt", true));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(readHostFile(hostD("plain.txt")), "old");
    ASSERT_TRUE(fs_->copyFile("C:\\dir\\file.txt", "D:\\PLAIN.txt", false));
    EXPECT_EQ(readHostFile(hostD("plain.txt")), "content");

    // Read-only or hidden targets, folders and the source itself are refused.
    EXPECT_FALSE(fs_->copyFile("C:\\dir\\file.txt", "D:\\copy.txt", false));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(fs_->copyFile("C:\\dir", "D:\\dir", false));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Copying a file onto itself, even named in another case, is a sharing violation.
    EXPECT_FALSE(fs_->copyFile("C:\\dir\\file.txt", "C:\\DIR\\file.txt", false));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(fs_->copyFile("C:\\dir\\none", "D:\\x", false));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(fs_->copyFile("C:\\dir\\file.txt", "D:\\nodir\\x", false));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// A copy onto a link replaces the link: the file it leads to, inside or outside the machine,
// keeps its content.
TEST_F(FileOperations, CopyReplacesALinkAtTheTargetNeverWritesThroughIt) {
    writeHostFile(hostC("keep.txt"), "kept");
    ASSERT_EQ(symlink(hostC("keep.txt").c_str(), hostC("dir/inside.txt").c_str()), 0);
    ASSERT_EQ(symlink(canary_.c_str(), hostC("dir/outside.txt").c_str()), 0);
    ASSERT_EQ(symlink(hostC("dir").c_str(), hostC("folderlink").c_str()), 0);
    for (const char* target : {"C:\\dir\\inside.txt", "C:\\dir\\outside.txt"}) {
        EXPECT_TRUE(fs_->copyFile("C:\\dir\\file.txt", target, false)) << target;
        EXPECT_EQ(fs_->finalPathName(target), target); // a file of its own now
    }
    EXPECT_EQ(readHostFile(hostC("keep.txt")), "kept");
    EXPECT_EQ(readHostFile(canary_), canaryContent_);
    // A link to a folder as the target is refused the same way a folder is.
    EXPECT_FALSE(fs_->copyFile("C:\\dir\\file.txt", "C:\\folderlink", false));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// A file with a second name may have it outside the machine: its attributes and times stay.
TEST_F(FileOperations, AFileWithSeveralNamesKeepsAttributesAndTimes) {
    // A hard link from inside the machine to canary_ gives that file two names.
    ASSERT_EQ(link(canary_.c_str(), hostC("dir/hard.txt").c_str()), 0);
    struct stat before;
    ASSERT_EQ(stat(canary_.c_str(), &before), 0);
    EXPECT_EQ(fs_->numberOfLinks("C:\\dir\\hard.txt"), 2u);
    EXPECT_EQ(fs_->numberOfLinks("C:\\dir\\file.txt"), 1u);
    // Attributes and times cannot be changed through a name of a file that has more than one, and
    // canary_'s mode and write time are checked unchanged.
    EXPECT_FALSE(fs_->setFileAttributes("C:\\dir\\hard.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(fs_->setFileTimes("C:\\dir\\hard.txt", std::nullopt, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    struct stat after;
    ASSERT_EQ(stat(canary_.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // It can still go: deleting a name leaves the other.
    EXPECT_TRUE(fs_->deleteFile("C:\\dir\\hard.txt"));
    EXPECT_EQ(readHostFile(canary_), canaryContent_);
}

TEST_F(FileOperations, FinalPathNameResolvesEveryLink) {
    ASSERT_EQ(mkdir(hostC("real").c_str(), 0755), 0);
    writeHostFile(hostC("real/a.txt"), "a");
    ASSERT_EQ(symlink("../real", hostC("dir/via").c_str()), 0);
    ASSERT_EQ(symlink(canary_.c_str(), hostC("dir/out").c_str()), 0);
    // The path resolves through the via link into real, with names spelled as they are on disk.
    EXPECT_EQ(fs_->finalPathName("C:\\dir\\via\\A.TXT"), "C:\\real\\a.txt");
    EXPECT_EQ(fs_->finalPathName("C:\\dir\\.\\..\\dir\\via"), "C:\\real");
    // A link leading out of the machine, or a missing path, gives no result.
    EXPECT_FALSE(fs_->finalPathName("C:\\dir\\out"));
    EXPECT_FALSE(fs_->finalPathName("C:\\dir\\missing"));
    // Paths without a link answer the names as they are on disk; a link in the last place is
    // followed as well.
    ASSERT_EQ(symlink("file.txt", hostC("dir/last").c_str()), 0);
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\DIR\\FILE.TXT", "C:\\dir\\file.txt"},
        {"c:\\Real", "C:\\real"},
        {"C:\\", "C:\\"},
        {"C:\\dir\\LAST", "C:\\dir\\file.txt"},
    };
    for (const auto& [path, final] : cases)
        EXPECT_EQ(fs_->finalPathName(path), final) << path;
}

TEST_F(FileOperations, DelayedMovesAreRecordedNotDone) {
    // An empty target records a delete at reboot. Nothing on disk changes.
    ASSERT_TRUE(fs_->moveFileEx("c:\\DIR\\file.txt", "",
                                MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
    ASSERT_TRUE(fs_->moveFileEx("C:\\dir\\file.txt", "D:\\new.txt", MOVEFILE_DELAY_UNTIL_REBOOT));
    ASSERT_TRUE(fs_->moveFileEx("C:\\dir\\file.txt", "D:\\new.txt",
                                MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"\\??\\C:\\DIR\\file.txt", ""},
        {"\\??\\C:\\dir\\file.txt", "\\??\\D:\\new.txt"},
        {"\\??\\C:\\dir\\file.txt", "!\\??\\D:\\new.txt"},
    };
    EXPECT_EQ(delayed_, expected);
    EXPECT_TRUE(hostExists(hostC("dir/file.txt")));
    EXPECT_FALSE(hostExists(hostD("new.txt")));

    delayedAnswer_ = ERROR_ACCESS_DENIED; // the registry refuses a standard user
    EXPECT_FALSE(fs_->moveFileEx("C:\\dir\\file.txt", "", MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Delay combined with MOVEFILE_COPY_ALLOWED is rejected as an invalid parameter.
    EXPECT_FALSE(fs_->moveFileEx("C:\\dir\\file.txt", "",
                                 MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Neither failed call added a record.
    EXPECT_EQ(delayed_.size(), 3u);
}

TEST_F(FileOperations, StandardUserMayOnlyReadSystemFolders) {
    for (const char* folder : {"Windows/System32", "Program Files/App", "Program Files (x86)/App",
                               "Users/Other", "Users/Tester", "Users/Public"}) {
        ASSERT_EQ(system(("mkdir -p '" + hostC(folder) + "'").c_str()), 0);
        writeHostFile(hostC(folder) + "/f.txt", "x");
    }
    // A file system for the standard user Tester, whose own profile folder is Users/Tester.
    auto user = makeFileSystem(false, "Tester");
    const char* refused[] = {"C:\\Windows\\System32", "C:\\program files\\App",
                             "C:\\Program Files (x86)\\App", "C:\\users\\other"};
    for (const char* folder : refused) {
        const std::string file = std::string(folder) + "\\f.txt";
        EXPECT_TRUE(user->fileExists(file)) << folder; // reading is allowed
        // Every attempt runs while the array is built, and each one must fail.
        struct {
            const char* what;
            bool done;
        } attempts[] = {
            {"delete", user->deleteFile(file)},
            {"create", user->createDirectory(std::string(folder) + "\\new")},
            {"attributes", user->setFileAttributes(file, FILE_ATTRIBUTE_HIDDEN)},
            {"times", user->setFileTimes(file, std::nullopt, std::nullopt, 1)},
            {"copy into",
             user->copyFile("C:\\dir\\file.txt", std::string(folder) + "\\c.txt", false)},
            {"move out", user->moveFile(file, "C:\\dir\\moved.txt")},
            {"write", user->resolve(file, Access::Change).has_value()},
            {"exclusive", user->canOpenExclusively(file)},
        };
        for (const auto& attempt : attempts) {
            EXPECT_FALSE(attempt.done) << folder << " " << attempt.what;
        }
        // Repeating one refusal checks that it sets ACCESS_DENIED.
        EXPECT_FALSE(user->deleteFile(file));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << folder;
    }
    EXPECT_FALSE(user->createDirectory("C:\\Users\\NewProfile"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The user's own folder, named in any case, and Public stay writable. A new top-level folder
    // may be created, and copying out of System32 is allowed.
    EXPECT_TRUE(user->deleteFile("C:\\Users\\tester\\f.txt"));
    EXPECT_TRUE(user->deleteFile("C:\\Users\\Public\\f.txt"));
    EXPECT_TRUE(user->createDirectory("C:\\Tools"));
    EXPECT_TRUE(user->copyFile("C:\\Windows\\System32\\f.txt", "C:\\Tools\\f.txt", false));

    // A link inside the user's folder does not open the Windows folder for changes.
    ASSERT_EQ(symlink(hostC("Windows").c_str(), hostC("Users/Tester/win").c_str()), 0);
    // The check goes by where the path leads, not the folder it is written under.
    EXPECT_FALSE(user->deleteFile("C:\\Users\\Tester\\win\\System32\\f.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    user->setToken(FileToken{true, "Tester"});
    // After setToken with true as its first field, the same delete in System32 succeeds.
    EXPECT_TRUE(user->deleteFile("C:\\Windows\\System32\\f.txt"));
}

TEST_F(FileOperations, DiskSpaceComesFromTheHostVolume) {
    DiskSpace space;
    ASSERT_TRUE(fs_->getDiskFreeSpace("C:\\", space));
    EXPECT_GT(space.totalBytes, 0u);
    EXPECT_LE(space.totalFreeBytes, space.totalBytes);
    EXPECT_LE(space.freeBytesAvailableToCaller, space.totalFreeBytes);
    // Sectors are always reported as 512 bytes, whatever the host volume uses.
    EXPECT_EQ(space.bytesPerSector, 512u);
    EXPECT_GE(space.sectorsPerCluster, 1u);
    // An unknown drive answers PATH_NOT_FOUND.
    EXPECT_FALSE(fs_->getDiskFreeSpace("Q:\\", space));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}
