// TExRegistry: import of a .reg file, in one registry transaction.
#include "common/Exceptions.h"
#include "common/StringList.h"
#include "common/Text.h"
#include "common/TextFileEncoding.h"
#include "system/ExRegistry.h"
#include "system/WholeFile.h"

using namespace platform;

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
// Accepted as the first line as well as kHeader.
constexpr std::string_view kShortHeader = "REGEDIT5";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    return pos;
}

[[noreturn]] void NotAnInteger(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

// A dword's digits: hexadecimal, at most 32 bits; wraps into the negative range.
int32_t ParseDwordDigits(std::string_view text) {
    // Digits are checked one by one against 32 bits: "ffffffff" gives 4294967295, returned as -1,
    // while a ninth significant digit raises EConvertError. Leading zeros are allowed.
    if (text.empty())
        NotAnInteger(text);
    uint64_t value = 0;
    for (char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            NotAnInteger(text);
        value = value * 16 + static_cast<uint64_t>(digit);
        if (value > 0xFFFFFFFFu)
            NotAnInteger(text);
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// The digits are decimal, so "hex(10):" gives type ten, not sixteen; anything but digits raises
// EConvertError.
uint32_t ParseTypeNumber(std::string_view text) {
    if (text.empty())
        NotAnInteger(text);
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            NotAnInteger(text);
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > 0xFFFFFFFFu)
            NotAnInteger(text);
    }
    return static_cast<uint32_t>(value);
}

// Every run of hexadecimal digits is one byte; anything else separates runs.
std::string DecodeBytes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 3 + 1);
    unsigned value = 0;
    bool inRun = false;
    for (char c : text) {
        const int digit = HexDigitValue(c);
        if (digit >= 0) {
            // Only the last two digits of a run survive the mask: "abc" gives the one byte 0xbc,
            // "de,ad" gives 0xde and 0xad, and an empty text gives no bytes.
            value = (value * 16 + static_cast<unsigned>(digit)) & 0xFF;
            inRun = true;
        } else if (inRun) {
            bytes += static_cast<char>(value);
            value = 0;
            inRun = false;
        }
    }
    if (inRun)
        bytes += static_cast<char>(value);
    return bytes;
}

std::string Unescape(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

// Empty and comment lines before the header, which the import passes over.
bool IsLeadingLine(std::string_view line) {
    // Only the untrimmed line is checked for ';', so an indented comment is taken as the header
    // line and fails its check.
    return TrimView(line).empty() || line.starts_with(';');
}

} // namespace

void TExRegistry::ImportRegFile(const std::string& fileName) {
    const std::string bytes = ReadWholeFile(fFiles, fileName);
    // ASCII bytes are their own UTF-8 text (no byte-order mark is ASCII): the lines are read
    // straight from them.
    std::string decoded;
    // decoded is declared outside the expression so that the view into it stays valid while reader
    // and the lambda below use it.
    const std::string_view text =
        IsAsciiText(bytes) ? std::string_view(bytes) : (decoded = DecodeTextFile(bytes));
    TextLineReader reader(text);
    std::string_view header;
    bool haveHeader = reader.Next(header);
    int leading = 0;
    // The count of passed lines goes on to importLines so that ERegFileError can give file line
    // numbers.
    while (haveHeader && IsLeadingLine(header)) {
        ++leading;
        haveHeader = reader.Next(header);
    }
    importLines(
        [&](std::string_view& line) {
            // The header already read is handed out first, then the reader's next lines.
            if (!haveHeader)
                return reader.Next(line);
            line = header;
            haveHeader = false;
            return true;
        },
        leading);
}

void TExRegistry::RegistryImportFromStringlist(TStringList& strings) {
    int leading = 0;
    while (leading < strings.Count() && IsLeadingLine(strings[leading]))
        ++leading;
    // The caller's list loses these lines, so index 0 below is the header.
    strings.DeleteWhere([leading](int index) { return index < leading; });
    int index = 0;
    importLines(
        [&](std::string_view& line) {
            if (index >= strings.Count())
                return false;
            line = strings[index++];
            return true;
        },
        leading);
}

