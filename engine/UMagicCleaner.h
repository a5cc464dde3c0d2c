#pragma once
// TMagicCleaner: the script engine. A host creates it on a machine, binds its events, sets its
// switches, reads one plug-in from a plug-in file (ReadActionInfo) and runs it forward or
// backward (ParseActionItem). A run checks the plug-in's preconditions (indicators), prepares
// its protected items and hands every action line to the dispatcher (ExecuteAction), which runs
// the executor of the line's type. Everything is reported through OnLog, OnError and OnTrace
// and a few typed events; Report (simulation) makes every executor say what it would do
// instead of doing it.
//
// The engine works on one sandboxed machine: plug-in files, signature files, indicators and
// executors see that machine's drives and registry. Its own folder (OwnPath) is a Windows path
// on that machine: the program folder "C:\Program Files\Tralvine\" (see DefaultOwnPath), where
// the host is installed on a Windows machine.
//
// One thread: every event is raised on the caller's thread, in the documented order.
#include "common/StringList.h"
#include "engine/EngineTypes.h"
#include "engine/SignatureTable.h"
#include "engine/UTreeNodeStructures.h"
#include "engine/actions/ActionExecutor.h"
#include "platform/machine/Machine.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TPathVariables;
class TSrvCtrl;
class TProtectedItems;
struct TVariablePrompt;

class TMagicCleaner {
public:
    using TDateTime = std::chrono::system_clock::time_point;

    // Creates the engine on `machine`, which must outlive it, and builds the global variables.
    explicit TMagicCleaner(platform::Machine& machine = platform::Machine::current());
    virtual ~TMagicCleaner();
    TMagicCleaner(const TMagicCleaner&) = delete;
    TMagicCleaner& operator=(const TMagicCleaner&) = delete;

    // The program folder on a machine: "<Program Files>\Tralvine\".
    static std::string DefaultOwnPath(const platform::Machine& machine);

    // --- Events (the host binds them; empty ones are skipped).
    TLogFunction OnLog;
    TErrorFunction OnError;
    TTraceLogFunction OnTrace;
    TActionBeforeFunction OnBeforeAction;
    TActionAfterFunction OnAfterAction;
    TActionIndicatorChecked OnIndicatorChecked;
    TActionIsProtectedItem OnIsProtectedItem; // raised also in CollectionMode
    TEnDecryptFunction OnEnDecrypt;           // line hook of every plug-in file read
    TActionDoInternFunction OnDoInternAction; // internal actions the engine leaves to the host
    TCollectedFileFunction OnCollectedFile;   // each file counted, also in CollectionMode

    // --- Host operations.

    // Reads the plug-in of `section` from the plug-in file at the Windows path SignatureFile.
    // Answers a new record the caller owns, or null. nErrorCode is 1 when a plug-in variable
    // resolved to an empty value, else 0; every error raised while reading is swallowed (null).
    std::unique_ptr<TActionInfo> ReadActionInfo(int32_t& nErrorCode,
                                                const std::string& SignatureFile,
                                                const std::string& section);
    // The same for a plug-in file outside the machine (a host file, as the headless runner is
    // given one); PluginFileName is the host file's name.
    std::unique_ptr<TActionInfo> ReadActionInfoFromHostFile(int32_t& nErrorCode,
                                                            const std::filesystem::path& hostFile,
                                                            const std::string& section);
    // Runs the plug-in: its actions, or with bDoAntiAction its anti-actions. True when no step
    // failed. Converts the record's protected items in place (unless PatternMatching).
    bool ParseActionItem(TActionInfo* action, bool bDoAntiAction);
    // The indicator evaluation alone, with its messages, without OnIndicatorChecked.
    bool IsIndicatorFullfiled(const TActionInfo* action, bool bDoAntiAction);

    // --- Hash signature facility (for hosts that keep lists of known file hashes). The file
    // names are Windows paths on the machine.
    bool CreateTree(TSignatureTree& ioTree);
    bool DeleteTree(TSignatureTree& ioTree);
    bool LoadSignaturesFromFile(TSignatureTree& ioTree, const std::string& filename);
    bool SaveSignaturesToFile(TSignatureTree& ioTree, const std::string& filename);

    // --- Global path variables.
    const TStringList& GlobalVars() const;
    void BuildGlobalVars();
    // The value of a "%NAME%"; "(((888" for an unknown name or an empty value.
    std::string ResolveGlobalVar(const std::string& Identifier) const;
    bool SetUserDefinedPath(const std::string& inUserPath);
    void AddGlobalVar(const std::string& inGlobalVar);
    // The dialogs that answer ASKPATH and ASKFile variables; without them a prompt is a cancel.
    void SetVarPrompt(TVariablePrompt prompt);

