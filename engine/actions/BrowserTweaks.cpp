/*
 * Applies one numbered tweak to the browser's JSON settings files. RunBrowserTweak picks
 * Preferences or Local State by the number and gives up when the folder or file is missing or any
 * path it would write is protected. Otherwise it loads the document and passes it to one helper,
 * which changes members in memory, stops after one log line in a simulation, and otherwise saves.
 * Helpers that write Local State first make it writable and delete its ".tmp" copy, and a
 * TAttributesRestoredOnFailure puts the found attributes back if a step raises before Written.
 */
#include "engine/actions/BrowserTweaks.h"

#include "engine/UMagicCleaner.h"
#include "engine/actions/PreferenceDocument.h"
#include "engine/actions/ProtectedTargets.h"
#include "platform/files/FileConstants.h"

#include <initializer_list>
#include <utility>

namespace {

using platform::FILE_ATTRIBUTE_NORMAL;
using platform::FILE_ATTRIBUTE_READONLY;

// The members that carry the client identity: hiding renames each to its name plus "_", and
// restoring renames it back.
constexpr const char* kClientIdMembers[] = {
    "user_experience_metrics.client_id",
    "user_experience_metrics.client_id_timestamp",
    "user_experience_metrics.ongoing_logs",
};
// The first member's hidden name. Whether it holds text tells HideClientId and RestoreClientId
// which state the file is already in.
constexpr const char* kHiddenClientId = "user_experience_metrics.client_id_";

struct TBrowserFiles {
    // Base holds the folder; the other three paths are built from it in BrowserFiles.
    std::string base; // with a trailing backslash
    std::string localState;
    std::string localStateCopy;
    std::string preferences;
};

TBrowserFiles BrowserFiles(const TMagicCleaner& engine) {
    TBrowserFiles files;
    // For example, Local State becomes "<LocalAppData>\Google\Chrome\User Data\Local State", its
    // copy gets ".tmp" appended, and Preferences lies below "Default\".
    files.base = engine.ResolveGlobalVar("%LocalAppData%") + "\\Google\\Chrome\\User Data\\";
    files.localState = files.base + "Local State";
    files.localStateCopy = files.localState + ".tmp";
    files.preferences = files.base + "Default\\Preferences";
    return files;
}

// Sets or clears the read-only attribute; raises when the file system refuses. Answers whether
// the file was read-only before.
bool SetReadOnly(platform::Machine& machine, const std::string& path, bool readOnly) {
    // INVALID_FILE_ATTRIBUTES covers a missing file as well as an unreadable one, so neither can
    // be changed.
    const uint32_t attributes = machine.files().getFileAttributes(path);
    if (attributes == platform::INVALID_FILE_ATTRIBUTES)
        throw EPreferenceFileError(path + ": no attributes");
    const bool was = attributes & FILE_ATTRIBUTE_READONLY;
    uint32_t changed =
        readOnly ? attributes | FILE_ATTRIBUTE_READONLY : attributes & ~FILE_ATTRIBUTE_READONLY;
    // Directory and NORMAL bits never go into the value written. When nothing is left, NORMAL is
    // sent in place of zero. For example, READONLY|ARCHIVE being cleared becomes ARCHIVE, and
    // READONLY alone becomes NORMAL.
    changed &= ~(platform::FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL);
    // The call is made only when the value differs, so an unchanged file costs no write.
    if (changed != attributes &&
        !machine.files().setFileAttributes(path, changed ? changed : FILE_ATTRIBUTE_NORMAL))
        throw EPreferenceFileError(path + ": attributes not changed");
    return was;
}

// Local State's attributes as they were found, put back unless the write it guards went through:
// a failed tweak leaves the file read-only when it was.
class TAttributesRestoredOnFailure {
public:
    // The attributes are read when the object is made, so it must exist before the first change to
    // the file.
    TAttributesRestoredOnFailure(platform::Machine& machine, std::string path)
        : FMachine(machine), FPath(std::move(path)),
          FAttributes(machine.files().getFileAttributes(FPath)) {}
    ~TAttributesRestoredOnFailure() {
        // The original attributes are put back only when Written was never called and the first
        // read succeeded. A failed restore is not reported.
        if (!FWritten && FAttributes != platform::INVALID_FILE_ATTRIBUTES)
            FMachine.files().setFileAttributes(FPath, FAttributes);
    }
    TAttributesRestoredOnFailure(const TAttributesRestoredOnFailure&) = delete;
    TAttributesRestoredOnFailure& operator=(const TAttributesRestoredOnFailure&) = delete;
    // Call after the last save and attribute change; from then on the destructor leaves the file
    // as the tweak made it.
    void Written() { FWritten = true; }

private:
    platform::Machine& FMachine;
    std::string FPath;
    uint32_t FAttributes;
    bool FWritten = false;
};

// The temporary copy of Local State goes before every new save.
void RemoveCopy(platform::Machine& machine, const std::string& copy) {
    // A missing copy is not an error.
    if (!machine.files().fileExists(copy))
        return;
    // The copy can be read-only from an earlier save (HideClientId, or SetLocalStateMember on a
    // read-only file), so the bit is cleared before deleting.
    SetReadOnly(machine, copy, false);
    if (!machine.files().deleteFile(copy))
        throw EPreferenceFileError(copy + ": not deleted");
}

// True when any path matches a protected item after following links. The first match is logged and
// ends the search.
bool AnyProtected(TMagicCleaner& engine, std::initializer_list<std::string> paths,
                  const TStringList& protectedItems) {
    // The preference files are rewritten through a link in their last place.
    TProtectedTargets targets(engine, protectedItems);
    for (const std::string& path : paths) {
        if (targets.IsProtectedFollowingLinks(path)) {
            engine.DoLog("Aktion INI: geschützt > " + path);
            return true;
        }
    }
    return false;
}

// Answers true without writing when the hidden member already has text, so a second run changes
// nothing. On a real run the copy is saved first, then Local State, and both end read-only.
bool HideClientId(TMagicCleaner& engine, const TBrowserFiles& files, TPreferenceDocument& state) {
    if (!state.ReadText(kHiddenClientId).empty())
        return true; // hidden already
    for (const char* member : kClientIdMembers)
        state.Move(member, std::string(member) + "_");
    if (engine.Report()) {
        engine.DoLog("Schreibe geänderte Client_ID Daten");
        return true;
    }
    platform::Machine& machine = engine.Machine();
    // Made before SetReadOnly, so a raise in any later step returns Local State to its original
    // attributes.
    TAttributesRestoredOnFailure attributes(machine, files.localState);
    try {
        SetReadOnly(machine, files.localState, false);
        RemoveCopy(machine, files.localStateCopy);
        state.Save(machine, files.localStateCopy);
        SetReadOnly(machine, files.localStateCopy, true);
        state.Save(machine, files.localState);
        SetReadOnly(machine, files.localState, true);
        attributes.Written();
        return true;
    } catch (const EPreferenceFileError&) {
        engine.DoError("Aktion INI: Client_ID " + files.localState);
        return false;
    }
}

// Renames the members back and saves only Local State, leaving it writable. The old copy is
// deleted and no new copy is made.
bool RestoreClientId(TMagicCleaner& engine, const TBrowserFiles& files,
                     TPreferenceDocument& state) {
    if (state.ReadText(kHiddenClientId).empty())
        return true; // nothing hidden
    for (const char* member : kClientIdMembers)
        state.Move(std::string(member) + "_", member);
    if (engine.Report()) {
        engine.DoLog("Schreibe wiederhergestellte Client_ID Daten");
        return true;
    }
    platform::Machine& machine = engine.Machine();
    TAttributesRestoredOnFailure attributes(machine, files.localState);
    SetReadOnly(machine, files.localState, false);
    RemoveCopy(machine, files.localStateCopy);
    state.Save(machine, files.localState);
    attributes.Written();
    return true;
}

// Sets one text member. The file keeps the read-only state it had: the answer of the first
// SetReadOnly decides whether both files are made read-only again.
bool SetLocalStateMember(TMagicCleaner& engine, const TBrowserFiles& files,
                         TPreferenceDocument& state, const char* member, const char* value,
                         const char* reportLine) {
    state.SetText(member, value);
    if (engine.Report()) {
        engine.DoLog(reportLine);
        return true;
    }
    platform::Machine& machine = engine.Machine();
    TAttributesRestoredOnFailure attributes(machine, files.localState);
    const bool wasReadOnly = SetReadOnly(machine, files.localState, false);
    RemoveCopy(machine, files.localStateCopy);
    state.Save(machine, files.localStateCopy);
    state.Save(machine, files.localState);
    // For example, after tweak 1 both files are read-only, so tweak 7 leaves them read-only too.
    if (wasReadOnly) {
        SetReadOnly(machine, files.localStateCopy, true);
        SetReadOnly(machine, files.localState, true);
    }
    attributes.Written();
    return true;
}

// Preferences is loaded afresh and saved in place, with no copy and no attribute handling. A load
// or save failure raises to RunBrowserTweak.
bool SetPreference(TMagicCleaner& engine, const TBrowserFiles& files, const char* member,
                   const char* value, const char* reportLine) {
    TPreferenceDocument preferences =
        TPreferenceDocument::Load(engine.Machine(), files.preferences);
    preferences.SetText(member, value);
    if (engine.Report()) {
        engine.DoLog(reportLine);
        return true;
    }
    preferences.Save(engine.Machine(), files.preferences);
    return true;
}

} // namespace

