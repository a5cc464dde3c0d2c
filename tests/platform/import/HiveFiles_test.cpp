// Hive files: the blank hive, values of every type written with hivex and read back byte for
// byte, damaged hives, and a machine's registry exported as hives.
#include "common/Text.h"
#include "platform/import/BlankHive.h"
#include "platform/import/HiveExport.h"
#include "platform/import/HiveReader.h"
#include "platform/import/HiveWriter.h"
#include "platform/import/ImportError.h"
#include "tests/platform/import/support/ImportFixtures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestMachine.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

using namespace platform;
using namespace import_testing;
namespace fs = std::filesystem;

TEST(HiveFiles, BlankHiveIsAnEmptyRootThatHivexOpens) {
    test_support::TempFolder temp;
    const fs::path file = temp.path() / "blank";
    WriteBlankHive(file);
    const std::string bytes = ReadFile(file);
    ASSERT_EQ(bytes.size(), 8192u);
    EXPECT_EQ(bytes.substr(0, 4), "regf");
    EXPECT_EQ(bytes.substr(4096, 4), "hbin");
    HiveReader hive(file);
    EXPECT_EQ(hive.name(hive.root()), "ROOT");
    EXPECT_TRUE(hive.children(hive.root()).empty());
    EXPECT_TRUE(hive.values(hive.root()).empty());
}

TEST(HiveFiles, EveryValueTypeReadsBackByteForByte) {
    test_support::TempFolder temp;
    const fs::path file = temp.path() / "NTUSER.DAT";
    {
        HiveWriter hive(file);
        const auto key = hive.key(hive.root(), "Software\\Vendor\\M\xC3\xBCller");
        hive.setValues(key, EveryType());
        hive.key(hive.root(), "Software\\Empty");
        hive.commit();
    }
    HiveReader hive(file);
    const auto key = hive.find(hive.root(), "software\\VENDOR\\m\xC3\xBCller");
    ASSERT_TRUE(key);
    EXPECT_EQ(hive.name(*key), "M\xC3\xBCller");
    ExpectSameValues(hive.values(*key), EveryType());
    const auto software = hive.find(hive.root(), "Software");
    ASSERT_TRUE(software);
    std::vector<std::string> names;
    for (auto child : hive.children(*software))
        names.push_back(hive.name(child));
    EXPECT_EQ(names, (std::vector<std::string>{"Empty", "Vendor"}));
}

// Windows finds subkeys by a binary search of their upper-case names, so lists are in that order
// however the keys were added; more subkeys than one list leaf holds, and data larger than one
// cell, read back whole with hivex and with another reader.
TEST(HiveFiles, WideKeysAndLargeDataReadBackInOrder) {
    test_support::TempFolder temp;
    const fs::path file = temp.path() / "SOFTWARE";
    constexpr int kSubkeys = 1500;
    std::string large(40000, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = char(i * 7 % 251); // a pattern that shows segments out of place
    std::vector<std::string> expected;
    {
        HiveWriter hive(file);
        const auto wide = hive.key(hive.root(), "Wide");
        for (int i = kSubkeys - 1; i >= 0; --i) {
            char name[16];
            std::snprintf(name, sizeof name, i % 2 ? "key%04d" : "KEY%04d", i);
            hive.addKey(wide, name);
            expected.push_back(name);
        }
        hive.addKey(wide, "\xC3\x84rger"); // sorts after every ASCII name
        expected.push_back("\xC3\x84rger");
        hive.setValues(hive.key(wide, "key0007"), {{"Large", REG_BINARY, large}});
        hive.commit();
    }
    std::sort(expected.begin(), expected.end() - 1, [](const std::string& a, const std::string& b) {
        return UpperCaseAscii(a) < UpperCaseAscii(b);
    });

    HiveReader hive(file);
    const auto wide = hive.find(hive.root(), "wide");
    ASSERT_TRUE(wide);
    std::vector<std::string> names;
    for (auto child : hive.children(*wide))
        names.push_back(hive.name(child));
    EXPECT_EQ(names, expected);
    const auto key = hive.find(*wide, "KEY0007");
    ASSERT_TRUE(key);
    const auto value = hive.value(*key, "large");
    ASSERT_TRUE(value);
    EXPECT_TRUE(value->data == large) << "the large value differs";

    if (std::system("command -v reglookup >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "reglookup is not installed";
    const std::string listing = (temp.path() / "listing.txt").string();
    ASSERT_EQ(
        std::system(
            ("reglookup -t KEY -p /Wide '" + file.string() + "' > '" + listing + "' 2>&1").c_str()),
        0);
    const std::string text = ReadFile(listing);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kSubkeys + 3) << text.substr(0, 400);
    EXPECT_EQ(text.find("WARN"), std::string::npos) << text.substr(0, 400);
}

TEST(HiveFiles, KeysAreFoundInAnyCaseAndValuesReplaced) {
    test_support::TempFolder temp;
    const fs::path file = temp.path() / "NTUSER.DAT";
    {
        HiveWriter hive(file);
        const auto vendor = hive.addKey(hive.root(), "Vendor");
        EXPECT_EQ(hive.key(hive.root(), "VENDOR\\App"), hive.key(vendor, "app"));
        // A key added twice.
        ExpectImportError([&] { hive.addKey(hive.root(), "vendor"); }, {file.string()});
        hive.setValues(vendor, EveryType());
        hive.setValues(vendor, {{"Only", REG_DWORD, Dword(7)}});
        hive.commit();
    }
    HiveReader hive(file);
    ASSERT_EQ(hive.children(hive.root()).size(), 1u);
    const auto app = hive.find(hive.root(), "Vendor\\App");
    ASSERT_TRUE(app);
    ExpectSameValues(hive.values(*hive.find(hive.root(), "Vendor")),
                     {{"Only", REG_DWORD, Dword(7)}});
}

TEST(HiveFiles, DamagedHivesAreNamedInTheError) {
    test_support::TempFolder temp;
    const fs::path good = temp.path() / "good";
    {
        HiveWriter hive(good);
        hive.setValues(hive.key(hive.root(), "A\\B"), EveryType());
        hive.commit();
    }
    const std::string bytes = ReadFile(good);
    std::string badSignature = bytes;
    badSignature[0] = 'x';
    std::string badChecksum = bytes;
    badChecksum[508] ^= 0x55;
    std::string badValueCell = bytes;
    const size_t valueCell = badValueCell.find("vk", 4096);
    ASSERT_NE(valueCell, std::string::npos);
    badValueCell.replace(valueCell, 2, "xx");
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"truncated", bytes.substr(0, 3000)},
        {"signature", badSignature},
        {"checksum", badChecksum},
        {"value cell", badValueCell},
        {"text", std::string(9000, 'x')},
    };
    for (const auto& [name, content] : cases) {
        const fs::path file = temp.path() / name;
        WriteFile(file, content);
        SCOPED_TRACE(name);
        ExpectImportError(
            [&] {
                HiveReader hive(file);
                if (auto key = hive.find(hive.root(), "A\\B"))
                    hive.values(*key);
            },
            {file.string()});
    }
}

