// The COM executor on fresh machines: in-process server libraries (the fixture library leaves
// a trace of each entry point it ran), type libraries in the "MSFT" layout registered under
// HKEY_CLASSES_ROOT\TypeLib, local server programs started with their switch, simulation, and
// every failure with its message and answer.
#include "engine/actions/ComAction.h"
#include "platform/registry/RegValueData.h"
#include "platform/sandbox/Confinement.h"
#include "tests/engine/support/CurrentTestMachine.h"
#include "tests/engine/support/EngineTestMachine.h"
#include "tests/support/ComFixtures.h"
#include "tests/support/MachinePrograms.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace platform;
using engine_testing::LogCapture;
using engine_testing::RunLine;
using test_support::ComServerTrace;
using Lines = std::vector<std::string>;

// Used both as the GUID written into the type library and as the key name under TypeLib that the
// helpers below read.
const std::string kGuid = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

// The attributes written into the fixture type library file; registeredPath looks for the result
// under version "1.0", language "0" and "win32".
TypeLibAttributes Widget() {
    TypeLibAttributes library;
    library.guid = *ParseGuid(kGuid);
    library.majorVersion = 1;
    library.name = "WidgetLib";
    library.helpFile = "widget.chm";
    return library;
}

class ComActions : public ::testing::Test {
protected:
    // Elevated by default; ComActionsStandardUser passes false. Every test starts with a library
    // that has the entry points, one without them, a local server program and the Widget type
    // library on the machine's drive.
    explicit ComActions(bool elevated = true) : test(MachineOptions{.elevated = elevated}) {
        test_support::InstallComServerLibrary(machine(), "C:\\Lib\\server.dll");
        test_support::InstallPlainLibrary(machine(), "C:\\Lib\\plain.dll");
        test_support::InstallLocalServer(machine(), "C:\\Lib\\server.exe");
        test.writeFile("C:\\Lib\\Widget.TLB", test_support::MsftTypeLibBytes(Widget()));
    }
    Machine& machine() { return test.machine(); }
    // Drops the dispatcher's first and last lines, leaving only what the COM executor wrote. This
    // needs at least two captured lines, or the two iterators would cross.
    Lines executorLines() const { return Lines(log.lines.begin() + 1, log.lines.end() - 1); }
    // The path registered for the widget library, or nothing.
    std::optional<std::string> registeredPath() {
        // openKey and queryValue are treated as failing when they return nonzero; either failure,
        // such as after unregistering, gives nullopt.
        RegKey key;
        uint32_t type = 0;
        std::string data;
        if (machine().registry().openKey(HKEY_CLASSES_ROOT, "TypeLib\\" + kGuid + "\\1.0\\0\\win32",
                                         KEY_READ, key) ||
            key.queryValue("", type, data))
            return std::nullopt;
        // The default value's raw data is turned into a string before comparison.
        return ReadSzData(data);
    }
    // Checks the GUID key itself, so an unregister passes only if the whole key is gone and not
    // just its win32 value.
    bool widgetKeyExists() {
        RegKey key;
        return machine().registry().openKey(HKEY_CLASSES_ROOT, "TypeLib\\" + kGuid, KEY_READ,
                                            key) == 0;
    }

    // Members are built in declaration order, so the machine exists before guard and engine use
    // it, and they are destroyed in reverse.
    engine_testing::EngineTestMachine test;
    test_support::MachineProcessGuard guard{test.machine()};
    TMagicCleaner engine{test.machine()};
    LogCapture log{engine};
};

