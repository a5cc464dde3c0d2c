// The secure-deletion library on a fresh current machine: what it refuses with which code, that
// it overwrites in place before it removes, renames to a same-length random name, spares hard
// links and link targets, and reports through its callbacks; the same for a group of files.
#include "common/Utf16.h"
#include "engine/hostlib/DeletionErrorText.h"
#include "engine/hostlib/DeletionResult.h"
#include "engine/hostlib/Tralvine64.h"
#include "tests/engine/support/CurrentTestMachine.h"
#include "tests/support/FileSizeLimit.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using engine_testing::CurrentTestMachine;

// Calls fnTralvine for a UTF-8 path with the given pass count and callbacks. The last two
// arguments, 7 and 9, come back unchanged to the callbacks, as the progress and error tests check.
int32_t Delete(const std::string& path, TProgressCallback progress = nullptr,
               TErrorCallback onError = nullptr, int32_t passes = 1) {
    // Kept in a named local so that c_str() stays valid for the whole call.
    const std::u16string wide = Utf8ToUtf16(path);
    return fnTralvine(wide.c_str(), passes, nullptr, nullptr, -1, 0, 205, progress, onError, 7, 9);
}

// Deterministic bytes that cycle through the 23 letters 'A' to 'W'; for example, size 25 gives
// "ABC…W" followed by "AB". Because the content is known, overwritten bytes can be compared with
// it position by position.
std::string Pattern(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('A' + i % 23);
    return text;
}

// The delete succeeds with the exact path and with a lowercase, slash-separated path, and the
// parent folder stays in place.
TEST(SecureDeletion, RemovesTheFileAndAnswersZero) {
    CurrentTestMachine test;
    test.put("C:\\Data\\a.txt", "secret");
    test.put("C:\\Data\\empty.txt", "");
    EXPECT_EQ(Delete("C:\\Data\\a.txt"), drSuccess);
    EXPECT_EQ(Delete("c:/data/EMPTY.TXT"), drSuccess); // case and "/" as Windows reads them
    EXPECT_FALSE(test.exists("C:\\Data\\a.txt"));
    EXPECT_FALSE(test.exists("C:\\Data\\empty.txt"));
    EXPECT_TRUE(test.exists("C:\\Data"));
}

// Each bad call must answer with its own refusal code, and neither existing file may change.
TEST(SecureDeletion, RefusalsHaveTheirCodes) {
    CurrentTestMachine test; // a standard user
    test.put("C:\\Data\\ro.txt", "x");
    // Mode 0444 makes the host file read-only, which the engine must report as
    // drProtectedBySystem.
    chmod(test.host("C:\\Data\\ro.txt").c_str(), 0444);
    test.put("C:\\Windows\\system.dat", "x");
    const std::u16string valid = u"C:\\Data\\ro.txt";
    // A lone high surrogate followed by 'x' cannot be converted from UTF-16, so the call must be
    // refused as a bad argument.
    const std::u16string unpaired = std::u16string(u"C:\\Data\\") + char16_t(0xD800) + u"x";
    // Its address goes into the third argument; any non-null pointer there must be refused.
    int marker = 0;

    struct Case {
        const char* what;
        int32_t code;
    };
    // All calls run while the list is built, in list order. The zero-passes call on ro.txt
    // therefore happens before the read-only call, and both must leave its content intact.
    const std::vector<std::pair<Case, int32_t>> results = {
        {{"UNC", drUncNotAllowed}, Delete("\\\\server\\share\\a.txt")},
        {{"UNC long form", drUncNotAllowed}, Delete("\\\\?\\UNC\\server\\share\\a.txt")},
        {{"missing file", drFileNotFound}, Delete("C:\\Data\\missing.txt")},
        {{"missing folder", drFileNotFound}, Delete("C:\\Nowhere\\missing.txt")},
        {{"a folder", drBadArgument}, Delete("C:\\Data")},
        {{"wildcard", drBadArgument}, Delete("C:\\Data\\*.txt")},
        {{"empty path", drBadArgument}, Delete("")},
        {{"null path", drBadArgument},
         fnTralvine(nullptr, 1, nullptr, nullptr, -1, 0, 205, nullptr, nullptr, 0, 0)},
        {{"zero passes", drBadArgument}, Delete("C:\\Data\\ro.txt", nullptr, nullptr, 0)},
        {{"reserved pointer", drBadArgument},
         fnTralvine(valid.c_str(), 1, &marker, nullptr, -1, 0, 205, nullptr, nullptr, 0, 0)},
        {{"unpaired surrogate", drBadArgument},
         fnTralvine(unpaired.c_str(), 1, nullptr, nullptr, -1, 0, 205, nullptr, nullptr, 0, 0)},
        {{"read-only file", drProtectedBySystem}, Delete("C:\\Data\\ro.txt")},
        {{"Windows folder of a standard user", drInsufficientRights},
         Delete("C:\\Windows\\system.dat")},
    };
    for (const auto& [expected, actual] : results)
        EXPECT_EQ(actual, expected.code) << expected.what;
    EXPECT_EQ(test.content("C:\\Data\\ro.txt"), "x");
    EXPECT_EQ(test.content("C:\\Windows\\system.dat"), "x");
}

