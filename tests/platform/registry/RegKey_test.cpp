// Keys and values through the handle: byte-exact round trips, enumeration orders, the views
// and the Windows error codes.
#include "common/FileTime.h"
#include "platform/errors/WinError.h"
#include "platform/registry/RegValueData.h"
#include "platform/registry/Registry.h"
#include "support/TempRegistry.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace platform;
using namespace std::string_literals;
using registry_test::kUserSid;
using registry_test::TempRegistry;

namespace {

// Each test gets a fresh TempRegistry and a connection to it. Fields initialize in declaration
// order, so temp must stay declared above registry, which is built from it.
class RegKeyTest : public ::testing::Test {
protected:
    TempRegistry temp;
    // open(true) gives the elevated connection (see RegistryRights, which passes open(elevated)),
    // so writes below HKEY_LOCAL_MACHINE and HKEY_USERS succeed in these tests.
    std::unique_ptr<Registry> registry = temp.open(true);

    // EXPECT rather than ASSERT, because ASSERT cannot return from a function with a value: a
    // failure is recorded with the path, and the test goes on with the key as createKey left it.
    RegKey create(uint32_t root, std::string_view path, uint32_t access = KEY_ALL_ACCESS) {
        RegKey key;
        EXPECT_EQ(registry->createKey(root, path, access, key), ERROR_SUCCESS) << path;
        return key;
    }
    // Asks for index names.size() on each turn, so indices run 0, 1, 2 and so on until the first
    // result other than ERROR_SUCCESS. That is ERROR_NO_MORE_ITEMS at the end, but any error also
    // ends the list without a report.
    static std::vector<std::string> subKeyNames(const RegKey& key) {
        std::vector<std::string> names;
        std::string name;
        while (key.enumKey(static_cast<uint32_t>(names.size()), name) == ERROR_SUCCESS)
            names.push_back(name);
        return names;
    }
    // Same loop as subKeyNames, over values. Only the names are kept.
    static std::vector<std::string> valueNames(const RegKey& key) {
        std::vector<std::string> names;
        RegValue value;
        while (key.enumValue(static_cast<uint32_t>(names.size()), value) == ERROR_SUCCESS)
            names.push_back(value.name);
        return names;
    }
};

} // namespace

// Covers the default value (empty name), an unregistered type, an empty payload and an odd-length
// string. Each value must come back through a second connection with the same type and bytes, both
// by name and by enumeration index.
TEST_F(RegKeyTest, ValuesRoundTripByteExactThroughANewConnection) {
    struct Case {
        const char* name;
        uint32_t type;
        std::string data;
    } cases[] = {
        {"sz", REG_SZ,
         MakeSzData("Gr\xC3\xBC\xC3\x9F"
                    "e \xF0\x9F\x98\x80")},
        {"odd sz", REG_SZ, "a\0b"s}, // unterminated, odd length: kept as written
        {"expand", REG_EXPAND_SZ, MakeSzData("%TEMP%\\x")},
        {"multi", REG_MULTI_SZ, MakeMultiSzData({"one", "", "three"})},
        {"dword", REG_DWORD, MakeDwordData(0xFFFFFFFF)},
        {"big endian", REG_DWORD_BIG_ENDIAN, MakeDwordBigEndianData(1)},
        {"qword", REG_QWORD, MakeQwordData(0x8000000000000001ULL)},
        {"binary", REG_BINARY, "\x00\xFF\x00\x7F"s},
        {"empty binary", REG_BINARY, ""},
        {"none", REG_NONE, "\x01"s},
        {"odd type", 0x12345678, "raw\0"s},
        {"", REG_SZ, MakeSzData("default")},
    };
    {
        // The block ends the key before registry.reset(), so no handle outlives the connection
        // that made it.
        RegKey key = create(HKEY_CURRENT_USER, "Software\\RoundTrip");
        for (const Case& c : cases)
            ASSERT_EQ(key.setValue(c.name, c.type, c.data), ERROR_SUCCESS) << c.name;
    }
    // Closing the writing connection makes every read below come through a new, non-elevated
    // connection.
    registry.reset();
    auto reopened = temp.open(false);
    RegKey key;
    ASSERT_EQ(reopened->openKey(HKEY_CURRENT_USER, "Software\\RoundTrip", KEY_READ, key),
              ERROR_SUCCESS);
    // Comparing enumValue(i) with cases[i] relies on values enumerating in the order they were
    // created. The next test checks that rule directly.
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        uint32_t type = 0;
        std::string data;
        ASSERT_EQ(key.queryValue(c.name, type, data), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(data, c.data) << c.name;
        RegValue value;
        ASSERT_EQ(key.enumValue(i, value), ERROR_SUCCESS);
        EXPECT_EQ(value.name, c.name);
        EXPECT_EQ(value.type, c.type);
        EXPECT_EQ(value.data, c.data);
    }
}

