/*
 * Handles the "|SAGE_" internal actions by marking disk clean-up categories in the registry for
 * profile SageProfile and then running the clean-up program with that profile.
 * MagicCleanerDoInternAction takes the function number, logs, and calls PrepareSageFlags unless it
 * is only reporting. It then starts the program and polls it while pumping messages.
 * ConnectSpecialFunctions installs it as the engine's OnDoInternAction with a captured log sink.
 */
#include "testbench/DiskCleanupSpecialFunctions.h"

#include "common/Text.h"
#include "engine/actions/FileActionFormat.h"
#include "platform/machine/BuiltInPrograms.h"
#include "platform/machine/DiskCleanup.h"
#include "platform/machine/MessagePump.h"
#include "platform/machine/RegistryPaths.h"
#include "platform/registry/RegValueData.h"
#include "system/PRDirectories.h"
#include "system/QZBaseUtils.h"

#include <chrono>
#include <thread>

// Indexed by the function number; the last entry is the text for all categories.
const std::array<TSageHandler, 17> SageHandlers = {{
    {"Alte Setup Dateien"},
    {"Katalog des Indexierungsdienstes"},
    {"Heruntergeladene Programmdateien"},
    {"Alte Checkdisk Dateien"},
    {"Vorherige Windows Installationen"},
    {"Service Packs"},
    {"Setup Logdateien"},
    {"Speicherabbild Systemfehler"},
    {"Speicherabbild (Minidump) Systemfehler"},
    {"Systemwiederherstellungspunkte"},
    {"Temporäre Setup Dateien"},
    {"Miniaturbilder"},
    {"Nicht benötigte Update Dateien"},
    {"Nach System-Upgrade nicht mehr benötigte Dateien"},
    {"Windows Fehlerreport-Dateien"},
    {"Protokolldateien Windows Upgrade"},
    {"Beseitigt alle Logs, Kataloge, Altdateien, Zwischendateien, Update und "
     "Upgrade-Dateien"},
}};

namespace {

// Between two looks at the clean-up program: short enough that its end is seen at once, long
// enough that the wait costs no processor time.
constexpr std::chrono::milliseconds kWaitRound{20};

} // namespace

bool PrepareSageFlags(platform::Machine& machine, int index) {
    using namespace platform;
    // SageAllCategories itself is a valid index and selects every category.
    if (index < 0 || index > SageAllCategories)
        return false;
    // For all categories, wanted is empty and the "on" test below relies on the index instead.
    const std::string wanted = index == SageAllCategories
                                   ? std::string()
                                   : SageCategoryKeys[static_cast<std::size_t>(index)];
    RegKey caches;
    if (machine.registry().openKey(HKEY_LOCAL_MACHINE, regpath::kVolumeCaches, KEY_ALL_ACCESS,
                                   caches) != ERROR_SUCCESS)
        return false;
    // Subkey names are collected first and opened afterwards; enumeration stops at the first code
    // other than success.
    std::vector<std::string> names;
    std::string name;
    for (uint32_t i = 0; caches.enumKey(i, name) == ERROR_SUCCESS; ++i)
        names.push_back(name);
    const std::string marker = StateFlagsValueName(SageProfile);
    bool marked = false;
    for (const std::string& category : names) {
        RegKey key;
        uint32_t type = 0;
        std::string data;
        // Only subkeys that already have a StateFlags value are treated as categories; the others
        // are skipped untouched.
        if (caches.openKey(category, KEY_ALL_ACCESS, key) != ERROR_SUCCESS ||
            key.queryValue("StateFlags", type, data) != ERROR_SUCCESS)
            continue;
        const bool on = category == wanted || index == SageAllCategories;
        // Every category is written, 2 for selected and 0 otherwise, so earlier selections under
        // this profile are cleared.
        if (key.setValue(marker, REG_DWORD, MakeDwordData(on ? 2 : 0)) != ERROR_SUCCESS)
            throw ESageFlagsError("cannot write " + marker + " of " + category);
        // The result is true only if some category got 2; a wanted key that matches no category
        // gives false, even though the others were set to 0.
        marked = marked || on;
    }
    return marked;
}

void MagicCleanerDoInternAction(platform::Machine& machine, const TLogLineSink& AddToLog,
                                const std::string& ActionName, bool JustReport) {
    // Actions without the marker, searched ignoring case, are passed over without a log line.
    if (FindTextIgnoreCase(ActionName, SageMarker) == std::string::npos)
        return;
    const int number = SageFunctionNumber(ActionName);
    if (number < 0) {
        AddToLog("Fehler: Spezialfunktion nicht definiert ...");
        return;
    }
    const std::string display = SageHandlers[static_cast<std::size_t>(number)].DisplayText;
    try {
        AddToLog(FormatMessageText("Spezialfunktion %s - Bereite vor ...", {display}));
        // In a simulation nothing is written or started; only two log lines appear.
        if (JustReport) {
            AddToLog(FormatMessageText("%s Bereinigung (Simulation) beendet ...", {display}));
            return;
        }
        // False covers both a VolumeCaches key that cannot be opened and a run where no category
        // was marked.
        if (!PrepareSageFlags(machine, number)) {
            AddToLog(FormatMessageText("%s Vorbereitung zum Entfernen %s nicht möglich",
                                       {"Fehler", display}));
            return;
        }
        const std::string program =
            GetSystemDirectoryPath(machine) + "\\" + platform::kCleanupProgramName;
        AddToLog("Vorbereitung erfolgreich, starte Bereinigung...");
        const std::unique_ptr<platform::RunningProgram> cleanup = platform::StartBuiltInProgram(
            machine, program, " /sagerun:" + std::to_string(SageProfile));
        // If the program did not start, the wait is skipped and the end line is still logged;
        // messages are pumped between polls so the host keeps handling its events.
        while (cleanup && cleanup->running()) {
            platform::processMessages();
            std::this_thread::sleep_for(kWaitRound);
        }
        AddToLog(FormatMessageText("Bereinigung %s beendet ...", {display}));
    } catch (const std::exception&) {
        // An error while preparing or cleaning ends the special function without a word; the
        // plug-in's run goes on.
    }
}

// The machine is captured by reference, so the engine's machine must outlive the handler; the log
// sink is moved into the lambda.
void ConnectSpecialFunctions(TMagicCleaner& engine, TLogLineSink AddToLog) {
    platform::Machine& machine = engine.Machine();
    engine.OnDoInternAction =
        [&machine, AddToLog = std::move(AddToLog)](const std::string& ActionName, bool JustReport) {
            MagicCleanerDoInternAction(machine, AddToLog, ActionName, JustReport);
        };
}