    // --- Switches and published properties.
    bool Report() const { return FReport; }
    void SetReport(bool value) { FReport = value; }
    bool BackupRegistryKeys() const { return FBackupRegistryKeys; }
    void SetBackupRegistryKeys(bool value) { FBackupRegistryKeys = value; }
    const std::string& BackupPath() const { return FBackupPath; }
    void SetBackupPath(const std::string& value) { FBackupPath = value; }
    const std::string& OwnPath() const;
    void SetOwnPath(const std::string& value); // rebuilds the global variables
    bool CollectionMode() const { return FCollectionMode; }
    void SetCollectionMode(bool value) { FCollectionMode = value; }
    int64_t CollectedSize() const { return FCollectedSize; }
    int32_t DaysUntilDelete() const { return FDaysUntilDelete; }
    // Also moves the reference moment to now minus that many days.
    void SetDaysUntilDelete(int32_t value);
    TDateTime ReferenceDay() const { return FReferenceDay; }
    TErrorCallback ErrorCallBack() const { return FErrorCallBack; }
    void SetErrorCallBack(TErrorCallback value) { FErrorCallBack = value; }
    TProgressCallback ProgressCallBack() const { return FProgressCallBack; }
    void SetProgressCallBack(TProgressCallback value) { FProgressCallBack = value; }
    // Stored for the host; the engine never calls it.
    const TTraceLogFunction& TraceLogCallback() const { return FTraceLogCallback; }
    void SetTraceLogCallback(TTraceLogFunction value) { FTraceLogCallback = std::move(value); }

    // --- Operations of the engine's parts and executors.

    // Each passes the text to its event unless CollectionMode is on. DoError answers true.
    void DoLog(const std::string& msg);
    bool DoError(const std::string& msg);
    void DoTrace(const std::string& msg);

    // Held events, for executors that finish their work in groups and must still report each
    // item in its place: while held, the text events and OnIsProtectedItem wait in a queue
    // together with the executor's deferred steps. ReleaseHeldEventsUpTo raises and runs them in
    // their order up to a place in the queue (HeldEventCount at the time), the hold going on;
    // ReleaseEvents the rest, ending the hold. Without a hold, Defer runs the step at once.
    void HoldEvents() { FHoldEvents = true; }
    void Defer(std::function<void()> step);
    std::size_t HeldEventCount() const { return FHeldEvents.size(); }
    void ReleaseHeldEventsUpTo(std::size_t place);
    void ReleaseEvents();

    // The type keyword of an action line (field 0) as the dispatcher maps it.
    static TActionTyp ActionTypeOf(std::string_view keyword);
    // Runs one action line of the current plug-in through the executor of its type.
    bool ExecuteAction(const std::string& line, TStringList& protectedItems);
    // Replaces the executor of a type for this engine (an empty one restores the built-in).
    // For hosts and test benches that bring their own.
    void SetActionExecutor(TActionTyp type, TActionExecutor executor);
    // Evaluates an indicator list (true for an empty one), and one alternative of a line.
    bool CheckIndicators(const TStringList& list);
    bool CheckIndicatorAlternative(const std::string& text);
    // Protected items: converts a plug-in's lines into expressions in place, and tests a path
    // or key against the converted list (raising OnIsProtectedItem on a match).
    bool ConvertProtectList(TStringList& list);
    bool IsProtected(const std::string& text, const TStringList& list);

    // The fingerprint of a file of the machine: 80 lower-case hexadecimal digits, the SHA-1 of
    // its first and of its last 4096 bytes. errorText is empty on success, else the system's
    // text for what failed (the failed half is then empty).
    std::string FileFingerprint(const std::string& fileName, std::string& errorText);

    platform::Machine& Machine() { return FMachine; }
    // The service controller of the service actions.
    TSrvCtrl& SrvCtrl() { return *FSrvCtrl; }
    // The plug-in being run (null between runs).
    TActionInfo* CurrentAction() const { return FCurrentAction; }
    bool Canceled() const { return FbCanceled; }
    // Executors of file and path actions add the bytes they count.
    void AddCollectedSize(int64_t bytes) { FCollectedSize += bytes; }
    // The same for one file, told to OnCollectedFile so a host can count files as well.
    void AddCollectedSize(const std::string& file, int64_t bytes) {
        FCollectedSize += bytes;
        if (OnCollectedFile)
            OnCollectedFile(file, bytes);
    }

private:
    std::unique_ptr<TActionInfo> readActionInfo(int32_t& nErrorCode, const std::string& hostFile,
                                                const std::string& pluginFileName,
                                                const std::string& section);
    bool runActionItem(TActionInfo& action, bool bDoAntiAction);

    platform::Machine& FMachine;
    bool FbCanceled = false;
    TActionInfo* FCurrentAction = nullptr;
    // The global path variables with the user-defined folder and OwnPath they are built from.
    std::unique_ptr<TPathVariables> FGlobalVars;
    std::unique_ptr<TProtectedItems> FProtectedItems;
    std::unique_ptr<TSrvCtrl> FSrvCtrl;
    TErrorCallback FErrorCallBack = nullptr;
    TProgressCallback FProgressCallBack = nullptr;
    TTraceLogFunction FTraceLogCallback;
    bool FReport = false;
    bool FBackupRegistryKeys = false;
    std::string FBackupPath;
    int64_t FCollectedSize = 0;
    bool FCollectionMode = false;
    int32_t FDaysUntilDelete = 0;
    TDateTime FReferenceDay;
    std::array<TActionExecutor, atUnknown + 1> FExecutorOverrides;
    bool FHoldEvents = false;
    std::vector<std::function<void()>> FHeldEvents;
    std::size_t FHeldEventsRaised = 0; // the queue's head: what ran already
};
