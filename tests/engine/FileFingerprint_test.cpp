// File fingerprints on a fresh machine: which bytes each half covers at the 4096-byte
// boundary, files that cannot be opened, and the text's alphabet.
#include "system/SHA.h"
#include "tests/engine/support/EngineTestMachine.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class FileFingerprint : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so the machine exists before the engine below
    // is built on it; each test gets a fresh pair.
    engine_testing::EngineTestMachine test;
    TMagicCleaner engine{test.machine()};
};

// Deterministic content where byte i is (i * 7 + i / 256) & 0xFF, e.g. byte 1 is 7, byte 0 is 0
// and byte 256 is 1, so blocks 256 bytes apart differ and a large file's head and tail are not the
// same bytes.
std::string Bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

// Each case expects the SHA-1 hex of the first 4096 bytes followed by the SHA-1 hex of the bytes
// from tailFrom to the end, e.g. 100000 bytes gives a tail from byte 95904, and 4097 bytes gives a
// tail from byte 1 that overlaps the head by 4095 bytes.
TEST_F(FileFingerprint, HeadAndTailCoverTheFirstAndLast4096Bytes) {
    const struct {
        std::size_t size;
        std::size_t tailFrom; // the tail's first byte
    } cases[] = {{0, 0}, {1, 0}, {4095, 0}, {4096, 0}, {4097, 1}, {100000, 100000 - 4096}};
    for (const auto& c : cases) {
        const std::string bytes = Bytes(c.size);
        // Written with one spelling and read below as C:\data\F.BIN, so the lookup must ignore the
        // case of the path.
        test.writeFile("C:\\Data\\f.bin", bytes);
        // Preset to a non-empty value so that the check below proves a successful call clears it
        // rather than leaving it untouched.
        std::string error = "unchanged";
        const std::string print = engine.FileFingerprint("C:\\data\\F.BIN", error);
        EXPECT_EQ(error, "") << c.size;
        EXPECT_EQ(print, Sha1Hex(bytes.substr(0, 4096)) + Sha1Hex(bytes.substr(c.tailFrom)))
            << c.size;
        // Only lowercase hex digits are accepted.
        EXPECT_EQ(print.find_first_not_of("0123456789abcdef"), std::string::npos);
        // ASSERT, not EXPECT: substr(40) below needs the two 40-character digests to be present.
        ASSERT_EQ(print.size(), 80u);
        // A file of at most 4096 bytes puts the same bytes in both halves, so the two digests
        // repeat.
        if (c.size <= 4096) {
            EXPECT_EQ(print.substr(0, 40), print.substr(40)) << c.size;
        }
    }
    // The empty file: the digest of the empty input, twice.
    test.writeFile("C:\\Data\\empty", "");
    std::string error;
    EXPECT_EQ(engine.FileFingerprint("C:\\Data\\empty", error),
              "da39a3ee5e6b4b0d3255bfef95601890afd80709da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

// Each path gives an empty fingerprint and exactly the Windows-style message in error; a missing
// file and a missing folder on the way are told apart.
TEST_F(FileFingerprint, FilesThatCannotBeOpenedGiveOneMessage) {
    // An existing folder is the third case: opening it as a file must give the access message.
    test.makeFolder("C:\\Data\\Folder");
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Data\\missing.exe", "The system cannot find the file specified."},
        {"C:\\NoFolder\\x.exe", "The system cannot find the path specified."},
        {"C:\\Data\\Folder", "Access is denied."},
    };
    for (const auto& [path, message] : cases) {
        std::string error;
        EXPECT_EQ(engine.FileFingerprint(path, error), "") << path;
        EXPECT_EQ(error, message) << path;
    }
}

// Both ends are read from one open file: the sizes where the two halves meet, overlap and part.
TEST_F(FileFingerprint, HalvesMeetOverlapAndPartAroundTwoParts) {
    // Sizes 4095 and 4096 give identical halves; 8191 tails from 4095 (one byte shared), 8192
    // tails from 4096 (the halves meet), and 8193 tails from 4097, so byte 4096 is in neither
    // half.
    for (const std::size_t size : {4095u, 4096u, 4097u, 8191u, 8192u, 8193u}) {
        const std::string bytes = Bytes(size);
        test.writeFile("C:\\Data\\f.bin", bytes);
        const std::string head = bytes.substr(0, 4096);
        // The same rule as tailFrom above: size - 4096, or 0 for files no larger than one half.
        const std::string tail = bytes.substr(size > 4096 ? size - 4096 : 0);
        std::string error = "unchanged";
        EXPECT_EQ(engine.FileFingerprint("C:\\Data\\f.bin", error), Sha1Hex(head) + Sha1Hex(tail))
            << size;
        EXPECT_EQ(error, "") << size;
    }
}

TEST_F(FileFingerprint, LinksOutOfTheMachineAndUnreadableFilesAreDenied) {
    // The file lies in the host test folder, reachable only by leaving the machine's drive.
    const std::filesystem::path outside = test.folder() / "outside.bin";
    std::ofstream(outside) << "outside the machine";
    test.writeFile("C:\\Data\\secret.bin", "x");
    // The host folder behind C:\Data, where the links and the unreadable file are made directly.
    const std::string data = *test.machine().hostPath("C:\\Data");
    // A file link that points straight at the outside file.
    ASSERT_EQ(symlink(outside.c_str(), (data + "/out.bin").c_str()), 0);
    ASSERT_EQ(symlink("../..", (data + "/up").c_str()), 0);
    // Mode 0 removes every permission bit from the file.
    ASSERT_EQ(chmod((data + "/secret.bin").c_str(), 0), 0);
    std::vector<std::string> paths = {"C:\\Data\\out.bin", "C:\\Data\\up\\outside.bin"};
    if (geteuid() != 0) // root reads every file
        paths.push_back("C:\\Data\\secret.bin");
    for (const std::string& path : paths) {
        std::string error;
        EXPECT_EQ(engine.FileFingerprint(path, error), "") << path;
        EXPECT_EQ(error, "Access is denied.") << path;
    }
}

} // namespace
