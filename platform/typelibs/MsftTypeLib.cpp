/*
 * Parses the library-level header of an MSFT type library from a byte string without trusting any
 * offset in it. Reader gives little-endian integers and byte spans and answers nothing when a read
 * would run past the end; InSegment makes the same check inside one segment. ReadMsftTypeLib reads
 * the 21 header fields and skips to the segment descriptors. It then looks up the GUID, name, doc
 * string and help file through those segments; any empty answer ends in TYPE_E_CANTLOADLIBRARY
 * with attributes untouched. LoadTypeLib reads the file from the machine and hands its bytes on.
 */
#include "platform/typelibs/MsftTypeLib.h"

#include "common/CodePage.h"
#include "platform/errors/WinError.h"
#include "platform/machine/Machine.h"

#include <optional>

namespace platform {

namespace {

constexpr uint32_t kMagic = 0x5446534D; // "MSFT"
constexpr uint32_t kFormatVersion = 0x00010002;
constexpr std::size_t kHeaderFields = 21;
constexpr uint32_t kHelpDllFlag = 0x100;
constexpr std::size_t kSegmentCount = 15;
constexpr std::size_t kGuidSegment = 5;
constexpr std::size_t kNameSegment = 7;
constexpr std::size_t kStringSegment = 8;
constexpr int32_t kNone = -1;

// Header fields by index.
enum Field : std::size_t {
    // Positions in header[], in the field order laid out in MsftTypeLib.h.
    PosGuid = 2,
    Lcid = 3,
    VarFlags = 5,
    Version = 6,
    Flags = 7,
    TypeInfoCount = 8,
    HelpString = 9,
    NameOffset = 14,
    HelpFile = 15,
};

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    std::optional<uint32_t> u32(std::size_t at) const {
        // Testing at > size first keeps size - at from wrapping. Bytes are assembled
        // little-endian, so 01 02 03 04 reads as 0x04030201.
        if (at > bytes_.size() || bytes_.size() - at < 4)
            return std::nullopt;
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(bytes_[at + i]);
        return v;
    }
    std::optional<uint16_t> u16(std::size_t at) const {
        if (at > bytes_.size() || bytes_.size() - at < 2)
            return std::nullopt;
        return static_cast<uint16_t>(static_cast<unsigned char>(bytes_[at]) |
                                     static_cast<unsigned char>(bytes_[at + 1]) << 8);
    }
    std::optional<std::string_view> span(std::size_t at, std::size_t length) const {
        if (at > bytes_.size() || bytes_.size() - at < length)
            return std::nullopt;
        return bytes_.substr(at, length);
    }

private:
    std::string_view bytes_;
};

struct Segment {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// A position inside a segment with `size` bytes from there, or nothing.
std::optional<std::size_t> InSegment(const Segment& segment, uint32_t offset, std::size_t size) {
    // Makes the same wrap-free test inside the segment: with a 100-byte segment, offset 90 and
    // size 16 fail because only 10 bytes remain.
    if (offset > segment.length || segment.length - offset < size)
        return std::nullopt;
    return segment.offset + offset;
}

std::optional<Guid> GuidAt(const Reader& r, const Segment& guids, uint32_t offset) {
    const auto at = InSegment(guids, offset, 16);
    const auto raw = at ? r.span(*at, 16) : std::nullopt;
    if (!raw)
        return std::nullopt;
    Guid guid;
    // Data1, Data2 and Data3 are stored little-endian, Data4 as written.
    constexpr int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    // Example: a Data1 of 0x11223344 stored as 44 33 22 11 comes out as 11 22 33 44, and Data4 is
    // copied unchanged.
    for (int i = 0; i < 16; ++i)
        guid.bytes[i] = static_cast<uint8_t>((*raw)[order[i]]);
    return guid;
}

std::optional<std::string> NameAt(const Reader& r, const Segment& names, uint32_t offset) {
    const auto at = InSegment(names, offset, 12);
    const auto length = at ? r.u32(*at + 8) : std::nullopt;
    if (!length)
        return std::nullopt;
    // Only the low byte of the third field is the length, so at most 255 characters are read.
    const std::size_t chars = *length & 0xFF;
    const auto text = InSegment(names, offset + 12, chars) ? r.span(*at + 12, chars) : std::nullopt;
    if (!text)
        return std::nullopt;
    return AnsiToUtf8(*text);
}

// A string of the string table; an offset of -1 is the empty string.
std::optional<std::string> StringAt(const Reader& r, const Segment& strings, uint32_t offset) {
    if (static_cast<int32_t>(offset) == kNone)
        return std::string();
    const auto at = InSegment(strings, offset, 2);
    const auto length = at ? r.u16(*at) : std::nullopt;
    if (!length)
        return std::nullopt;
    const auto text =
        InSegment(strings, offset + 2, *length) ? r.span(*at + 2, *length) : std::nullopt;
    if (!text)
        return std::nullopt;
    return AnsiToUtf8(*text);
}

} // namespace

int32_t ReadMsftTypeLib(std::string_view bytes, TypeLibAttributes& attributes) {
    const Reader r(bytes);
    uint32_t header[kHeaderFields];
    for (std::size_t i = 0; i < kHeaderFields; ++i) {
        const auto field = r.u32(4 * i);
        if (!field)
            return TYPE_E_CANTLOADLIBRARY;
        header[i] = *field;
    }
    // A type info count larger than the file's size in bytes cannot be real, and it is rejected
    // before it moves the read position.
    if (header[0] != kMagic || header[1] != kFormatVersion || header[TypeInfoCount] > bytes.size())
        return TYPE_E_CANTLOADLIBRARY;

    // Example: with three type infos and bit 0x100 clear, the segment descriptors start at 84 + 12
    // = 96 and end at 96 + 15 × 16 = 336.
    std::size_t at = 4 * kHeaderFields;
    if (header[VarFlags] & kHelpDllFlag)
        at += 4;
    at += 4 * std::size_t(header[TypeInfoCount]);
    Segment segments[kSegmentCount];
    for (Segment& segment : segments) {
        const auto offset = r.u32(at);
        const auto length = r.u32(at + 4);
        if (!offset || !length)
            return TYPE_E_CANTLOADLIBRARY;
        // An unused segment has offset -1; the three read here must lie inside the file.
        if (static_cast<int32_t>(*offset) != kNone) {
            // The check covers every used segment; an unused one stays {0, 0}, so any lookup
            // needing bytes in it fails.
            if (!r.span(*offset, *length))
                return TYPE_E_CANTLOADLIBRARY;
            segment = {*offset, *length};
        }
        at += 16;
    }

    const auto guid = GuidAt(r, segments[kGuidSegment], header[PosGuid]);
    const auto name = NameAt(r, segments[kNameSegment], header[NameOffset]);
    const auto docString = StringAt(r, segments[kStringSegment], header[HelpString]);
    const auto helpFile = StringAt(r, segments[kStringSegment], header[HelpFile]);
    if (!guid || !name || !docString || !helpFile)
        return TYPE_E_CANTLOADLIBRARY;

    attributes.guid = *guid;
    attributes.lcid = header[Lcid];
    attributes.sysKind = static_cast<SysKind>(header[VarFlags] & 0xF);
    // Example: a Version field of 0x00030002 gives major 2 and minor 3.
    attributes.majorVersion = static_cast<uint16_t>(header[Version] & 0xFFFF);
    attributes.minorVersion = static_cast<uint16_t>(header[Version] >> 16);
    // Only the low 16 bits of the flags field are kept.
    attributes.libFlags = static_cast<uint16_t>(header[Flags]);
    attributes.name = *name;
    attributes.docString = *docString;
    attributes.helpFile = *helpFile;
    return S_OK;
}

int32_t LoadTypeLib(Machine& machine, std::string_view windowsPath, TypeLibAttributes& attributes) {
    std::string bytes;
    if (!machine.files().readFile(windowsPath, bytes))
        return TYPE_E_CANTLOADLIBRARY;
    return ReadMsftTypeLib(bytes, attributes);
}

} // namespace platform
