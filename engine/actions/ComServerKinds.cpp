// Registering and unregistering each kind of COM server on the engine's machine.
#include "engine/actions/ComServerKinds.h"

#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "engine/actions/FileActionFormat.h"
#include "platform/errors/WinError.h"
#include "platform/libraries/ConfinedLibraryCall.h"
#include "platform/processes/ProcessStart.h"
#include "platform/typelibs/MsftTypeLib.h"
#include "platform/typelibs/TypeLibRegistration.h"
#include "system/QZBaseUtils.h"

#include <chrono>

using namespace platform;

namespace {

// The folder part with its trailing separator ("C:\Help\" of "C:\Help\a.chm"); empty for a
// bare name.
std::string ExtractFilePath(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

void CheckHResult(int32_t result) {
    if (result != S_OK)
        throw EComRegistrationError(SysErrorMessage(static_cast<uint32_t>(result)));
}

// How long a library's registration entry point may run before it is ended.
constexpr std::chrono::seconds kEntryPointTimeLimit{60};

// Loads the library and calls its entry point, both in a confined child process: the library's
// code never runs in this program. A library that cannot be loaded, or an entry point that
// answers a failure, is reported; a missing entry point, and a library that faults, ends its
// process or runs past the time limit, fail the action.
bool CallServerEntryPoint(TMagicCleaner& engine, const std::string& file,
                          const std::string& entryPoint) {
    using Outcome = LibraryCallResult::Outcome;
    const LibraryCallResult call =
        CallLibraryEntryPoint(engine.Machine(), file, entryPoint, kEntryPointTimeLimit);
    const std::string failed =
        "ComAction: " +
        FormatMessageText("Der Aufruf von %s in \"%s\" ist nicht gelungen", {entryPoint, file});
    switch (call.outcome) {
    case Outcome::NotLoaded:
        engine.DoError("ComAction: error " +
                       FormatMessageText("\"%s\" konnte nicht geladen werden", {file}));
        return true;
    case Outcome::NoEntryPoint:
        engine.DoError(failed);
        return false;
    case Outcome::Returned:
        if (call.result != S_OK)
            engine.DoError(failed);
        else
            engine.DoTrace("ComAction: " +
                           FormatMessageText("Der Aufruf von %s ist gelungen!", {entryPoint}));
        return true;
    case Outcome::Faulted:
        engine.DoError("ComAction: error " + entryPoint + " in \"" + file + "\" ended with " +
                       call.detail);
        return false;
    case Outcome::Exited:
        engine.DoError("ComAction: error " + entryPoint + " in \"" + file +
                       "\" ended its process with " + call.detail);
        return false;
    case Outcome::TimedOut:
        engine.DoError("ComAction: error " + entryPoint + " in \"" + file +
                       "\" did not return within " + std::to_string(kEntryPointTimeLimit.count()) +
                       " s and was ended");
        return false;
    case Outcome::NotStarted:
        break;
    }
    engine.DoError("ComAction: error " + SysErrorMessage(call.error));
    return false;
}

void RegisterTypeLibrary(TMagicCleaner& engine, std::string file, bool unregister) {
    Machine& machine = engine.Machine();
    if (ExtractFilePath(file).empty())
        file = IncludeTrailingBackslash(machine.files().currentFolder()) + file;
    if (!machine.files().fileExists(file))
        engine.DoError("ComAction: " +
                       FormatMessageText("Datei \"%s\" konnte nicht gefunden werden", {file}));
    TypeLibAttributes library;
    CheckHResult(LoadTypeLib(machine, file, library));
    engine.DoTrace("ComAction: " + FormatMessageText("Name der Typbibliothek: %s", {file}));
    engine.DoLog("ComAction: " +
                 FormatMessageText("GUID der Typbibliothek: %s", {FormatGuid(library.guid)}) +
                 "\r\n");
    if (unregister)
        CheckHResult(UnRegisterTypeLib(machine.registry(), library.guid, library.majorVersion,
                                       library.minorVersion, library.lcid, library.sysKind));
    else
        CheckHResult(
            RegisterTypeLib(machine.registry(), library, file, ExtractFilePath(library.helpFile)));
    engine.DoTrace("ComAction: " + FormatMessageText("Typbibliothek: %s war erfolgreich !", {""}));
}

// Starts the program with its switch and leaves it running.
void StartLocalServer(TMagicCleaner& engine, const std::string& file, bool unregister) {
    const std::string commandLine = file + (unregister ? " /unregserver" : " /regserver");
    if (!CreateMachineProcessForFile(engine.Machine(), file, commandLine,
                                     ProcessLifetime::Detached))
        throw EComRegistrationError(SysErrorMessage(GetLastError()));
    engine.DoTrace("ComAction: " + FormatMessageText("%s erfolgreich aufgerufen.", {commandLine}));
}

} // namespace

ComServerKind ComServerKindOf(const std::string& extension) {
    if (SameTextAscii(extension, ".tlb"))
        return ComServerKind::TypeLibrary;
    if (SameTextAscii(extension, ".exe"))
        return ComServerKind::LocalServer;
    return ComServerKind::InProcessLibrary;
}

bool RegisterComServer(TMagicCleaner& engine, ComServerKind kind, const std::string& file,
                       bool unregister) {
    switch (kind) {
    case ComServerKind::InProcessLibrary:
        return CallServerEntryPoint(engine, file,
                                    unregister ? "DllUnregisterServer" : "DllRegisterServer");
    case ComServerKind::TypeLibrary:
        RegisterTypeLibrary(engine, file, unregister);
        break;
    case ComServerKind::LocalServer:
        StartLocalServer(engine, file, unregister);
        break;
    }
    return true;
}
