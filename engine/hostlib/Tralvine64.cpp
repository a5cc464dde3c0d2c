// fnTralvine: arguments, the Windows path on the current machine, then the host-level erase.
#include "engine/hostlib/Tralvine64.h"

#include "common/Utf16.h"
#include "engine/hostlib/DeletionErrorText.h"
#include "engine/hostlib/DeletionResult.h"
#include "engine/hostlib/SecureErase.h"
#include "platform/errors/WinError.h"
#include "platform/files/BeneathOpen.h"
#include "platform/machine/Machine.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <optional>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// Paths are measured in UTF-16 code units, so a surrogate pair counts as two toward this limit.
constexpr std::size_t kMaxPathLength = 32767; // the longest path Windows accepts
constexpr int kMaxPasses = 35;
constexpr uint64_t kProgressUnit = 64u << 10;

// Each thread has its own flag, so a cancel reaches only the deletion running on the thread that
// asked. fnTralvine clears it before and after every call, so a cancel left over from an earlier
// call cannot stop the next one.
thread_local bool gCancelRequested = false;

// The UTF-8 form of a zero-terminated UTF-16 text; nothing for a text that is too long or
// holds an unpaired surrogate (it would name another file).
std::optional<std::string> PathText(const char16_t* text) {
    std::size_t length = 0;
    for (; text[length] != 0; ++length) {
        // The limit is checked before the unit is read. A text of exactly 32767 units is accepted,
        // and one of 32768 is refused.
        if (length >= kMaxPathLength)
            return std::nullopt;
        const char16_t c = text[length];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // Reading one unit past a high surrogate stays inside the text, because at worst it
            // reads the terminator. A terminator of 0 fails the low-surrogate range, so a text
            // ending in a lone high surrogate is refused.
            const char16_t low = text[length + 1];
            if (low < 0xDC00 || low > 0xDFFF)
                return std::nullopt;
            // This step plus the loop's own step pass over both halves of the pair.
            ++length;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return std::nullopt;
        }
    }
    return Utf16ToUtf8(std::u16string_view(text, length));
}

// "\\server\share", "//server/share" and "\\?\UNC\..." name network files.
bool IsUncPath(const std::string& path) {
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() < 2 || !separator(path[0]) || !separator(path[1]))
        return false;
    if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && separator(path[3])) {
        const std::string rest = path.substr(4, 4);
        return rest.size() == 4 && (rest[0] == 'U' || rest[0] == 'u') &&
               (rest[1] == 'N' || rest[1] == 'n') && (rest[2] == 'C' || rest[2] == 'c') &&
               separator(rest[3]);
    }
    // Any other path that starts with two separators, such as `//server/share`, counts as a
    // network path.
    return true;
}

TDeletionResult ResolveFailureCode(uint32_t error) {
    // An error with no case of its own reports the file as missing.
    switch (error) {
    case platform::ERROR_BAD_NETPATH:
    case platform::ERROR_BAD_NET_NAME:
        return drUncNotAllowed;
    case platform::ERROR_ACCESS_DENIED:
        return drInsufficientRights;
    case platform::ERROR_INVALID_NAME:
    case platform::ERROR_FILENAME_EXCED_RANGE:
        return drBadArgument;
    default:
        return drFileNotFound;
    }
}

// Opens the host folder that holds a file beneath its drive's root, so that a folder swapped
// for a link since the path was resolved cannot lead the erase out of the machine.
int OpenContainingFolder(platform::Machine& machine, const std::string& folder) {
    // FolderOf gives an empty text for a host path like "/file", whose only slash is at the front,
    // so that case opens the drive root.
    return platform::OpenBeneathDrive(machine.files().drives(), folder.empty() ? "/" : folder,
                                      O_PATH | O_DIRECTORY);
}

struct TCallOutcome {
    TDeletionResult code = drSuccess;
    int cause = 0;
};

// Where a path of the current machine lies on the host, or why the deletion refuses it.
struct THostFile {
    TCallOutcome refusal;
    std::string host;
};

THostFile Refused(TDeletionResult code) {
    return {{code}, {}};
}

THostFile ResolveOnCurrentMachine(const std::string& path) {
    using namespace platform;
    if (IsUncPath(path))
        return Refused(drUncNotAllowed);
    Machine* machine = Machine::currentOrNull();
    if (!machine)
        return Refused(drBadArgument); // no machine: the path names nothing
    FileSystem& files = machine->files();
    // The entry itself, never a link's target; then the token's right to change it.
    if (!files.resolve(path, Access::Read, ResolveMode::Existing, FinalLink::Keep))
        return Refused(ResolveFailureCode(GetLastError()));
    const std::optional<std::string> host =
        files.resolve(path, Access::Change, ResolveMode::Existing, FinalLink::Keep);
    if (!host)
        return Refused(ResolveFailureCode(GetLastError()));
    return {{}, *host};
}

