/*
 * Turns a list of MachineChange into a JSON report and German text lines, both ending with
 * per-drive file totals from ChangeTotalsPerDrive. Only file-area changes whose what is "file" and
 * whose path starts with a drive letter and colon enter the totals. The text groups changes by
 * area in the fixed order files, registry, services and processes, and keeps the input order
 * inside each group. The JSON keeps the input order, and the std::map lists drives in letter
 * order.
 */
#include "testbench/ChangeReport.h"

#include "testbench/ByteCount.h"

using platform::ChangeArea;
using platform::ChangeKind;
using platform::MachineChange;

namespace {

// Any area not listed here is reported as "file".
const char* AreaName(ChangeArea area) {
    switch (area) {
    case ChangeArea::Registry:
        return "registry";
    case ChangeArea::Service:
        return "service";
    case ChangeArea::Process:
        return "process";
    default:
        return "file";
    }
}

// Any kind other than Removed and Added reads as "changed".
const char* KindName(ChangeKind kind) {
    switch (kind) {
    case ChangeKind::Removed:
        return "removed";
    case ChangeKind::Added:
        return "added";
    default:
        return "changed";
    }
}

// An absent side, such as the before of an addition or the after of a removal, becomes JSON null
// rather than an empty object.
nlohmann::ordered_json FactsJson(const platform::ChangeFacts& facts, bool present) {
    if (!present)
        return nullptr;
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [name, text] : facts)
        object[name] = text;
    return object;
}

// Folders and links in the file area are excluded from totals and from the byte-size text.
bool IsFile(const MachineChange& change) {
    return change.area == ChangeArea::File && change.what == "file";
}

// "C:\…" gives 'C'; anything else no drive.
char DriveOf(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' ? path[0] : '\0';
}

// Unknown kinds are shown with their English name unchanged.
std::string GermanWhat(const std::string& what) {
    static const std::map<std::string, std::string> kNames = {
        {"file", "Datei"}, {"folder", "Ordner"},  {"link", "Verknüpfung"}, {"key", "Schlüssel"},
        {"value", "Wert"}, {"service", "Dienst"}, {"process", "Prozess"},
    };
    const auto it = kNames.find(what);
    return it == kNames.end() ? what : it->second;
}

std::string FactsText(const platform::ChangeFacts& facts) {
    std::string text;
    for (const auto& [name, value] : facts)
        text += (text.empty() ? "" : ", ") + name + " " + value;
    return text;
}

// The facts that differ, "size 12 → 20".
std::string ChangedFactsText(const MachineChange& change) {
    std::string text;
    for (const auto& [name, after] : change.after) {
        // A fact with no before value shows "–"; if a name occurs twice before, the last wins;
        // facts present only before are not listed.
        std::string before = "–";
        for (const auto& [beforeName, value] : change.before)
            if (beforeName == name)
                before = value;
        if (before != after)
            text += (text.empty() ? "" : ", ") + name + " " + before + " → " + after;
    }
    return text;
}

std::string ChangeLine(const MachineChange& change) {
    std::string line = "  ";
    switch (change.kind) {
    case ChangeKind::Removed:
        line += "entfernt ";
        break;
    case ChangeKind::Added:
        line += "hinzugefügt ";
        break;
    default:
        line += "geändert ";
        break;
    }
    line += GermanWhat(change.what) + " " + change.path;
    // A change lists only its differing facts. An added or removed file shows its size, and other
    // added or removed entries outside the file area show their facts. Folders and links that were
    // added or removed show just the path.
    if (change.kind == ChangeKind::Changed) {
        if (const std::string facts = ChangedFactsText(change); !facts.empty())
            line += ": " + facts;
    } else if (IsFile(change)) {
        line += " (" +
                GermanByteCount(change.kind == ChangeKind::Removed ? change.bytesBefore
                                                                   : change.bytesAfter) +
                ")";
    } else if (const std::string facts =
                   FactsText(change.kind == ChangeKind::Removed ? change.before : change.after);
               !facts.empty() && change.area != ChangeArea::File) {
        line += " (" + facts + ")";
    }
    return line;
}

} // namespace

