// A converted entry run for real on a fresh machine: it deletes exactly the files its rule
// names and keeps the excluded ones, and does nothing where its detection fails.
#include "authoring/winapp2/Winapp2Import.h"
#include "engine/UMagicCleaner.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestMachine.h"

#include <gtest/gtest.h>

namespace {

using test_support::TestMachine;

// The engine and its deletion library work on the process's current machine: a second handle
// on the test machine's folder, released at the end.
class CurrentHandle {
public:
    explicit CurrentHandle(const TestMachine& test) {
        platform::Machine::setCurrent(platform::Machine::open(test.folder() / "machine"));
    }
    ~CurrentHandle() { platform::Machine::setCurrent(nullptr); }
};

class Winapp2RealRun : public ::testing::Test {
protected:
    TestMachine test;
    CurrentHandle current{test};
    TMagicCleaner engine{platform::Machine::current()};
    test_support::TempFolder out{"tralvine-winapp2"};

    std::string roaming = engine.ResolveGlobalVar("%APPDATA%");
    std::string local = engine.ResolveGlobalVar("%LOCALAPPDATA%");

    // Converts the entry, writes its plug-in file and reads it back through the engine.
    std::unique_ptr<TActionInfo> Import(const std::string& source) {
        const std::vector<Winapp2Entry> entries = ParseWinapp2(source);
        const Winapp2Conversion conversion = ConvertWinapp2Entry(entries.at(0));
        if (!conversion.converted)
            throw std::runtime_error(conversion.refusal);
        const std::filesystem::path file = out.path() / conversion.fileName;
        WriteWinapp2Plugin(conversion, file);
        int32_t code = 0;
        std::unique_ptr<TActionInfo> plugin = engine.ReadActionInfoFromHostFile(code, file, "1");
        if (!plugin)
            throw std::runtime_error("the engine could not read " + file.string());
        return plugin;
    }

    // Imports the entry and runs it for real; answers the run's result.
    bool ImportAndRun(const std::string& source) {
        std::unique_ptr<TActionInfo> plugin = Import(source);
        engine.SetReport(false);
        return engine.ParseActionItem(plugin.get(), false);
    }

    bool Exists(const std::string& path) { return test.machine().files().fileExists(path); }
    bool FolderExists(const std::string& path) {
        return test.machine().files().directoryExists(path);
    }
};

TEST_F(Winapp2RealRun, TheEngineReadsEveryLineOfTheWrittenPlugin) {
    const std::unique_ptr<TActionInfo> plugin =
        Import("[Qux Größe *]\r\nLangSecRef=3025\r\nWarning=Schließt Qux.\r\n"
               "Detect=HKLM\\Software\\Qux\r\nDetectOS=6.1|\r\n"
               "FileKey1=%ProgramFiles%\\Qux|*.log\r\nRegKey1=HKLM\\Software\\Qux|Last\r\n"
               "ExcludeKey1=FILE|%ProgramFiles%\\Qux|keep.log\r\n");
    EXPECT_EQ(plugin->ActionName, "Qux Größe");
    EXPECT_EQ(plugin->Hilfe, "Schließt Qux.");
    EXPECT_EQ(plugin->Parent, "10000");
    EXPECT_TRUE(plugin->bAdminRequired);
    EXPECT_EQ(plugin->lIndicators->Count(), 2);
    EXPECT_EQ(plugin->lActions->Count(), 3);
    EXPECT_EQ(plugin->lProtectionList->Count(), 2);
    // Variables resolved as the engine resolves them in each kind of line.
    EXPECT_EQ((*plugin->lActions)[1], "file|delete|C:\\Program Files (x86)\\Qux\\*.log|-");
    EXPECT_EQ((*plugin->lProtectionList)[0], "(?i)c:\\\\program files\\\\qux\\\\keep\\.log$");
}

TEST_F(Winapp2RealRun, DeletesExactlyTheNamedFilesAndKeepsTheExcluded) {
    const std::vector<std::string> gone{
        roaming + "\\Foo\\Cache\\a.tmp",
        roaming + "\\Foo\\Cache\\sub\\c.tmp",
        roaming + "\\Foo\\Cache\\sub\\keep.tmp",
        local + "\\Foo\\x.dat",
        local + "\\Foo\\Sub\\y.dat",
        roaming + "\\Foo\\Logs\\old.log",
        roaming + "\\Foo\\Cache\\indexer",
    };
    const std::vector<std::string> kept{
        roaming + "\\Foo\\Cache\\keep.tmp", roaming + "\\Foo\\Cache\\b.log",
        roaming + "\\Foo\\foo.exe",         local + "\\Foo\\Keep\\k.dat",
        roaming + "\\Other\\a.tmp",         roaming + "\\Foo\\Logs\\notes.txt",
        roaming + "\\Foo\\Logs\\x.log.txt", roaming + "\\Foo\\Cache\\index",
    };
    for (const std::string& file : gone)
        test.writeFile(file, "x");
    for (const std::string& file : kept)
        test.writeFile(file, "x");

    EXPECT_TRUE(ImportAndRun("[Foo Cache *]\r\n"
                             "LangSecRef=3021\r\n"
                             "DetectFile=%AppData%\\Foo\\foo.exe\r\n"
                             "FileKey1=%AppData%\\Foo\\Cache|*.tmp|RECURSE\r\n"
                             "FileKey4=%AppData%\\Foo\\Cache|index*\r\n"
                             "FileKey2=%LocalAppData%\\Foo|*|REMOVESELF\r\n"
                             "FileKey3=%AppData%\\Foo|Logs\\*.log\r\n"
                             "ExcludeKey1=FILE|%AppData%\\Foo\\Cache|keep.tmp\r\n"
                             "ExcludeKey2=PATH|%LocalAppData%\\Foo\\Keep\r\n"
                             "ExcludeKey3=FILE|%AppData%\\Foo\\Cache\\index\r\n"));
    for (const std::string& file : gone)
        EXPECT_FALSE(Exists(file)) << file;
    for (const std::string& file : kept)
        EXPECT_TRUE(Exists(file)) << file;
    // REMOVESELF removed the emptied subfolder; the folder with an excluded file stays.
    EXPECT_FALSE(FolderExists(local + "\\Foo\\Sub"));
    EXPECT_TRUE(FolderExists(local + "\\Foo"));
}

TEST_F(Winapp2RealRun, RemovesTheFolderItselfAndNothingWithoutDetection) {
    test.writeFile(local + "\\Bar\\Cache\\a.dat", "x");
    test.writeFile(local + "\\Baz\\b.dat", "x");
    EXPECT_TRUE(ImportAndRun("[Bar *]\r\nFileKey1=%LocalAppData%\\Bar|*|REMOVESELF\r\n"));
    EXPECT_FALSE(FolderExists(local + "\\Bar"));

    // The detected program is not installed: the rule does not apply.
    EXPECT_FALSE(ImportAndRun("[Baz *]\r\nDetectFile=%ProgramFiles%\\Baz\\baz.exe\r\n"
                              "FileKey1=%LocalAppData%\\Baz|*.dat\r\n"));
    EXPECT_TRUE(Exists(local + "\\Baz\\b.dat"));
}

} // namespace
