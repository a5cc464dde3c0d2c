#pragma once
// A copy of a machine in a temporary folder, removed with the object: a run for real on the
// copy shows exactly what the run would do to the machine, which stays untouched. Files are
// cloned where the file system can (reflinks), else copied, with their modes, times, links and
// extended attributes; the registry is copied through SQLite's backup, so a writer on the
// machine at the same time cannot tear it. The copy's processes and services are its own: no
// process runs from its drives, and its services keep the run states the machine's database
// holds; stopping one in the copy can never end a process of the machine, whose program lies
// outside the copy's drives.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class ThrowawayMachineCopy {
public:
    // Raises std::runtime_error when the machine cannot be read or the copy not written.
    explicit ThrowawayMachineCopy(const std::filesystem::path& machineFolder);
    ~ThrowawayMachineCopy();
    ThrowawayMachineCopy(const ThrowawayMachineCopy&) = delete;
    ThrowawayMachineCopy& operator=(const ThrowawayMachineCopy&) = delete;

    // The copy's machine folder, for Machine::open.
    const std::filesystem::path& folder() const { return copyFolder_; }
    // The host path in the machine that a host path in one of the copy's drives was copied
    // from; empty for a path outside the copy's drives.
    std::string sourceHostPath(const std::string& copyHostPath) const;

private:
    std::filesystem::path temporaryFolder_;
    std::filesystem::path copyFolder_;
    // Host folder in the copy and in the machine, for every drive.
    std::vector<std::pair<std::string, std::string>> drives_;
};

} // namespace platform
