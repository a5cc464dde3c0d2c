// Type libraries in the "MSFT" layout: the facts registering needs, files that are no type
// library, and RegisterTypeLib / UnRegisterTypeLib under HKEY_CLASSES_ROOT\TypeLib with the
// rights of the token.
#include "platform/errors/WinError.h"
#include "platform/registry/RegValueData.h"
#include "platform/typelibs/MsftTypeLib.h"
#include "platform/typelibs/TypeLibRegistration.h"
#include "tests/support/ComFixtures.h"
#include "tests/support/TestMachine.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace platform;

// Builds the library description every test here uses. Its version 2.10 appears in the registry as
// "2.a" (see versionKey), so registration writes the minor version in hexadecimal.
TypeLibAttributes Library() {
    TypeLibAttributes library;
    library.guid = *ParseGuid("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    library.lcid = 0x409;
    library.sysKind = SYS_WIN64;
    library.majorVersion = 2;
    library.minorVersion = 10;
    library.libFlags = 8; // LIBFLAG_FHASDISKIMAGE
    library.name = "WidgetLib";
    library.docString = "Widget 2.10 Type Library";
    library.helpFile = "widget.chm";
    return library;
}

TEST(MsftTypeLib, ReadsTheLibraryFacts) {
    // Runs once with doc string and help file and once with both empty, so the reader must cope
    // with absent texts and hand them back empty.
    for (bool withTexts : {true, false}) {
        SCOPED_TRACE(withTexts ? "doc string and help file" : "neither");
        TypeLibAttributes written = Library();
        if (!withTexts)
            written.docString = written.helpFile = "";
        TypeLibAttributes read;
        // The support helper builds a file image from the attributes, and the round trip through
        // ReadMsftTypeLib must give back every field unchanged.
        ASSERT_EQ(ReadMsftTypeLib(test_support::MsftTypeLibBytes(written), read), S_OK);
        EXPECT_EQ(FormatGuid(read.guid), "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
        EXPECT_EQ(read.lcid, 0x409u);
        EXPECT_EQ(read.sysKind, SYS_WIN64);
        EXPECT_EQ(read.majorVersion, 2);
        EXPECT_EQ(read.minorVersion, 10);
        EXPECT_EQ(read.libFlags, 8);
        EXPECT_EQ(read.name, "WidgetLib");
        EXPECT_EQ(read.docString, written.docString);
        EXPECT_EQ(read.helpFile, written.helpFile);
    }
}

TEST(MsftTypeLib, AnythingElseCannotBeLoaded) {
    const std::string good = test_support::MsftTypeLibBytes(Library());
    std::string badMagic = good;
    // Overwriting the first byte spoils the signature at the start of the file.
    badMagic[0] = 'X';
    // The GUID table's offset (segment 5 of the directory after the 84-byte header) moved past
    // the end of the file.
    std::string segmentOutside = good;
    // 84 + 5 * 16 = 164: directory entries are 16 bytes each, so the four bytes of segment 5's
    // offset start at byte 164 and are overwritten here.
    segmentOutside.replace(84 + 5 * 16, 4, std::string("\xF0\xFF\x00\x00", 4));
    // The name's offset pointing beyond the name table.
    std::string nameOutside = good;
    // Overwrites the four header bytes at offset 56, which hold the name's offset, with a value
    // past the name table.
    nameOutside.replace(56, 4, std::string("\x00\x10\x00\x00", 4));
    // Each case pairs a label for SCOPED_TRACE with the bytes to load. "header only" keeps the
    // 84-byte header without its directory, and "cut short" drops the last 20 bytes.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "[TypeLib]\r\nName=WidgetLib\r\n"},
        {"other magic", badMagic},
        {"header only", good.substr(0, 84)},
        {"cut short", good.substr(0, good.size() - 20)},
        {"segment outside", segmentOutside},
        {"name outside", nameOutside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TypeLibAttributes read;
        // Every malformed input, from empty to subtly corrupted, must give the same
        // TYPE_E_CANTLOADLIBRARY rather than a partial read.
        EXPECT_EQ(ReadMsftTypeLib(c.bytes, read), TYPE_E_CANTLOADLIBRARY);
    }
    // The HRESULT is cast to an unsigned code before it is looked up as a system message.
    EXPECT_EQ(SysErrorMessage(static_cast<uint32_t>(TYPE_E_CANTLOADLIBRARY)),
              "Error loading type library/DLL.");
}

// Runs on an elevated machine so registration may write under HKEY_CLASSES_ROOT. The helpers read
// back what it wrote.
class TypeLibRegistration : public ::testing::Test {
protected:
    Machine& machine() { return test.machine(); }
    // The default value of a key below HKEY_CLASSES_ROOT, or nothing when there is no key.
    std::optional<std::string> text(const std::string& key) {
        // openKey and queryValue return nonzero on failure. Either failure gives nullopt, so a
        // missing key and a key without a default value look alike.
        RegKey opened;
        uint32_t type = 0;
        std::string data;
        if (machine().registry().openKey(HKEY_CLASSES_ROOT, key, KEY_READ, opened) ||
            opened.queryValue("", type, data))
            return std::nullopt;
        return ReadSzData(data);
    }
    bool exists(const std::string& key) {
        RegKey opened;
        return machine().registry().openKey(HKEY_CLASSES_ROOT, key, KEY_READ, opened) == 0;
    }
    int32_t unregister(const TypeLibAttributes& l) {
        return UnRegisterTypeLib(machine().registry(), l.guid, l.majorVersion, l.minorVersion,
                                 l.lcid, l.sysKind);
    }

    // elevated = true grants the rights registration needs. TypeLibRights below uses a machine
    // built without options to show the refusal.
    test_support::TestMachine test{MachineOptions{.elevated = true}};
    const std::string libraryKey = "TypeLib\\{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
    // Major 2 and minor 10, written as "2" "." "a".
    const std::string versionKey = libraryKey + "\\2.a";
};

TEST_F(TypeLibRegistration, RegisterWritesTheVersionKeyAsWindowsDoes) {
    const TypeLibAttributes library = Library();
    ASSERT_EQ(RegisterTypeLib(machine().registry(), library, "C:\\Lib\\widget.tlb", "C:\\Help\\"),
              S_OK);
    EXPECT_EQ(text(versionKey), "Widget 2.10 Type Library");
    // The path goes below the LCID in hex (0x409 gives "409") and the sys kind's name ("win64").
    EXPECT_EQ(text(versionKey + "\\409\\win64"), "C:\\Lib\\widget.tlb");
    // FLAGS holds libFlags as decimal text.
    EXPECT_EQ(text(versionKey + "\\FLAGS"), "8");
    EXPECT_EQ(text(versionKey + "\\HELPDIR"), "C:\\Help\\");

    // Without a help folder a new registration gets the library's folder, an existing one
    // keeps its own; without a doc string the name is the title.
    TypeLibAttributes plain = library;
    plain.docString = "";
    plain.sysKind = SYS_WIN32;
    // Same version and LCID with another sys kind: win32 is added beside win64, and the version
    // key's title is rewritten.
    ASSERT_EQ(RegisterTypeLib(machine().registry(), plain, "C:\\Lib32\\widget.tlb", ""), S_OK);
    EXPECT_EQ(text(versionKey), "WidgetLib");
    EXPECT_EQ(text(versionKey + "\\409\\win32"), "C:\\Lib32\\widget.tlb");
    // The existing version key keeps its HELPDIR although no help folder was passed.
    EXPECT_EQ(text(versionKey + "\\HELPDIR"), "C:\\Help\\");
    // Minor version 0 makes a new key "2.0". Without a help folder, its HELPDIR is the library's
    // folder without a trailing backslash.
    plain.minorVersion = 0;
    ASSERT_EQ(RegisterTypeLib(machine().registry(), plain, "C:\\Lib32\\widget.tlb", ""), S_OK);
    EXPECT_EQ(text(libraryKey + "\\2.0\\HELPDIR"), "C:\\Lib32");
}

// The four registrations share the GUID and each differs from win64 in one of sys kind, LCID or
// major version. Each unregister removes one leaf, and the checks show which parent keys go with
// it.
TEST_F(TypeLibRegistration, UnregisterRemovesOneRegistrationAndWhatIsLeftEmpty) {
    TypeLibAttributes win64 = Library();
    TypeLibAttributes win32 = win64;
    win32.sysKind = SYS_WIN32;
    TypeLibAttributes german = win64;
    german.lcid = 0x407;
    TypeLibAttributes older = win64;
    older.majorVersion = 1;
    for (const TypeLibAttributes* l : {&win64, &win32, &german, &older})
        ASSERT_EQ(RegisterTypeLib(machine().registry(), *l, "C:\\Lib\\widget.tlb", ""), S_OK);

    ASSERT_EQ(unregister(win64), S_OK);
    EXPECT_FALSE(exists(versionKey + "\\409\\win64"));
    EXPECT_TRUE(exists(versionKey + "\\409\\win32"));
    ASSERT_EQ(unregister(win32), S_OK);
    // With win32 gone, "409" has no subkeys left and is removed. The version key stays because
    // german's "407" is still below it.
    EXPECT_FALSE(exists(versionKey + "\\409"));
    EXPECT_TRUE(exists(versionKey + "\\FLAGS"));
    ASSERT_EQ(unregister(german), S_OK);
    // After the last LCID goes, the version key is removed although it still holds FLAGS and
    // HELPDIR.
    EXPECT_FALSE(exists(versionKey));
    // older has major 1 and minor 10, hence "1.a".
    EXPECT_TRUE(exists(libraryKey + "\\1.a"));
    ASSERT_EQ(unregister(older), S_OK);
    EXPECT_FALSE(exists(libraryKey));
    // The TypeLib root stays even after its last library is gone.
    EXPECT_TRUE(exists("TypeLib"));

    // Unregistering what is no longer registered is reported as TYPE_E_REGISTRYACCESS.
    EXPECT_EQ(unregister(older), TYPE_E_REGISTRYACCESS);
}

TEST(TypeLibRights, AStandardUserCanNeitherRegisterNorUnregister) {
    // A TestMachine built without options is refused writes under HKEY_CLASSES_ROOT.
    test_support::TestMachine standard;
    const TypeLibAttributes library = Library();
    EXPECT_EQ(RegisterTypeLib(standard.machine().registry(), library, "C:\\a.tlb", ""),
              TYPE_E_REGISTRYACCESS);
    RegKey key;
    // The refused registration leaves no library key behind.
    EXPECT_NE(standard.machine().registry().openKey(
                  HKEY_CLASSES_ROOT, "TypeLib\\" + FormatGuid(library.guid), KEY_READ, key),
              0u);

    // Registered with full rights, the standard user cannot take it away.
    auto admin = standard.machine().registry().withFullRights();
    // withFullRights gives a registry on the same machine with full rights, so the standard user's
    // view below sees the same keys.
    ASSERT_EQ(RegisterTypeLib(*admin, library, "C:\\a.tlb", ""), S_OK);
    // The arguments repeat the registered GUID, version 2.10, LCID 0x409 and SYS_WIN64, so only
    // the missing rights can cause the refusal.
    EXPECT_EQ(
        UnRegisterTypeLib(standard.machine().registry(), library.guid, 2, 10, 0x409, SYS_WIN64),
        TYPE_E_REGISTRYACCESS);
    // The leaf is still present after the refused unregister.
    EXPECT_EQ(standard.machine().registry().openKey(
                  HKEY_CLASSES_ROOT, "TypeLib\\" + FormatGuid(library.guid) + "\\2.a\\409\\win64",
                  KEY_READ, key),
              0u);
}

} // namespace