std::map<char, TDriveChangeTotals> ChangeTotalsPerDrive(const std::vector<MachineChange>& changes) {
    std::map<char, TDriveChangeTotals> totals;
    for (const MachineChange& change : changes) {
        const char drive = DriveOf(change.path);
        if (!IsFile(change) || !drive)
            continue;
        // operator[] creates a zeroed total for a drive's first file.
        TDriveChangeTotals& total = totals[drive];
        // A changed file counts on both sides: going from 12 to 20 bytes adds one removed file of
        // 12 bytes and one added file of 20 bytes.
        if (change.kind != ChangeKind::Added) {
            ++total.filesRemoved;
            total.bytesRemoved += change.bytesBefore;
        }
        if (change.kind != ChangeKind::Removed) {
            ++total.filesAdded;
            total.bytesAdded += change.bytesAfter;
        }
    }
    return totals;
}

nlohmann::ordered_json ChangeReportJson(const std::vector<MachineChange>& changes) {
    nlohmann::ordered_json report;
    report["changes"] = nlohmann::ordered_json::array();
    for (const MachineChange& change : changes) {
        nlohmann::ordered_json item;
        item["area"] = AreaName(change.area);
        item["kind"] = KindName(change.kind);
        item["what"] = change.what;
        item["path"] = change.path;
        item["before"] = FactsJson(change.before, change.kind != ChangeKind::Added);
        item["after"] = FactsJson(change.after, change.kind != ChangeKind::Removed);
        report["changes"].push_back(std::move(item));
    }
    nlohmann::ordered_json totals = nlohmann::ordered_json::object();
    // Keys such as "C:" come out in drive-letter order from the std::map.
    for (const auto& [drive, total] : ChangeTotalsPerDrive(changes))
        totals[std::string(1, drive) + ":"] = {{"filesRemoved", total.filesRemoved},
                                               {"bytesRemoved", total.bytesRemoved},
                                               {"filesAdded", total.filesAdded},
                                               {"bytesAdded", total.bytesAdded}};
    report["totals"] = std::move(totals);
    return report;
}

std::vector<std::string> ChangeReportLines(const std::vector<MachineChange>& changes) {
    // With no changes, the result has neither group headings nor drive totals.
    if (changes.empty())
        return {"Keine Änderungen"};
    static constexpr struct {
        ChangeArea area;
        const char* heading;
    } kGroups[] = {{ChangeArea::File, "Dateien:"},
                   {ChangeArea::Registry, "Registrierung:"},
                   {ChangeArea::Service, "Dienste:"},
                   {ChangeArea::Process, "Prozesse:"}};
    std::vector<std::string> lines;
    for (const auto& group : kGroups) {
        bool headed = false;
        for (const MachineChange& change : changes) {
            if (change.area != group.area)
                continue;
            // A heading goes out once, just before a group's first change, so an empty group has
            // no heading.
            if (!headed)
                lines.emplace_back(group.heading);
            headed = true;
            lines.push_back(ChangeLine(change));
        }
    }
    // The removed part is always written, even as "0 Dateien entfernt (0 Bytes)"; the added part
    // appears only when files were added.
    for (const auto& [drive, total] : ChangeTotalsPerDrive(changes)) {
        std::string line = std::string("Laufwerk ") + drive + ": " +
                           GermanFileCount(total.filesRemoved) + " entfernt (" +
                           GermanByteCount(total.bytesRemoved) + ")";
        if (total.filesAdded)
            line += ", " + GermanFileCount(total.filesAdded) + " hinzugefügt (" +
                    GermanByteCount(total.bytesAdded) + ")";
        lines.push_back(std::move(line));
    }
    return lines;
}