TEST_F(RegKeyTest, SubkeysEnumerateInWindowsOrderAndKeepTheirCase) {
    RegKey parent = create(HKEY_CURRENT_USER, "Software\\Order");
    for (const char* name :
         {"beta", "\xC3\xA9t\xC3\xA9", "Zeta", "_under", "Alpha", "alpha2", "\xC3\x89mile"})
        create(HKEY_CURRENT_USER, "Software\\Order\\"s + name);
    // Upper-case UTF-16 order: "_" (0x5F) after the letters, "É" (0xC9) after "_".
    EXPECT_EQ(subKeyNames(parent),
              (std::vector<std::string>{"Alpha", "alpha2", "beta", "Zeta", "_under", "\xC3\x89mile",
                                        "\xC3\xA9t\xC3\xA9"}));
    // The existed flag reports whether createKey found the key. "ALPHA" matches "Alpha" without
    // regard to case, and the count staying at 7 shows that no second key was made.
    bool existed = false;
    RegKey again;
    ASSERT_EQ(parent.createKey("ALPHA", KEY_READ, again, &existed), ERROR_SUCCESS);
    EXPECT_TRUE(existed);
    ASSERT_EQ(parent.createKey("\xC3\x89T\xC3\x89", KEY_READ, again, &existed), ERROR_SUCCESS);
    EXPECT_TRUE(existed) << "non-ASCII names compare without regard to case";
    EXPECT_EQ(subKeyNames(parent).size(), 7u);
}

// Setting "B" replaces "b" in its place and keeps the stored name "b". Deleting "A" removes "a",
// and setting "a" again appends it at the end, which gives b, C, a.
TEST_F(RegKeyTest, ValuesEnumerateInCreationOrderAndReplacingKeepsThePlace) {
    RegKey key = create(HKEY_CURRENT_USER, "Software\\Values");
    for (const char* name : {"b", "a", "C"})
        ASSERT_EQ(key.setValue(name, REG_DWORD, MakeDwordData(1)), ERROR_SUCCESS);
    ASSERT_EQ(key.setValue("B", REG_SZ, MakeSzData("replaced")), ERROR_SUCCESS);
    EXPECT_EQ(valueNames(key), (std::vector<std::string>{"b", "a", "C"}));
    uint32_t type = 0;
    std::string data;
    ASSERT_EQ(key.queryValue("b", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(ReadSzData(data), "replaced");
    ASSERT_EQ(key.deleteValue("A"), ERROR_SUCCESS);
    ASSERT_EQ(key.setValue("a", REG_NONE, ""), ERROR_SUCCESS);
    EXPECT_EQ(valueNames(key), (std::vector<std::string>{"b", "C", "a"}));

    // The one-pass read gives the same values in the same order; a key with fewer values
    // fills fewer elements and leaves the rest in place.
    std::vector<RegValue> values;
    // readValues fills the vector in one call and reports how many elements it filled in count.
    // The loop compares each one with enumValue at the same index.
    std::size_t count = 0;
    ASSERT_EQ(key.readValues(values, count), ERROR_SUCCESS);
    ASSERT_EQ(count, 3u);
    for (uint32_t i = 0; i < count; ++i) {
        RegValue one;
        ASSERT_EQ(key.enumValue(i, one), ERROR_SUCCESS);
        EXPECT_EQ(values[i].name, one.name);
        EXPECT_EQ(values[i].type, one.type);
        EXPECT_EQ(values[i].data, one.data);
    }
    RegKey fewer = create(HKEY_CURRENT_USER, "Software\\Fewer");
    ASSERT_EQ(fewer.setValue("only", REG_BINARY, "\x01\x02"s), ERROR_SUCCESS);
    ASSERT_EQ(fewer.readValues(values, count), ERROR_SUCCESS);
    ASSERT_EQ(count, 1u);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].name, "only");
    EXPECT_EQ(values[0].data, "\x01\x02"s);
    // A key with no values still answers ERROR_SUCCESS, with count 0 rather than an end-of-items
    // error.
    ASSERT_EQ(create(HKEY_CURRENT_USER, "Software\\None").readValues(values, count), ERROR_SUCCESS);
    EXPECT_EQ(count, 0u);
}

