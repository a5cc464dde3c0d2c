#pragma once
// The change report of a run: what the run changed on the machine, as JSON for tools and as
// readable lines for people (grouped by files, registry, services, processes, with the bytes
// removed and added per drive).
#include "platform/snapshot/SnapshotDifference.h"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

struct TDriveChangeTotals {
    uint64_t filesRemoved = 0;
    uint64_t bytesRemoved = 0;
    uint64_t filesAdded = 0;
    uint64_t bytesAdded = 0;
};

// Per drive letter; a changed file counts its size before as removed and after as added.
std::map<char, TDriveChangeTotals>
ChangeTotalsPerDrive(const std::vector<platform::MachineChange>& changes);

// {"changes": [{"area", "kind", "what", "path", "before", "after"}…], "totals": {"C:": {…}}}
nlohmann::ordered_json ChangeReportJson(const std::vector<platform::MachineChange>& changes);

// "Dateien:", "  entfernt Datei C:\x (12 Bytes)", …; "Keine Änderungen" when there are none.
std::vector<std::string> ChangeReportLines(const std::vector<platform::MachineChange>& changes);
