// `reg add|delete|query` called in-process on a registry in a temporary folder.
#include "cli/commands/RegCommand.h"
#include "platform/errors/WinError.h"
#include "platform/registry/RegValueData.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

using namespace platform;
using namespace std::string_literals;

namespace {

// Runs RunRegCommand in-process against a Registry stored in registry.db under a temporary folder.
// The identity's second field is true here; the last test opens the same file with false and is
// refused on HKLM.
class RegCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        temp = std::make_unique<test_support::TempFolder>("tralvine-reg");
        folder = temp->str();
        registry = std::make_unique<Registry>(folder + "/registry.db",
                                              RegistryIdentity{"S-1-5-21-7-8-9-1001", true});
    }
    // The registry is released before the temporary folder it is stored in.
    void TearDown() override {
        registry.reset();
        temp.reset();
    }

    struct Result {
        int status;
        std::string out;
        std::string err;
    };
    // Fresh output streams are made for each call, so out and err hold only this command's text.
    Result reg(std::vector<std::string> args) {
        std::ostringstream out, err;
        const int status = RunRegCommand(*registry, args, out, err);
        return {status, out.str(), err.str()};
    }
    // Reads a stored value back as raw bytes, or returns "<missing>" when either the key open or
    // the value query returns a nonzero code. The type is written only on success.
    std::string stored(uint32_t root, const std::string& path, const std::string& name,
                       uint32_t* type = nullptr) {
        RegKey key;
        uint32_t valueType = 0;
        std::string data;
        if (registry->openKey(root, path, KEY_READ, key) || key.queryValue(name, valueType, data))
            return "<missing>";
        if (type)
            *type = valueType;
        return data;
    }

    std::unique_ptr<test_support::TempFolder> temp;
    std::string folder;
    std::unique_ptr<Registry> registry;
};

// These are the exact lines the command prints on success and for a missing key or value.
const std::string kDone = "The operation completed successfully.\n";
const std::string kNotFound =
    "ERROR: The system was unable to find the specified registry key or value.\n";

} // namespace

