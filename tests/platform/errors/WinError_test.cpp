/*
 * Checks that the last error is kept per thread. Also checks that codes map to fixed English
 * messages and that errno values map to Windows codes.
 */
#include "platform/errors/WinError.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <thread>

using namespace platform;

TEST(WinError, LastErrorIsPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    uint32_t seenByOther = 12345;
    // The new thread sees ERROR_SUCCESS, not ERROR_ACCESS_DENIED set here, and this thread's value
    // survives.
    std::thread([&] { seenByOther = GetLastError(); }).join();
    EXPECT_EQ(seenByOther, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(WinError, MessagesAndErrnoMapping) {
    EXPECT_EQ(SysErrorMessage(5), "Access is denied.");
    EXPECT_EQ(SysErrorMessage(2), "The system cannot find the file specified.");
    // An unknown code is shown in lowercase hexadecimal.
    EXPECT_EQ(SysErrorMessage(0xDEAD), "Unknown error (0xdead).");
    struct {
        int err;
        uint32_t win;
    } cases[] = {
        {ENOENT, ERROR_FILE_NOT_FOUND},   {EACCES, ERROR_ACCESS_DENIED},
        {ENOTEMPTY, ERROR_DIR_NOT_EMPTY}, {ENOSPC, ERROR_DISK_FULL},
        {EEXIST, ERROR_ALREADY_EXISTS},
    };
    for (auto c : cases)
        EXPECT_EQ(WinErrorFromErrno(c.err), c.win) << c.err;
}
