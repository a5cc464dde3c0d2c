/*
 * Puts COM test servers on a test machine and builds a type library image in memory. The two
 * libraries are host programs copied in through InstallHostProgram. The local server is a shell
 * script that appends its arguments to "<path>.trace", which ComServerTrace splits into lines and
 * WaitForComServerTrace polls. MsftTypeLibBytes writes a fixed header, a fifteen-entry segment
 * directory, then the segment contents in directory order, each number a little-endian 32-bit word
 * from PutU32.
 */
#include "tests/support/ComFixtures.h"

#include "common/StringList.h"
#include "tests/support/MachinePrograms.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace test_support {

namespace {

std::string WriteOnMachine(platform::Machine& machine, const std::string& windowsPath,
                           const std::string& bytes) {
    // The folder is everything before the last backslash; it is made before the file is written
    // into it.
    const std::size_t cut = windowsPath.find_last_of('\\');
    if (!machine.files().forceDirectories(windowsPath.substr(0, cut)) ||
        !machine.files().writeFile(windowsPath, bytes))
        throw std::runtime_error("cannot write " + windowsPath);
    return windowsPath;
}

// Least significant byte first: 0x01020304 gives the bytes 04 03 02 01.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Pads to a multiple of four bytes as MIDL does, with "W".
void Pad(std::string& out) {
    while (out.size() % 4)
        out += 'W';
}

} // namespace

std::string InstallComServerLibrary(platform::Machine& machine, const std::string& windowsPath) {
    return InstallHostProgram(machine, windowsPath, TRALVINE_COM_SERVER_LIBRARY);
}

std::string InstallPlainLibrary(platform::Machine& machine, const std::string& windowsPath) {
    return InstallHostProgram(machine, windowsPath, TRALVINE_PLAIN_LIBRARY);
}

std::string InstallLocalServer(platform::Machine& machine, const std::string& windowsPath) {
    // $0 is the script's host path, so each run appends one line holding its arguments to the file
    // beside it, the "<windowsPath>.trace" that ComServerTrace reads.
    WriteOnMachine(machine, windowsPath, "#!/bin/sh\necho \"$@\" >> \"$0.trace\"\n");
    // resolve gives the host path of the script, and the owner-execute bit is added there so the
    // host can run it.
    std::filesystem::permissions(*machine.files().resolve(windowsPath, platform::Access::Read),
                                 std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    return windowsPath;
}

std::vector<std::string> ComServerTrace(platform::Machine& machine,
                                        const std::string& windowsPath) {
    std::string text;
    if (!machine.files().readFile(windowsPath + ".trace", text))
        return {};
    std::vector<std::string> lines;
    // Splits on "\n" with no empty last line for a closing newline: "a\nb\n" gives {"a", "b"}, and
    // "a\nb" gives the same, since the last find answers npos and substr takes the rest.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

std::vector<std::string> WaitForComServerTrace(platform::Machine& machine,
                                               const std::string& windowsPath, std::size_t lines) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Read once before waiting, so a trace that is already long enough comes back at once; after
    // ten seconds the last read is answered even if short, and the caller checks its size.
    std::vector<std::string> trace = ComServerTrace(machine, windowsPath);
    while (trace.size() < lines && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        trace = ComServerTrace(machine, windowsPath);
    }
    return trace;
}

std::string MsftTypeLibBytes(const platform::TypeLibAttributes& library) {
    constexpr int kSegments = 15;
    constexpr uint32_t kNone = 0xFFFFFFFF;
    constexpr std::size_t kHeaderSize = 21 * 4;
    constexpr std::size_t kGuidHashSize = 0x80;
    constexpr std::size_t kNameHashSize = 0x200;

    // The segments after the directory: GUID hash, GUID table, name hash, names, strings.
    std::string guidTable;
    // Bytes 0 to 3 go in reverse, bytes 4 and 5 and bytes 6 and 7 are each swapped, and bytes 8 to
    // 15 keep their order; with the two words after them an entry is 24 bytes.
    for (int i : {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15})
        guidTable += static_cast<char>(library.guid.bytes[i]);
    PutU32(guidTable, kNone); // hreftype
    PutU32(guidTable, kNone); // next in hash chain
    std::string names;
    PutU32(names, kNone);
    PutU32(names, kNone);
    // The shift binds tighter than "|", so the name length fills the low 16 bits and 0x1234 the
    // high 16.
    PutU32(names, static_cast<uint32_t>(library.name.size()) | 0x1234u << 16); // length, hash
    names += library.name;
    Pad(names);
    std::string strings;
    // Each string is a two-byte little-endian length, the text and "W" padding, and the answer is
    // its offset in the strings segment: "Help" takes 2 + 4 = 6 bytes, padded to 8, so the next
    // string starts at 8. An empty text answers kNone and adds nothing.
    auto addString = [&](const std::string& text) {
        if (text.empty())
            return kNone;
        const auto offset = static_cast<uint32_t>(strings.size());
        strings += static_cast<char>(text.size() & 0xFF);
        strings += static_cast<char>(text.size() >> 8);
        strings += text;
        Pad(strings);
        return offset;
    };
    const uint32_t docString = addString(library.docString);
    const uint32_t helpFile = addString(library.helpFile);

    std::string out;
    PutU32(out, 0x5446534D); // "MSFT"
    PutU32(out, 0x00010002);
    PutU32(out, 0); // the library GUID: first entry of the GUID table
    PutU32(out, library.lcid);
    PutU32(out, library.lcid);
    PutU32(out, library.sysKind | 0x40);
    // Major version in the low 16 bits, minor in the high 16.
    PutU32(out, library.majorVersion | uint32_t(library.minorVersion) << 16);
    PutU32(out, library.libFlags);
    PutU32(out, 0); // no type infos
    PutU32(out, docString);
    PutU32(out, 0); // help-string context
    PutU32(out, 0); // help context
    PutU32(out, 1); // names
    PutU32(out, static_cast<uint32_t>(library.name.size()));
    PutU32(out, 0); // the library's name: first entry of the name table
    PutU32(out, helpFile);
    PutU32(out, kNone); // custom data
    PutU32(out, 0x20);
    PutU32(out, 0x80);
    PutU32(out, kNone); // dispatch position
    PutU32(out, 0);     // imports

    const std::string contents[kSegments] = {{},
                                             {},
                                             {},
                                             {},
                                             std::string(kGuidHashSize, '\xFF'),
                                             guidTable,
                                             std::string(kNameHashSize, '\xFF'),
                                             names,
                                             strings,
                                             {},
                                             {},
                                             {},
                                             {},
                                             {},
                                             {}};
    // Data starts after the 84-byte header and fifteen 16-byte directory entries, at 324. With the
    // name "Lib" the GUID hash lies at 324 (128 bytes), the GUID table at 452 (24), the name hash
    // at 476 (512), the names at 988 (12 + 3, padded to 16) and the strings at 1004.
    std::size_t offset = kHeaderSize + kSegments * 16;
    for (const std::string& content : contents) {
        // An empty segment gets kNone as its offset and moves the running offset by nothing.
        PutU32(out, content.empty() ? kNone : static_cast<uint32_t>(offset));
        PutU32(out, static_cast<uint32_t>(content.size()));
        PutU32(out, kNone);
        PutU32(out, 0x0F);
        offset += content.size();
    }
    // The contents follow in directory order, so each segment lands at the offset its entry names.
    for (const std::string& content : contents)
        out += content;
    return out;
}

} // namespace test_support