void TExRegistry::importLines(const std::function<bool(std::string_view&)>& nextLine,
                              int removedLeadingLines) {
    std::string_view first;
    if (!nextLine(first)) // as the list's index error when no line is left
        throw EListError("List index out of bounds (0)");
    // Compared exactly, without trimming: blanks around the header make it fail.
    if (first != kHeader && first != kShortHeader)
        throw ERegFileError(
            "Bad file format.  Missing Windows Registry Editor Version 5.00 in first line.", 0,
            removedLeadingLines + 1);
    // Every write below belongs to this transaction, which is committed only after the last line;
    // any exception leaves before the commit.
    Registry::Batch batch(registry());
    std::string joined; // a line continued by "\\" with its continuation lines
    std::string_view raw;
    // i counts lines after the header from 1 and also steps over continuation lines, so an error
    // names the last line of a joined group. The header is file line removedLeadingLines + 1.
    for (int i = 1; nextLine(raw); ++i) {
        std::string_view line = TrimView(raw);
        // A trailing backslash joins the next line, taken untrimmed: "hex:01,\" then "  02" gives
        // "hex:01,  02", whose blanks only separate bytes. With no next line, the joined text ends
        // without its backslash.
        if (!line.empty() && line.back() == '\\') {
            joined.assign(line);
            while (!joined.empty() && joined.back() == '\\') {
                joined.pop_back();
                std::string_view more;
                if (!nextLine(more))
                    break;
                ++i;
                joined += more;
            }
            line = TrimView(joined);
        }
        if (line.empty() || line.front() == ';')
            continue;
        const auto syntaxError = [&]() {
            throw ERegFileError("Syntax error at line " + std::to_string(i), i,
                                i + removedLeadingLines + 1);
        };

        // "[HKEY_CURRENT_USER\Software\X]" gives the root name before the first backslash and the
        // path "Software\X". A bare root, an empty path or an unknown root name, including one
        // with a leading '-', is a syntax error.
        if (line.front() == '[') {
            if (line.back() != ']')
                syntaxError();
            const std::string_view inner = std::string_view(line).substr(1, line.size() - 2);
            const std::size_t slash = inner.find('\\');
            if (slash == std::string_view::npos || slash + 1 == inner.size())
                syntaxError();
            const std::optional<uint32_t> root = RootKeyFromLongName(inner.substr(0, slash));
            if (!root)
                syntaxError();
            // Goes through SetRoot, so fLocalRoot follows the file's root and a remembered server
            // raises here.
            SetRoot(*root, fSaveServer);
            const std::string path(inner.substr(slash + 1));
            // Values after a key that cannot be created must not land in another key.
            if (!OpenKey("\\" + path, true))
                throw ERegistryException("Failed to create key " + path);
            continue;
        }
        if (line.front() != '"' && line.front() != '@')
            syntaxError();

        std::string name;
        // pos 1 is past '@' (the default value, with an empty name) or past the opening quote;
        // inside quotes a backslash takes the next character as it is.
        std::size_t pos = 1;
        if (line.front() == '"') {
            bool closed = false;
            while (pos < line.size() && !closed) {
                const char c = line[pos++];
                if (c == '\\' && pos < line.size())
                    name += line[pos++];
                else if (c == '"')
                    closed = true;
                else
                    name += c;
            }
            if (!closed)
                syntaxError();
        }
        // Blanks may stand on either side of '='.
        pos = SkipBlanks(line, pos);
        if (pos >= line.size() || line[pos] != '=')
            syntaxError();
        const std::string_view data = std::string_view(line).substr(SkipBlanks(line, pos + 1));

        if (data.starts_with('"')) {
            // The first and last characters are dropped as quotes without checking the last one;
            // escapes are then undone.
            WriteString(name, Unescape(data.size() >= 2 ? data.substr(1, data.size() - 2) : ""));
            continue;
        }
        // The type word ends at a blank, '(' or ':' and is compared without case, so
        // "DWORD:0000002a" writes 42.
        const std::size_t wordEnd = data.find_first_of(" (:");
        const std::string_view word = data.substr(0, wordEnd);
        if (SameTextAscii(word, "dword")) {
            if (wordEnd == std::string_view::npos || data[wordEnd] != ':')
                syntaxError();
            WriteInteger(name, ParseDwordDigits(data.substr(wordEnd + 1)));
        } else if (SameTextAscii(word, "hex")) {
            // Plain "hex:" is REG_BINARY; "hex(2):" takes the number in the parentheses as the
            // type, and ':' must follow ')' directly.
            uint32_t type = REG_BINARY;
            std::size_t colon = wordEnd;
            if (colon != std::string_view::npos && data[colon] == '(') {
                const std::size_t close = data.find(')', colon);
                if (close == std::string_view::npos)
                    syntaxError();
                type = ParseTypeNumber(data.substr(colon + 1, close - colon - 1));
                colon = close + 1;
            }
            if (colon >= data.size() || data[colon] != ':')
                syntaxError();
            const std::string bytes = DecodeBytes(data.substr(colon + 1));
            WriteTypedBinaryData(name, type, bytes.data(), static_cast<int32_t>(bytes.size()));
        } else {
            syntaxError();
        }
    }
    if (const uint32_t rc = batch.commit())
        throw EExRegistryException(rc, "Unable to import the registry file");
}
