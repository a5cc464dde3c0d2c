#include "engine/actions/FileActionEntryFacts.h"

#include "common/Text.h"
#include "engine/UMagicCleaner.h"
#include "platform/files/BeneathOpen.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

using namespace platform;

namespace {

// The Windows path of a canonical host path inside a drive; empty outside every drive.
std::string WindowsPathOfHost(const DriveMap& drives, const std::string& host) {
    const std::optional<char> drive = drives.driveOf(host);
    if (!drive)
        return {};
    std::string below = RelativeToRoot(*drives.hostRoot(*drive), host);
    if (below == ".")
        below.clear();
    for (char& c : below)
        if (c == '/')
            c = '\\';
    return std::string(1, *drive) + ":\\" + below;
}

std::string RealHostPath(const std::string& host) {
    const std::size_t slash = host.rfind('/');
    const std::string folder = slash == 0 ? "/" : host.substr(0, slash);
    std::unique_ptr<char, decltype(&std::free)> real(realpath(folder.c_str(), nullptr), &std::free);
    if (!real)
        return {};
    const std::string base = real.get();
    return (base == "/" ? base : base + "/") + host.substr(slash + 1);
}

} // namespace

TEntryFacts InspectEntry(Machine& machine, const std::string& path, bool withRealPath) {
    TEntryFacts facts;
    const std::optional<std::string> host =
        machine.files().resolve(path, Access::Read, ResolveMode::Existing, FinalLink::Keep);
    struct stat st;
    if (!host || lstat(host->c_str(), &st) != 0)
        return facts;
    facts.found = true;
    facts.isLink = S_ISLNK(st.st_mode);
    facts.isDirectory = S_ISDIR(st.st_mode);
    if (withRealPath)
        facts.realPath = WindowsPathOfHost(machine.files().drives(), RealHostPath(*host));
    return facts;
}

bool IsProtectedEntry(TMagicCleaner& engine, const std::string& path, const TEntryFacts& facts,
                      const TStringList& protectedItems) {
    if (engine.IsProtected(path, protectedItems))
        return true;
    return !facts.realPath.empty() && !AnsiSameText(facts.realPath, path) &&
           engine.IsProtected(facts.realPath, protectedItems);
}
