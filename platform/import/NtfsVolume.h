#pragma once
// An NTFS volume inside an image file, opened read-only in user space with libntfs-3g: no
// mount, no root. The library reads the image through a device of ours that reads the
// volume's byte range of an already open descriptor and refuses every write, so the image
// cannot change whatever the library does.
#include <cstdint>
#include <memory>
#include <string>

struct _ntfs_volume;

namespace platform {

class NtfsVolume {
public:
    // `fd` (opened read-only, kept open by the caller) holds the volume at `offset`, `length`
    // bytes long; `name` names it in messages ("disk.img (partition 2)"). Raises EImportError
    // with the library's reason when the volume does not open.
    NtfsVolume(int fd, uint64_t offset, uint64_t length, std::string name);
    ~NtfsVolume();
    NtfsVolume(const NtfsVolume&) = delete;
    NtfsVolume& operator=(const NtfsVolume&) = delete;

    _ntfs_volume* get() const { return volume_; }
    const std::string& name() const { return name_; }

    // The library's last error message on this thread since ClearLastError (for messages), or
    // the errno text.
    static std::string LastError(int error);
    static void ClearLastError();

    struct DeviceRange; // the byte range the library's device reads

private:
    std::string name_;
    std::unique_ptr<DeviceRange> range_;
    _ntfs_volume* volume_ = nullptr;
};

} // namespace platform
