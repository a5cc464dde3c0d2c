/*
 * Counts the files and bytes a cleaner run removes or would remove. It chains its own handlers
 * into the engine's log, before-action, after-action and collected-file handlers, and puts the
 * earlier ones back when it is destroyed. A simulated run counts a file when a delete message
 * names it. A real run keeps such files pending with their host path and size, and after the
 * action counts those whose host path is gone. In collection mode only the collected-file reports
 * count, and each count goes to the run's total, its drive letter's total and the running action
 * line's total.
 */
#include "testbench/RunTotals.h"

#include "common/Text.h"
#include "platform/machine/Machine.h"
#include "system/QZBaseUtils.h"
#include "testbench/ByteCount.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The folder and restart prefixes both begin with the plain delete prefix. So announced first
// rejects messages without it, then sets the restart ones aside, then tests the folder one before
// it takes the rest of the message as a single file path.
constexpr std::string_view kDeleteFile = "Lösche ";
constexpr std::string_view kDeleteFolder = "Lösche Pfad ";
constexpr std::string_view kDeleteAtRestart = "Lösche nach Systemneustart ";

// lstat does not follow links, so a link, a directory or a missing path gives no size and is never
// counted.
std::optional<uint64_t> RegularFileSize(const std::string& hostPath) {
    struct stat st;
    if (lstat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

std::string TotalsText(const TDeletionTotals& totals) {
    return GermanFileCount(totals.files) + ", " + GermanByteCount(totals.bytes);
}

} // namespace

// A null list gives an empty vector. The order is the list's, which lets beforeAction pair the
// n-th action begun with the n-th line.
std::vector<std::string> ActionLinesOf(const TActionInfo& record, bool anti) {
    const TStringList* list = anti ? record.lAntiActions.get() : record.lActions.get();
    std::vector<std::string> lines;
    for (int i = 0; list && i < list->Count(); ++i)
        lines.push_back((*list)[i]);
    return lines;
}

// Each earlier handler is saved before a lambda replaces it, and the lambdas capture this, so the
// recorder cannot be copied. Log and collected reports reach the earlier handler first, then the
// recorder.
TRunTotalsRecorder::TRunTotalsRecorder(TMagicCleaner& engine, bool real, bool preview)
    : engine_(engine), previousOnLog_(engine.OnLog), previousOnBeforeAction_(engine.OnBeforeAction),
      previousOnAfterAction_(engine.OnAfterAction),
      previousOnCollectedFile_(engine.OnCollectedFile) {
    totals_.real = real;
    totals_.preview = preview;
    engine.OnLog = [this](const std::string& message) {
        if (previousOnLog_)
            previousOnLog_(message);
        announced(message);
    };
    // When the earlier handler answers true, that answer goes on unchanged and the recorder opens
    // no per-action entry; otherwise it opens one and answers false.
    engine.OnBeforeAction = [this](const std::string& name, TActionTyp type) {
        if (previousOnBeforeAction_ && previousOnBeforeAction_(name, type))
            return true;
        beforeAction();
        return false;
    };
    engine.OnAfterAction = [this](const std::string& name, TActionTyp type) {
        afterAction();
        if (previousOnAfterAction_)
            previousOnAfterAction_(name, type);
    };
    engine.OnCollectedFile = [this](const std::string& file, int64_t bytes) {
        if (previousOnCollectedFile_)
            previousOnCollectedFile_(file, bytes);
        collected(file, bytes);
    };
}

// Puts back the handlers saved in the constructor, overwriting anything installed on the engine
// after this recorder.
TRunTotalsRecorder::~TRunTotalsRecorder() {
    engine_.OnLog = std::move(previousOnLog_);
    engine_.OnBeforeAction = std::move(previousOnBeforeAction_);
    engine_.OnAfterAction = std::move(previousOnAfterAction_);
    engine_.OnCollectedFile = std::move(previousOnCollectedFile_);
}

// The entry's index is the count of actions begun so far, so the third action (index 2) takes
// lines_[2]; with fewer lines than actions, the line stays empty. Splitting "path|deletepath|C:\x"
// on "|" gives fields[2] = "C:\x", whose files become pending.
void TRunTotalsRecorder::beforeAction() {
    const size_t index = totals_.perAction.size();
    totals_.perAction.push_back({index < lines_.size() ? lines_[index] : std::string(), {}});
    if (!totals_.real || index >= lines_.size())
        return;
    // A real deletepath reports only after the folder is gone: list what it may remove now.
    const TStringList fields = SplitText(lines_[index], "|", true);
    if (fields.Count() >= 3 && SameTextAscii(fields[0], "path") &&
        SameTextAscii(fields[1], "deletepath"))
        for (Pending& file : filesBelow(fields[2]))
            pending_.push_back(std::move(file));
}

// A simulated folder message counts every regular file below it at once; a real run's folder files
// come from beforeAction instead. "Lösche C:\a\b.tmp" gives windowsPath "C:\a\b.tmp"; without a
// host path or a regular file there, nothing counts.
void TRunTotalsRecorder::announced(const std::string& message) {
    if (!message.starts_with(kDeleteFile) || message.starts_with(kDeleteAtRestart))
        return;
    if (message.starts_with(kDeleteFolder)) {
        if (!totals_.real)
            for (const Pending& file : filesBelow(message.substr(kDeleteFolder.size())))
                count(file.windowsPath, file.size);
        return;
    }
    const std::string windowsPath = message.substr(kDeleteFile.size());
    const std::optional<std::string> hostPath = engine_.Machine().hostPath(windowsPath);
    const std::optional<uint64_t> size = hostPath ? RegularFileSize(*hostPath) : std::nullopt;
    if (!size)
        return;
    if (totals_.real)
        pending_.push_back({windowsPath, *hostPath, *size});
    else
        count(windowsPath, *size);
}

// A negative size undoes one file: totals of 3 files and 38 bytes with -10 become 2 files and 28
// bytes. The min keeps the unsigned byte total from wrapping when it is smaller; only the overall
// and drive totals are reduced.
void TRunTotalsRecorder::collected(const std::string& windowsPath, int64_t bytes) {
    // Other runs count what they announce or what is gone; a collection announces nothing.
    if (!engine_.CollectionMode())
        return;
    if (bytes >= 0) {
        count(windowsPath, static_cast<uint64_t>(bytes));
        return;
    }
    // Taken back: the file's deletion failed.
    const auto take = [bytes](TDeletionTotals& totals) {
        totals.files -= totals.files > 0 ? 1 : 0;
        totals.bytes -= std::min<uint64_t>(totals.bytes, static_cast<uint64_t>(-bytes));
    };
    take(totals_.all);
    if (windowsPath.size() >= 2 && windowsPath[1] == ':')
        take(totals_.perDrive[static_cast<char>(std::toupper(windowsPath[0]))]);
}

// A failing lstat is taken as the file being gone, so a file still present is not counted;
// clearing keeps one action's pending files out of the next.
void TRunTotalsRecorder::afterAction() {
    for (const Pending& file : pending_) {
        struct stat st;
        if (lstat(file.hostPath.c_str(), &st) != 0)
            count(file.windowsPath, file.size);
    }
    pending_.clear();
}

// A path whose second character is ':' goes to its upper-cased first character, so "c:\x" and
// "C:\y" share 'C'; other paths reach only the overall total. Per-action counts go to the last
// entry, the running action, and to none before the first action.
void TRunTotalsRecorder::count(const std::string& windowsPath, uint64_t size) {
    const auto add = [size](TDeletionTotals& totals) {
        ++totals.files;
        totals.bytes += size;
    };
    add(totals_.all);
    if (windowsPath.size() >= 2 && windowsPath[1] == ':')
        add(totals_.perDrive[static_cast<char>(std::toupper(windowsPath[0]))]);
    if (!totals_.perAction.empty())
        add(totals_.perAction.back().totals);
}

// Trailing backslashes are trimmed so the join has one separator: with "C:\x\" mapped to "/h/x",
// the file "/h/x/a/b.t" gives relative "/a/b.t", then "C:\x\a\b.t". An unmapped folder or an
// iteration error ends the listing quietly with what was found so far.
std::vector<TRunTotalsRecorder::Pending>
TRunTotalsRecorder::filesBelow(const std::string& windowsFolder) {
    std::vector<Pending> files;
    const std::optional<std::string> host = engine_.Machine().hostPath(windowsFolder);
    if (!host)
        return files;
    std::string windowsBase = windowsFolder;
    while (windowsBase.ends_with('\\'))
        windowsBase.pop_back();
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(*host, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string hostPath = it->path().string();
        if (const std::optional<uint64_t> size = RegularFileSize(hostPath)) {
            std::string relative = hostPath.substr(host->size());
            for (char& c : relative)
                if (c == '/')
                    c = '\\';
            files.push_back({windowsBase + relative, hostPath, *size});
        }
    }
    return files;
}

// Only a real run that is not a preview is worded as done. Drive lines follow the map's letter
// order, and actions are numbered from 1 in the order they began.
std::vector<std::string> FormatRunTotals(const TRunTotals& totals) {
    const std::string verb = totals.real && !totals.preview ? "gelöscht" : "würden gelöscht";
    std::vector<std::string> lines{"Summe: " + TotalsText(totals.all) + " " + verb};
    for (const auto& [drive, driveTotals] : totals.perDrive)
        lines.push_back(std::string("Laufwerk ") + drive + ": " + TotalsText(driveTotals));
    for (size_t i = 0; i < totals.perAction.size(); ++i)
        lines.push_back("Aktion " + std::to_string(i + 1) + ": " +
                        TotalsText(totals.perAction[i].totals) + " (" + totals.perAction[i].line +
                        ")");
    return lines;
}