std::string FolderOf(const std::string& host) {
    // For "/m/C/Data/file.txt", FolderOf gives "/m/C/Data" and NameOf gives "file.txt". Without a
    // slash, rfind gives npos: FolderOf then keeps the whole text, and NameOf, at npos + 1 = 0,
    // does too.
    return host.substr(0, host.rfind('/'));
}

std::string NameOf(const std::string& host) {
    return host.substr(host.rfind('/') + 1);
}

TCallOutcome FolderFailure() {
    // This must run directly after the failing open, before any other call can change errno.
    return {errno == ENOENT ? drFileNotFound : drCreateFailed, errno};
}

TCallOutcome DeleteOnCurrentMachine(const std::string& path, int32_t passes,
                                    TProgressCallback progress, uint32_t dw1, uint32_t dw2) {
    const THostFile file = ResolveOnCurrentMachine(path);
    if (file.refusal.code != drSuccess)
        return file.refusal;
    // Machine::current() is reached only after ResolveOnCurrentMachine has found a machine,
    // because a missing one is refused there.
    const int folderFd = OpenContainingFolder(platform::Machine::current(), FolderOf(file.host));
    if (folderFd < 0)
        return FolderFailure();

    TEraseOptions options;
    options.passes = passes;
    if (progress) {
        // The action text is captured by value, so the pointer passed to the callback stays valid
        // for every call the erase makes.
        const std::u16string action = Utf8ToUtf16(path);
        options.onProgress = [progress, action, dw1, dw2](uint64_t done, uint64_t total) {
            const auto units = [](uint64_t bytes) {
                // Byte counts are rounded up to whole 64 KiB units, so 100 KiB gives (102400 +
                // 65535) / 65536 = 2.
                return static_cast<uint32_t>((bytes + kProgressUnit - 1) / kProgressUnit);
            };
            progress(action.c_str(), units(total), units(done),
                     static_cast<uint32_t>(done * 100 / total), dw1, dw2);
            // The flag is read after the handler returns, so a TralvineCancelDeletion call made
            // inside the handler cancels at once.
            return !gCancelRequested;
        };
    }
    const TEraseOutcome outcome = EraseFileAt(folderFd, NameOf(file.host), options);
    // The folder is closed whatever the erase reported.
    close(folderFd);
    return {outcome.code, outcome.cause};
}

// The containing folders a group opens, each once, closed when the group is done.
class TOpenFolders {
public:
    TOpenFolders() = default;
    TOpenFolders(const TOpenFolders&) = delete;
    TOpenFolders& operator=(const TOpenFolders&) = delete;
    ~TOpenFolders() {
        for (const auto& [folder, fd] : fds_)
            close(fd);
    }
    // Files of one folder share one descriptor. A failed open is not remembered, so each later
    // file in that folder tries the open again.
    int open(const std::string& folder) {
        if (const auto known = fds_.find(folder); known != fds_.end())
            return known->second;
        const int fd = OpenContainingFolder(platform::Machine::current(), folder);
        if (fd >= 0)
            fds_.emplace(folder, fd);
        return fd;
    }

private:
    std::unordered_map<std::string, int> fds_;
};

// Resolves and erases a group. Every result is written to `results` as soon as it is final,
// so that `beforeRemoval` can read the results of the files before the one it names.
void DeleteGroupOnCurrentMachine(const char16_t* const* fileNames, uint32_t count, int32_t passes,
                                 std::vector<TCallOutcome>& outcomes, int32_t* results,
                                 TGroupRemovalCallback beforeRemoval, void* context) {
    // Both stores are written together. The `results` array the caller passed shows each outcome
    // while the group still runs, which is what beforeRemoval reads.
    auto settle = [&](uint32_t i, TCallOutcome outcome) {
        outcomes[i] = outcome;
        results[i] = outcome.code;
    };
    TOpenFolders folders;
    std::vector<TEraseTarget> targets;
    // `places[k]` is the caller's index of the k-th target, because refused files get no target.
    std::vector<uint32_t> places;
    for (uint32_t i = 0; i < count; ++i) {
        const std::optional<std::string> path =
            fileNames[i] ? PathText(fileNames[i]) : std::optional<std::string>();
        if (!path || path->empty()) {
            settle(i, {drBadArgument});
            continue;
        }
        const THostFile file = ResolveOnCurrentMachine(*path);
        if (file.refusal.code != drSuccess) {
            settle(i, file.refusal);
            continue;
        }
        const int folderFd = folders.open(FolderOf(file.host));
        if (folderFd < 0) {
            settle(i, FolderFailure());
            continue;
        }
        targets.push_back({folderFd, NameOf(file.host)});
        places.push_back(i);
    }
    TEraseOptions options;
    options.passes = passes;
    std::vector<TEraseOutcome> erased;
    std::size_t settled = 0;
    // `settled` only moves forward, so each outcome is copied once. EraseFilesAt guarantees the
    // outcomes before k are final when it calls back for k.
    auto settleUpTo = [&](std::size_t end) {
        for (; settled < end; ++settled)
            settle(places[settled], {erased[settled].code, erased[settled].cause});
    };
    EraseFilesAt(targets, options, erased, [&](std::size_t k) {
        settleUpTo(k);
        if (beforeRemoval)
            beforeRemoval(context, places[k]);
    });
    // This settles the outcomes that come after the last callback, or all of them when no callback
    // ran.
    settleUpTo(erased.size());
}

