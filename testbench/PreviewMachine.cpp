#include "testbench/PreviewMachine.h"

#include "platform/processes/MachineProcesses.h"

TPreviewMachine::TPreviewMachine(platform::Machine& machine)
    : copy_(machine.folder()),
      previousCurrent_(platform::ExchangeCurrentMachine(platform::Machine::open(copy_.folder()))) {
    this->machine().setMirroredProcessDrives(machine.files().drives());
}

TPreviewMachine::~TPreviewMachine() {
    // Programs the run started from the copy's drives go with the copy, and whatever they
    // started; the machine's own processes run from other folders and are never among them.
    platform::EndMachineProcesses(machine().files().drives(), copy_.folder());
    // The copy closes here, before its folder goes.
    platform::ExchangeCurrentMachine(std::move(previousCurrent_));
}

platform::ContentComparer TPreviewMachine::contentComparer() const {
    return [this](const platform::FileEntry&, const platform::FileEntry& after) {
        const std::string source = copy_.sourceHostPath(after.hostPath);
        return source.empty() || platform::HostFileContentsDiffer(source, after.hostPath);
    };
}
