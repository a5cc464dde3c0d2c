/*
 * Tests canOpenExclusively, which reports whether a machine file is free of other processes. A
 * file held open or flock-locked by a child process, a read-only file, a folder and a missing file
 * each answer false with a matching last error. Descriptors held by the test's own process do not
 * count. Holder forks the child and keeps it alive for its own lifetime.
 */
#include "platform/errors/WinError.h"
#include "support/TempMachineFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using platform::testing::TempMachineFolder;

namespace {

// A child process that holds a host file (open, or opened and locked) until it is ended.
class Holder {
public:
    enum class How { Open, Lock };
    // Two pipes order the processes. The child reports on ready whether it opened the file, then
    // blocks reading release until the parent closes that pipe's write end.
    Holder(const std::string& hostPath, How how) {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]); // so that the parent's close ends the wait below
            const int fd = open(hostPath.c_str(), O_RDONLY);
            // A failed lock ends the child without writing, so the parent's read sees end of file
            // and opened stays false.
            if (how == How::Lock && fd >= 0 && flock(fd, LOCK_SH) != 0)
                _exit(1);
            const char ok = fd >= 0 ? 'y' : 'n';
            (void)!write(ready[1], &ok, 1);
            char c;
            (void)!read(release[0], &c, 1);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        releaseFd_ = release[1];
        char ok = 'n';
        (void)!read(ready[0], &ok, 1);
        close(ready[0]);
        opened_ = ok == 'y';
    }
    // Closing the write end ends the child's read, and waitpid reaps it, so the file is released
    // when the holder leaves scope.
    ~Holder() {
        if (pid_ > 0) {
            close(releaseFd_);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool opened() const { return opened_; }

private:
    pid_t pid_ = -1;
    int releaseFd_ = -1;
    bool opened_ = false;
};

} // namespace

using ExclusiveOpen = TempMachineFolder;

TEST_F(ExclusiveOpen, AFileAnotherProcessHoldsIsNotFree) {
    writeHostFile(hostC("held.txt"), "x");
    writeHostFile(hostC("free.txt"), "x");
    auto fs = makeFileSystem();
    EXPECT_TRUE(fs->canOpenExclusively("C:\\held.txt"));
    {
        Holder holder(hostC("held.txt"), Holder::How::Open);
        ASSERT_TRUE(holder.opened());
        SetLastError(0);
        EXPECT_FALSE(fs->canOpenExclusively("C:\\HELD.txt"));
        // The refusal is reported as a sharing violation, even with the name in a different case.
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        EXPECT_TRUE(fs->canOpenExclusively("C:\\free.txt"));

        // A snapshot of open files, taken once and passed in, must give the same answers as a
        // fresh check.
        const OpenFileSnapshot snapshot = OpenFileSnapshot::Capture();
        EXPECT_FALSE(fs->canOpenExclusively("C:\\held.txt", &snapshot));
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        EXPECT_TRUE(fs->canOpenExclusively("C:\\free.txt", &snapshot));
    }
    EXPECT_TRUE(fs->canOpenExclusively("C:\\held.txt")); // the holder has ended
}

TEST_F(ExclusiveOpen, ALockedFileIsNotFree) {
    writeHostFile(hostC("locked.txt"), "x");
    auto fs = makeFileSystem();
    Holder holder(hostC("locked.txt"), Holder::How::Lock);
    ASSERT_TRUE(holder.opened());
    // A shared flock lock alone is enough to make the file busy.
    EXPECT_FALSE(fs->canOpenExclusively("C:\\locked.txt"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
}

TEST_F(ExclusiveOpen, OurOwnDescriptorsDoNotCount) {
    writeHostFile(hostC("mine.txt"), "x");
    auto fs = makeFileSystem();
    const int fd = open(hostC("mine.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The file counts as free even though this process has it open.
    EXPECT_TRUE(fs->canOpenExclusively("C:\\mine.txt"));
    close(fd);
}

TEST_F(ExclusiveOpen, FoldersReadOnlyAndMissingFilesAreNot) {
    writeHostFile(hostC("ro.txt"), "x");
    auto fs = makeFileSystem();
    // Once the file is read-only it can no longer be opened exclusively.
    ASSERT_TRUE(fs->setFileAttributes("C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
    struct {
        const char* path;
        uint32_t error;
    } cases[] = {
        {"C:\\ro.txt", ERROR_ACCESS_DENIED},
        {"C:\\", ERROR_ACCESS_DENIED},
        {"C:\\none.txt", ERROR_FILE_NOT_FOUND},
    };
    // Read-only files and the drive root answer ACCESS_DENIED, and a missing file answers
    // FILE_NOT_FOUND.
    for (const auto& c : cases) {
        EXPECT_FALSE(fs->canOpenExclusively(c.path)) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
}