// The rows cover a missing path, an unknown sub-type, a file that does not exist and a file
// without an extension. Each error line ends the executor's output, with no "ComAction: END".
TEST_F(ComActions, LinesThatNameNoServerFileFail) {
    // The empty file passes the existence check, so that the fourth row reaches the extension
    // check.
    test.writeFile("C:\\Lib\\server", "");
    const struct {
        const char* line;
        Lines lines;
    } cases[] = {
        {"com|register", {"ComAction: START", "ComAction: error not enough params"}},
        {"com|install|C:\\Lib\\server.dll",
         {"ComAction: START", "ComAction: error unknown ActionType install"}},
        {"com|unregister|C:\\Lib\\none.dll",
         {"ComAction: START", "ComAction: error file not exists C:\\Lib\\none.dll"}},
        {"com|register|C:\\Lib\\server",
         {"ComAction: START",
          "ComAction: error Für \"C:\\Lib\\server\" muß eine Dateierweiterung angegeben werden"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        log.lines.clear();
        EXPECT_FALSE(RunLine(engine, c.line));
        EXPECT_EQ(executorLines(), c.lines);
    }
}

TEST_F(ComActions, LibraryEntryPointsRegisterAndUnregister) {
    // The sub-type is matched ignoring case, and the logged lines repeat the path as written.
    EXPECT_TRUE(RunLine(engine, "com|REGISTER|C:\\Lib\\server.dll"));
    EXPECT_EQ(executorLines(), (Lines{"ComAction: START", "ComAction: Register C:\\Lib\\server.dll",
                                      "ComAction: Der Aufruf von DllRegisterServer ist gelungen!",
                                      "Registriere COM Objekt", "ComAction: END"}));
    log.lines.clear();
    EXPECT_TRUE(RunLine(engine, "com|unregister|c:\\lib\\SERVER.DLL"));
    EXPECT_EQ(executorLines(),
              (Lines{"ComAction: START", "ComAction: Unregister c:\\lib\\SERVER.DLL",
                     "ComAction: Der Aufruf von DllUnregisterServer ist gelungen!",
                     "Deregistriere COM Objekt", "ComAction: END"}));
    // Unregistering through "c:\lib\SERVER.DLL" reached the same library, as the trace of
    // server.dll records both entry points in order.
    EXPECT_EQ(ComServerTrace(machine(), "C:\\Lib\\server.dll"),
              (Lines{"DllRegisterServer", "DllUnregisterServer"}));
}

// The lines here show a missing entry point answers false, an unloadable file answers true with an
// error line, and an entry point returning a failure code answers true. In every case
// "Registriere/Deregistriere COM Objekt" and "END" still follow.
TEST_F(ComActions, LibraryFailures) {
    // Text with a library's extension cannot be loaded as one.
    test.writeFile("C:\\Lib\\text.dll", "no shared object");
    const std::string failed =
        "ComAction: Der Aufruf von DllRegisterServer in \"C:\\Lib\\plain.dll\" ist nicht gelungen";
    // A missing entry point fails the action; a library that cannot be loaded does not.
    EXPECT_FALSE(RunLine(engine, "com|register|C:\\Lib\\plain.dll"));
    EXPECT_EQ(executorLines(), (Lines{"ComAction: START", "ComAction: Register C:\\Lib\\plain.dll",
                                      failed, "Registriere COM Objekt", "ComAction: END"}));
    log.lines.clear();
    EXPECT_TRUE(RunLine(engine, "com|register|C:\\Lib\\text.dll"));
    EXPECT_EQ(executorLines(),
              (Lines{"ComAction: START", "ComAction: Register C:\\Lib\\text.dll",
                     "ComAction: error \"C:\\Lib\\text.dll\" konnte nicht geladen werden",
                     "Registriere COM Objekt", "ComAction: END"}));

    // An entry point that answers a failure is reported; the action still answers true.
    setenv("TRALVINE_COM_FIXTURE_RESULT", "0x80004005", 1);
    log.lines.clear();
    const bool result = RunLine(engine, "com|unregister|C:\\Lib\\server.dll");
    // Unset right after the run, so the forced failure code reaches no later run or test.
    unsetenv("TRALVINE_COM_FIXTURE_RESULT");
    EXPECT_TRUE(result);
    EXPECT_EQ(executorLines(),
              (Lines{"ComAction: START", "ComAction: Unregister C:\\Lib\\server.dll",
                     "ComAction: Der Aufruf von DllUnregisterServer in "
                     "\"C:\\Lib\\server.dll\" ist nicht gelungen",
                     "Deregistriere COM Objekt", "ComAction: END"}));
    // Only the unregister ran: the earlier runs left no trace on server.dll in this fresh machine.
    EXPECT_EQ(ComServerTrace(machine(), "C:\\Lib\\server.dll"), Lines{"DllUnregisterServer"});
}

// A library's code runs in a child process of its own: a fault or an exit there is one error line,
// the action fails and the run goes on.
TEST_F(ComActions, LibrariesThatFaultOrExitFailTheActionOnly) {
    // Each fixture mode is paired with its exact error line. In both cases the executor still
    // writes its closing lines, so the run carries on after the child ends.
    const std::pair<const char*, std::string> cases[] = {
        {"fault", "ComAction: error DllRegisterServer in \"C:\\Lib\\server.dll\" ended with "
                  "signal 11 (Segmentation fault)"},
        {"exit", "ComAction: error DllRegisterServer in \"C:\\Lib\\server.dll\" ended its "
                 "process with exit code 3"},
    };
    for (const auto& [mode, line] : cases) {
        SCOPED_TRACE(mode);
        // The fixture reads its mode from the environment, so it is set just for this one run and
        // removed before the expectations.
        setenv("TRALVINE_COM_FIXTURE_MODE", mode, 1);
        log.lines.clear();
        const bool result = RunLine(engine, "com|register|C:\\Lib\\server.dll");
        unsetenv("TRALVINE_COM_FIXTURE_MODE");
        EXPECT_FALSE(result);
        EXPECT_EQ(executorLines(),
                  (Lines{"ComAction: START", "ComAction: Register C:\\Lib\\server.dll", line,
                         "Registriere COM Objekt", "ComAction: END"}));
    }
}

// What a library writes at load time and from its entry point reaches the machine only.
TEST_F(ComActions, LibraryCodeChangesNothingOutsideTheMachine) {
    if (!platform::ConfinementAvailable())
        GTEST_SKIP() << "the kernel or the computer offers no namespaces for confinement";
    test_support::TempFolder outside("tralvine-decoy");
    const std::string decoy = (outside.path() / "decoy.txt").string();
    // The fixture writes to host paths, so the machine's own file is given as the host path that
    // C:\Lib\inside.txt resolves to for creation.
    const std::string inside =
        *machine().files().resolve("C:\\Lib\\inside.txt", Access::Change, ResolveMode::ForCreate);
    // Both runs answer true, and the trace afterwards holds two calls: the entry point ran both
    // times, but only the write inside the machine took effect.
    for (const std::string& target : {decoy, inside}) {
        setenv("TRALVINE_COM_FIXTURE_MODE", ("write:" + target).c_str(), 1);
        EXPECT_TRUE(RunLine(engine, "com|register|C:\\Lib\\server.dll"));
        unsetenv("TRALVINE_COM_FIXTURE_MODE");
    }
    EXPECT_FALSE(std::filesystem::exists(decoy));
    EXPECT_TRUE(machine().files().fileExists("C:\\Lib\\inside.txt"));
    EXPECT_EQ(ComServerTrace(machine(), "C:\\Lib\\server.dll"),
              (Lines{"DllRegisterServer", "DllRegisterServer"}));
}

TEST_F(ComActions, TypeLibrariesRegisterUnderTypeLibAndUnregister) {
    // The expected lines hold the exact text the executor writes, including the "\r\n" after the
    // GUID and the doubled blank before "war".
    EXPECT_TRUE(RunLine(engine, "com|register|C:\\Lib\\Widget.TLB"));
    EXPECT_EQ(executorLines(), (Lines{"ComAction: START", "ComAction: Register C:\\Lib\\Widget.TLB",
                                      "ComAction: Name der Typbibliothek: C:\\Lib\\Widget.TLB",
                                      "ComAction: GUID der Typbibliothek: " + kGuid + "\r\n",
                                      "ComAction: Typbibliothek:  war erfolgreich !",
                                      "Registriere COM Objekt", "ComAction: END"}));
    EXPECT_EQ(registeredPath(), "C:\\Lib\\Widget.TLB");

    log.lines.clear();
    EXPECT_TRUE(RunLine(engine, "com|unregister|C:\\Lib\\Widget.TLB"));
    // Only the path line and the closing "Deregistriere" line at index 5 are checked; the lines
    // between are not pinned.
    EXPECT_EQ(executorLines()[1], "ComAction: Unregister C:\\Lib\\Widget.TLB");
    EXPECT_EQ(executorLines()[5], "Deregistriere COM Objekt");
    EXPECT_FALSE(widgetKeyExists());

    // A bare name is taken from the current folder, and registered with it.
    ASSERT_TRUE(machine().files().setCurrentFolder("C:\\Lib"));
    // The stored path keeps the name as written, "widget.tlb", though the file on the drive is
    // "Widget.TLB".
    EXPECT_TRUE(RunLine(engine, "com|register|widget.tlb"));
    EXPECT_EQ(registeredPath(), "C:\\Lib\\widget.tlb");
}

// A file that is no type library fails to load, and unregistering a library that was never
// registered fails to reach its key. Both answer false.
TEST_F(ComActions, TypeLibraryFailuresFailTheAction) {
    test.writeFile("C:\\Lib\\fake.tlb", "no type library");
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"com|register|C:\\Lib\\fake.tlb", "ComAction: error Error loading type library/DLL."},
        {"com|unregister|C:\\Lib\\Widget.TLB",
         "ComAction: error Error accessing the OLE registry."}, // never registered
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        log.lines.clear();
        EXPECT_FALSE(RunLine(engine, c.line));
        // Only the last line is compared, the error the action ended with.
        EXPECT_EQ(executorLines().back(), c.error);
    }
}