// Each view root writes a key and a DWORD, and the same data must appear under the view's target
// below HKEY_USERS or HKEY_LOCAL_MACHINE. The target path is opened in lower case and the value is
// read as "V", so lookups through the target ignore case too.
TEST_F(RegKeyTest, ViewsShowTheKeysTheyStandFor) {
    struct View {
        uint32_t root;
        const char* target; // below HKEY_LOCAL_MACHINE or HKEY_USERS
        uint32_t targetRoot;
    };
    // The trailing backslash lets target + "viewtest" form the full path in the same way as the
    // literal targets below.
    const std::string userHive = std::string(kUserSid) + "\\";
    const View views[] = {
        {HKEY_CURRENT_USER, userHive.c_str(), HKEY_USERS},
        {HKEY_CLASSES_ROOT, "SOFTWARE\\Classes\\", HKEY_LOCAL_MACHINE},
        {HKEY_CURRENT_CONFIG, "SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current\\",
         HKEY_LOCAL_MACHINE},
    };
    for (const View& view : views) {
        // path() reports the key under the root it was opened from, in the root's long name, and
        // not under the target it stands for.
        RegKey written = create(view.root, "ViewTest");
        ASSERT_EQ(written.setValue("v", REG_DWORD, MakeDwordData(view.root)), ERROR_SUCCESS);
        EXPECT_EQ(written.path(), std::string(RootKeyLongName(view.root)) + "\\ViewTest");
        RegKey seen;
        ASSERT_EQ(registry->openKey(view.targetRoot, view.target + "viewtest"s, KEY_READ, seen),
                  ERROR_SUCCESS)
            << view.target;
        uint32_t type = 0;
        std::string data;
        ASSERT_EQ(seen.queryValue("V", type, data), ERROR_SUCCESS);
        EXPECT_EQ(data, MakeDwordData(view.root));
    }
    RegKey key;
    EXPECT_EQ(registry->openKey(HKEY_USERS, ".DEFAULT", KEY_READ, key), ERROR_SUCCESS);
    // These two roots have an open handle, yet every open below them, even with an empty path,
    // gives ERROR_BADKEY. An unknown root gives ERROR_INVALID_HANDLE instead (below).
    for (uint32_t root : {HKEY_PERFORMANCE_DATA, HKEY_DYN_DATA}) {
        EXPECT_TRUE(registry->root(root).isOpen());
        EXPECT_EQ(registry->openKey(root, "", KEY_READ, key), ERROR_BADKEY);
        EXPECT_EQ(registry->openKey(root, "Anything", KEY_READ, key), ERROR_BADKEY);
    }
    EXPECT_FALSE(registry->root(0x80000007).isOpen());
    EXPECT_EQ(registry->openKey(0x80000007, "", KEY_READ, key), ERROR_INVALID_HANDLE);
}