// Every case adds one value under the same key, then checks the bytes and type stored. For
// example, "a\\0bc" is split at the literal backslash-zero into "a" and "bc", and /s "#" makes "#"
// the separator. 4294967295 is the largest DWORD, and "0x1F" is read as hex, giving 31. "00ff7F"
// becomes three bytes whatever the case of its hex digits. REG_NONE keeps its data as a string,
// /ve names the value with the empty name, and /v with no /d stores an empty REG_SZ.
TEST_F(RegCommandTest, AddStoresEachTypeAsWindowsDoes) {
    struct Case {
        std::vector<std::string> args;
        const char* name;
        uint32_t type;
        std::string bytes;
    } cases[] = {
        {{"/v", "s", "/d", "x y"}, "s", REG_SZ, MakeSzData("x y")},
        {{"/v", "e", "/t", "reg_expand_sz", "/d", "%TEMP%"},
         "e",
         REG_EXPAND_SZ,
         MakeSzData("%TEMP%")},
        {{"/v", "m", "/t", "REG_MULTI_SZ", "/d", "a\\0bc"},
         "m",
         REG_MULTI_SZ,
         MakeMultiSzData({"a", "bc"})},
        {{"/v", "m2", "/t", "REG_MULTI_SZ", "/s", "#", "/d", "a#b"},
         "m2",
         REG_MULTI_SZ,
         MakeMultiSzData({"a", "b"})},
        {{"/v", "d", "/t", "REG_DWORD", "/d", "4294967295"},
         "d",
         REG_DWORD,
         MakeDwordData(0xFFFFFFFF)},
        {{"/v", "h", "/t", "REG_DWORD", "/d", "0x1F"}, "h", REG_DWORD, MakeDwordData(31)},
        {{"/v", "q", "/t", "REG_QWORD", "/d", "0x100000000"},
         "q",
         REG_QWORD,
         MakeQwordData(0x100000000ULL)},
        {{"/v", "b", "/t", "REG_BINARY", "/d", "00ff7F"}, "b", REG_BINARY, "\x00\xFF\x7F"s},
        {{"/v", "n", "/t", "REG_NONE", "/d", "z"}, "n", REG_NONE, MakeSzData("z")},
        {{"/ve", "/d", "default"}, "", REG_SZ, MakeSzData("default")},
        {{"/v", "empty"}, "empty", REG_SZ, MakeSzData("")},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"add", "HKLM\\SOFTWARE\\Vendor"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result result = reg(args);
        EXPECT_EQ(result.status, 0) << c.name << result.err;
        EXPECT_EQ(result.out, kDone);
        // The type starts at 99 because stored() leaves it unchanged when the read fails, so a
        // missing value cannot pass the type check by accident.
        uint32_t type = 99;
        EXPECT_EQ(stored(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", c.name, &type), c.bytes) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
}

// Adding a key creates any missing parents (A and B here), and adding an existing key again is not
// an error. Only an existing value needs /f to be overwritten.
TEST_F(RegCommandTest, AddCreatesKeysAndOverwritesOnlyWithF) {
    EXPECT_EQ(reg({"add", "HKEY_CURRENT_USER\\Software\\A\\B"}).out, kDone);
    RegKey key;
    EXPECT_EQ(registry->openKey(HKEY_CURRENT_USER, "Software\\A\\B", KEY_READ, key), ERROR_SUCCESS);
    EXPECT_EQ(reg({"add", "HKCU\\Software\\A\\B"}).status, 0); // an existing key is fine
    ASSERT_EQ(reg({"add", "HKCU\\Software\\A", "/v", "x", "/d", "1"}).status, 0);
    // "X" differs from the stored "x" only in case and still counts as the same value. Without /f
    // the add fails with status 1, the message mentions /f, and the old data stays; with /f the
    // value named "x" now holds "2".
    const Result refused = reg({"add", "HKCU\\Software\\A", "/v", "X", "/d", "2"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("/f"), std::string::npos);
    EXPECT_EQ(stored(HKEY_CURRENT_USER, "Software\\A", "x"), MakeSzData("1"));
    EXPECT_EQ(reg({"add", "HKCU\\Software\\A", "/v", "X", "/d", "2", "/f"}).status, 0);
    EXPECT_EQ(stored(HKEY_CURRENT_USER, "Software\\A", "x"), MakeSzData("2"));
}

// Every malformed command returns status 64, prints a message on stderr and prints nothing on
// stdout. For example, "4294967296" is 2^32, one past the largest DWORD. "abc" has an odd number
// of hex digits. "a\\0\\0b" contains an empty string inside the list. "delete HKCU" names only a
// root key. /v and /va together name two targets at once.
TEST_F(RegCommandTest, UsageErrorsAnswer64) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"copy", "HKCU\\Software"},
        {"add"},
        {"add", "HKXX\\Software"},
        {"add", "\\\\server\\HKLM\\Software"},
        {"add", "HKCU\\Software", "/v"},
        {"add", "HKCU\\Software", "/v", "a", "/ve"},
        {"add", "HKCU\\Software", "/v", "a", "/v", "b"},
        {"add", "HKCU\\Software", "/t", "REG_TEXT"},
        {"add", "HKCU\\Software", "/t", "REG_DWORD", "/d", "12abc"},
        {"add", "HKCU\\Software", "/t", "REG_DWORD", "/d", "4294967296"},
        {"add", "HKCU\\Software", "/t", "REG_BINARY", "/d", "abc"},
        {"add", "HKCU\\Software", "/t", "REG_MULTI_SZ", "/d", "a\\0\\0b"},
        {"add", "HKCU\\Software", "/x"},
        {"delete", "HKCU", "/f"},
        {"delete", "HKCU\\Software", "/v", "a", "/va", "/f"},
        {"query", "HKCU\\Software", "/f"},
    };
    for (const auto& args : cases) {
        const Result result = reg(args);
        std::string line;
        // Joins the arguments with spaces so a failure message shows which case failed.
        for (const auto& word : args)
            line += word + " ";
        EXPECT_EQ(result.status, 64) << line;
        EXPECT_NE(result.err, "") << line;
        EXPECT_EQ(result.out, "") << line;
    }
}

TEST_F(RegCommandTest, QueryPrintsWhatRegExePrints) {
    ASSERT_EQ(reg({"add", "HKCU\\Software\\Q", "/ve", "/d", "dflt"}).status, 0);
    ASSERT_EQ(
        reg({"add", "HKCU\\Software\\Q", "/v", "Count", "/t", "REG_DWORD", "/d", "255"}).status, 0);
    ASSERT_EQ(
        reg({"add", "HKCU\\Software\\Q", "/v", "List", "/t", "REG_MULTI_SZ", "/d", "a\\0b"}).status,
        0);
    ASSERT_EQ(reg({"add", "HKCU\\Software\\Q\\Sub", "/v", "Bin", "/t", "REG_BINARY", "/d", "0aFF"})
                  .status,
              0);
    ASSERT_EQ(
        reg({"add", "HKCU\\Software\\Q\\Sub\\Deep", "/v", "Count", "/t", "REG_QWORD", "/d", "1"})
            .status,
        0);
    ASSERT_EQ(reg({"add", "HKCU\\Software\\Q\\Empty"}).status, 0);

    // A lower-case root and a trailing backslash still print the key as
    // "HKEY_CURRENT_USER\\Software\\Q". Values come first, with the default value shown as
    // "(Default)" and 255 as 0xff. Then, after a blank line, the subkeys' full names are printed,
    // with Empty (added last) before Sub.
    Result result = reg({"query", "hkcu\\Software\\Q\\"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "\nHKEY_CURRENT_USER\\Software\\Q\n"
                          "    (Default)    REG_SZ    dflt\n"
                          "    Count    REG_DWORD    0xff\n"
                          "    List    REG_MULTI_SZ    a\\0b\n"
                          "\n"
                          "HKEY_CURRENT_USER\\Software\\Q\\Empty\n"
                          "HKEY_CURRENT_USER\\Software\\Q\\Sub\n");

    // /s walks the whole subtree and prints each key after a blank line. Binary data is shown as
    // upper-case hex ("0AFF") and the QWORD 1 as 0x1. No match count is printed, because no /v is
    // given.
    result = reg({"query", "HKCU\\Software\\Q\\Sub", "/s"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "\nHKEY_CURRENT_USER\\Software\\Q\\Sub\n"
                          "    Bin    REG_BINARY    0AFF\n"
                          "\nHKEY_CURRENT_USER\\Software\\Q\\Sub\\Deep\n"
                          "    Count    REG_QWORD    0x1\n");

    // The /v name matches regardless of case ("count" finds Count), and the output ends with an
    // extra blank line.
    result = reg({"query", "HKCU\\Software\\Q", "/v", "count"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "\nHKEY_CURRENT_USER\\Software\\Q\n"
                          "    Count    REG_DWORD    0xff\n\n");

    // With /v and /s, only keys that hold a matching value are printed, so Sub (which has no
    // Count) is skipped. A final line gives the number of matches, here 2.
    result = reg({"query", "HKCU\\Software\\Q", "/v", "Count", "/s"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "\nHKEY_CURRENT_USER\\Software\\Q\n"
                          "    Count    REG_DWORD    0xff\n"
                          "\nHKEY_CURRENT_USER\\Software\\Q\\Sub\\Deep\n"
                          "    Count    REG_QWORD    0x1\n"
                          "\nEnd of search: 2 match(es) found.\n");

    // A key with no default value still prints a (Default) line, with "(value not set)" as its
    // data.
    result = reg({"query", "HKCU\\Software\\Q\\Empty", "/ve"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "\nHKEY_CURRENT_USER\\Software\\Q\\Empty\n"
                          "    (Default)    REG_SZ    (value not set)\n\n");

    // A search with /s that finds nothing returns status 1 and prints only the zero-count line on
    // stdout, not the not-found error.
    result = reg({"query", "HKCU\\Software\\Q", "/v", "nope", "/s"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "\nEnd of search: 0 match(es) found.\n");

    // Without /s, a missing key or value is reported on stderr with status 1, and nothing is
    // printed on stdout.
    for (const std::vector<std::string>& missing :
         {std::vector<std::string>{"query", "HKCU\\Software\\Nope"},
          std::vector<std::string>{"query", "HKCU\\Software\\Q", "/v", "nope"}}) {
        result = reg(missing);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, kNotFound);
        EXPECT_EQ(result.out, "");
    }
}

// The key D gets a subkey with one value, two named values and a default value, so that each kind
// of delete can be checked on its own.
TEST_F(RegCommandTest, DeleteNeedsFAndRemovesWhatItNames) {
    ASSERT_EQ(reg({"add", "HKLM\\SOFTWARE\\D\\Sub", "/v", "keep", "/d", "1"}).status, 0);
    ASSERT_EQ(reg({"add", "HKLM\\SOFTWARE\\D", "/v", "a", "/d", "1"}).status, 0);
    ASSERT_EQ(reg({"add", "HKLM\\SOFTWARE\\D", "/v", "b", "/d", "1"}).status, 0);
    ASSERT_EQ(reg({"add", "HKLM\\SOFTWARE\\D", "/ve", "/d", "1"}).status, 0);

    // Deleting a value without /f is refused, and the value is still stored.
    Result result = reg({"delete", "HKLM\\SOFTWARE\\D", "/v", "a"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("/f"), std::string::npos);
    EXPECT_EQ(stored(HKEY_LOCAL_MACHINE, "SOFTWARE\\D", "a"), MakeSzData("1"));

    EXPECT_EQ(reg({"delete", "HKLM\\SOFTWARE\\D", "/v", "a", "/f"}).out, kDone);
    EXPECT_EQ(stored(HKEY_LOCAL_MACHINE, "SOFTWARE\\D", "a"), "<missing>");
    // Deleting a value that is already gone returns status 1 with the not-found line.
    result = reg({"delete", "HKLM\\SOFTWARE\\D", "/v", "a", "/f"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, kNotFound);
    EXPECT_EQ(reg({"delete", "HKLM\\SOFTWARE\\D", "/ve", "/f"}).status, 0);
    EXPECT_EQ(stored(HKEY_LOCAL_MACHINE, "SOFTWARE\\D", ""), "<missing>");

    // /va removes every value of D, including the default one, but leaves its subkey Sub and Sub's
    // value untouched.
    EXPECT_EQ(reg({"delete", "HKLM\\SOFTWARE\\D", "/va", "/f"}).status, 0);
    RegKey key;
    RegKeyInfo info;
    ASSERT_EQ(registry->openKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\D", KEY_READ, key), 0u);
    ASSERT_EQ(key.queryInfo(info), 0u);
    EXPECT_EQ(info.values, 0u);
    EXPECT_EQ(info.subKeys, 1u); // /va leaves subkeys alone
    EXPECT_EQ(stored(HKEY_LOCAL_MACHINE, "SOFTWARE\\D\\Sub", "keep"), MakeSzData("1"));

    // Deleting the key with /f removes it, so it can no longer be opened. A second delete then
    // reports not found.
    EXPECT_EQ(reg({"delete", "HKLM\\SOFTWARE\\D", "/f"}).out, kDone);
    EXPECT_EQ(registry->openKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\D", KEY_READ, key),
              ERROR_FILE_NOT_FOUND);
    result = reg({"delete", "HKLM\\SOFTWARE\\D", "/f"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, kNotFound);
    // The machine's fixed keys stay.
    result = reg({"delete", "HKLM\\SOFTWARE", "/f"});
    EXPECT_EQ(result.status, 1);
    // The denial is reported with status 1 and the "Access is denied." line, not as a usage error.
    EXPECT_EQ(result.err, "ERROR: Access is denied.\n");
}

// A second Registry is opened on the same database file with the second identity field set to
// false. Through it an HKLM add is denied with status 1, while an HKCU add still succeeds, so the
// command uses the rights of the registry it is given.
TEST_F(RegCommandTest, ActsWithTheRightsOfTheRegistryItIsGiven) {
    Registry user(folder + "/registry.db", RegistryIdentity{"S-1-5-21-7-8-9-1001", false});
    std::ostringstream out, err;
    EXPECT_EQ(RunRegCommand(user, {"add", "HKLM\\SOFTWARE\\X", "/f"}, out, err), 1);
    EXPECT_EQ(err.str(), "ERROR: Access is denied.\n");
    EXPECT_EQ(RunRegCommand(user, {"add", "HKCU\\Software\\X", "/v", "v", "/f"}, out, err), 0);
}
