// Libraries of the machine loaded as shared objects: entry points found by name and called,
// and the Windows codes for files that are no library of this computer.
#include "platform/errors/WinError.h"
#include "platform/libraries/ConfinedLibraryCall.h"
#include "platform/libraries/MachineLibrary.h"
#include "platform/sandbox/Confinement.h"
#include "tests/support/ComFixtures.h"
#include "tests/support/MachinePrograms.h"
#include "tests/support/TestMachine.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using namespace platform;
using Lines = std::vector<std::string>;

// Each test gets its own TestMachine, so installed files and the current folder do not carry over
// between tests.
class MachineLibraries : public ::testing::Test {
protected:
    Machine& machine() { return test.machine(); }
    test_support::TestMachine test;
};

TEST_F(MachineLibraries, EntryPointsAreFoundByNameAndCalled) {
    test_support::InstallComServerLibrary(machine(), "C:\\Lib\\Server.dll");
    // Relative to the current folder and in any case, as Windows paths resolve.
    ASSERT_TRUE(machine().files().setCurrentFolder("C:\\lib"));
    const auto library = MachineLibrary::load(machine(), "SERVER.DLL");
    ASSERT_TRUE(library);
    void* registerServer = library->procAddress("DllRegisterServer");
    ASSERT_TRUE(registerServer);
    // The returned address is called as an entry point whose HRESULT is compared.
    EXPECT_EQ(CallHResultEntryPoint(registerServer), S_OK);
    EXPECT_EQ(CallHResultEntryPoint(library->procAddress("DllUnregisterServer")), S_OK);
    // The fixture records each entry point it ran, in order, so the trace shows both calls reached
    // the library.
    EXPECT_EQ(test_support::ComServerTrace(machine(), "C:\\Lib\\Server.dll"),
              (Lines{"DllRegisterServer", "DllUnregisterServer"}));

    // Cleared first, so the check shows that procAddress itself set ERROR_PROC_NOT_FOUND for a
    // name the fixture lacks.
    SetLastError(0);
    EXPECT_EQ(library->procAddress("DllCanUnloadNow"), nullptr);
    EXPECT_EQ(GetLastError(), uint32_t(ERROR_PROC_NOT_FOUND));
}

TEST_F(MachineLibraries, FilesThatAreNoLibraryFailWithTheirCodes) {
    // Starts with MZ but is no shared object. Like the empty file, the executable and the foreign
    // file, it must give ERROR_BAD_EXE_FORMAT.
    test.writeFile("C:\\Lib\\text.dll", "MZ this is no library of this computer");
    test.writeFile("C:\\Lib\\empty.dll", "");
    test_support::InstallHostProgram(machine(), "C:\\Lib\\program.dll", "sh"); // an executable
    test.makeFolder("C:\\Lib\\folder.dll");
    // The fixture library with another processor in its ELF header (e_machine at byte 18).
    test_support::InstallComServerLibrary(machine(), "C:\\Lib\\foreign.dll");
    std::string foreign;
    ASSERT_TRUE(machine().files().readFile("C:\\Lib\\foreign.dll", foreign));
    // XOR with 0x01 flips the lowest bit of that byte, so the header names a different machine
    // while the rest is unchanged.
    foreign[18] = static_cast<char>(foreign[18] ^ 0x01);
    ASSERT_TRUE(machine().files().writeFile("C:\\Lib\\foreign.dll", foreign));
    const struct {
        const char* path;
        uint32_t error;
    } cases[] = {
        {"C:\\Lib\\text.dll", ERROR_BAD_EXE_FORMAT},
        {"C:\\Lib\\empty.dll", ERROR_BAD_EXE_FORMAT},
        {"C:\\Lib\\program.dll", ERROR_BAD_EXE_FORMAT},
        {"C:\\Lib\\foreign.dll", ERROR_BAD_EXE_FORMAT},
        {"C:\\Lib\\folder.dll", ERROR_ACCESS_DENIED},
        {"C:\\Lib\\none.dll", ERROR_MOD_NOT_FOUND},
        {"C:\\None\\none.dll", ERROR_MOD_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Reset for each case, so the code checked is the one this load set.
        SetLastError(0);
        // A missing file and a missing folder both give ERROR_MOD_NOT_FOUND; a folder in the
        // library's place gives ERROR_ACCESS_DENIED.
        EXPECT_FALSE(MachineLibrary::load(machine(), c.path));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The message keeps its %1 insert unexpanded.
    EXPECT_EQ(SysErrorMessage(ERROR_BAD_EXE_FORMAT), "%1 is not a valid Win32 application.");
}

} // namespace

namespace {

// The same entry points called in a child process: its answer, the load errors, and a library
// that never returns, ended at the time limit.
TEST_F(MachineLibraries, ConfinedCallsAnswerAsTheLibraryDid) {
    using Outcome = LibraryCallResult::Outcome;
    using namespace std::chrono_literals;
    test_support::InstallComServerLibrary(machine(), "C:\\Lib\\Server.dll");
    test_support::InstallPlainLibrary(machine(), "C:\\Lib\\plain.dll");
    test.writeFile("C:\\Lib\\text.dll", "no shared object");

    // 10s is the time limit for the child. Returned carries the entry point's HRESULT in result.
    LibraryCallResult call =
        CallLibraryEntryPoint(machine(), "C:\\Lib\\Server.dll", "DllRegisterServer", 10s);
    EXPECT_EQ(call.outcome, Outcome::Returned);
    EXPECT_EQ(call.result, S_OK);
    // Whether the child ran confined follows whether confinement is available on this host.
    EXPECT_EQ(call.confined, ConfinementAvailable());
    // The trace written by the child is seen here, so the call ran against this machine's library.
    EXPECT_EQ(test_support::ComServerTrace(machine(), "C:\\Lib\\Server.dll"),
              Lines{"DllRegisterServer"});

    // plain.dll loads but lacks the entry point, which gives NoEntryPoint rather than NotLoaded.
    EXPECT_EQ(
        CallLibraryEntryPoint(machine(), "C:\\Lib\\plain.dll", "DllRegisterServer", 10s).outcome,
        Outcome::NoEntryPoint);
    for (const auto& [path, error] :
         {std::pair<const char*, uint32_t>{"C:\\Lib\\text.dll", ERROR_BAD_EXE_FORMAT},
          {"C:\\Lib\\none.dll", ERROR_MOD_NOT_FOUND}}) {
        // Load failures in the child report the same Windows codes as the in-process load.
        call = CallLibraryEntryPoint(machine(), path, "DllRegisterServer", 10s);
        EXPECT_EQ(call.outcome, Outcome::NotLoaded) << path;
        EXPECT_EQ(call.error, error) << path;
    }

    // Set before the call so the child inherits it and the fixture loops. It is removed right
    // after, so later calls behave normally.
    setenv("TRALVINE_COM_FIXTURE_MODE", "loop", 1);
    // A 300ms limit keeps the test short; TimedOut means the child was ended at the limit.
    call = CallLibraryEntryPoint(machine(), "C:\\Lib\\Server.dll", "DllRegisterServer", 300ms);
    unsetenv("TRALVINE_COM_FIXTURE_MODE");
    EXPECT_EQ(call.outcome, Outcome::TimedOut);
}

} // namespace