TEST_F(ComActions, LocalServersStartWithTheirSwitch) {
    EXPECT_TRUE(RunLine(engine, "com|register|C:\\Lib\\server.exe"));
    // Each start appends the switch it was given to the program's trace; the count argument is the
    // number of entries expected so far, 1 here and 2 after the unregister.
    EXPECT_EQ(test_support::WaitForComServerTrace(machine(), "C:\\Lib\\server.exe", 1),
              Lines{"/regserver"});
    EXPECT_EQ(executorLines(),
              (Lines{"ComAction: START", "ComAction: Register C:\\Lib\\server.exe",
                     "ComAction: C:\\Lib\\server.exe /regserver erfolgreich aufgerufen.",
                     "Registriere COM Objekt", "ComAction: END"}));
    EXPECT_TRUE(RunLine(engine, "com|unregister|C:\\Lib\\server.exe"));
    EXPECT_EQ(test_support::WaitForComServerTrace(machine(), "C:\\Lib\\server.exe", 2),
              (Lines{"/regserver", "/unregserver"}));

    // A file that is no program of this computer cannot be started.
    test.writeFile("C:\\Lib\\text.exe", "no program");
    log.lines.clear();
    EXPECT_FALSE(RunLine(engine, "com|register|C:\\Lib\\text.exe"));
    EXPECT_EQ(executorLines().back(), "ComAction: error Access is denied.");
}

