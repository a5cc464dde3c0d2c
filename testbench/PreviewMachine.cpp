#include "testbench/PreviewMachine.h"

#include "platform/processes/MachineProcesses.h"

TPreviewMachine::TPreviewMachine(platform::Machine& machine)
    : copy_(machine.folder()),
      previousCurrent_(platform::ExchangeCurrentMachine(platform::Machine::open(copy_.folder()))) {
    std::vector<platform::MachineProcess> running;
    if (!platform::ListMachineProcesses(machine.files().drives(), running))
        throw std::runtime_error("cannot read the host's process table");
    this->machine().setMirroredProcesses(std::move(running));
}

TPreviewMachine::~TPreviewMachine() {
    // Programs the run started from the copy's drives go with the copy, and whatever they
    // started; the machine's own processes run from other folders and are never among them.
    platform::EndMachineProcesses(machine().files().drives(), machine().processMark());
    // The copy closes here, before its folder goes.
    platform::ExchangeCurrentMachine(std::move(previousCurrent_));
}

TChangeBasis TPreviewMachine::changeBasis() const {
    TChangeBasis basis;
    basis.contentDiffers = [this](const platform::FileEntry&, const platform::FileEntry& after) {
        const std::string source = copy_.sourceHostPath(after.hostPath);
        return source.empty() || platform::HostFileContentsDiffer(source, after.hostPath);
    };
    return basis;
}