bool RunBrowserTweak(TMagicCleaner& engine, int number, const TStringList& protectedItems) {
    const TBrowserFiles files = BrowserFiles(engine);
    platform::Machine& machine = engine.Machine();
    // Numbers 3 to 6 write Preferences. Every other number writes Local State: 1 and 2 have their
    // own helpers, and any other value goes to reporting_enabled.
    const bool onPreferences = number >= 3 && number <= 6;
    const std::string& file = onPreferences ? files.preferences : files.localState;
    // A missing folder or file answers false without a log line.
    if (!machine.files().directoryExists(files.base) || !machine.files().fileExists(file))
        return false;
    const bool isProtected =
        onPreferences
            ? AnyProtected(engine, {files.preferences}, protectedItems)
            : AnyProtected(engine, {files.localState, files.localStateCopy}, protectedItems);
    // A protected file counts as done: the answer is true and nothing is written.
    if (isProtected)
        return true;
    try {
        if (onPreferences) {
            // Even numbers enable. For example, 4 writes "true" and 3 writes "false" for search
            // suggestions; 5 and 6 do the same for error pages.
            const bool enable = number % 2 == 0;
            if (number <= 4)
                return SetPreference(engine, files, "Search.suggest_enabled",
                                     enable ? "true" : "false",
                                     "Schreibe geänderte Suchvorschlag Daten");
            return SetPreference(engine, files, "alternate_error_pages.enabled",
                                 enable ? "true" : "false",
                                 "Schreibe geänderte Fehlerseiten Daten");
        }
        // Loaded once for all Local State tweaks; a file that is not JSON raises here and answers
        // false below.
        TPreferenceDocument state = TPreferenceDocument::Load(machine, files.localState);
        switch (number) {
        case 1:
            return HideClientId(engine, files, state);
        case 2:
            return RestoreClientId(engine, files, state);
        default:
            return SetLocalStateMember(
                engine, files, state, "user_experience_metrics.reporting_enabled",
                number == 8 ? "true" : "false", "Schreibe geänderte Nutzungsstatistik Daten");
        }
    } catch (const EPreferenceFileError&) {
        // Load, save and attribute failures end here silently as false.
        return false;
    }
}
