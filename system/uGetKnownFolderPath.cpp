// Known folders by FOLDERID.
#include "system/uGetKnownFolderPath.h"

bool GetKnownFolderPath(platform::Machine& machine, const platform::Guid& folderID,
                        std::string& path) {
    // The call is looked up at run time on Windows; versions before Vista do not have it.
    if (!machine.knownFolderApiAvailable()) {
        path = KnownFolderUnavailable;
        return false;
    }
    std::string found;
    if (machine.getKnownFolderPath(folderID, found) < 0) {
        path.clear();
        return false;
    }
    path = std::move(found);
    return true;
}

bool GetKnownFolderPath(platform::Machine& machine, std::string_view folderID, std::string& path) {
    const auto guid = platform::ParseGuid(folderID);
    if (!guid) {
        path.clear();
        return false;
    }
    return GetKnownFolderPath(machine, *guid, path);
}
