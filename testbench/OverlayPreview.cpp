#include "testbench/OverlayPreview.h"

#include "platform/files/HostFileMetadata.h"
#include "platform/files/StoredFileFacts.h"
#include "platform/machine/CurrentMachineExchange.h"
#include "platform/machine/MessagePump.h"
#include "platform/processes/MachineProcesses.h"
#include "platform/registry/RegistryChangeWatch.h"
#include "platform/sandbox/PidNamespace.h"
#include "platform/sandbox/PrivateOverlay.h"
#include "platform/snapshot/SnapshotDifference.h"
#include "testbench/PreviewWire.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;
using preview_wire::Frame;

namespace {

constexpr int kPumpIntervalMs = 100;

// Every drive folder inside the machine's folder: only then does one overlay hold them all.
bool DrivesInsideFolder(platform::Machine& machine, std::string& reason) {
    const std::string folder = fs::weakly_canonical(machine.folder()).string() + "/";
    for (const platform::DriveSetting& drive : machine.config().drives) {
        const std::string host =
            fs::weakly_canonical(platform::MachineConfig::DriveHostFolder(machine.folder(), drive))
                .string();
        if (!host.starts_with(folder)) {
            reason =
                "drive " + std::string(1, drive.letter) + ": lies outside the machine's folder";
            return false;
        }
    }
    return true;
}

// How the overlay at `folder` stands to the machine beneath it (`lower`), whose changes are told.
TChangeBasis OverlayChangeBasis(platform::Machine& overlay, std::string lower, std::string upper) {
    const std::string folder = overlay.folder().string();
    // The same place beneath the overlay or in its upper folder; empty outside the folder.
    const auto beneath = [folder](const std::string& base, const std::string& hostPath) {
        return hostPath.starts_with(folder) ? base + hostPath.substr(folder.size()) : std::string();
    };
    TChangeBasis basis;
    basis.contentDiffers = [=](const platform::FileEntry&, const platform::FileEntry& after) {
        const std::string was = beneath(lower, after.hostPath);
        return was.empty() || platform::HostFileContentsDiffer(was, after.hostPath);
    };
    basis.creationOrigin =
        [=](const platform::FileEntry& after) -> std::optional<platform::FILETIME> {
        const std::string copy = beneath(upper, after.hostPath);
        // Only a copy-up carries the overlay's origin; a file the run made anew does not, and
        // a creation time the run set is stored with the copy.
        if (copy.empty() || after.kind == platform::FileEntryKind::Link ||
            (lgetxattr(copy.c_str(), "user.overlay.origin", nullptr, 0) < 0 &&
             lgetxattr(copy.c_str(), "trusted.overlay.origin", nullptr, 0) < 0) ||
            platform::ReadStoredFileFacts(copy).creation)
            return std::nullopt;
        platform::FileTimes times;
        if (!platform::ReadTimes(beneath(lower, after.hostPath), times))
            return std::nullopt;
        return times.creation;
    };
    basis.readChangedFiles = [=, &overlay](platform::MachineSnapshot& before,
                                           platform::MachineSnapshot& after) {
        platform::ReadOverlayFiles(overlay, lower, upper, before, after);
    };
    // The registry beneath the overlay is the machine's, which no one in the preview writes.
    basis.registryBefore = lower + "/registry.db";
    const auto watch = std::make_shared<platform::RegistryChangeWatch>(
        (overlay.folder() / "registry.db").string());
    basis.registryChanged = [watch] { return watch->changed(); };
    return basis;
}

// The child's side: the run inside the overlay, its reports sent as frames.
class PreviewChild {
public:
    PreviewChild(int toParent, int fromParent, const TTestRunCalls& parentCalls)
        : toParent_(toParent), fromParent_(fromParent), parentCalls_(parentCalls) {}