// With Report on, all four kinds answer true and log only the Register line, even plain.dll, which
// fails in a real run. No entry point runs, no server starts and no TypeLib key is written.
TEST_F(ComActions, SimulationReportsAndChangesNothing) {
    engine.SetReport(true);
    for (const char* file : {"C:\\Lib\\server.dll", "C:\\Lib\\Widget.TLB", "C:\\Lib\\server.exe",
                             "C:\\Lib\\plain.dll"}) {
        SCOPED_TRACE(file);
        log.lines.clear();
        EXPECT_TRUE(RunLine(engine, std::string("com|register|") + file));
        EXPECT_EQ(executorLines(),
                  (Lines{"ComAction: START", std::string("ComAction: Register ") + file,
                         "Registriere COM Objekt", "ComAction: END"}));
    }
    EXPECT_TRUE(ComServerTrace(machine(), "C:\\Lib\\server.dll").empty());
    EXPECT_TRUE(ComServerTrace(machine(), "C:\\Lib\\server.exe").empty());
    EXPECT_FALSE(widgetKeyExists());
}

class ComActionsStandardUser : public ComActions {
protected:
    // The same machine and files, but without elevation.
    ComActionsStandardUser() : ComActions(false) {}
};

// Without elevation the type library cannot be written under the classes key: the action fails
// with the OLE registry error and leaves no GUID key behind.
TEST_F(ComActionsStandardUser, TypeLibrariesNeedTheRightToWriteTheClassesKey) {
    EXPECT_FALSE(RunLine(engine, "com|register|C:\\Lib\\Widget.TLB"));
    EXPECT_EQ(executorLines().back(), "ComAction: error Error accessing the OLE registry.");
    EXPECT_FALSE(widgetKeyExists());
}

} // namespace