TEST(SecureDeletion, ImmutableFileIsProtectedBySystem) {
    CurrentTestMachine test;
    test.put("C:\\Data\\locked.txt", "keep");
    const std::string host = test.host("C:\\Data\\locked.txt");
    // A non-zero result means chattr could not set the flag, and in that case the test is skipped
    // instead of failed. Its error output is discarded.
    if (std::system(("chattr +i '" + host + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "the file system or user cannot set the immutable flag";
    EXPECT_EQ(Delete("C:\\Data\\locked.txt"), drProtectedBySystem);
    // An immutable file cannot be removed, so the flag is cleared here, before the content check,
    // so that the file can be removed later.
    std::system(("chattr -i '" + host + "'").c_str());
    EXPECT_EQ(test.content("C:\\Data\\locked.txt"), "keep");
}

TEST(SecureDeletion, WithoutACurrentMachineNothingIsNamed) {
    // No CurrentTestMachine is alive in this test, so no path can be mapped and the call is
    // refused with drBadArgument.
    ASSERT_EQ(platform::Machine::currentOrNull(), nullptr);
    EXPECT_EQ(Delete("C:\\Data\\a.txt"), drBadArgument);
}

// Cancelling from the progress handler stops after the first block: the file is still there,
// same inode and size, its first block overwritten in place and the rest untouched.
struct ProgressLog {
    // These static lists persist across calls, so each test clears them before it uses them.
    static inline std::vector<uint32_t> percents;
    static inline std::vector<std::pair<uint32_t, uint32_t>> extra;
    static inline std::u16string action;
    static inline bool cancel = false;
    // Records the percent, the two caller values and the last action text. When cancel is set, it
    // asks for cancellation from inside the callback.
    static void callback(const char16_t* inAktion, uint32_t, uint32_t, uint32_t percent,
                         uint32_t dw1, uint32_t dw2) {
        percents.push_back(percent);
        extra.emplace_back(dw1, dw2);
        action = inAktion;
        if (cancel)
            TralvineCancelDeletion();
    }
};

TEST(SecureDeletion, OverwritesInPlaceAndAProgressHandlerCanCancel) {
    CurrentTestMachine test;
    // 12u << 20 is 12,582,912 bytes, three times the first block of 4u << 20 = 4,194,304 bytes.
    const std::size_t size = 12u << 20;
    const std::string original = Pattern(size);
    test.put("C:\\Big\\file.bin", original);
    struct stat before;
    ASSERT_EQ(stat(test.host("C:\\Big\\file.bin").c_str(), &before), 0);

    ProgressLog::percents.clear();
    ProgressLog::cancel = true;
    // Cancelling at the first progress report gives drCancelledByUser after exactly one report,
    // and that report names the file's path.
    EXPECT_EQ(Delete("C:\\Big\\file.bin", ProgressLog::callback), drCancelledByUser);
    ASSERT_EQ(ProgressLog::percents.size(), 1u);
    EXPECT_EQ(ProgressLog::action, u"C:\\Big\\file.bin");

    struct stat after;
    ASSERT_EQ(stat(test.host("C:\\Big\\file.bin").c_str(), &after), 0);
    // The inode is unchanged, so the data was overwritten inside the same file rather than written
    // to a new file.
    EXPECT_EQ(after.st_ino, before.st_ino);
    const std::string now = test.content("C:\\Big\\file.bin");
    ASSERT_EQ(now.size(), size);
    const std::size_t firstBlock = 4u << 20;
    std::size_t sameInFirstBlock = 0;
    for (std::size_t i = 0; i < firstBlock; ++i)
        sameInFirstBlock += now[i] == original[i];
    // A random byte equals the pattern byte with a probability of 1/256, which gives about 16,384
    // matches in 4 MiB, well under the limit of 65,536.
    EXPECT_LT(sameInFirstBlock, firstBlock / 64); // random data, not the old bytes
    EXPECT_EQ(now.substr(firstBlock), original.substr(firstBlock));

    // Without cancelling: progress up to 100 percent with the caller's values, then gone.
    ProgressLog::percents.clear();
    ProgressLog::extra.clear();
    ProgressLog::cancel = false;
    // A second run on the same, partly overwritten file completes, reports 100 percent last with
    // the caller values 7 and 9, and removes the file.
    EXPECT_EQ(Delete("C:\\Big\\file.bin", ProgressLog::callback), drSuccess);
    ASSERT_FALSE(ProgressLog::percents.empty());
    EXPECT_EQ(ProgressLog::percents.back(), 100u);
    EXPECT_EQ(ProgressLog::extra.back(), std::make_pair(7u, 9u));
    EXPECT_FALSE(test.exists("C:\\Big\\file.bin"));

    // Small files report no progress.
    ProgressLog::percents.clear();
    // A 1000-byte file is deleted without any progress report.
    test.put("C:\\Big\\small.bin", Pattern(1000));
    EXPECT_EQ(Delete("C:\\Big\\small.bin", ProgressLog::callback), drSuccess);
    EXPECT_TRUE(ProgressLog::percents.empty());
}

TEST(SecureDeletion, RenamesToARandomNameOfTheSameLengthBeforeRemoving) {
    CurrentTestMachine test;
    test.put("C:\\Watch\\document-name.txt", "content");
    const std::string folder = test.host("C:\\Watch");
    // Non-blocking, so the read below returns whatever events are queued instead of waiting for
    // more.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE), 0);
    EXPECT_EQ(Delete("C:\\Watch\\document-name.txt"), drSuccess);

    // Three events with a file name each fit easily into 4096 bytes; the buffer is aligned so the
    // inotify_event casts below are valid.
    alignas(inotify_event) char buffer[4096];
    const ssize_t length = read(watch, buffer, sizeof buffer);
    close(watch);
    std::vector<std::pair<uint32_t, std::string>> events;
    for (ssize_t pos = 0; pos < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + pos);
        events.emplace_back(event->mask, event->len ? event->name : "");
        // Each record is a fixed header followed by len bytes of padded name, so the next record
        // starts after both.
        pos += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    // Exactly three events are expected: the move away from the old name, the move to a random
    // name of the same length, and the deletion of that random name.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], std::make_pair(uint32_t(IN_MOVED_FROM), std::string("document-name.txt")));
    EXPECT_EQ(events[1].first, uint32_t(IN_MOVED_TO));
    EXPECT_EQ(events[1].second.size(), std::string("document-name.txt").size());
    EXPECT_NE(events[1].second, "document-name.txt");
    EXPECT_EQ(events[2], std::make_pair(uint32_t(IN_DELETE), events[1].second));
}

// Deleting one hard-linked name leaves the data reachable through the other. Deleting a symlink
// removes only the link, and a link to a folder outside the drive is removed without touching that
// folder.
TEST(SecureDeletion, HardLinksAndLinkTargetsKeepTheirData) {
    CurrentTestMachine test;
    test.put("C:\\Data\\shared.txt", "shared data");
    test.put("C:\\Data\\target.txt", "target data");
    ASSERT_EQ(link(test.host("C:\\Data\\shared.txt").c_str(),
                   (test.host("C:\\Data") + "/other-name.txt").c_str()),
              0);
    ASSERT_EQ(symlink(test.host("C:\\Data\\target.txt").c_str(),
                      (test.host("C:\\Data") + "/link.txt").c_str()),
              0);
    ASSERT_EQ(symlink(test.outsideFolder().c_str(), (test.host("C:\\Data") + "/out").c_str()), 0);

    EXPECT_EQ(Delete("C:\\Data\\shared.txt"), drSuccess);
    EXPECT_EQ(Delete("C:\\Data\\link.txt"), drSuccess);
    EXPECT_EQ(Delete("C:\\Data\\out"), drSuccess); // the link out goes, never what it names
    EXPECT_FALSE(test.exists("C:\\Data\\shared.txt"));
    EXPECT_FALSE(test.exists("C:\\Data\\link.txt"));
    EXPECT_EQ(test.content("C:\\Data\\other-name.txt"), "shared data");
    EXPECT_EQ(test.content("C:\\Data\\target.txt"), "target data");
    EXPECT_TRUE(std::filesystem::is_directory(test.outsideFolder()));
}

// Records the message, kind, code and first caller value; the second caller value is ignored.
struct ErrorLog {
    static inline std::vector<std::tuple<std::u16string, uint32_t, uint32_t, uint32_t>> calls;
    static void callback(const char16_t* inError, uint32_t ulKind, uint32_t ulErrorCode,
                         uint32_t dw1, uint32_t) {
        calls.emplace_back(inError, ulKind, ulErrorCode, dw1);
    }
};

// A success raises no error callback. Deleting the same path again gives drFileNotFound and
// exactly one call, carrying its text, its code and caller value 7.
TEST(SecureDeletion, TheErrorCallbackHearsOfFailuresOnly) {
    CurrentTestMachine test;
    test.put("C:\\Data\\a.txt", "x");
    ErrorLog::calls.clear();
    EXPECT_EQ(Delete("C:\\Data\\a.txt", nullptr, ErrorLog::callback), drSuccess);
    EXPECT_TRUE(ErrorLog::calls.empty());
    EXPECT_EQ(Delete("C:\\Data\\a.txt", nullptr, ErrorLog::callback), drFileNotFound);
    ASSERT_EQ(ErrorLog::calls.size(), 1u);
    EXPECT_EQ(std::get<0>(ErrorLog::calls[0]), u"Kann Datei nicht finden");
    EXPECT_EQ(std::get<2>(ErrorLog::calls[0]), uint32_t(drFileNotFound));
    EXPECT_EQ(std::get<3>(ErrorLog::calls[0]), 7u);
}

// The inotify events of a folder as (mask, name) pairs, in their order.
std::vector<std::pair<uint32_t, std::string>> ReadEvents(int watch) {
    std::vector<std::pair<uint32_t, std::string>> events;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t length; (length = read(watch, buffer, sizeof buffer)) > 0;) {
        for (ssize_t pos = 0; pos < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + pos);
            events.emplace_back(event->mask, event->len ? event->name : "");
            pos += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return events;
}

// One group with every kind of outcome: each file gets the code fnTralvine would give it alone,
// a file whose overwrite fails half-way keeps its name (its first block overwritten in place),
// the others go in the group's order, each overwritten before its name goes and announced to
// the caller before it goes, and the error callback hears of the failures in order.
TEST(SecureDeletion, AGroupGivesEveryFileItsOwnOutcome) {
    CurrentTestMachine test;
    const std::string original = Pattern(8192);
    test.put("C:\\G\\a.txt", Pattern(1000));
    // With the limit set below, an 8192-byte file is half overwritten, which is the partial case
    // the group must report.
    test.put("C:\\G\\big.bin", original); // its overwrite fails beyond 4096 bytes below
    test.put("C:\\G\\ro.txt", "x");
    chmod(test.host("C:\\G\\ro.txt").c_str(), 0444);
    test.put("C:\\G\\c.txt", Pattern(3000));
    test.put("C:\\G\\empty.txt", "");
    test.put("C:\\Other\\d.txt", Pattern(10)); // another folder in the same group
    test.put("C:\\G\\shared.txt", "shared data");
    // other.txt is a second name for the same data, which must survive the deletion of shared.txt.
    ASSERT_EQ(
        link(test.host("C:\\G\\shared.txt").c_str(), (test.host("C:\\G") + "/other.txt").c_str()),
        0);
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // Write and rename events are enough to check that each removed file is written to before its
    // name goes.
    ASSERT_GE(inotify_add_watch(watch, test.host("C:\\G").c_str(), IN_MODIFY | IN_MOVED_FROM), 0);

    // The expected code for each entry. The list order is also the group order, and the callback
    // indexes refer to it.
    const std::vector<std::pair<std::u16string, int32_t>> files = {
        {u"C:\\G\\a.txt", drSuccess},
        {u"C:\\G\\big.bin", drOverwriteFailed},
        {u"C:\\G\\ro.txt", drProtectedBySystem},
        {u"C:\\G\\missing.txt", drFileNotFound},
        {u"c:/g/C.TXT", drSuccess},
        {u"\\\\server\\share\\x", drUncNotAllowed},
        {u"C:\\G\\empty.txt", drSuccess},
        {u"C:\\Other\\d.txt", drSuccess},
        {u"C:\\G\\shared.txt", drSuccess},
    };
    // These pointers point into the strings of files, so files must outlive the group call.
    std::vector<const char16_t*> names;
    for (const auto& file : files)
        names.push_back(file.first.c_str());
    // 12345 is filled in so that any slot the group never writes differs from its expected code.
    std::vector<int32_t> results(files.size(), 12345);
    ErrorLog::calls.clear();
    // Before each removal: the file is still there, and every file before it has its result.
    struct Removals {
        CurrentTestMachine& test;
        const decltype(files)& expected;
        const std::vector<int32_t>& results;
        std::vector<uint32_t> indexes;
        std::vector<std::string> problems;
    } removals{test, files, results, {}, {}};
    // For each index announced before a removal: the file must still exist, and every earlier slot
    // must already hold its final code. Any violation is collected in problems instead of being
    // asserted inside the callback.
    const TGroupRemovalCallback beforeRemoval = [](void* context, uint32_t index) {
        auto& seen = *static_cast<Removals*>(context);
        seen.indexes.push_back(index);
        if (!seen.test.exists(Utf16ToUtf8(seen.expected[index].first)))
            seen.problems.push_back("gone before its turn: " + std::to_string(index));
        for (uint32_t i = 0; i < index; ++i)
            if (seen.results[i] != seen.expected[i].second)
                seen.problems.push_back("no result yet: " + std::to_string(i));
    };
    int32_t failed = 0;
    {
        // The block confines the limit to the group call, so the checks that follow read the files
        // without it.
        test_support::FileSizeLimit limit(4096);
        failed =
            fnTralvineGroup(names.data(), static_cast<uint32_t>(names.size()), 1,
                            ErrorLog::callback, 7, 9, results.data(), beforeRemoval, &removals);
    }
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(results[i], files[i].second) << i;
    // The group returns the number of failed files: big.bin, ro.txt, missing.txt and the UNC path.
    EXPECT_EQ(failed, 4);
    // Only files that are about to be removed are announced, so the five successful indexes appear
    // in group order.
    EXPECT_EQ(removals.indexes, (std::vector<uint32_t>{0, 4, 6, 7, 8}));
    EXPECT_EQ(removals.problems, std::vector<std::string>());
    ASSERT_EQ(ErrorLog::calls.size(), 4u);
    const uint32_t failures[] = {drOverwriteFailed, drProtectedBySystem, drFileNotFound,
                                 drUncNotAllowed};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(std::get<2>(ErrorLog::calls[i]), failures[i]);
        EXPECT_EQ(std::get<3>(ErrorLog::calls[i]), 7u);
    }
    EXPECT_EQ(std::get<0>(ErrorLog::calls[0]), u"Fehler beim Überschreiben");

    for (const char* gone : {"C:\\G\\a.txt", "C:\\G\\c.txt", "C:\\G\\empty.txt", "C:\\Other\\d.txt",
                             "C:\\G\\shared.txt"})
        EXPECT_FALSE(test.exists(gone)) << gone;
    EXPECT_EQ(test.content("C:\\G\\ro.txt"), "x");
    EXPECT_EQ(test.content("C:\\G\\other.txt"), "shared data"); // a hard link is only unlinked
    const std::string now = test.content("C:\\G\\big.bin");
    ASSERT_EQ(now.size(), original.size());
    std::size_t sameInFirstHalf = 0;
    for (std::size_t i = 0; i < 4096; ++i)
        sameInFirstHalf += now[i] == original[i];
    // The limit is 4096 / 64 = 64 equal bytes, against about 16 expected from random data.
    EXPECT_LT(sameInFirstHalf, 4096u / 64); // random data over the old bytes, in place
    EXPECT_EQ(now.substr(4096), original.substr(4096));

    // Every removed file was written to before its name went.
    const auto events = ReadEvents(watch);
    close(watch);
    // For a.txt and c.txt, the modify event under the old name must come before the rename away
    // from that name.
    for (const std::string name : {"a.txt", "c.txt"}) {
        const auto modified =
            std::find(events.begin(), events.end(), std::make_pair(uint32_t(IN_MODIFY), name));
        const auto moved =
            std::find(events.begin(), events.end(), std::make_pair(uint32_t(IN_MOVED_FROM), name));
        ASSERT_NE(modified, events.end()) << name;
        ASSERT_NE(moved, events.end()) << name;
        EXPECT_LT(modified, moved) << name;
    }
}

// With zero passes all three entries fail, so the group returns 3 and a.txt is kept. With one pass
// only the null and empty names fail, and it returns 2. A null results array gives -1, and an
// empty group gives 0.
TEST(SecureDeletion, AGroupRefusesBadArguments) {
    CurrentTestMachine test;
    test.put("C:\\G\\a.txt", "keep");
    const char16_t* names[] = {u"C:\\G\\a.txt", nullptr, u""};
    int32_t results[3] = {};
    EXPECT_EQ(fnTralvineGroup(names, 3, 0, nullptr, 0, 0, results, nullptr, nullptr),
              3); // zero passes
    EXPECT_EQ(results[0], drBadArgument);
    EXPECT_EQ(test.content("C:\\G\\a.txt"), "keep");
    EXPECT_EQ(fnTralvineGroup(names, 3, 1, nullptr, 0, 0, results, nullptr, nullptr), 2);
    EXPECT_EQ(results[0], drSuccess);
    EXPECT_EQ(results[1], drBadArgument);
    EXPECT_EQ(results[2], drBadArgument);
    EXPECT_EQ(fnTralvineGroup(names, 3, 1, nullptr, 0, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(fnTralvineGroup(nullptr, 0, 1, nullptr, 0, 0, nullptr, nullptr, nullptr), 0);
}

// Each known code yields true and its text. Code 0 yields false but still sets the success text,
// and an unknown code such as 42 yields false with an empty text.
TEST(DeletionErrorText, EveryCodeHasItsText) {
    const std::vector<std::pair<int32_t, const char*>> texts = {
        {10, "UNC nicht erlaubt"},
        {20, "Keine ausreichenden Nutzerrechte"},
        {100, "Falsches Funktionsargument"},
        {200, "Fehler beim Überschreiben"},
        {210, "Fehler beim Erstellen einer Datei"},
        {211, "Kann Datei nicht finden"},
        {220, "Fehler bei DoD Methode"},
        {230, "Fehler bei Speicheranforderung"},
        {240, "Datei nicht gelöscht"},
        {300, "Clustergröße nicht zu ermitteln"},
        {400, "Datei durch Betriebssystem geschützt"},
        {500, "Fehlerhafte Cluster Tip Größe"},
        {600, "Abbruch durch Benutzer"},
        {700, "Sie verfügen nicht über ausreichende Rechte um diese Aktion auszuführen. "
              "Versuchen Sie es als Administrator erneut!"},
        {-1, "Datei blockiert, überspringe"},
    };
    for (const auto& [code, expected] : texts) {
        std::string text;
        EXPECT_TRUE(DeletionErrorText(code, text)) << code;
        EXPECT_EQ(text, expected);
    }
    std::string text;
    EXPECT_FALSE(DeletionErrorText(0, text));
    EXPECT_EQ(text, "Dateilöschung erfolgreich");
    EXPECT_FALSE(DeletionErrorText(42, text));
    EXPECT_EQ(text, "");
}

} // namespace