    [[noreturn]] void run(const fs::path& folder, const fs::path& layers, const std::string& mark,
                          bool ownPids, std::vector<platform::MachineProcess> running,
                          const TOverlayRun& overlayRun) {
        // The front end's event processing belongs to the front end's process.
        platform::setProcessMessagesHook({});
        if (const std::optional<std::string> refused =
                platform::EnterPrivateOverlay(folder, layers)) {
            send(Frame::NoOverlay, *refused);
            _exit(0);
        }
        // The run as the first process of a PID namespace: whatever it starts ends with it.
        if (ownPids)
            if (const std::optional<std::string> refused = platform::MoveIntoPidNamespace()) {
                send(Frame::Failure, "the preview cannot begin: " + *refused);
                _exit(0);
            }
        platform::Machine* overlay = nullptr;
        try {
            // The machine objects this process inherited belong to the front end (their
            // database connections among them): they are set aside, never used or closed here.
            platform::ExchangeCurrentMachine(platform::Machine::open(folder)).release();
            overlay = &platform::Machine::current();
            overlay->setProcessMark(mark);
            overlay->setMirroredProcesses(std::move(running));
            const TTestRunResult result = overlayRun(
                *overlay, calls(),
                OverlayChangeBasis(*overlay, platform::OverlayLowerFolder(layers).string(),
                                   platform::OverlayUpperFolder(layers).string()));
            send(Frame::Result, preview_wire::EncodeResult(result));
        } catch (const std::exception& error) {
            send(Frame::Failure, error.what());
        }
        if (overlay)
            platform::EndMachineProcesses(overlay->files().drives(), mark);
        _exit(0);
    }

private:
    TTestRunCalls calls() {
        TTestRunCalls calls;
        calls.sink = [this](const std::string& line) { send(Frame::Line, line); };
        if (parentCalls_.errorSink)
            calls.errorSink = [this](const std::string& line) { send(Frame::ErrorLine, line); };
        if (parentCalls_.prompt.AskPath)
            calls.prompt.AskPath = [this](const std::string& caption, const std::string& root,
                                          std::string& folder) {
                return ask(Frame::AskPath, caption, root, folder);
            };
        if (parentCalls_.prompt.AskFile)
            calls.prompt.AskFile = [this](const std::string& title, const std::string& initial,
                                          std::string& file) {
                return ask(Frame::AskFile, title, initial, file);
            };
        calls.cancelRequested = [this] {
            send(Frame::BeforeAction, {});
            const std::optional<std::string> stop = answer();
            return !stop || preview_wire::PayloadReader(*stop).number() != 0;
        };
        return calls;
    }

    void send(Frame type, std::string_view payload) {
        if (!preview_wire::WriteFrame(toParent_, type, payload))
            _exit(1); // the front end is gone: nobody is left to see the preview
    }

    // The front end's answer to the frame just sent; nothing when it is gone.
    std::optional<std::string> answer() {
        std::optional<std::pair<Frame, std::string>> frame = preview_wire::ReadFrame(fromParent_);
        if (!frame || frame->first != Frame::Answer)
            return std::nullopt;
        return std::move(frame->second);
    }

    bool ask(Frame type, const std::string& caption, const std::string& start,
             std::string& chosen) {
        send(type, preview_wire::Payload().add(caption).add(start).add(chosen).bytes());
        const std::optional<std::string> reply = answer();
        if (!reply)
            return false;
        preview_wire::PayloadReader reader(*reply);
        const bool accepted = reader.number() != 0;
        chosen = reader.text();
        return accepted;
    }

    int toParent_;
    int fromParent_;
    const TTestRunCalls& parentCalls_;
};

// The front end's side: every frame of the child handled in the front end's process.
class PreviewParent {
public:
    PreviewParent(int fromChild, int toChild, const TTestRunCalls& calls)
        : fromChild_(fromChild), toChild_(toChild), calls_(calls) {}

    // Until the child closes its end. The front end keeps processing its messages meanwhile.
    void serve() {
        for (;;) {
            pollfd ready{fromChild_, POLLIN, 0};
            const int waiting = poll(&ready, 1, kPumpIntervalMs);
            if (waiting < 0 && errno != EINTR)
                return;
            if (waiting <= 0) {
                platform::processMessages();
                continue;
            }
            std::optional<std::pair<Frame, std::string>> frame =
                preview_wire::ReadFrame(fromChild_);
            if (!frame)
                return;
            handle(frame->first, frame->second);
        }
    }

    std::optional<TTestRunResult> result;
    std::optional<std::string> failure;
    std::optional<std::string> noOverlay;

private:
    void handle(Frame type, const std::string& payload) {
        switch (type) {
        case Frame::Line:
            calls_.sink(payload);
            break;
        case Frame::ErrorLine:
            (calls_.errorSink ? calls_.errorSink : calls_.sink)(payload);
            break;
        case Frame::AskPath:
        case Frame::AskFile: {
            preview_wire::PayloadReader reader(payload);
            const std::string caption = reader.text();
            const std::string start = reader.text();
            std::string chosen = reader.text();
            const auto& asker =
                type == Frame::AskPath ? calls_.prompt.AskPath : calls_.prompt.AskFile;
            const bool accepted = asker && asker(caption, start, chosen);
            preview_wire::WriteFrame(
                toChild_, Frame::Answer,
                preview_wire::Payload().add(uint64_t{accepted}).add(chosen).bytes());
            break;
        }
        case Frame::BeforeAction: {
            const bool stop = calls_.cancelRequested && calls_.cancelRequested();
            preview_wire::WriteFrame(toChild_, Frame::Answer,
                                     preview_wire::Payload().add(uint64_t{stop}).bytes());
            break;
        }
        case Frame::Result:
            result = preview_wire::DecodeResult(payload);
            break;
        case Frame::Failure:
            failure = payload;
            break;
        case Frame::NoOverlay:
            noOverlay = payload;
            break;
        default:
            break;
        }
    }

