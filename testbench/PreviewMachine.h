#pragma once
// The machine of an exact preview: a throwaway copy of a machine, made the process's current
// machine for one run for real (the deletion library works on the current machine). The machine
// itself stays untouched; when the preview ends, the programs the run started from the copy's
// drives are ended and the machine that was current is current again.
#include "platform/machine/CurrentMachineExchange.h"
#include "platform/machine/Machine.h"
#include "platform/snapshot/SnapshotDifference.h"
#include "platform/snapshot/ThrowawayMachineCopy.h"
#include "testbench/ChangeCapture.h"

#include <memory>

class TPreviewMachine {
public:
    // Raises std::runtime_error (or the machine's own error) when the copy cannot be made.
    // The copy sees the machine's running processes as its own and ends none of them.
    explicit TPreviewMachine(platform::Machine& machine);
    ~TPreviewMachine();
    TPreviewMachine(const TPreviewMachine&) = delete;
    TPreviewMachine& operator=(const TPreviewMachine&) = delete;

    platform::Machine& machine() { return platform::Machine::current(); }
    // The copy was the machine when the preview began, so the machine's own file is the content
    // a file of the copy had before the run.
    TChangeBasis changeBasis() const;

private:
    platform::ThrowawayMachineCopy copy_;
    std::unique_ptr<platform::Machine> previousCurrent_;
};
