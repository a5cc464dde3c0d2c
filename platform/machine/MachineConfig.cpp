/*
 * Reads and writes machine.ini and derives the version record from it. Read goes line by line,
 * tracking the current section, and hands each key=value of [Machine] or [Drives] to its reader.
 * The readers throw EMachineError on malformed values and ignore unknown keys. write builds the
 * whole text in memory and replaces the file by renaming a ".new" file over it. versionRecord
 * combines the named profile's record with the numbers stored in the file; applyProfile copies
 * them the other way.
 */
#include "platform/machine/MachineConfig.h"

#include "common/Text.h"
#include "platform/machine/MachineError.h"

#include <cctype>
#include <fstream>
#include <random>
#include <sstream>

namespace platform {

namespace {

// A value keeps its blanks when written in double quotes (the 9x service-pack texts have them).
std::string Unquote(std::string_view value) {
    // Trim runs first, so only quotes that are the outermost non-blank characters are removed. A
    // value written as quote, blank, SP1, blank, quote reads back with both blanks.
    std::string v = Trim(value);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        return v.substr(1, v.size() - 2);
    return v;
}

// Only values with a leading or trailing blank are quoted, the blanks Unquote's Trim would
// otherwise drop.
std::string Quote(const std::string& value) {
    if (!value.empty() && (value.front() == ' ' || value.back() == ' '))
        return '"' + value + '"';
    return value;
}

uint32_t ReadNumber(const std::string& key, const std::string& value) {
    // Accepts 0 to 0xFFFFFFFF. A negative, too large or unparsable value throws with the key
    // named, such as "X64 is not a number: yes".
    auto n = TryStrToInt64(value);
    if (!n || *n < 0 || *n > 0xFFFFFFFFLL)
        throw EMachineError("machine.ini: " + key + " is not a number: " + value);
    return static_cast<uint32_t>(*n);
}

bool ReadFlag(const std::string& key, const std::string& value) {
    // Any nonzero number is true, so X64=2 reads as true; write always stores 0 or 1.
    return ReadNumber(key, value) != 0;
}

void ReadVersion(MachineConfig& c, const std::string& value) {
    std::vector<uint32_t> parts;
    std::stringstream in(value);
    std::string part;
    while (std::getline(in, part, '.'))
        parts.push_back(ReadNumber("Version", part));
    if (parts.size() != 3)
        throw EMachineError("machine.ini: Version must be major.minor.build: " + value);
    c.major = parts[0];
    c.minor = parts[1];
    c.build = parts[2];
}

// Keys that match none of the names below are ignored.
void ReadMachineKey(MachineConfig& c, const std::string& key, const std::string& value) {
    if (SameTextAscii(key, "Profile")) {
        // The name is looked up as written but stored in lower case, so "Win10" is kept as
        // "win10".
        if (!FindVersionProfile(value))
            throw EMachineError("machine.ini: unknown version profile: " + value);
        c.profile = LowerCaseAscii(value);
    } else if (SameTextAscii(key, "Version")) {
        ReadVersion(c, value);
    } else if (SameTextAscii(key, "ProductType")) {
        c.productType = static_cast<uint8_t>(ReadNumber(key, value));
    } else if (SameTextAscii(key, "ServicePack")) {
        c.servicePack = value;
    } else if (SameTextAscii(key, "X64")) {
        c.x64 = ReadFlag(key, value);
    } else if (SameTextAscii(key, "Layout")) {
        if (!FolderLayoutFromName(value, c.layout))
            throw EMachineError("machine.ini: unknown folder layout: " + value);
    } else if (SameTextAscii(key, "UserName")) {
        c.userName = value;
    } else if (SameTextAscii(key, "UserSid")) {
        c.userSid = value;
    } else if (SameTextAscii(key, "ComputerName")) {
        c.computerName = value;
    } else if (SameTextAscii(key, "Elevated")) {
        c.elevated = ReadFlag(key, value);
    } else if (SameTextAscii(key, "AdminGroup")) {
        c.adminGroup = ReadFlag(key, value);
    } else if (SameTextAscii(key, "AnsiCodePage")) {
        c.ansiCodePage = static_cast<int>(ReadNumber(key, value));
    }
}

void ReadDriveKey(MachineConfig& c, const std::string& key, const std::string& value) {
    // A drive key must be a single letter, and its folder must be non-empty.
    if (key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0])) || value.empty())
        throw EMachineError("machine.ini: bad drive line: " + key + "=" + value);
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    // A letter already present, in either case, takes the later folder: "c=a" followed by "C=b"
    // leaves one drive C with folder b.
    for (auto& d : c.drives) {
        if (d.letter == letter) {
            d.folder = value;
            return;
        }
    }
    c.drives.push_back({letter, value});
}

} // namespace

void MachineConfig::applyProfile(const VersionProfile& p) {
    profile = std::string(p.name);
    major = p.record.major;
    minor = p.record.minor;
    build = p.record.buildNumber();
    productType = p.record.productType;
    servicePack = p.record.csdVersion;
    x64 = p.x64;
}

