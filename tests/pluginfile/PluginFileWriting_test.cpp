// Writing plug-in files: the written form, when files are written, and the safe replacement.
#include "common/Exceptions.h"
#include "support/PluginFileHelpers.h"
#include "support/TempFolder.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(PluginFileWriting, FlushWritesAnsiWithCrLfAndSkipsEmptySections) {
    TempFolder dir;
    const std::string path = dir.file("w.ini");
    {
        TEncBigIniFile ini(path);
        // UTF-8 is written in the ANSI code page. "中" has no form there and becomes '?', and
        // U+0081 goes back to byte 0x81.
        ini.WriteString("Ä", "Schlüssel", "€ \xC2\x81 中");
        // Deleting from a missing section creates an empty section, which the writer skips.
        ini.DeleteKey("empty", "x");
        ini.WriteString("b", "k", "v");
        ini.FlushFile();
        EXPECT_FALSE(ini.HasChanged());
    }
    EXPECT_EQ(dir.read("w.ini"), "[\xC4]\r\nSchl\xFCssel=\x80 \x81 ?\r\n\r\n[b]\r\nk=v\r\n\r\n");
    EXPECT_EQ(dir.entryCount(), 1); // no temporary file left behind
}

TEST(PluginFileWriting, WhenTheFileIsWritten) {
    TempFolder dir;
    const std::string first = dir.write("first.ini", "[s]\nk=1\n");
    const std::string second = dir.write("second.ini", "[t]\nk=2\n");
    {
        TEncBigIniFile ini(first);
        ini.WriteString("s", "k", "changed");
        ini.SetFileName(second); // writes the pending change to the first file, then loads
        EXPECT_EQ(dir.read("first.ini"), "[s]\r\nk=changed\r\n\r\n");
        EXPECT_FALSE(ini.HasChanged());
        EXPECT_EQ(ini.ReadString("t", "k", ""), "2");
        // After rebinding, only the second file's content is in memory.
        EXPECT_EQ(ini.ReadString("s", "k", "gone"), "gone");
        ini.WriteString("t", "new", "3");
        ini.WriteString("", "", ""); // all three empty: flushes
        EXPECT_EQ(dir.read("second.ini"), "[t]\r\nk=2\r\nnew=3\r\n\r\n");
        ini.DeleteKey("t", "new");
    } // destruction writes the rest
    // The key deleted after the explicit flush is gone from the file.
    EXPECT_EQ(dir.read("second.ini"), "[t]\r\nk=2\r\n\r\n");

    // Reading alone never rewrites a file, not even one with duplicate sections.
    const std::string dup = dir.write("dup.ini", "[a]\nk=1\n[A]\nk=2\n");
    { TEncBigIniFile ini(dup); }
    // The file is untouched: LF endings and both sections stay.
    EXPECT_EQ(dir.read("dup.ini"), "[a]\nk=1\n[A]\nk=2\n");
}

TEST(PluginFileWriting, HookTransformsHeadersAndLinesButNotSeparators) {
    TempFolder dir;
    const std::string path = dir.file("h.ini");
    std::vector<std::string> seen;
    {
        TEncBigIniFile ini(path);
        ini.SetEnDecryptFunction([&](const std::string& line, bool encrypt) {
            // On write, the hook sees the header and each line with encrypt true. The blank
            // separator line and the CRLF are added without it.
            EXPECT_TRUE(encrypt);
            seen.push_back(line);
            return "~" + line;
        });
        ini.WriteString("s", "k", "v");
        TStringList all;
        ini.ReadAll(all); // ReadAll never passes through the hook
        EXPECT_EQ(all.CommaText(), "[s],k=v,\"\"");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"[s]", "k=v"}));
    EXPECT_EQ(dir.read("h.ini"), "~[s]\r\n~k=v\r\n\r\n");
}

TEST(PluginFileWriting, FailedWriteLeavesTheOldFileWhole) {
    TempFolder dir;
    const std::string original = "[keep]\nk=old\n";
    const std::string path = dir.write("m.ini", original);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    TEncBigIniFile ini(path);
    // A small buffer makes the roughly 100 KB of lines go out in many pieces.
    ini.SetTextBufferSize(64);
    for (int i = 0; i < 2000; ++i)
        ini.WriteString("big", "key" + std::to_string(i), std::string(40, 'v'));

    // The hook fails half-way through the sections.
    int calls = 0;
    // Throws on the 500th line, part-way through the "big" section.
    ini.SetEnDecryptFunction([&](const std::string& line, bool) {
        if (++calls == 500)
            throw std::runtime_error("hook failed");
        return line;
    });
    EXPECT_THROW(ini.FlushFile(), std::runtime_error);
    // The failure leaves the file's bytes as they were and no extra entry in the folder.
    EXPECT_EQ(dir.read("m.ini"), original);
    EXPECT_EQ(dir.entryCount(), 1);
    EXPECT_TRUE(ini.HasChanged()); // the changes are still pending
    ini.SetEnDecryptFunction(nullptr);

    // The disk "fills up": writes beyond 4 KiB fail with EFBIG.
    struct sigaction ignore {};
    // A file size limit makes writes past 4096 bytes fail with EFBIG. By default the process would
    // also get SIGXFSZ and end, so the signal is ignored for this stretch.
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit oldLimit{};
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    rlimit small = oldLimit;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    try {
        ini.FlushFile();
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.errorCode(), EFBIG);
        EXPECT_EQ(e.path(), path);
    }
    // The limit and signal handler are restored before the checks that follow, so the next flush
    // has room.
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(dir.read("m.ini"), original);
    EXPECT_EQ(dir.entryCount(), 1);

    ini.FlushFile(); // with room again the write succeeds and keeps the file's mode
    EXPECT_EQ(ini.ReadString("big", "key1999", ""), std::string(40, 'v'));
    TEncBigIniFile reread(path);
    EXPECT_EQ(reread.ReadString("big", "key1999", ""), std::string(40, 'v'));
    EXPECT_EQ(reread.ReadString("keep", "k", ""), "old");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The replaced file keeps the 0640 permission bits set before writing.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(PluginFileWriting, SymbolicLinkStaysALink) {
    TempFolder dir;
    dir.write("target.ini", "[s]\nk=1\n");
    ASSERT_EQ(symlink("target.ini", dir.file("link.ini").c_str()), 0);
    {
        TEncBigIniFile ini(dir.file("link.ini"));
        ini.WriteString("s", "k", "2");
    }
    struct stat st {};
    ASSERT_EQ(lstat(dir.file("link.ini").c_str(), &st), 0);
    // Writing through the link updates its target and leaves the link a link.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(dir.read("target.ini"), "[s]\r\nk=2\r\n\r\n");
}

} // namespace
