#pragma once
// What a run changes on a machine: a snapshot before the run, and after it the difference.
#include "platform/snapshot/SnapshotDifference.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// How the machine a run works on stands to the machine whose changes are told, where the two
// differ (a preview's copy or overlay).
struct TChangeBasis {
    // Whether a file whose facts agree still differs from the machine's.
    platform::ContentComparer contentDiffers;
    // The creation time a file or folder had in the machine when the run's machine holds it as
    // a new host file (an overlay copies a file up, with a birth time of its own, the first
    // time it is written); nothing for an entry that is not such a copy.
    std::function<std::optional<platform::FILETIME>(const platform::FileEntry& after)>
        creationOrigin;
    // Reads the files that can have changed into both snapshots (an overlay knows them); without
    // one, every file of the drives is read before and after.
    std::function<void(platform::MachineSnapshot& before, platform::MachineSnapshot& after)>
        readChangedFiles;
    // The registry database as it was before the run, which the run leaves alone (the one
    // beneath an overlay), and whether the run committed anything to its own: the registry is
    // then read only after the run, and only when it changed. Without them, it is read before
    // and after.
    std::string registryBefore;
    std::function<bool()> registryChanged;
};

class TChangeCapture {
public:
    explicit TChangeCapture(platform::Machine& machine, TChangeBasis basis = {})
        : machine_(machine), basis_(std::move(basis)),
          before_(platform::TakeSnapshot(machine, parts())) {
        if (deferredRegistry())
            serviceStatesBefore_ = platform::ReadServiceStates(machine);
    }

    // The changes since the capture began (once).
    std::vector<platform::MachineChange> changes() {
        platform::SnapshotParts afterParts = parts();
        if (deferredRegistry() && basis_.registryChanged()) {
            platform::ReadRegistryPart(basis_.registryBefore, serviceStatesBefore_, before_);
            afterParts.registry = true;
        }
        platform::MachineSnapshot after = platform::TakeSnapshot(machine_, afterParts);
        if (basis_.readChangedFiles)
            basis_.readChangedFiles(before_, after);
        if (basis_.creationOrigin)
            for (auto& [path, entry] : after.files) {
                const auto was = before_.files.find(path);
                if (was == before_.files.end() || was->second.creation == entry.creation)
                    continue;
                if (const std::optional<platform::FILETIME> origin = basis_.creationOrigin(entry))
                    entry.creation = *origin;
            }
        return platform::Difference(before_, after, basis_.contentDiffers);
    }

private:
    bool deferredRegistry() const {
        return !basis_.registryBefore.empty() && basis_.registryChanged;
    }
    platform::SnapshotParts parts() const {
        return {!basis_.readChangedFiles, !deferredRegistry()};
    }

    platform::Machine& machine_;
    TChangeBasis basis_;
    platform::MachineSnapshot before_;
    platform::ServiceStates serviceStatesBefore_;
};