const VersionProfile& MachineConfig::versionProfile() const {
    const VersionProfile* p = FindVersionProfile(profile);
    // An unknown name falls back to the default profile instead of failing. Read rejects unknown
    // names, but a config filled in by code may hold any name.
    return p ? *p : DefaultVersionProfile();
}

VersionRecord MachineConfig::versionRecord() const {
    VersionRecord r = versionProfile().record;
    r.major = major;
    r.minor = minor;
    // Non-NT records pack the numbers into build: major 4, minor 10, build 2222 gives 0x040A08AE,
    // keeping only the low 16 bits of build.
    r.build = r.isNt() ? build : ((major << 24) | (minor << 16) | (build & 0xFFFF));
    r.productType = productType;
    r.csdVersion = servicePack;
    // Only the major service-pack number is derived, and only for NT. "Service Pack 3" gives 3; a
    // text without a number, or with a negative one, gives 0.
    r.servicePackMajor = 0;
    r.servicePackMinor = 0;
    constexpr std::string_view kPrefix = "Service Pack ";
    if (r.isNt() && StartsTextAscii(kPrefix, servicePack)) {
        int32_t n = StrToIntDef(servicePack.substr(kPrefix.size()), 0);
        r.servicePackMajor = static_cast<uint16_t>(n > 0 ? n : 0);
    }
    return r;
}

std::string MachineConfig::versionText() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build);
}

std::filesystem::path MachineConfig::DriveHostFolder(const std::filesystem::path& machineFolder,
                                                     const DriveSetting& drive) {
    std::filesystem::path folder(drive.folder);
    // "drive_c" lies under the machine folder; an absolute host folder is used as it is.
    return folder.is_absolute() ? folder : machineFolder / folder;
}

MachineConfig MachineConfig::Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw EMachineError("cannot read " + file.string());
    MachineConfig c;
    // The default C drive is removed so that the file's own [Drives] replaces it rather than
    // adding to it. It comes back only when the file lists no drive.
    c.drives.clear();
    std::string section;
    std::string line;
    while (std::getline(in, line)) {
        std::string text = Trim(line);
        // Blank lines and lines starting with ';' or '#' are skipped, and so are lines without '='
        // below.
        if (text.empty() || text[0] == ';' || text[0] == '#')
            continue;
        if (text.front() == '[' && text.back() == ']') {
            section = Trim(std::string_view(text).substr(1, text.size() - 2));
            continue;
        }
        auto eq = text.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = Trim(std::string_view(text).substr(0, eq));
        // The value is cut from the untrimmed line after its first '=', so a value may itself
        // contain '='. Unquote then trims it.
        std::string value = Unquote(std::string_view(line).substr(line.find('=') + 1));
        // Keys outside [Machine] and [Drives], including those before any section header, are
        // ignored.
        if (SameTextAscii(section, "Machine"))
            ReadMachineKey(c, key, value);
        else if (SameTextAscii(section, "Drives"))
            ReadDriveKey(c, key, value);
    }
    if (c.drives.empty())
        c.drives.push_back({'C', "drive_c"});
    return c;
}

void MachineConfig::write(const std::filesystem::path& file) const {
    std::ostringstream out;
    out << "[Machine]\n"
        << "Profile=" << profile << "\n"
        << "Version=" << versionText() << "\n"
        << "ProductType=" << int(productType) << "\n"
        << "ServicePack=" << Quote(servicePack) << "\n"
        << "X64=" << (x64 ? 1 : 0) << "\n"
        << "Layout=" << FolderLayoutName(layout) << "\n"
        << "UserName=" << userName << "\n"
        << "UserSid=" << userSid << "\n"
        << "ComputerName=" << computerName << "\n"
        << "Elevated=" << (elevated ? 1 : 0) << "\n"
        << "AdminGroup=" << (adminGroup ? 1 : 0) << "\n"
        << "AnsiCodePage=" << ansiCodePage << "\n"
        << "\n[Drives]\n";
    // Drives are written in vector order, with their folders exactly as stored.
    for (const auto& d : drives)
        out << d.letter << "=" << d.folder << "\n";

    // The text goes to the file name plus ".new" first, and the rename then puts it in place of
    // machine.ini.
    std::filesystem::path temporary = file;
    temporary += ".new";
    {
        std::ofstream f(temporary, std::ios::binary | std::ios::trunc);
        f << out.str();
        // Flushing before the stream check reports a failed write of the buffered text here,
        // rather than losing it when the stream closes.
        f.flush();
        if (!f)
            throw EMachineError("cannot write " + temporary.string());
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (ec)
        throw EMachineError("cannot write " + file.string() + ": " + ec.message());
}

std::string NewUserSid() {
    std::random_device device;
    // Three random parts between 100000000 and 4294967295, each printed with nine or ten digits,
    // followed by the fixed 1001.
    std::uniform_int_distribution<uint32_t> part(100000000u, 4294967295u);
    return "S-1-5-21-" + std::to_string(part(device)) + "-" + std::to_string(part(device)) + "-" +
           std::to_string(part(device)) + "-1001";
}

} // namespace platform
