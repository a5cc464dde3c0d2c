// TExRegistry: the root, the walk over a subtree and typed writing.
#include "system/ExRegistry.h"

#include "platform/errors/WinError.h"

#include <algorithm>

using namespace platform;

namespace {

// The walk's data buffer grows in steps of this size.
constexpr std::size_t kBufferStep = 64 * 1024;

std::size_t RoundUpToStep(std::size_t size) {
    return (size / kBufferStep + 1) * kBufferStep;
}

} // namespace

TExRegistry::TExRegistry(Registry& registry, FileSystem* files, uint32_t access)
    : RegistryWrapper(registry, access), fFiles(files) {}

TExRegistry::~TExRegistry() {
    clearSearchStack();
}

void TExRegistry::SetRoot(uint32_t root, const std::string& server) {
    fSaveServer = server;
    SetRootKey(root);
    fLocalRoot = root;
    if (!server.empty()) {
        // A sandboxed machine has no network neighbours whose registry it could open.
        throw ERegistryException("Unable to connect to the registry on " + server + " (" +
                                 std::to_string(ERROR_BAD_NETPATH) + ")");
    }
}

void TExRegistry::WriteTypedBinaryData(const std::string& valueName, uint32_t type,
                                       const void* data, int32_t size) {
    const std::string_view bytes(static_cast<const char*>(data),
                                 size > 0 ? static_cast<std::size_t>(size) : 0);
    if (!PutValue(valueName, type, bytes))
        throw ERegistryException("Unable to set registry data for " + valueName);
}

void TExRegistry::Walk(const TWalkProc& walkProc, bool valuesRequired, bool b64BITAccess) {
    fCancelSearch = false;
    if (fWalkBuffer.size() < kBufferStep)
        fWalkBuffer.resize(kBufferStep);
    if (!walkProc)
        return;
    walkKey(CurrentPath(), walkProc, valuesRequired, b64BITAccess);
}

void TExRegistry::walkKey(const std::string& path, const TWalkProc& walkProc, bool valuesRequired,
                          bool b64BITAccess) {
    if (fCancelSearch)
        return;
    RegKey key;
    const uint32_t access = KEY_READ | (b64BITAccess ? uint32_t{KEY_WOW64_64KEY} : 0u);
    if (registry().root(RootKey()).openKey(path, access, key) != ERROR_SUCCESS)
        return;
    RegKeyInfo info;
    if (const uint32_t rc = key.queryInfo(info)) {
        if (rc == ERROR_ACCESS_DENIED)
            return;
        throw EExRegistryException(rc, "Unable to query key info");
    }

    if (info.values > 0) {
        if (fWalkBuffer.size() < 2 * std::size_t{info.maxValueLen})
            fWalkBuffer.resize(RoundUpToStep(2 * std::size_t{info.maxValueLen} - 1));
        std::string name;
        for (uint32_t index = 0; index < info.values && !fCancelSearch; ++index) {
            uint32_t type = 0;
            auto size = static_cast<uint32_t>(fWalkBuffer.size());
            uint32_t rc = key.enumValue(index, name, &type,
                                        valuesRequired ? fWalkBuffer.data() : nullptr, &size);
            if (rc == ERROR_MORE_DATA) {
                fWalkBuffer.resize(RoundUpToStep(size));
                size = static_cast<uint32_t>(fWalkBuffer.size());
                rc = key.enumValue(index, name, &type, fWalkBuffer.data(), &size);
            }
            if (rc == ERROR_NO_MORE_ITEMS)
                break; // removed since the count was taken
            if (rc != ERROR_SUCCESS)
                throw EExRegistryException(rc, "Unable to get value info");
            walkProc(path, name, type, valuesRequired ? fWalkBuffer.data() : nullptr,
                     static_cast<int32_t>(size), b64BITAccess, fCancelSearch);
        }
    } else {
        walkProc(path, "", 0, nullptr, 0, b64BITAccess, fCancelSearch);
    }

    std::string subKey;
    for (uint32_t index = 0; index < info.subKeys && !fCancelSearch; ++index) {
        if (key.enumKey(index, subKey) != ERROR_SUCCESS)
            break;
        walkKey(path.empty() ? subKey : path + "\\" + subKey, walkProc, valuesRequired,
                b64BITAccess);
    }
}