void ReportFailure(TErrorCallback onError, const TCallOutcome& outcome, uint32_t dw1,
                   uint32_t dw2) {
    // Successes and calls without a handler report nothing.
    if (outcome.code == drSuccess || !onError)
        return;
    std::string text;
    DeletionErrorText(outcome.code, text);
    const std::u16string message = Utf8ToUtf16(text);
    onError(message.c_str(), static_cast<uint32_t>(outcome.cause),
            static_cast<uint32_t>(outcome.code), dw1, dw2);
}

} // namespace

extern "C" int32_t fnTralvine(const char16_t* fileName, int32_t passes, void* reserved1,
                              void* reserved2, int32_t, int32_t, int32_t,
                              TProgressCallback progress, TErrorCallback onError, uint32_t dw1,
                              uint32_t dw2) {
    TCallOutcome outcome;
    // The flag is cleared before the work starts, so a cancel requested between calls has no
    // effect.
    gCancelRequested = false;
    try {
        const std::optional<std::string> path =
            fileName ? PathText(fileName) : std::optional<std::string>();
        // A null or empty path, passes outside 1 to 35, or a non-null reserved pointer is refused
        // before anything is resolved.
        if (!path || path->empty() || passes < 1 || passes > kMaxPasses || reserved1 || reserved2)
            outcome = {drBadArgument};
        else
            outcome = DeleteOnCurrentMachine(*path, passes, progress, dw1, dw2);
    } catch (const std::bad_alloc&) {
        // An allocation failure becomes a result code with ENOMEM as its cause instead of leaving
        // the C interface.
        outcome = {drOutOfMemory, ENOMEM};
    } catch (...) {
        outcome = {drNotDeleted};
    }
    gCancelRequested = false;
    ReportFailure(onError, outcome, dw1, dw2);
    return outcome.code;
}

extern "C" int32_t fnTralvineGroup(const char16_t* const* fileNames, uint32_t count, int32_t passes,
                                   TErrorCallback onError, uint32_t dw1, uint32_t dw2,
                                   int32_t* results, TGroupRemovalCallback beforeRemoval,
                                   void* context) {
    // An empty group answers 0 even when the arrays are null.
    if (count == 0)
        return 0;
    if (!fileNames || !results)
        return -1;
    // Every result starts as not deleted, so a file the group never settles keeps that code.
    std::fill(results, results + count, drNotDeleted);
    std::vector<TCallOutcome> outcomes;
    try {
        // If this allocation throws, `outcomes` stays empty, and the final loop then writes
        // drOutOfMemory for every file without calling onError.
        outcomes.assign(count, TCallOutcome{drNotDeleted});
        if (passes < 1 || passes > kMaxPasses)
            std::fill(outcomes.begin(), outcomes.end(), TCallOutcome{drBadArgument});
        else
            DeleteGroupOnCurrentMachine(fileNames, count, passes, outcomes, results, beforeRemoval,
                                        context);
    } catch (const std::bad_alloc&) {
        // A file whose outcome was not settled counts as not destroyed.
        for (TCallOutcome& outcome : outcomes)
            if (outcome.code == drNotDeleted)
                outcome = {drOutOfMemory, ENOMEM};
    } catch (...) {
    }
    int32_t failed = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // The final codes overwrite whatever DeleteGroupOnCurrentMachine wrote to `results`, so
        // the array and the outcomes agree.
        results[i] = i < outcomes.size() ? outcomes[i].code : drOutOfMemory;
        // A file counts as failed for any code other than success.
        failed += results[i] != drSuccess;
        if (i < outcomes.size())
            ReportFailure(onError, outcomes[i], dw1, dw2);
    }
    return failed;
}

extern "C" void TralvineCancelDeletion(void) {
    // This sets the flag of the calling thread only, so it must run on the thread doing the
    // deletion, as a progress callback does.
    gCancelRequested = true;
}
