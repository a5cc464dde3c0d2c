#pragma once
// What a run changes on a machine: a snapshot before the run, and after it the difference.
#include "platform/snapshot/SnapshotDifference.h"

#include <vector>

class TChangeCapture {
public:
    explicit TChangeCapture(platform::Machine& machine,
                            platform::ContentComparer contentDiffers = {})
        : machine_(machine), contentDiffers_(std::move(contentDiffers)),
          before_(platform::TakeSnapshot(machine)) {}

    // The changes since the capture began.
    std::vector<platform::MachineChange> changes() const {
        return platform::Difference(before_, platform::TakeSnapshot(machine_), contentDiffers_);
    }

private:
    platform::Machine& machine_;
    platform::ContentComparer contentDiffers_;
    platform::MachineSnapshot before_;
};
