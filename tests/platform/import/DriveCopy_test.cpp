// The copy of an installation's drive: what it keeps, what it leaves out, and links.
#include "platform/import/DriveCopy.h"
#include "platform/import/ImportError.h"
#include "tests/platform/import/support/ImportFixtures.h"
#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

using namespace platform;
using namespace import_testing;
namespace fs = std::filesystem;

TEST(DriveCopy, KeepsContentModeTimesAttributesAndInsideLinks) {
    test_support::TempFolder temp;
    const fs::path source = temp.path() / "src";
    WriteFile(source / "Windows/readonly.dll", "dll");
    chmod((source / "Windows/readonly.dll").c_str(), 0444);
    const timespec times[2] = {{1500000000, 0}, {1400000000, 0}};
    utimensat(AT_FDCWD, (source / "Windows/readonly.dll").c_str(), times, 0);
    const bool xattrs =
        setxattr((source / "Windows/readonly.dll").c_str(), "user.DOSATTRIB", "0x21", 4, 0) == 0;
    WriteFile(source / "Data/pagefile.sys", "nested, kept");
    WriteFile(source / "pagefile.sys", "memory");
    fs::create_symlink("../Windows/readonly.dll", source / "Data/inside");
    fs::create_symlink("../../outside", source / "Data/leads-out");
    fs::create_symlink(source / "Windows", source / "Data/absolute");
    mkfifo((source / "Data/pipe").c_str(), 0600);

    const DriveCopyCounts counts = CopyDrive(source, temp.path() / "copy", {"PAGEFILE.SYS"});
    const fs::path copy = temp.path() / "copy";
    EXPECT_EQ(ReadFile(copy / "Windows/readonly.dll"), "dll");
    struct stat st;
    ASSERT_EQ(stat((copy / "Windows/readonly.dll").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1400000000);
    if (xattrs) {
        char value[8] = {};
        EXPECT_EQ(getxattr((copy / "Windows/readonly.dll").c_str(), "user.DOSATTRIB", value,
                           sizeof value),
                  4);
        EXPECT_STREQ(value, "0x21");
    }
    EXPECT_FALSE(fs::exists(copy / "pagefile.sys"));
    EXPECT_EQ(ReadFile(copy / "Data/pagefile.sys"), "nested, kept");
    EXPECT_EQ(fs::read_symlink(copy / "Data/inside"), "../Windows/readonly.dll");
    // Links that would reach the source or beyond it: a folder's link is an empty folder, any
    // other is left out.
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy / "Data/leads-out")));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(copy / "Data/absolute")));
    EXPECT_TRUE(fs::is_empty(copy / "Data/absolute"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy / "Data/pipe")));
    EXPECT_EQ(counts.reflinked + counts.copied, 2u);
    EXPECT_EQ(counts.leftOut, 1u);
    EXPECT_EQ(counts.links, 1u);
    EXPECT_EQ(counts.linksReplaced, 2u);
    EXPECT_EQ(counts.skipped, 1u);
}

TEST(DriveCopy, AnUnreadableSourceIsNamed) {
    test_support::TempFolder temp;
    ExpectImportError([&] { CopyDrive(temp.path() / "missing", temp.path() / "copy"); },
                      {"missing"});
}

} // namespace
