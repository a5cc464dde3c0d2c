/*
 * Parses Wine's text registry format line by line: a version header, a ";; All keys relative to"
 * line naming the root, bracketed key lines, quoted or @ value lines that may continue over lines
 * ending in a backslash, and # options, of which #time and #link apply to the last key read. Names
 * and string data are unescaped into UTF-16 units, string data is stored as UTF-16LE bytes with a
 * terminating null, and each failure raises EImportError with the file name and line number.
 * ReadWineRegistry reads the whole file before parsing it.
 */
#include "platform/import/WineRegistryFile.h"

#include "common/Text.h"
#include "common/Utf16.h"
#include "platform/files/HostFileCopy.h"
#include "platform/import/ImportError.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace platform {
namespace {

constexpr int64_t kUnixEpochInFileTime = 116444736000000000LL;

class Parser {
public:
    Parser(std::string_view text, const std::string& fileName) : text_(text), file_(fileName) {}

    // The first line must begin with the header; empty lines and other ; lines are skipped, and a
    // line of any other kind fails.
    WineRegistryFile parse() {
        std::string line;
        if (!nextLine(line) || !line.starts_with("WINE REGISTRY Version 2"))
            fail("not a Wine registry file (no \"WINE REGISTRY Version 2\" header)");
        while (nextLine(line)) {
            if (line.empty())
                continue;
            if (line.starts_with(";; All keys relative to ")) {
                // 24 is the length of the prefix just tested.
                root(line.substr(24));
            } else if (line[0] == ';') {
                continue;
            } else if (line[0] == '#') {
                option(line);
            } else if (line[0] == '[') {
                key(line);
            } else if (line[0] == '"' || line[0] == '@') {
                // A value ending in a backslash goes on in the next line, which is trimmed and
                // appended without the backslash; at the end of the file the joined line is parsed
                // as it stands.
                while (!line.empty() && line.back() == '\\') {
                    std::string next;
                    line.pop_back();
                    if (!nextLine(next))
                        break;
                    line += Trim(next);
                }
                value(line);
            } else {
                fail("unexpected line");
            }
        }
        if (result_.root.empty())
            fail("the file does not say which keys it holds (\";; All keys relative to\")");
        return std::move(result_);
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw EImportError(file_ + ":" + std::to_string(lineNumber_) + ": " + what);
    }

    bool nextLine(std::string& line) {
        if (at_ >= text_.size())
            return false;
        // Splits on \n, drops a trailing \r so CRLF files read the same, and counts lines for
        // fail().
        size_t end = text_.find('\n', at_);
        if (end == std::string_view::npos)
            end = text_.size();
        line.assign(text_.substr(at_, end - at_));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // After a last line without a newline, at_ passes the end by one, which the check above
        // treats as the end.
        at_ = end + 1;
        ++lineNumber_;
        return true;
    }

    // A quoted or bracketed text from `pos` (just after the opening character) up to `close`,
    // with Wine's escapes undone, as UTF-16 units; `pos` ends after the closing character.
    std::u16string escapedText(std::string_view line, size_t& pos, char close) {
        std::u16string units;
        while (pos < line.size() && line[pos] != close) {
            char c = line[pos];
            if (c != '\\') {
                // ASCII bytes become one unit each; other characters are decoded from UTF-8 and
                // converted, possibly into two units.
                if (static_cast<unsigned char>(c) < 0x80) {
                    units.push_back(char16_t(c));
                    ++pos;
                } else {
                    std::string utf8;
                    AppendUtf8(utf8, DecodeUtf8(line, pos));
                    units += Utf8ToUtf16(utf8);
                }
                continue;
            }
            if (++pos >= line.size())
                fail("a text ends in the middle of an escape");
            c = line[pos++];
            // \x takes at most four hex digits, so "\x41g" gives "Ag" and "\x00e9" gives one unit.
            if (c == 'x') {
                unsigned value = 0;
                int digits = 0;
                while (digits < 4 && pos < line.size() && HexDigitValue(line[pos]) >= 0) {
                    value = value * 16 + unsigned(HexDigitValue(line[pos++]));
                    ++digits;
                }
                if (digits == 0)
                    fail("\\x without hex digits");
                units.push_back(char16_t(value));
            } else if (c >= '0' && c <= '7') {
                unsigned value = unsigned(c - '0');
                for (int digits = 1;
                     digits < 3 && pos < line.size() && line[pos] >= '0' && line[pos] <= '7';
                     ++digits)
                    value = value * 8 + unsigned(line[pos++] - '0');
                units.push_back(char16_t(value));
            } else {
                // Known letters map to their control characters; any other escaped character
                // stands for itself, so "\\" gives a backslash and "\"" a quote.
                static constexpr std::string_view kFrom = "abefnrtv", kTo = "\a\b\x1b\f\n\r\t\v";
                const size_t known = kFrom.find(c);
                units.push_back(char16_t(known == std::string_view::npos ? c : kTo[known]));
            }
        }
        if (pos >= line.size())
            fail(std::string("missing closing ") + close);
        ++pos;
        return units;
    }