    int fromChild_;
    int toChild_;
    const TTestRunCalls& calls_;
};

// A temporary folder for the overlay's layers, removed with the object.
class OverlayLayers {
public:
    OverlayLayers() {
        std::string pattern = (fs::temp_directory_path() / "tralvine-preview-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a folder for the preview: " +
                                     std::string(std::strerror(errno)));
        folder_ = pattern;
    }
    ~OverlayLayers() { platform::RemoveOverlayLayers(folder_); }
    const fs::path& folder() const { return folder_; }

private:
    fs::path folder_;
};

std::string PreviewMark(platform::Machine& machine) {
    static std::atomic<unsigned> previews{0};
    return machine.processMark() + "#preview-" + std::to_string(getpid()) + "-" +
           std::to_string(++previews);
}

std::string EndText(int status) {
    if (WIFSIGNALED(status))
        return std::string("the preview ended with signal ") + std::to_string(WTERMSIG(status)) +
               " (" + strsignal(WTERMSIG(status)) + ")";
    return "the preview ended without a result (exit code " +
           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
}

} // namespace

std::optional<TTestRunResult> RunPreviewOnOverlay(platform::Machine& machine,
                                                  const TTestRunCalls& calls,
                                                  const TOverlayRun& run, std::string& reason) {
    if (!DrivesInsideFolder(machine, reason))
        return std::nullopt;
    const OverlayLayers layers;
    const fs::path folder = fs::canonical(machine.folder());
    const std::string mark = PreviewMark(machine);
    // The machine's running processes, read before the namespace hides them: the host lets no
    // process in a new user namespace read the programs of processes outside it or end them
    // through the machine's process layer, so the preview sees them through this list only.
    std::vector<platform::MachineProcess> running;
    if (!platform::ListMachineProcesses(machine.files().drives(), running))
        throw std::runtime_error("cannot read the host's process table");
    int toParent[2];
    int toChild[2];
    if (pipe2(toParent, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot start the preview: " + std::string(std::strerror(errno)));
    if (pipe2(toChild, O_CLOEXEC) != 0) {
        close(toParent[0]);
        close(toParent[1]);
        throw std::runtime_error("cannot start the preview: " + std::string(std::strerror(errno)));
    }
    const bool ownPids = platform::PrivatePidNamespaceAvailable();
    const pid_t child = fork();
    if (child == 0) {
        close(toParent[0]);
        close(toChild[1]);
        PreviewChild(toParent[1], toChild[0], calls)
            .run(folder, layers.folder(), mark, ownPids, std::move(running), run);
    }
    close(toParent[1]);
    close(toChild[0]);
    if (child < 0) {
        close(toParent[0]);
        close(toChild[1]);
        throw std::runtime_error("cannot start the preview: " + std::string(std::strerror(errno)));
    }
    // A front end that is gone for the child must not end the front end with SIGPIPE.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    PreviewParent parent(toParent[0], toChild[1], calls);
    // An error of the front end's own calls (a sink, a prompt) ends the preview and is raised
    // again once the preview is cleared away.
    std::exception_ptr frontEndError;
    try {
        parent.serve();
    } catch (...) {
        frontEndError = std::current_exception();
        kill(child, SIGKILL);
    }
    close(toParent[0]);
    close(toChild[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    sigaction(SIGPIPE, &previous, nullptr);
    // Whatever the preview started and did not end itself (the child ended early) goes now.
    platform::EndMarkedProcesses(mark);
    if (frontEndError)
        std::rethrow_exception(frontEndError);

    if (parent.noOverlay) {
        reason = *parent.noOverlay;
        return std::nullopt;
    }
    if (parent.failure)
        throw std::runtime_error(*parent.failure);
    if (!parent.result)
        throw std::runtime_error(EndText(status));
    return parent.result;
}
