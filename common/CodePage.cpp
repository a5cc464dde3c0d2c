// ANSI code page conversion. Single-byte code pages (all the Windows ANSI pages except the
// East Asian ones) are converted through a 256-entry table built once from iconv, so that a
// line costs a table lookup per byte; multi-byte pages go through iconv each time.
#include "common/CodePage.h"

#include "common/Text.h"
#include "common/TextFileEncoding.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::atomic<int> gAnsiCodePage{1252};

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

// iconv names to try for a Windows code page number.
std::vector<std::string> iconvNames(int codePage) {
    switch (codePage) {
    case 65001:
        return {"UTF-8"};
    case 936:
        return {"CP936", "GBK"};
    case 949:
        return {"CP949", "UHC"};
    case 950:
        return {"CP950", "BIG5"};
    case 20127:
        return {"ASCII"};
    case 28591:
        return {"ISO-8859-1"};
    default:
        return {"CP" + std::to_string(codePage), "WINDOWS-" + std::to_string(codePage)};
    }
}

iconv_t openIconv(const std::string& to, const std::string& from) {
    return iconv_open(to.c_str(), from.c_str());
}

struct CodePageTable {
    std::string iconvName; // empty: table only (Latin-1 identity when iconv is unusable)
    bool singleByte = true;
    bool utf8 = false;
    std::array<char32_t, 256> toUnicode{};
    std::unordered_map<char32_t, unsigned char> fromUnicode;
};

// Converts one byte with iconv; answers false when the byte has no character, and sets
// `incomplete` when the byte begins a multi-byte character.
bool convertByte(iconv_t cd, unsigned char b, char32_t& out, bool& incomplete) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in = static_cast<char>(b);
    char* inPtr = &in;
    std::size_t inLeft = 1;
    char32_t buffer[4];
    char* outPtr = reinterpret_cast<char*>(buffer);
    std::size_t outLeft = sizeof buffer;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
        incomplete = errno == EINVAL;
        return false;
    }
    if (sizeof buffer - outLeft != sizeof(char32_t))
        return false;
    out = buffer[0];
    return true;
}

std::unique_ptr<CodePageTable> buildTable(int codePage) {
    auto table = std::make_unique<CodePageTable>();
    if (codePage == 65001) {
        table->utf8 = true;
        table->singleByte = false;
        return table;
    }
    for (const std::string& name : iconvNames(codePage)) {
        const iconv_t cd = openIconv("UTF-32LE", name);
        if (cd == kNoIconv)
            continue;
        std::array<bool, 256> defined{};
        for (int b = 0; b < 256 && table->singleByte; ++b) {
            bool incomplete = false;
            defined[b] =
                convertByte(cd, static_cast<unsigned char>(b), table->toUnicode[b], incomplete);
            if (incomplete)
                table->singleByte = false;
        }
        iconv_close(cd);
        table->iconvName = name;
        if (!table->singleByte)
            return table;
        for (int b = 0; b < 256; ++b)
            if (defined[b])
                table->fromUnicode.emplace(table->toUnicode[b], static_cast<unsigned char>(b));
        // Bytes without a character map to U+0000+byte as Windows' best fit does for 1252
        // (0x81 -> U+0081), or to a private-use character when that one is taken, so every
        // byte converts and converts back unchanged.
        for (int b = 0; b < 256; ++b) {
            if (defined[b])
                continue;
            char32_t c = static_cast<char32_t>(b);
            if (table->fromUnicode.count(c) != 0)
                c = 0xF700 + static_cast<char32_t>(b);
            table->toUnicode[b] = c;
            table->fromUnicode.emplace(c, static_cast<unsigned char>(b));
        }
        return table;
    }
    return nullptr;
}

std::unique_ptr<CodePageTable> latin1Table() {
    auto table = std::make_unique<CodePageTable>();
    for (int b = 0; b < 256; ++b) {
        table->toUnicode[b] = static_cast<char32_t>(b);
        table->fromUnicode.emplace(static_cast<char32_t>(b), static_cast<unsigned char>(b));
    }
    return table;
}