    void root(std::string_view rest) {
        size_t pos = 0;
        // A newline is appended as the closing character, since nextLine has removed every
        // newline; the root text thus runs to the end of the line with escapes undone.
        std::string text = Utf16ToUtf8(escapedText(std::string(rest) + "\n", pos, '\n'));
        if (SameTextAscii(text, "\\Machine")) {
            result_.root = "HKEY_LOCAL_MACHINE";
        } else if (StartsTextAscii("\\User\\", text) && text.size() > 6) {
            result_.root = "HKEY_USERS\\" + text.substr(6);
        } else {
            fail("keys relative to an unknown root " + text);
        }
    }

    void option(std::string_view line) {
        if (line == "#arch=win64") {
            result_.win64 = true;
        } else if (line.starts_with("#time=")) {
            if (result_.keys.empty())
                fail("#time before the first key");
            int64_t time = 0;
            // The hex digits after #time give the key's write time directly, replacing any seconds
            // on its key line.
            for (char c : line.substr(6)) {
                if (HexDigitValue(c) < 0)
                    fail("a #time that is no hex number");
                time = time * 16 + HexDigitValue(c);
            }
            result_.keys.back().writeTime = time;
        } else if (line == "#link") {
            if (result_.keys.empty())
                fail("#link before the first key");
            result_.keys.back().isLink = true;
        }
        // Other options (#class, #arch=win32) say nothing the machine keeps.
    }

    void key(std::string_view line) {
        size_t pos = 1;
        WineRegistryKey key;
        key.path = Utf16ToUtf8(escapedText(line, pos, ']'));
        const std::string rest = Trim(line.substr(pos));
        if (!rest.empty()) {
            // The seconds after the name are scaled to 100-nanosecond units and shifted by
            // kUnixEpochInFileTime; 1 gives kUnixEpochInFileTime + 10000000.
            const auto seconds = TryStrToInt64(rest);
            if (!seconds)
                fail("a key line with text after the name");
            key.writeTime = *seconds * 10000000 + kUnixEpochInFileTime;
        }
        result_.keys.push_back(std::move(key));
    }

    std::string hexBytes(std::string_view text) {
        std::string bytes;
        size_t pos = 0;
        // Bytes are pairs of hex digits separated by any run of commas, spaces or tabs: "01,ff"
        // gives two bytes; a lone digit fails.
        while (pos < text.size()) {
            while (pos < text.size() && (text[pos] == ',' || text[pos] == ' ' || text[pos] == '\t'))
                ++pos;
            if (pos >= text.size())
                break;
            if (pos + 1 >= text.size() || HexDigitValue(text[pos]) < 0 ||
                HexDigitValue(text[pos + 1]) < 0)
                fail("hex data that are no bytes");
            bytes.push_back(char(HexDigitValue(text[pos]) * 16 + HexDigitValue(text[pos + 1])));
            pos += 2;
        }
        return bytes;
    }

