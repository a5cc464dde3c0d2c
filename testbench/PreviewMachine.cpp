#include "testbench/PreviewMachine.h"

TPreviewMachine::TPreviewMachine()
    : copy_(platform::Machine::current().folder()),
      original_(platform::Machine::exchangeCurrent(platform::Machine::open(copy_.folder()))) {}

TPreviewMachine::~TPreviewMachine() {
    // The copy closes here, before its folder goes.
    platform::Machine::exchangeCurrent(std::move(original_));
}

platform::ContentComparer TPreviewMachine::contentComparer() const {
    return [this](const platform::FileEntry&, const platform::FileEntry& after) {
        const std::string source = copy_.sourceHostPath(after.hostPath);
        return source.empty() || platform::HostFileContentsDiffer(source, after.hostPath);
    };
}
