// The process executor: kill by FILENAME, FULLPATH or HASH (every match), create and
// createandwait.
#include "engine/actions/ProcessAction.h"

#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "engine/actions/FileActionFormat.h"
#include "platform/errors/WinError.h"
#include "platform/processes/MachineProcesses.h"
#include "platform/processes/ProcessStart.h"
#include "system/QZBaseUtils.h"

#include <vector>

namespace {

// StartProcess copies the command line into a buffer of 512 characters.
constexpr std::size_t kMaxCommandLine = 511;
// After the process is terminated, the code waits this long (10 seconds) for it to end. Past that,
// the kill counts as failed with "Wait TimeOut".
constexpr uint32_t kKillWaitMs = 10000;

// Taken from the third field, with case ignored: FILENAME, FULLPATH or HASH.
enum class Recognition { FileName, FullPath, Hash };

// The name after the last "\", "/" or drive colon.
std::string FileNameOf(const std::string& path) {
    // For example, "C:\Win\a.exe" and "C:a.exe" both give "a.exe", and a path without a separator
    // is returned whole.
    const std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Every matching process is handled, and a failed fingerprint or kill does not stop the loop. The
// answer is false when any of them failed, and also when the list cannot be read.
bool KillProcesses(TMagicCleaner& engine, Recognition kind, const std::string& value) {
    platform::Machine& machine = engine.Machine();
    std::vector<platform::MachineProcess> processes;
    if (!platform::ListMachineProcesses(machine.files().drives(), processes)) {
        engine.DoError("Aktion Prozess: error could not retrieve processlist");
        return false;
    }
    // A preview also sees the processes of the machine it previews: what the real run would end
    // is found and said, and none of them is ended.
    const std::size_t ownCount = processes.size();
    if (const std::vector<platform::MachineProcess>* mirrored = machine.mirroredProcesses())
        processes.insert(processes.end(), mirrored->begin(), mirrored->end());
    switch (kind) {
    case Recognition::FileName:
        engine.DoTrace("Aktion Prozess: ProcessKill Recognition by FILENAME ");
        break;
    case Recognition::FullPath:
        engine.DoTrace("Aktion Prozess: ProcessKill Recognition by FULLPATHNAME");
        break;
    case Recognition::Hash:
        engine.DoTrace("Aktion Prozess: ProcessKill Recognition by HASH");
        break;
    }
    bool result = true;
    // Indexes below ownCount are this machine's processes; indexes from ownCount on are the
    // mirrored ones.
    for (std::size_t index = 0; index < processes.size(); ++index) {
        const platform::MachineProcess& process = processes[index];
        bool match = false;
        std::string shownName = process.path;
        // FILENAME compares only the name after the last separator and shows that name. The other
        // kinds compare and show the full path.
        if (kind == Recognition::FileName) {
            shownName = FileNameOf(process.path);
            match = AnsiSameText(shownName, value);
        } else if (kind == Recognition::FullPath) {
            match = AnsiSameText(process.path, value);
        } else if (machine.files().fileExists(process.path)) {
            std::string errorText;
            const std::string fingerprint = engine.FileFingerprint(process.path, errorText);
            if (!errorText.empty()) {
                engine.DoError("Aktion Prozess: error could not get HASH for process " + errorText);
                result = false;
            } else {
                match = SameTextAscii(fingerprint, value);
            }
        }
        if (!match)
            continue;
        // In report mode a match is only logged, and no process is ended, not even one of this
        // machine's own.
        if (engine.Report()) {
            engine.DoLog(FormatMessageText("Beende Prozess %s", {shownName}));
            continue;
        }
        std::string errorText;
        // A mirrored process belongs to another machine: it is traced as ended without anything
        // being ended.
        if (index >= ownCount) {
            engine.DoTrace("Aktion Prozess: ProcessKill SUCCESS " + shownName);
        } else if (KillProcessById(machine, process.id, errorText)) {
            engine.DoTrace("Aktion Prozess: ProcessKill SUCCESS " + shownName);
        } else {
            engine.DoError("Aktion Prozess: error could not kill process " + errorText);
            result = false;
        }
    }
    return result;
}

} // namespace

// The result of terminate is not checked; the wait decides. A process that is gone within
// kKillWaitMs counts as killed. A process that cannot be opened fails with the system's reason.
bool KillProcessById(platform::Machine& machine, uint32_t processId, std::string& errorText) {
    const std::unique_ptr<platform::ProcessHandle> process =
        platform::ProcessHandle::open(machine.files().drives(), processId);
    if (!process) {
        errorText = platform::SysErrorMessage(platform::GetLastError());
        return false;
    }
    process->terminate(0);
    if (process->wait(kKillWaitMs) == platform::WAIT_TIMEOUT) {
        errorText = "Wait TimeOut";
        return false;
    }
    return true;
}

// When wait is false, the process is started detached and its creation alone is the answer.
// Otherwise the call waits without a time limit, and only exit code 0 counts as success.
bool StartProcess(platform::Machine& machine, const std::string& commandLine, bool wait) {
    // A longer line would be cut off and start something else than written: refused.
    if (Utf8Length(commandLine) > kMaxCommandLine) {
        // The last error is set so that a caller reading it sees an invalid parameter rather than
        // a stale error.
        platform::SetLastError(platform::ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::unique_ptr<platform::ProcessHandle> process = platform::CreateMachineProcess(
        machine, commandLine,
        wait ? platform::ProcessLifetime::Child : platform::ProcessLifetime::Detached);
    if (!process)
        return false;
    if (!wait)
        return true;
    process->wait(platform::INFINITE);
    // If the exit code cannot be read, it stays STILL_ACTIVE, which is non-zero, so the start
    // counts as failed.
    uint32_t exitCode = platform::STILL_ACTIVE;
    process->exitCode(exitCode);
    return exitCode == 0;
}

// Lines take the form "process|kill|<FILENAME|FULLPATH|HASH>|<value>" or
// "process|create[andwait]|<command line>". The protected items play no part here.
bool ExecuteProcessAction(TMagicCleaner& engine, const std::string& line, TStringList&) {
    engine.DoTrace("Aktion Prozess: START");
    const TStringList fields = SplitText(line, "|", true);
    if (fields.Count() - 1 < 2) {
        engine.DoError("Aktion Prozess: error not enough params");
        return false;
    }
    const std::string type = LowerCaseAscii(fields[1]);
    bool result;
    if (type == "kill") {
        const std::string kindText = UpperCaseAscii(fields[2]);
        Recognition kind;
        if (kindText == "FILENAME")
            kind = Recognition::FileName;
        else if (kindText == "FULLPATH")
            kind = Recognition::FullPath;
        else if (kindText == "HASH")
            kind = Recognition::Hash;
        else {
            engine.DoError("Aktion Prozess: error unknown RecognitionType" + fields[2]);
            return false;
        }
        // A kill names what to recognise; without it nothing can match.
        if (fields.Count() - 1 < 3) {
            engine.DoError("Aktion Prozess: error not enough params");
            return false;
        }
        result = KillProcesses(engine, kind, fields[3]);
    } else if (type == "create" || type == "createandwait") {
        if (engine.Report()) {
            engine.DoLog(FormatMessageText("Starte Prozess %s", {fields[2]}));
            result = true;
        } else {
            result = StartProcess(engine.Machine(), fields[2], type == "createandwait");
        }
    } else {
        engine.DoError("Aktion Prozess: error unknown actiontype" + line);
        result = false;
    }
    engine.DoTrace("Aktion Prozess: ENDE");
    return result;
}
