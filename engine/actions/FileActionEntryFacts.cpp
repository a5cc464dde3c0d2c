/*
 * Resolves the machine path to its host path without following a final link, then reads it with
 * lstat, so the facts describe the entry itself; any failure leaves every field at its default.
 */
#include "engine/actions/FileActionEntryFacts.h"

#include <sys/stat.h>

using namespace platform;

TEntryFacts InspectEntry(Machine& machine, const std::string& path) {
    TEntryFacts facts;
    const std::optional<std::string> host =
        machine.files().resolve(path, Access::Read, ResolveMode::Existing, FinalLink::Keep);
    struct stat st;
    if (!host || lstat(host->c_str(), &st) != 0)
        return facts;
    facts.found = true;
    facts.isLink = S_ISLNK(st.st_mode);
    facts.isDirectory = S_ISDIR(st.st_mode);
    facts.names = static_cast<uint32_t>(st.st_nlink);
    return facts;
}