// Path components match without regard to case, and a trailing or doubled backslash is accepted. A
// leading backslash is refused with ERROR_BAD_PATHNAME, except below HKEY_CLASSES_ROOT, where it
// opens.
TEST_F(RegKeyTest, SubkeyPathsFollowWindowsSyntax) {
    create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Tool");
    create(HKEY_CLASSES_ROOT, ".txt");
    RegKey key;
    EXPECT_EQ(registry->openKey(HKEY_LOCAL_MACHINE, "software\\VENDOR\\tool\\", KEY_READ, key),
              ERROR_SUCCESS);
    EXPECT_EQ(registry->openKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\\\Vendor", KEY_READ, key),
              ERROR_SUCCESS);
    EXPECT_EQ(registry->openKey(HKEY_LOCAL_MACHINE, "\\SOFTWARE", KEY_READ, key),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(registry->createKey(HKEY_CURRENT_USER, "\\Software\\X", KEY_READ, key),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(registry->openKey(HKEY_CLASSES_ROOT, "\\.txt", KEY_READ, key), ERROR_SUCCESS);
    // A single key name of 256 characters is refused, while 255 is accepted, so 255 is the limit
    // for one name.
    EXPECT_EQ(registry->createKey(HKEY_CURRENT_USER, std::string(256, 'k'), KEY_READ, key),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(registry->createKey(HKEY_CURRENT_USER, std::string(255, 'k'), KEY_READ, key),
              ERROR_SUCCESS);
}

TEST_F(RegKeyTest, MissingKeysValuesAndEndsOfEnumerations) {
    RegKey key = create(HKEY_CURRENT_USER, "Software\\Errors\\Sub");
    RegKey parent;
    ASSERT_EQ(registry->openKey(HKEY_CURRENT_USER, "Software\\Errors", KEY_ALL_ACCESS, parent),
              ERROR_SUCCESS);
    RegKey missing;
    EXPECT_EQ(parent.openKey("Nope", KEY_READ, missing), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(missing.isOpen());
    uint32_t type = 0;
    std::string data;
    EXPECT_EQ(parent.queryValue("nope", type, data), ERROR_FILE_NOT_FOUND);
    // Even the default value (empty name) answers ERROR_FILE_NOT_FOUND until it has been set.
    EXPECT_EQ(parent.queryValue("", type, data), ERROR_FILE_NOT_FOUND); // default not set
    EXPECT_EQ(parent.deleteValue("nope"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(registry->deleteKey(HKEY_CURRENT_USER, "Software\\Nope"), ERROR_FILE_NOT_FOUND);
    std::string name;
    // The parent's only subkey is "Sub", so index 0 succeeds and index 1 is already past the end.
    EXPECT_EQ(parent.enumKey(0, name), ERROR_SUCCESS);
    EXPECT_EQ(parent.enumKey(1, name), ERROR_NO_MORE_ITEMS);
    RegValue value;
    EXPECT_EQ(parent.enumValue(0, value), ERROR_NO_MORE_ITEMS);
    // Windows deletes only keys without subkeys; RegDeleteTree takes the whole tree.
    EXPECT_EQ(registry->deleteKey(HKEY_CURRENT_USER, "Software\\Errors"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(registry->deleteTree(HKEY_CURRENT_USER, "Software\\Errors"), ERROR_SUCCESS);
    EXPECT_EQ(registry->openKey(HKEY_CURRENT_USER, "Software\\Errors", KEY_READ, missing),
              ERROR_FILE_NOT_FOUND);
    // A default-constructed RegKey is not open, and calls on it answer ERROR_INVALID_HANDLE rather
    // than crash.
    RegKey closed;
    EXPECT_EQ(closed.queryValue("x", type, data), ERROR_INVALID_HANDLE);
}

// The pointer-and-size forms follow the Windows contract. "hello" plus its null is 6 UTF-16 units,
// which is 12 bytes, so any smaller size gets ERROR_MORE_DATA, and size is set to the 12 needed.
TEST_F(RegKeyTest, BufferFormsAnswerMoreDataWithTheSizeNeeded) {
    RegKey key = create(HKEY_CURRENT_USER, "Software\\Buffer");
    const std::string bytes = MakeSzData("hello"); // 12 bytes
    ASSERT_EQ(key.setValue("s", REG_SZ, bytes), ERROR_SUCCESS);
    char buffer[32] = {};
    uint32_t type = 0;
    uint32_t size = 4;
    // The type is still filled in when the data does not fit.
    EXPECT_EQ(key.queryValue("s", &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(type, REG_SZ);
    size = 0;
    // A null buffer turns the call into a size query, and it succeeds.
    EXPECT_EQ(key.queryValue("s", nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 12u);
    size = sizeof buffer;
    EXPECT_EQ(key.queryValue("s", &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(buffer, size), bytes);
    std::string name;
    // One byte short of 12 is still too small, and the name is returned anyway.
    size = 11;
    EXPECT_EQ(key.enumValue(0, name, &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(name, "s");
}

TEST_F(RegKeyTest, HandleRightsAreChecked) {
    create(HKEY_CURRENT_USER, "Software\\Rights\\Sub");
    RegKey readOnly, writeOnly;
    ASSERT_EQ(registry->openKey(HKEY_CURRENT_USER, "Software\\Rights", KEY_READ, readOnly),
              ERROR_SUCCESS);
    ASSERT_EQ(registry->openKey(HKEY_CURRENT_USER, "Software\\Rights", KEY_SET_VALUE, writeOnly),
              ERROR_SUCCESS);
    EXPECT_EQ(readOnly.setValue("x", REG_SZ, MakeSzData("x")), ERROR_ACCESS_DENIED);
    EXPECT_EQ(readOnly.deleteValue("x"), ERROR_ACCESS_DENIED);
    ASSERT_EQ(writeOnly.setValue("x", REG_SZ, MakeSzData("x")), ERROR_SUCCESS);
    uint32_t type;
    std::string data, name;
    // KEY_SET_VALUE alone grants no reading, so querying, enumerating, queryInfo and readValues
    // are all refused on this handle.
    EXPECT_EQ(writeOnly.queryValue("x", type, data), ERROR_ACCESS_DENIED);
    EXPECT_EQ(writeOnly.enumKey(0, name), ERROR_ACCESS_DENIED);
    RegKeyInfo info;
    EXPECT_EQ(writeOnly.queryInfo(info), ERROR_ACCESS_DENIED);
    std::vector<RegValue> values;
    std::size_t count = 0;
    EXPECT_EQ(writeOnly.readValues(values, count), ERROR_ACCESS_DENIED);
    // Creating and deleting keys is checked against the token, not the handle, as on Windows.
    RegKey created;
    EXPECT_EQ(readOnly.createKey("New", KEY_READ, created), ERROR_SUCCESS);
    EXPECT_EQ(readOnly.deleteKey("New"), ERROR_SUCCESS);
}

TEST_F(RegKeyTest, HandleOfADeletedKeyAnswersKeyDeleted) {
    RegKey key = create(HKEY_CURRENT_USER, "Software\\Doomed");
    ASSERT_EQ(key.setValue("v", REG_DWORD, MakeDwordData(1)), ERROR_SUCCESS);
    std::string name;
    RegValue value;
    ASSERT_EQ(key.enumValue(0, value), ERROR_SUCCESS); // fills the handle's snapshot
    // Deleted through another connection, then created again under the same name.
    auto other = temp.open(false);
    // The delete goes through another connection while this handle is still open. Re-creating the
    // key under the same name does not revive the old handle.
    ASSERT_EQ(other->deleteKey(HKEY_CURRENT_USER, "Software\\Doomed"), ERROR_SUCCESS);
    RegKey reborn;
    ASSERT_EQ(other->createKey(HKEY_CURRENT_USER, "Software\\Doomed", KEY_ALL_ACCESS, reborn),
              ERROR_SUCCESS);
    uint32_t type;
    std::string data;
    RegKeyInfo info;
    RegKey sub;
    // Every operation on the stale handle answers ERROR_KEY_DELETED, including enumValue, whose
    // earlier results the handle had cached.
    EXPECT_EQ(key.queryValue("v", type, data), ERROR_KEY_DELETED);
    EXPECT_EQ(key.setValue("v", REG_DWORD, MakeDwordData(2)), ERROR_KEY_DELETED);
    EXPECT_EQ(key.deleteValue("v"), ERROR_KEY_DELETED);
    EXPECT_EQ(key.enumValue(0, value), ERROR_KEY_DELETED);
    std::vector<RegValue> values;
    std::size_t count = 0;
    EXPECT_EQ(key.readValues(values, count), ERROR_KEY_DELETED);
    EXPECT_EQ(key.enumKey(0, name), ERROR_KEY_DELETED);
    EXPECT_EQ(key.queryInfo(info), ERROR_KEY_DELETED);
    EXPECT_EQ(key.openKey("x", KEY_READ, sub), ERROR_KEY_DELETED);
    EXPECT_EQ(key.createKey("x", KEY_READ, sub), ERROR_KEY_DELETED);
    // The reborn key is new and empty, so the old value "v" is gone.
    EXPECT_EQ(reborn.queryValue("v", type, data), ERROR_FILE_NOT_FOUND);
}

// Name lengths are counted in UTF-16 units: the subkeys are "ab" (2) and a 3-unit name, giving a
// maximum of 3. The value names "" and "name" give 4. Data lengths are bytes: 100 beats the 4
// bytes of MakeSzData("x").
TEST_F(RegKeyTest, QueryInfoCountsAndMeasures) {
    RegKey key = create(HKEY_CURRENT_USER, "Software\\Info");
    create(HKEY_CURRENT_USER, "Software\\Info\\ab");
    create(HKEY_CURRENT_USER, "Software\\Info\\\xC3\xA9\xC3\xA9\xC3\xA9"); // 3 UTF-16 units
    ASSERT_EQ(key.setValue("", REG_BINARY, std::string(100, 'x')), ERROR_SUCCESS);
    ASSERT_EQ(key.setValue("name", REG_SZ, MakeSzData("x")), ERROR_SUCCESS);
    RegKeyInfo info;
    ASSERT_EQ(key.queryInfo(info), ERROR_SUCCESS);
    EXPECT_EQ(info.subKeys, 2u);
    EXPECT_EQ(info.maxSubKeyLen, 3u);
    EXPECT_EQ(info.values, 2u);
    EXPECT_EQ(info.maxValueNameLen, 4u);
    EXPECT_EQ(info.maxValueLen, 100u);
    EXPECT_GT(info.lastWriteTime, 116444736000000000LL); // after 1970
}

// The FILETIME of now, and a pause that lets the clock move past it.
int64_t FileTimeNow() {
    using namespace std::chrono;
    // FILETIME counts 100-ns ticks, so the microseconds since the Unix epoch are multiplied by 10
    // and added to the epoch's FILETIME. For example, 1 s after the epoch is 1,000,000 µs, or
    // 10,000,000 ticks.
    return kUnixEpochAsFileTime +
           duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() * 10;
}
// 5 ms is enough for the sampled times to fall strictly between writes, which the EXPECT_LT checks
// below rely on.
void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Inside a batch, each key's lastWriteTime is the time of its own last write, not of the commit.
// An uncommitted inner batch leaves the outer batch's times and values as they were.
TEST_F(RegKeyTest, ValueWritesInABatchKeepEachKeysLastWriteTime) {
    RegKey first = create(HKEY_CURRENT_USER, "Software\\Times\\First");
    RegKey second = create(HKEY_CURRENT_USER, "Software\\Times\\Second");
    auto lastWrite = [](const RegKey& key) {
        RegKeyInfo info;
        EXPECT_EQ(key.queryInfo(info), ERROR_SUCCESS);
        return info.lastWriteTime;
    };
    int64_t beforeLastFirst = 0, beforeSecond = 0, beforeInner = 0;
    {
        Registry::Batch batch(*registry);
        ASSERT_EQ(first.setValue("a", REG_DWORD, MakeDwordData(1)), ERROR_SUCCESS);
        Pause();
        beforeLastFirst = FileTimeNow();
        ASSERT_EQ(first.setValue("b", REG_DWORD, MakeDwordData(2)), ERROR_SUCCESS);
        EXPECT_GE(lastWrite(first), beforeLastFirst); // seen inside the batch too
        Pause();
        beforeSecond = FileTimeNow();
        ASSERT_EQ(second.setValue("a", REG_DWORD, MakeDwordData(1)), ERROR_SUCCESS);
        Pause();
        beforeInner = FileTimeNow();
        {
            // Destroyed without commit, the inner batch undoes "b" and "c" on second, and with
            // them the times those writes set.
            Registry::Batch inner(*registry); // undone: the times stay the batch's
            ASSERT_EQ(second.setValue("b", REG_DWORD, MakeDwordData(2)), ERROR_SUCCESS);
            ASSERT_EQ(second.setValue("c", REG_DWORD, MakeDwordData(3)), ERROR_SUCCESS);
        }
        ASSERT_EQ(batch.commit(), ERROR_SUCCESS);
    }
    // A new connection reads what the commit stored, not what the writing connection holds.
    std::unique_ptr<Registry> reopened = temp.open(true);
    RegKey firstAgain, secondAgain;
    ASSERT_EQ(reopened->openKey(HKEY_CURRENT_USER, "Software\\Times\\First", KEY_READ, firstAgain),
              ERROR_SUCCESS);
    ASSERT_EQ(
        reopened->openKey(HKEY_CURRENT_USER, "Software\\Times\\Second", KEY_READ, secondAgain),
        ERROR_SUCCESS);
    // first was last written between beforeLastFirst and beforeSecond, and second between
    // beforeSecond and beforeInner. Commit-time stamps would place both after beforeInner.
    EXPECT_GE(lastWrite(firstAgain), beforeLastFirst);
    EXPECT_LT(lastWrite(firstAgain), beforeSecond);
    EXPECT_GE(lastWrite(secondAgain), beforeSecond);
    EXPECT_LT(lastWrite(secondAgain), beforeInner);
    EXPECT_EQ(valueNames(secondAgain), (std::vector<std::string>{"a"}));
}

TEST_F(RegKeyTest, FixedKeysCannotBeDeleted) {
    using Path = std::pair<uint32_t, const char*>;
    for (auto [root, path] :
         {Path{HKEY_LOCAL_MACHINE, "SOFTWARE"}, Path{HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes"},
          Path{HKEY_USERS, kUserSid}, Path{HKEY_CURRENT_USER, ""}, Path{HKEY_CURRENT_CONFIG, ""}})
        EXPECT_EQ(registry->deleteKey(root, path), ERROR_ACCESS_DENIED) << path;
    // A tree that holds a fixed key cannot go either.
    for (auto [root, path] : {Path{HKEY_LOCAL_MACHINE, "SOFTWARE"}, Path{HKEY_USERS, kUserSid},
                              Path{HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet"}})
        EXPECT_EQ(registry->deleteTree(root, path), ERROR_ACCESS_DENIED) << path;
    // SYSTEM holds the key that HKEY_CURRENT_CONFIG stands for, so its tree is refused as well.
    EXPECT_EQ(registry->deleteTree(HKEY_LOCAL_MACHINE, "SYSTEM"), ERROR_ACCESS_DENIED);
    RegKey key;
    // After the refused deletions, the view roots still open.
    EXPECT_EQ(registry->openKey(HKEY_CURRENT_CONFIG, "", KEY_READ, key), ERROR_SUCCESS);
    EXPECT_EQ(registry->openKey(HKEY_CLASSES_ROOT, "", KEY_READ, key), ERROR_SUCCESS);
}

// An inner batch destroyed without commit undoes only its own writes, and the outer commit keeps
// the rest. An outer batch destroyed without commit drops both its value and its new subkey.
TEST_F(RegKeyTest, BatchesCommitOrUndoEverything) {
    RegKey key = create(HKEY_CURRENT_USER, "Software\\Batch");
    {
        Registry::Batch batch(*registry);
        ASSERT_EQ(key.setValue("kept", REG_DWORD, MakeDwordData(1)), ERROR_SUCCESS);
        {
            Registry::Batch inner(*registry);
            ASSERT_EQ(key.setValue("undone", REG_DWORD, MakeDwordData(2)), ERROR_SUCCESS);
        }
        EXPECT_EQ(batch.commit(), ERROR_SUCCESS);
    }
    {
        Registry::Batch batch(*registry);
        ASSERT_EQ(key.setValue("dropped", REG_DWORD, MakeDwordData(3)), ERROR_SUCCESS);
        RegKey sub;
        ASSERT_EQ(key.createKey("DroppedKey", KEY_READ, sub), ERROR_SUCCESS);
    }
    EXPECT_EQ(valueNames(key), (std::vector<std::string>{"kept"}));
    EXPECT_TRUE(subKeyNames(key).empty());
}
