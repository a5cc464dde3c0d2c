// The smaller operations of TExRegistry: copying and moving values and keys, value types,
// multi-strings, the size of a subtree's values, the name search and the root.
#include "tests/system/support/RegistryFixture.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace std::string_literals;
using registry_testing::RegistryFixture;

namespace {

class ExRegistryOperations : public RegistryFixture {
protected:
    // Src holds a string, a DWORD, a binary value 65537 bytes long and a Child\Leaf subkey with
    // two bytes.
    void SetUp() override {
        box.setString(HKEY_CURRENT_USER, "Software\\Src", "s", "text");
        box.setDword(HKEY_CURRENT_USER, "Software\\Src", "d", 7);
        box.setRegistryValue(HKEY_CURRENT_USER, "Software\\Src\\Child\\Leaf", "b", REG_BINARY,
                             "\x01\x02"s);
        box.setRegistryValue(HKEY_CURRENT_USER, "Software\\Src", "huge", REG_BINARY,
                             std::string(64 * 1024 + 1, 'x'));
    }
    // A second registry object on the same machine, the source of copies and moves.
    TExRegistry other{machine.registry(), &machine.files()};
};

} // namespace

TEST_F(ExRegistryOperations, CopyAndMoveValuesKeepTypeAndData) {
    open(HKEY_CURRENT_USER, "Software\\Dst");
    other.SetRoot(HKEY_CURRENT_USER, "");
    ASSERT_TRUE(other.OpenKey("\\Software\\Src", false));
    // Third argument false copies; the true below moves, removing the value from Src.
    reg.CopyValueFromReg("d", other, false);
    EXPECT_EQ(value(HKEY_CURRENT_USER, "Software\\Dst", "d")->data, MakeDwordData(7));
    reg.CopyValueFromReg("s", other, true);
    EXPECT_EQ(value(HKEY_CURRENT_USER, "Software\\Dst", "s")->type, uint32_t{REG_SZ});
    EXPECT_FALSE(value(HKEY_CURRENT_USER, "Software\\Src", "s"));
    EXPECT_THROW(reg.CopyValueFromReg("missing", other, false), EExRegistryException);
    // A value of 65537 bytes raises like a missing one.
    EXPECT_THROW(reg.CopyValueFromReg("huge", other, false), EExRegistryException);
}

TEST_F(ExRegistryOperations, CopyKeyCopiesTheTreeAndMoveRemovesTheSource) {
    // The large value is replaced by five bytes before the tree is copied.
    box.setRegistryValue(HKEY_CURRENT_USER, "Software\\Src", "huge", REG_BINARY, "small");
    open(HKEY_CURRENT_USER, "Software");
    other.SetRoot(HKEY_CURRENT_USER, "");
    ASSERT_TRUE(other.OpenKey("\\Software", false));
    const std::vector<std::string> source = dump(HKEY_CURRENT_USER, "Software\\Src");
    ASSERT_TRUE(reg.OpenKey("\\Software\\Copy", true));
    reg.CopyKeyFromReg("Src", other, false);
    std::vector<std::string> copied = dump(HKEY_CURRENT_USER, "Software\\Copy\\Src");
    // Rewrites the Software\Copy prefix to Software, so the copied lines compare with those of
    // Software\Src.
    for (std::string& line : copied)
        line.replace(0, std::string("Software\\Copy").size(), "Software");
    EXPECT_EQ(copied, source);

    ASSERT_TRUE(reg.OpenKey("\\Software\\Moved", true));
    // Moving puts the same tree under Moved, then removes Src.
    reg.CopyKeyFromReg("Src", other, true);
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\Src"));
    EXPECT_TRUE(value(HKEY_CURRENT_USER, "Software\\Moved\\Src\\Child\\Leaf", "b"));
}

TEST_F(ExRegistryOperations, TypesMultiStringsAndSizes) {
    open(HKEY_CURRENT_USER, "Software\\Src");
    EXPECT_EQ(reg.GetValueType("d"), uint32_t{REG_DWORD});
    EXPECT_THROW(reg.GetValueType("missing"), EExRegistryException);

    TStringList strings;
    strings.Add("one");
    strings.Add("zwei");
    reg.WriteStrings("m", strings);
    // Each string is UTF-16LE with its terminator and the list ends with one more: 8 + 10 + 2 = 20
    // bytes.
    EXPECT_EQ(value(HKEY_CURRENT_USER, "Software\\Src", "m")->data,
              "o\0n\0e\0\0\0z\0w\0e\0i\0\0\0\0\0"s);
    TStringList read;
    // ReadStrings replaces what the list held, so "stale" is gone afterwards.
    read.Add("stale");
    reg.ReadStrings("m", read);
    EXPECT_EQ(read.Text(), "one\r\nzwei\r\n");
    EXPECT_THROW(reg.ReadStrings("missing", read), EExRegistryException);
    // Reading a REG_SZ value as strings raises the registry exception.
    EXPECT_THROW(reg.ReadStrings("s", read), ERegistryException);

    int32_t size = 0;
    reg.GetValuesSize(size);
    // The sum covers the whole subtree: "text" as 10 bytes, the DWORD 4, the large binary 65537,
    // the multi-string 20 and the 2 bytes in Child\Leaf.
    EXPECT_EQ(size, 10 + 4 + (64 * 1024 + 1) + 20 + 2);
    open(HKEY_CURRENT_USER, "Software\\Nothing");
    reg.GetValuesSize(size);
    // For Software\Nothing the result is -1, not 0.
    EXPECT_EQ(size, -1);
}

TEST_F(ExRegistryOperations, SearchFindsKeysAndValuesFromThePositionOn) {
    box.setString(HKEY_CURRENT_USER, "Software\\Src\\Child\\Leaf", "LeafValue", "x");
    open(HKEY_CURRENT_USER, "Software\\Src");
    std::string path, valueName;
    ASSERT_TRUE(reg.FindFirst("leaf", {rsKeys, rsValues}, false, path, valueName));
    // The part of the path below the starting key comes back in upper case, as does the search
    // string.
    EXPECT_EQ(path, "\\Software\\Src\\CHILD\\LEAF");
    EXPECT_EQ(valueName, "");
    EXPECT_EQ(reg.SearchString(), "LEAF");
    // A matching key is a hit, not a place the search goes into.
    EXPECT_FALSE(reg.FindNext(path, valueName));

    ASSERT_TRUE(reg.FindFirst("leafvalue", {rsValues}, true, path, valueName));
    EXPECT_EQ(path, "\\Software\\Src\\CHILD\\LEAF");
    EXPECT_EQ(valueName, "LEAFVALUE");
    // With the flag set, "leaf" matches no value name, although "LeafValue" contains it.
    EXPECT_FALSE(reg.FindFirst("leaf", {rsValues}, true, path, valueName));
}

TEST_F(ExRegistryOperations, RemoteRegistriesCannotBeReached) {
    try {
        reg.SetRoot(HKEY_LOCAL_MACHINE, "server");
        ADD_FAILURE();
    } catch (const ERegistryException& e) {
        // The message names the machine and the code 53.
        EXPECT_EQ(e.what(), std::string("Unable to connect to the registry on server (53)"));
    }
}
