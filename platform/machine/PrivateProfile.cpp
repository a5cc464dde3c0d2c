#include "platform/machine/PrivateProfile.h"

#include "platform/errors/WinError.h"
#include "platform/machine/ProfileText.h"

#include <functional>

namespace platform {
namespace {

// The file's text; an empty text when it is missing or cannot be read. `found` tells which.
ProfileText Load(Machine& machine, const std::string& path, bool& found) {
    std::string bytes;
    found = machine.files().readFile(path, bytes);
    return found ? ProfileText::decode(bytes) : ProfileText{};
}

ProfileText Load(Machine& machine, const std::string& path) {
    bool found = false;
    return Load(machine, path, found);
}

// A missing file reads as an empty one; any other failure means the file is there but cannot
// be read.
bool IsMissing(uint32_t error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool Change(Machine& machine, std::string_view file,
            const std::function<bool(ProfileText&)>& change) {
    const std::string path = PrivateProfilePath(machine, file);
    bool found = false;
    ProfileText text = Load(machine, path, found);
    // A missing file is an empty one (a write then creates it, or fails for a missing
    // folder); a file that cannot be read is never started afresh.
    if (!found && !IsMissing(GetLastError()))
        return false;
    if (!change(text))
        return true;
    // Saving a text that does not come back as it was read would ruin the file.
    if (!text.rewritable()) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    // Nor is a text written that would be read back in another encoding: UTF-16 without a mark
    // is known by its NUL bytes, and a change can leave too few of them to tell.
    const std::string bytes = text.encode();
    if (ProfileText::decode(bytes).encoding() != text.encoding()) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    return machine.files().writeFile(path, bytes);
}

} // namespace

std::string PrivateProfilePath(const Machine& machine, std::string_view file) {
    if (file.find_first_of("\\/:") != std::string_view::npos)
        return std::string(file);
    return machine.windowsDirectory() + "\\" + std::string(file);
}

std::optional<std::string> GetPrivateProfileValue(Machine& machine, std::string_view file,
                                                  std::string_view section, std::string_view key) {
    auto value = Load(machine, PrivateProfilePath(machine, file)).value(section, key);
    if (!value)
        return std::nullopt;
    return UnquotedProfileValue(*value);
}

std::vector<std::string> GetPrivateProfileKeyNames(Machine& machine, std::string_view file,
                                                   std::string_view section) {
    return Load(machine, PrivateProfilePath(machine, file)).keyNames(section);
}

std::optional<std::vector<std::string>>
ReadPrivateProfileKeyNames(Machine& machine, std::string_view file, std::string_view section) {
    bool found = false;
    const ProfileText text = Load(machine, PrivateProfilePath(machine, file), found);
    if (!found && !IsMissing(GetLastError()))
        return std::nullopt;
    return text.keyNames(section);
}

std::vector<std::string> GetPrivateProfileSection(Machine& machine, std::string_view file,
                                                  std::string_view section) {
    return Load(machine, PrivateProfilePath(machine, file)).sectionLines(section);
}

bool WritePrivateProfileValue(Machine& machine, std::string_view file, std::string_view section,
                              std::string_view key, std::string_view value) {
    return Change(machine, file,
                  [&](ProfileText& text) { return text.setValue(section, key, value); });
}

bool DeletePrivateProfileKey(Machine& machine, std::string_view file, std::string_view section,
                             std::string_view key) {
    return Change(machine, file, [&](ProfileText& text) { return text.deleteKey(section, key); });
}

bool ErasePrivateProfileSection(Machine& machine, std::string_view file, std::string_view section) {
    return Change(machine, file, [&](ProfileText& text) { return text.eraseSection(section); });
}

} // namespace platform