TEST(HiveFiles, MachineRegistryExportsAsHives) {
    test_support::TestMachine m;
    const std::string sid = m.machine().config().userSid;
    for (const RegValue& v : EveryType())
        m.setRegistryValue(HKEY_CURRENT_USER, "Software\\Vendor", v.name, v.type, v.data);
    m.setDword(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Demo", "Start", 3);
    m.setString(HKEY_USERS, sid + "_Classes\\.demo", "", "demofile");

    test_support::TempFolder out;
    const auto hives = ExportHives(m.machine().registry().dbPath(), sid, out.path() / "hives");
    std::vector<std::string> files;
    for (const ExportedHive& h : hives)
        files.push_back(h.file.filename().string());
    for (const char* expected : {"SOFTWARE", "SYSTEM", "DEFAULT", "NTUSER.DAT", "UsrClass.dat"})
        EXPECT_NE(std::find(files.begin(), files.end(), expected), files.end()) << expected;

    HiveReader user(out.path() / "hives" / "NTUSER.DAT");
    const auto vendor = user.find(user.root(), "Software\\Vendor");
    ASSERT_TRUE(vendor);
    ExpectSameValues(user.values(*vendor), EveryType());

    // CurrentControlSet is written as the control set a Select key names.
    HiveReader system(out.path() / "hives" / "SYSTEM");
    EXPECT_FALSE(system.find(system.root(), "CurrentControlSet"));
    const auto demo = system.find(system.root(), "ControlSet001\\Services\\Demo");
    ASSERT_TRUE(demo);
    EXPECT_EQ(system.value(*demo, "Start")->data, Dword(3));
    const auto select = system.find(system.root(), "Select");
    ASSERT_TRUE(select);
    EXPECT_EQ(system.value(*select, "Current")->data, Dword(1));

    HiveReader classes(out.path() / "hives" / "UsrClass.dat");
    const auto demoClass = classes.find(classes.root(), ".demo");
    ASSERT_TRUE(demoClass);
    EXPECT_EQ(classes.value(*demoClass, "")->data, Sz("demofile"));
}

// Another reader than hivex sees the same keys and values.
TEST(HiveFiles, ExportedHivesReadWithAnIndependentReader) {
    if (std::system("command -v reglookup >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "reglookup is not installed";
    test_support::TestMachine m;
    m.setDword(HKEY_CURRENT_USER, "Software\\Vendor", "Count", 42);
    m.setString(HKEY_CURRENT_USER, "Software\\Vendor", "Name", "Zed");
    m.setRegistryValue(HKEY_CURRENT_USER, "Software\\Vendor", "Blob", REG_BINARY,
                       std::string(20000, '\x01'));
    test_support::TempFolder out;
    ExportHives(m.machine().registry().dbPath(), m.machine().config().userSid, out.path());
    const std::string listing = (out.path() / "listing.txt").string();
    ASSERT_EQ(std::system(("reglookup -p /Software/Vendor '" +
                           (out.path() / "NTUSER.DAT").string() + "' > '" + listing + "' 2>&1")
                              .c_str()),
              0);
    const std::string text = ReadFile(listing);
    EXPECT_NE(text.find("/Software/Vendor/Count,DWORD,0x0000002A,"), std::string::npos) << text;
    EXPECT_NE(text.find("/Software/Vendor/Name,SZ,Zed,"), std::string::npos) << text;
    EXPECT_NE(text.find("/Software/Vendor/Blob,BINARY,%01%01"), std::string::npos) << text;
}

} // namespace
