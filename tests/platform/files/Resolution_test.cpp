#include "platform/errors/WinError.h"
#include "support/TempMachineFolder.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using platform::testing::TempMachineFolder;

using Resolution = TempMachineFolder;

TEST_F(Resolution, NamesResolveWithoutRegardToCase) {
    ASSERT_EQ(mkdir(hostC("Program Files").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(hostC("Program Files/Äpfel").c_str(), 0755), 0);
    writeHostFile(hostC("Program Files/Äpfel/ReadMe.TXT"), "x");
    auto fs = makeFileSystem();
    const std::string expected = hostC("Program Files/Äpfel/ReadMe.TXT");
    for (const char* written :
         {"C:\\Program Files\\Äpfel\\ReadMe.TXT", "c:\\PROGRAM FILES\\äpfel\\readme.txt",
          "C:/program files/ÄPFEL/README.txt. ", "\\\\?\\C:\\Program Files\\äPFEL\\readme.TXT"}) {
        auto host = fs->resolve(written, Access::Read);
        ASSERT_TRUE(host) << written << " error " << GetLastError();
        EXPECT_EQ(*host, expected) << written;
    }
    // A name made in another case after a lookup is still found (the listing is refreshed).
    EXPECT_FALSE(fs->fileExists("C:\\program files\\äpfel\\new.txt"));
    writeHostFile(hostC("Program Files/Äpfel/NEW.txt"), "y");
    EXPECT_TRUE(fs->fileExists("C:\\program files\\äpfel\\new.txt"));
}

TEST_F(Resolution, ExactCaseWinsOverAnotherCase) {
    writeHostFile(hostC("name.txt"), "lower");
    writeHostFile(hostC("NAME.txt"), "upper");
    auto fs = makeFileSystem();
    EXPECT_EQ(*fs->resolve("C:\\NAME.txt", Access::Read), hostC("NAME.txt"));
    EXPECT_EQ(*fs->resolve("C:\\name.txt", Access::Read), hostC("name.txt"));
}

TEST_F(Resolution, MissingPathsAndDrivesAnswerWindowsCodes) {
    ASSERT_EQ(mkdir(hostC("dir").c_str(), 0755), 0);
    writeHostFile(hostC("dir/file"), "x");
    auto fs = makeFileSystem();
    struct {
        const char* path;
        uint32_t error;
    } cases[] = {
        {"C:\\dir\\missing.txt", ERROR_FILE_NOT_FOUND},
        {"C:\\nodir\\missing.txt", ERROR_PATH_NOT_FOUND},
        {"C:\\dir\\file\\below", ERROR_PATH_NOT_FOUND}, // a file used as a folder
        {"Q:\\anything", ERROR_PATH_NOT_FOUND},         // no such drive
        {"\\\\server\\share\\x", ERROR_BAD_NETPATH},
        {"C:\\dir\\bad|name", ERROR_INVALID_NAME},
        {"C:\\dir\\file\\", ERROR_INVALID_NAME}, // a separator after a file name
        {"C:\\dir\\FILE/", ERROR_INVALID_NAME},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(fs->resolve(c.path, Access::Read)) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
    // After a folder name a separator changes nothing.
    EXPECT_EQ(fs->resolve("C:\\dir\\", Access::Read), hostC("dir"));
    EXPECT_TRUE(fs->directoryExists("C:\\dir/"));
    EXPECT_FALSE(fs->fileExists("C:\\dir\\file\\"));
    // For creation only the parent must exist.
    auto created = fs->resolve("C:\\DIR\\new.txt", Access::Change, ResolveMode::ForCreate);
    ASSERT_TRUE(created);
    EXPECT_EQ(*created, hostC("dir/new.txt"));
    EXPECT_FALSE(fs->resolve("C:\\nodir\\new.txt", Access::Change, ResolveMode::ForCreate));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(Resolution, RelativePathsUseTheCurrentFolder) {
    ASSERT_EQ(mkdir(hostD("Work").c_str(), 0755), 0);
    writeHostFile(hostD("Work/a.txt"), "x");
    writeHostFile(hostC("top.txt"), "x");
    auto fs = makeFileSystem();
    EXPECT_EQ(fs->currentFolder(), "C:\\");
    EXPECT_TRUE(fs->fileExists("top.txt"));
    ASSERT_TRUE(fs->setCurrentFolder("d:\\work"));
    EXPECT_EQ(fs->currentFolder(), "D:\\work");
    EXPECT_TRUE(fs->fileExists("A.TXT"));
    EXPECT_TRUE(fs->fileExists("..\\Work\\a.txt"));
    EXPECT_TRUE(fs->fileExists("C:\\top.txt"));
    EXPECT_FALSE(fs->fileExists("top.txt"));
    EXPECT_FALSE(fs->setCurrentFolder("D:\\work\\a.txt"));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_FALSE(fs->setCurrentFolder("D:\\none"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(fs->fullPath("sub\\..\\x.")->text(), "D:\\work\\x");
}

// No path, however written, reaches the canary beside the drive folders.
TEST_F(Resolution, NoPathLeavesTheMachine) {
    ASSERT_EQ(mkdir(hostC("links").c_str(), 0755), 0);
    ASSERT_EQ(symlink(canary_.c_str(), hostC("links/abs").c_str()), 0);
    ASSERT_EQ(symlink("../../canary.txt", hostC("links/rel").c_str()), 0);
    ASSERT_EQ(symlink(root_.c_str(), hostC("links/rootdir").c_str()), 0);
    ASSERT_EQ(symlink("/etc", hostC("links/etc").c_str()), 0);
    ASSERT_EQ(symlink("../..", hostC("links/up").c_str()), 0);
    ASSERT_EQ(symlink((root_ + "/new-outside.txt").c_str(), hostC("links/dangling").c_str()), 0);
    writeHostFile(hostC("source.txt"), "inside");
    auto fs = makeFileSystem();

    const std::string hostCanary = root_ + "/canary.txt";
    const std::vector<std::string> paths = {
        "C:\\..\\canary.txt",
        "C:\\..\\..\\..\\..\\canary.txt",
        "..\\..\\canary.txt",
        "\\\\?\\C:\\..\\canary.txt",
        "C:\\links\\abs",
        "C:\\links\\rel",
        "C:\\links\\rootdir\\canary.txt",
        "C:\\LINKS\\ROOTDIR\\CANARY.TXT",
        "C:\\links\\up\\canary.txt",
        "C:\\links\\etc\\passwd",
        "/etc/passwd",
        hostCanary,
        "\\\\localhost\\c$\\canary.txt",
        "\\\\?\\UNC\\localhost\\c$\\canary.txt",
        "C:\\links\\dangling",
        "C:\\links\\rootdir\\new-outside.txt",
    };
    for (const auto& path : paths) {
        for (auto mode : {ResolveMode::Existing, ResolveMode::ForCreate}) {
            auto host = fs->resolve(path, Access::Change, mode);
            if (host) { // whatever it names lies inside a drive
                EXPECT_EQ(host->rfind(hostC() + "/", 0), 0u) << path << " -> " << *host;
            }
        }
        EXPECT_FALSE(fs->fileExists(path)) << path;
        EXPECT_EQ(fs->getFileAttributes(path), INVALID_FILE_ATTRIBUTES) << path;
    }
    for (const auto& path : paths) { // writes: none may land outside
        writeHostFile(hostC("source.txt"), "inside");
        fs->setFileAttributes(path, FILE_ATTRIBUTE_READONLY);
        fs->copyFile("C:\\source.txt", path, false);
        fs->moveFileEx("C:\\source.txt", path, MOVEFILE_REPLACE_EXISTING);
        fs->forceDirectories(path + "\\sub");
        fs->deleteFile(path);
    }
    EXPECT_EQ(readHostFile(canary_), canaryContent_);
    struct stat st;
    ASSERT_EQ(stat(canary_.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u); // not made read-only either
    EXPECT_FALSE(hostExists(root_ + "/new-outside.txt"));

    // A link out is refused, not reported missing, so nobody creates a file through it.
    EXPECT_FALSE(fs->resolve("C:\\links\\rootdir", Access::Change, ResolveMode::ForCreate));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(fs->resolve("C:\\links\\etc\\passwd", Access::Read));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(fs->findFirst("C:\\links\\rootdir\\*"));
    EXPECT_FALSE(fs->setCurrentFolder("C:\\links\\etc"));
}

TEST_F(Resolution, LinksInsideTheMachineAreFollowed) {
    ASSERT_EQ(mkdir(hostC("real").c_str(), 0755), 0);
    writeHostFile(hostC("real/data.txt"), "c");
    writeHostFile(hostD("other.txt"), "d");
    ASSERT_EQ(symlink("real", hostC("alias").c_str()), 0);
    ASSERT_EQ(symlink(hostD().c_str(), hostC("to-d").c_str()), 0); // absolute, to drive D
    ASSERT_EQ(symlink("loop", hostC("loop").c_str()), 0);
    auto fs = makeFileSystem();
    EXPECT_TRUE(fs->fileExists("C:\\alias\\DATA.txt"));
    auto other = fs->resolve("C:\\to-d\\OTHER.TXT", Access::Read);
    ASSERT_TRUE(other);
    EXPECT_EQ(*other, hostD("other.txt"));
    EXPECT_FALSE(fs->resolve("C:\\loop\\x", Access::Read));
    EXPECT_EQ(GetLastError(), ERROR_CANT_RESOLVE_FILENAME);
}
