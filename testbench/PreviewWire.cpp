/*
 * Moves frames over pipe descriptors and turns a run's result into payload bytes and back. Numbers
 * are stored in host byte order, which holds because both ends are processes forked on one host.
 * EncodeResult and DecodeResult walk the fields in one fixed order, so a field added to one must
 * be added at the same place in the other.
 */
#include "testbench/PreviewWire.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace preview_wire {

namespace {

// Loops until every byte is written: an interrupted call retries, and an error or a zero-byte
// write gives false. A closed reading end, for example, fails with EPIPE while SIGPIPE is ignored.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// A read of zero bytes is the end of the pipe, so a header or payload cut short by the writer's
// exit gives false instead of a partial frame.
bool ReadAll(int fd, char* data, size_t size) {
    while (size > 0) {
        const ssize_t got = read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// Files then bytes, 16 bytes in all; ReadTotals reads them in the same order.
void AddTotals(Payload& payload, const TDeletionTotals& totals) {
    payload.add(totals.files).add(totals.bytes);
}

TDeletionTotals ReadTotals(PayloadReader& reader) {
    TDeletionTotals totals;
    totals.files = reader.number();
    totals.bytes = reader.number();
    return totals;
}

// A count, then a name text and a value text per fact; two empty texts still take 16 bytes, the
// minimum ReadFacts hands to count.
void AddFacts(Payload& payload, const platform::ChangeFacts& facts) {
    payload.add(facts.size());
    for (const auto& [name, text] : facts)
        payload.add(name).add(text);
}

platform::ChangeFacts ReadFacts(PayloadReader& reader) {
    // The count is checked before the container is sized, so a corrupt count throws before
    // anything is allocated.
    platform::ChangeFacts facts(reader.count(16));
    for (auto& [name, text] : facts) {
        name = reader.text();
        text = reader.text();
    }
    return facts;
}

} // namespace

// Byte 0 is the type and bytes 1 to 4 the payload length; a 3-byte payload makes an 8-byte frame.
bool WriteFrame(int fd, Frame type, std::string_view payload) {
    char header[5];
    header[0] = static_cast<char>(type);
    const uint32_t size = static_cast<uint32_t>(payload.size());
    std::memcpy(header + 1, &size, sizeof size);
    return WriteAll(fd, header, sizeof header) && WriteAll(fd, payload.data(), payload.size());
}

std::optional<std::pair<Frame, std::string>> ReadFrame(int fd) {
    char header[5];
    if (!ReadAll(fd, header, sizeof header))
        return std::nullopt;
    uint32_t size = 0;
    std::memcpy(&size, header + 1, sizeof size);
    std::string payload(size, '\0');
    if (!ReadAll(fd, payload.data(), size))
        return std::nullopt;
    return std::make_pair(static_cast<Frame>(header[0]), std::move(payload));
}

// The length goes out in eight bytes before the text, so "ab" takes ten bytes and an empty text
// eight.
Payload& Payload::add(std::string_view text) {
    add(static_cast<uint64_t>(text.size()));
    bytes_.append(text);
    return *this;
}

Payload& Payload::add(uint64_t number) {
    bytes_.append(reinterpret_cast<const char*>(&number), sizeof number);
    return *this;
}

uint64_t PayloadReader::number() {
    uint64_t number = 0;
    if (rest_.size() < sizeof number)
        throw std::runtime_error("a torn message from the preview");
    std::memcpy(&number, rest_.data(), sizeof number);
    rest_.remove_prefix(sizeof number);
    return number;
}

// Refuses counts that could not fit in what remains: with 40 bytes left and parts of at least 16
// bytes, any count above 2 throws.
uint64_t PayloadReader::count(size_t minimumSize) {
    const uint64_t parts = number();
    if (parts > rest_.size() / minimumSize)
        throw std::runtime_error("a torn message from the preview");
    return parts;
}

std::string PayloadReader::text() {
    const uint64_t size = number();
    if (rest_.size() < size)
        throw std::runtime_error("a torn message from the preview");
    std::string text(rest_.substr(0, size));
    rest_.remove_prefix(size);
    return text;
}

std::string EncodeResult(const TTestRunResult& result) {
    Payload payload;
    payload.add(static_cast<uint64_t>(result.outcome))
        .add(static_cast<uint64_t>(result.collectedSize));
    const TRunTotals& totals = result.totals;
    payload.add(uint64_t{totals.real}).add(uint64_t{totals.preview});
    AddTotals(payload, totals.all);
    payload.add(totals.perDrive.size());
    // Each drive letter goes out as a one-character text; DecodeResult turns an empty text into
    // '?'.
    for (const auto& [drive, driveTotals] : totals.perDrive) {
        payload.add(std::string_view(&drive, 1));
        AddTotals(payload, driveTotals);
    }
    payload.add(totals.perAction.size());
    for (const TActionTotals& action : totals.perAction) {
        payload.add(action.line);
        AddTotals(payload, action.totals);
    }
    payload.add(result.changes.size());
    for (const platform::MachineChange& change : result.changes) {
        payload.add(static_cast<uint64_t>(change.area)).add(static_cast<uint64_t>(change.kind));
        payload.add(change.what).add(change.path);
        AddFacts(payload, change.before);
        AddFacts(payload, change.after);
        payload.add(change.bytesBefore).add(change.bytesAfter);
    }
    return payload.bytes();
}

TTestRunResult DecodeResult(std::string_view bytes) {
    PayloadReader reader(bytes);
    TTestRunResult result;
    result.outcome = static_cast<TTestRunOutcome>(reader.number());
    result.collectedSize = static_cast<int64_t>(reader.number());
    TRunTotals& totals = result.totals;
    totals.real = reader.number() != 0;
    totals.preview = reader.number() != 0;
    totals.all = ReadTotals(reader);
    // 24 bytes is a lower bound for each entry: an eight-byte text prefix plus two totals numbers
    // for drives and actions, and more for changes.
    for (uint64_t count = reader.count(24); count > 0; --count) {
        const std::string drive = reader.text();
        totals.perDrive[drive.empty() ? '?' : drive[0]] = ReadTotals(reader);
    }
    for (uint64_t count = reader.count(24); count > 0; --count) {
        TActionTotals action;
        action.line = reader.text();
        action.totals = ReadTotals(reader);
        // Actions keep their sent order; drives are keyed by letter, so their order on the wire
        // does not matter.
        totals.perAction.push_back(std::move(action));
    }
    for (uint64_t count = reader.count(24); count > 0; --count) {
        platform::MachineChange change;
        change.area = static_cast<platform::ChangeArea>(reader.number());
        change.kind = static_cast<platform::ChangeKind>(reader.number());
        change.what = reader.text();
        change.path = reader.text();
        change.before = ReadFacts(reader);
        change.after = ReadFacts(reader);
        change.bytesBefore = reader.number();
        change.bytesAfter = reader.number();
        result.changes.push_back(std::move(change));
    }
    return result;
}

} // namespace preview_wire