// Tables live for the process; a code page iconv does not know uses 1252's table (or Latin-1
// when iconv knows no code page at all).
const CodePageTable& tableFor(int codePage) {
    thread_local int lastCodePage = -1;
    thread_local const CodePageTable* lastTable = nullptr;
    if (codePage == lastCodePage)
        return *lastTable;

    static std::mutex mutex;
    static std::map<int, const CodePageTable*> byCodePage;
    static std::vector<std::unique_ptr<CodePageTable>> tables;
    std::lock_guard lock(mutex);
    const auto known = [&](int cp, auto build) -> const CodePageTable* {
        const auto it = byCodePage.find(cp);
        if (it != byCodePage.end())
            return it->second;
        std::unique_ptr<CodePageTable> table = build();
        if (!table)
            return nullptr;
        tables.push_back(std::move(table));
        return byCodePage[cp] = tables.back().get();
    };
    const CodePageTable* table = known(codePage, [&] { return buildTable(codePage); });
    if (table == nullptr) {
        table = known(1252, [] {
            auto t = buildTable(1252);
            return t ? std::move(t) : latin1Table();
        });
        byCodePage[codePage] = table;
    }
    lastCodePage = codePage;
    lastTable = table;
    return *table;
}

// UTF-8 with every invalid byte replaced by U+FFFD.
std::string sanitizedUtf8(std::string_view s) {
    if (IsValidUtf8(s))
        return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();)
        AppendUtf8(out, DecodeUtf8(s, pos));
    return out;
}

std::string iconvToUtf8(const CodePageTable& table, std::string_view bytes) {
    const iconv_t cd = openIconv("UTF-8", table.iconvName);
    if (cd == kNoIconv)
        return sanitizedUtf8(bytes);
    std::string out;
    out.resize(bytes.size() * 4 + 16);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG)
            break; // cannot happen: 4 output bytes per input byte suffice
        // An invalid or truncated byte becomes U+FFFD ("\xEF\xBF\xBD").
        if (outLeft < 3)
            break;
        std::memcpy(outPtr, "\xEF\xBF\xBD", 3);
        outPtr += 3;
        outLeft -= 3;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

std::string iconvFromUtf8(const CodePageTable& table, std::string_view utf8) {
    const std::string valid = sanitizedUtf8(utf8);
    const iconv_t cd = openIconv(table.iconvName, "UTF-8");
    if (cd == kNoIconv)
        return valid;
    std::string out;
    out.resize(valid.size() * 2 + 16);
    char* in = const_cast<char*>(valid.data());
    std::size_t inLeft = valid.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG || outLeft < 1)
            break; // cannot happen: no code page needs more bytes than UTF-8 plus shifts
        // A character the code page lacks becomes "?".
        *outPtr++ = '?';
        --outLeft;
        std::size_t pos = static_cast<std::size_t>(in - valid.data());
        DecodeUtf8(valid, pos);
        inLeft -= pos - static_cast<std::size_t>(in - valid.data());
        in = const_cast<char*>(valid.data()) + pos;
    }
    if (outLeft > 0) // the final shift sequence of stateful encodings
        iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace

void SetAnsiCodePage(int codePage) {
    gAnsiCodePage = codePage;
}
int AnsiCodePage() {
    return gAnsiCodePage;
}

std::string AnsiToUtf8(std::string_view bytes) {
    return CodePageToUtf8(gAnsiCodePage, bytes);
}
std::string Utf8ToAnsi(std::string_view utf8) {
    return Utf8ToCodePage(gAnsiCodePage, utf8);
}

std::string CodePageToUtf8(int codePage, std::string_view bytes) {
    if (IsAsciiText(bytes))
        return std::string(bytes);
    const CodePageTable& table = tableFor(codePage);
    if (table.utf8)
        return sanitizedUtf8(bytes);
    if (!table.singleByte)
        return iconvToUtf8(table, bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out += c;
        else
            AppendUtf8(out, table.toUnicode[b]);
    }
    return out;
}

std::string Utf8ToCodePage(int codePage, std::string_view utf8) {
    if (IsAsciiText(utf8))
        return std::string(utf8);
    const CodePageTable& table = tableFor(codePage);
    if (table.utf8)
        return sanitizedUtf8(utf8);
    if (!table.singleByte)
        return iconvFromUtf8(table, utf8);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[pos]);
        if (b < 0x80) {
            out += utf8[pos++];
            continue;
        }
        const std::size_t start = pos;
        const char32_t c = DecodeUtf8(utf8, pos);
        const auto it = table.fromUnicode.find(c);
        const bool invalidByte = c == 0xFFFD && pos == start + 1;
        out +=
            (it != table.fromUnicode.end() && !invalidByte) ? static_cast<char>(it->second) : '?';
    }
    return out;
}