    static std::string StringData(const std::u16string& units) {
        std::string bytes;
        for (char16_t u : units) {
            // Low byte first: "ab" gives 61 00 62 00 00 00, the null included.
            bytes.push_back(char(u & 0xFF));
            bytes.push_back(char(u >> 8));
        }
        bytes.append(2, '\0'); // the terminating null the file leaves out
        return bytes;
    }

    void value(std::string_view line) {
        if (result_.keys.empty())
            fail("a value before the first key");
        RegValue value;
        size_t pos = 0;
        // @ is the default value, whose name stays empty.
        if (line[0] == '@') {
            pos = 1;
        } else {
            pos = 1;
            value.name = Utf16ToUtf8(escapedText(line, pos, '"'));
        }
        if (pos >= line.size() || line[pos] != '=')
            fail("a value without \"=\"");
        std::string_view data = line.substr(pos + 1);
        // A plain quoted text is REG_SZ; str(N) gives the type in hex with the same text, e.g.
        // str(2):"%PATH%".
        if (data.starts_with('"')) {
            size_t at = 1;
            value.type = REG_SZ;
            value.data = StringData(escapedText(data, at, '"'));
        } else if (data.starts_with("str(")) {
            const size_t close = data.find("):\"");
            if (close == std::string_view::npos)
                fail("a str( value without its text");
            value.type = parseType(data.substr(4, close - 4));
            size_t at = close + 3;
            value.data = StringData(escapedText(data, at, '"'));
        } else if (data.starts_with("dword:")) {
            const std::string_view digits = data.substr(6);
            if (digits.empty() || digits.size() > 8)
                fail("a dword that is no 32-bit hex number");
            const uint32_t number = parseHex(digits);
            value.type = REG_DWORD;
            value.data = std::string{char(number & 0xFF), char((number >> 8) & 0xFF),
                                     char((number >> 16) & 0xFF), char(number >> 24)};
        } else if (data.starts_with("hex:")) {
            value.type = REG_BINARY;
            value.data = hexBytes(data.substr(4));
        } else if (data.starts_with("hex(")) {
            const size_t close = data.find("):");
            if (close == std::string_view::npos)
                fail("a hex( value without its bytes");
            value.type = parseType(data.substr(4, close - 4));
            value.data = hexBytes(data.substr(close + 2));
        } else {
            fail("value data of an unknown kind");
        }
        result_.keys.back().values.push_back(std::move(value));
    }

    uint32_t parseHex(std::string_view digits) {
        uint32_t number = 0;
        for (char c : digits) {
            if (HexDigitValue(c) < 0)
                fail("a number that is not hex");
            number = number * 16 + uint32_t(HexDigitValue(c));
        }
        return number;
    }

    uint32_t parseType(std::string_view digits) {
        // At most eight digits keep the type within 32 bits.
        if (digits.empty() || digits.size() > 8)
            fail("a value type that is no 32-bit hex number");
        return parseHex(digits);
    }

    // text_ is a view: the text given to ParseWineRegistry must outlive the Parser.
    std::string_view text_;
    std::string file_;
    size_t at_ = 0;
    int lineNumber_ = 0;
    WineRegistryFile result_;
};

} // namespace

WineRegistryFile ParseWineRegistry(std::string_view text, const std::string& fileName) {
    return Parser(text, fileName).parse();
}

WineRegistryFile ReadWineRegistry(const std::filesystem::path& file) {
    // Read without moving the file's access time: the prefix is only looked at.
    const int fd = OpenHostFileForReading(file.string());
    if (fd < 0)
        throw EImportError(file.string() + ": cannot be read: " + std::strerror(errno));
    std::string text;
    char buffer[1 << 16];
    ssize_t got;
    // Reads in 64 KiB chunks until the end of the file or an error.
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(got));
    // errno is saved before close, which could change it.
    const int readError = errno;
    close(fd);
    if (got < 0)
        throw EImportError(file.string() + ": cannot be read: " + std::strerror(readError));
    return ParseWineRegistry(text, file.string());
}

} // namespace platform
