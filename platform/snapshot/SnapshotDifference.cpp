/*
 * Compares two MachineSnapshots into a list of MachineChange records: files first, then registry
 * keys, registry values, services and processes. Merge walks each pair of sorted maps side by
 * side, and ChangeOf builds a record whose facts FactsOf renders as name and text pairs. A file
 * whose facts match is reported only when its host change time moved and the caller's comparer,
 * such as HostFileContentsDiffer, finds different contents.
 */
#include "platform/snapshot/SnapshotDifference.h"

#include "platform/files/HostFileMetadata.h"
#include "platform/registry/RegValueData.h"
#include "platform/registry/RegistryTypes.h"

#include <cstdio>
#include <ctime>
#include <fstream>

namespace platform {
namespace {

// "2026-12-13 01:02:03" in UTC.
std::string TimeText(FILETIME time) {
    // Formats in UTC with gmtime_r, so the text does not depend on the local time zone.
    const timespec moment = TimespecFromFileTime(time);
    std::tm parts{};
    gmtime_r(&moment.tv_sec, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

std::string AttributesText(uint32_t attributes) {
    char text[16];
    // Hex without padding, such as 0x20; 16 bytes hold the widest value, 0xffffffff, with its
    // null.
    std::snprintf(text, sizeof text, "0x%x", attributes);
    return text;
}

const char* KindName(FileEntryKind kind) {
    switch (kind) {
    case FileEntryKind::Folder:
        return "folder";
    case FileEntryKind::Link:
        return "link";
    default:
        return "file";
    }
}

// Links report only their target. A folder's lastWrite is left at 0 by the snapshot, so size and
// write time are kept to files.
ChangeFacts FactsOf(const FileEntry& entry) {
    if (entry.kind == FileEntryKind::Link)
        return {{"target", entry.linkTarget}};
    ChangeFacts facts;
    if (entry.kind == FileEntryKind::File)
        facts.emplace_back("size", std::to_string(entry.size));
    facts.emplace_back("created", TimeText(entry.creation));
    if (entry.kind == FileEntryKind::File)
        facts.emplace_back("written", TimeText(entry.lastWrite));
    facts.emplace_back("attributes", AttributesText(entry.attributes));
    return facts;
}

ChangeFacts FactsOf(const RegistryValueEntry& value) {
    return {{"type", std::string(ValueTypeName(value.type))},
            {"data", FormatValueData(value.type, value.data)}};
}

ChangeFacts FactsOf(const ServiceEntry& service) {
    // Facts come out in the map's key order.
    return {service.facts.begin(), service.facts.end()};
}

ChangeFacts FactsOf(const ProcessEntry& process) {
    return {{"image", process.image}};
}

// hostChangeNs and hostPath are left out: the host path differs between an overlay's lower and
// merged folders for the same file, and Difference checks the change time on its own.
bool SameFacts(const FileEntry& a, const FileEntry& b) {
    return a.kind == b.kind && a.size == b.size && a.creation == b.creation &&
           a.lastWrite == b.lastWrite && a.attributes == b.attributes &&
           a.linkTarget == b.linkTarget;
}

bool operator==(const RegistryValueEntry& a, const RegistryValueEntry& b) {
    return a.type == b.type && a.data == b.data;
}
bool operator==(const ServiceEntry& a, const ServiceEntry& b) {
    return a.facts == b.facts;
}
bool operator==(const ProcessEntry& a, const ProcessEntry& b) {
    return a.image == b.image;
}

// Walks two sorted maps side by side: `report(key, before, after)` with null for a missing side.
template <class Map, class Report> void Merge(const Map& before, const Map& after, Report report) {
    auto b = before.begin();
    auto a = after.begin();
    // Both maps must be ordered by the same < on keys. For example, with before {a, c} and after
    // {b, c}, a is reported removed, b added, and c with both sides.
    while (b != before.end() || a != after.end()) {
        if (a == after.end() || (b != before.end() && b->first < a->first)) {
            report(b->first, &b->second, nullptr);
            ++b;
        } else if (b == before.end() || a->first < b->first) {
            report(a->first, nullptr, &a->second);
            ++a;
        } else {
            report(a->first, &b->second, &a->second);
            ++a, ++b;
        }
    }
}

template <class Entry>
MachineChange ChangeOf(ChangeArea area, std::string what, std::string path, const Entry* before,
                       const Entry* after) {
    MachineChange change;
    change.area = area;
    // Merge never passes two nulls, so a missing before means added and a missing after means
    // removed.
    change.kind = !before ? ChangeKind::Added : !after ? ChangeKind::Removed : ChangeKind::Changed;
    change.what = std::move(what);
    change.path = std::move(path);
    if (before)
        change.before = FactsOf(*before);
    if (after)
        change.after = FactsOf(*after);
    return change;
}

std::string ValuePath(const std::pair<std::string, std::string>& key) {
    // For example, key HKEY_USERS\X with the default value "" gives HKEY_USERS\X\[].
    return key.first + "\\[" + key.second + "]";
}

} // namespace

std::vector<MachineChange> Difference(const MachineSnapshot& before, const MachineSnapshot& after,
                                      const ContentComparer& contentDiffers) {
    std::vector<MachineChange> changes;
    Merge(before.files, after.files,
          [&](const std::string& path, const FileEntry* was, const FileEntry* is) {
              // Matching facts skip the file unless its change time moved, it is a file, a
              // comparer is given, and that comparer finds the contents differ.
              if (was && is && SameFacts(*was, *is)) {
                  // Size and times agree: only a moved change time can hide a rewrite.
                  if (was->hostChangeNs == is->hostChangeNs || was->kind != FileEntryKind::File ||
                      !contentDiffers || !contentDiffers(*was, *is))
                      return;
              }
              const FileEntry& any = is ? *is : *was;
              MachineChange change = ChangeOf(ChangeArea::File, KindName(any.kind), path, was, is);
              // Equal facts here mean only the contents changed; the added content facts make the
              // before and after lists differ in the report.
              if (was && is && SameFacts(*was, *is)) {
                  change.before.emplace_back("content", "before");
                  change.after.emplace_back("content", "changed");
              }
              // A missing side counts as 0 bytes.
              change.bytesBefore = was ? was->size : 0;
              change.bytesAfter = is ? is->size : 0;
              changes.push_back(std::move(change));
          });
    const auto keysOnlyIn = [&](const std::set<std::string>& these,
                                const std::set<std::string>& others, ChangeKind kind) {
        for (const std::string& key : these)
            if (!others.count(key))
                changes.push_back(
                    MachineChange{ChangeArea::Registry, kind, "key", key, {}, {}, 0, 0});
    };
    // Keys are reported by set membership only, removed ones first, then added ones.
    keysOnlyIn(before.registryKeys, after.registryKeys, ChangeKind::Removed);
    keysOnlyIn(after.registryKeys, before.registryKeys, ChangeKind::Added);
    Merge(before.registryValues, after.registryValues,
          [&](const auto& key, const RegistryValueEntry* was, const RegistryValueEntry* is) {
              if (!(was && is && *was == *is))
                  changes.push_back(
                      ChangeOf(ChangeArea::Registry, "value", ValuePath(key), was, is));
          });
    Merge(before.services, after.services,
          [&](const std::string& name, const ServiceEntry* was, const ServiceEntry* is) {
              if (!(was && is && *was == *is))
                  changes.push_back(ChangeOf(ChangeArea::Service, "service", name, was, is));
          });
    Merge(before.processes, after.processes,
          [&](uint32_t id, const ProcessEntry* was, const ProcessEntry* is) {
              // The path joins the id with the image from the after side when present, such as
              // "1234 C:\app.exe".
              if (!(was && is && *was == *is))
                  changes.push_back(ChangeOf(ChangeArea::Process, "process",
                                             std::to_string(id) + " " + (is ? *is : *was).image,
                                             was, is));
          });
    return changes;
}

bool HostFileContentsDiffer(const std::string& first, const std::string& second) {
    std::ifstream a(first, std::ios::binary);
    std::ifstream b(second, std::ios::binary);
    // A file that cannot be opened counts as differing.
    if (!a || !b)
        return true;
    char bufferA[65536];
    char bufferB[65536];
    for (;;) {
        a.read(bufferA, sizeof bufferA);
        b.read(bufferB, sizeof bufferB);
        // Both streams read the same block size, so different counts mean different lengths. For
        // example, two 70000-byte files read 65536, then 4464, then 0 bytes each, and the final 0
        // ends the loop as equal.
        const std::streamsize length = a.gcount();
        if (length != b.gcount() ||
            std::char_traits<char>::compare(bufferA, bufferB, static_cast<size_t>(length)))
            return true;
        if (length == 0)
            return false;
    }
}

} // namespace platform
