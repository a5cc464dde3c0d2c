// Trimming, case changes and case-insensitive comparison and search.
#include "common/Text.h"

#include "common/UnicodeCase.h"

#include <vector>

namespace {

// The cast to unsigned char keeps bytes of 0x80 and above out of the trimmed range even where char
// is signed. Multi-byte UTF-8 sequences consist only of such bytes, so only ASCII controls and the
// space are trimmed.
bool isTrimmed(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// Adding 32 moves 'A' (65) to 'a' (97); every other byte, including UTF-8 bytes, passes through
// unchanged.
char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Maps every valid character through `map`; invalid bytes are kept unchanged.
template <class Map> std::string mapChars(std::string_view s, Map map) {
    std::string out;
    out.reserve(s.size());
    // DecodeForCompare advances pos, which is what ends the loop; start remembers where the
    // character began, so the byte there can be copied as it was.
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t start = pos;
        const char32_t c = DecodeForCompare(s, pos);
        if (c >= kInvalidByteBase)
            out += s[start];
        else
            AppendUtf8(out, map(c));
    }
    return out;
}

// A text as folded characters, each with the byte offset where it starts (and one extra
// offset for the end), for searches that answer byte positions.
struct FoldedText {
    std::vector<char32_t> chars;
    // Holds one entry more than chars: the last is s.size(), so a character index equal to
    // chars.size() still maps to a byte offset.
    std::vector<std::size_t> offsets;
};

// Offsets stay relative to the whole of s even when from is above zero, so callers can answer them
// as positions in the original text.
FoldedText fold(std::string_view s, std::size_t from = 0) {
    FoldedText f;
    for (std::size_t pos = from; pos < s.size();) {
        f.offsets.push_back(pos);
        f.chars.push_back(FoldChar(DecodeForCompare(s, pos)));
    }
    f.offsets.push_back(s.size());
    return f;
}

} // namespace

std::string TrimLeft(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size() && isTrimmed(s[b]))
        ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
    std::size_t e = s.size();
    while (e > 0 && isTrimmed(s[e - 1]))
        --e;
    return std::string(s.substr(0, e));
}

std::string_view TrimView(std::string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && isTrimmed(s[b]))
        ++b;
    // This loop stops at b, so an all-blank text gives an empty view instead of moving e below b;
    // "  ab \n" gives "ab".
    while (e > b && isTrimmed(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

std::string Trim(std::string_view s) {
    return std::string(TrimView(s));
}

std::string LowerCaseAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = asciiLower(c);
    return out;
}

std::string UpperCaseAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = asciiUpper(c);
    return out;
}

std::string AnsiLowerCase(std::string_view s) {
    if (isAscii(s))
        return LowerCaseAscii(s);
    return mapChars(s, ToLowerChar);
}

std::string AnsiUpperCase(std::string_view s) {
    if (isAscii(s))
        return UpperCaseAscii(s);
    return mapChars(s, ToUpperChar);
}

// Bytes are compared unsigned after lowering, so bytes of 0x80 and above sort after all ASCII.
// When one text is a prefix of the other the shorter sorts first: "ab" against "ABC" gives -1.
int CompareTextAscii(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(asciiLower(a[i]));
        const auto cb = static_cast<unsigned char>(asciiLower(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int AnsiCompareText(std::string_view a, std::string_view b) {
    std::size_t pa = 0;
    std::size_t pb = 0;
    while (pa < a.size() && pb < b.size()) {
        char32_t ca;
        char32_t cb;
        // ASCII fast path: most plug-in keys are plain ASCII.
        const auto ba = static_cast<unsigned char>(a[pa]);
        const auto bb = static_cast<unsigned char>(b[pb]);
        // The fast path is taken only when both current bytes are ASCII; otherwise both sides are
        // decoded and folded.
        if (ba < 0x80 && bb < 0x80) {
            ca = static_cast<unsigned char>(asciiLower(a[pa++]));
            cb = static_cast<unsigned char>(asciiLower(b[pb++]));
        } else {
            ca = FoldChar(DecodeForCompare(a, pa));
            cb = FoldChar(DecodeForCompare(b, pb));
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    const bool aDone = pa >= a.size();
    const bool bDone = pb >= b.size();
    return aDone == bDone ? 0 : (aDone ? -1 : 1);
}

// No folding here: code points are compared as decoded, so "A" (65) sorts before "a" (97).
int AnsiCompareStr(std::string_view a, std::string_view b) {
    std::size_t pa = 0;
    std::size_t pb = 0;
    while (pa < a.size() && pb < b.size()) {
        const char32_t ca = DecodeForCompare(a, pa);
        const char32_t cb = DecodeForCompare(b, pb);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    const bool aDone = pa >= a.size();
    const bool bDone = pb >= b.size();
    return aDone == bDone ? 0 : (aDone ? -1 : 1);
}

bool StartsTextAscii(std::string_view prefix, std::string_view s) {
    return s.size() >= prefix.size() && CompareTextAscii(prefix, s.substr(0, prefix.size())) == 0;
}

bool EndsTextAscii(std::string_view suffix, std::string_view s) {
    return s.size() >= suffix.size() &&
           CompareTextAscii(suffix, s.substr(s.size() - suffix.size())) == 0;
}

std::size_t FindTextAscii(std::string_view haystack, std::string_view needle, std::size_t from) {
    if (from > haystack.size())
        return std::string_view::npos;
    // A plain scan trying the needle at each byte position; an empty needle matches at from, even
    // when from equals the size.
    for (std::size_t i = from; i + needle.size() <= haystack.size(); ++i)
        if (CompareTextAscii(haystack.substr(i, needle.size()), needle) == 0)
            return i;
    return std::string_view::npos;
}

std::size_t FindTextIgnoreCase(std::string_view haystack, std::string_view needle,
                               std::size_t from) {
    if (from > haystack.size())
        return std::string_view::npos;
    if (needle.empty())
        return from;
    // Only the part from `from` on is folded. Matching runs over whole characters, so a match
    // never starts inside a multi-byte sequence, and offsets turns the character index back into
    // bytes: in "éXb" the needle "xb" matches at character 1, byte 2.
    const FoldedText h = fold(haystack, from);
    const FoldedText n = fold(needle);
    const std::size_t hn = h.chars.size();
    const std::size_t nn = n.chars.size();
    for (std::size_t i = 0; i + nn <= hn; ++i) {
        std::size_t k = 0;
        while (k < nn && h.chars[i + k] == n.chars[k])
            ++k;
        if (k == nn)
            return h.offsets[i];
    }
    return std::string_view::npos;
}

std::string ReplaceAllIgnoreCase(std::string_view s, std::string_view from, std::string_view to) {
    if (from.empty())
        return std::string(s);
    const FoldedText h = fold(s);
    const FoldedText n = fold(from);
    const std::size_t hn = h.chars.size();
    const std::size_t nn = n.chars.size();
    std::string out;
    out.reserve(s.size());
    std::size_t copiedUpTo = 0; // character index
    // After a match i jumps past it, so matches never overlap: replacing "aa" by "b" in "aaa"
    // gives "b", then copies the last "a", answering "ba".
    for (std::size_t i = 0; i + nn <= hn;) {
        std::size_t k = 0;
        while (k < nn && h.chars[i + k] == n.chars[k])
            ++k;
        if (k == nn) {
            // Unmatched stretches are copied from the original bytes, so they keep their case.
            out.append(s.substr(h.offsets[copiedUpTo], h.offsets[i] - h.offsets[copiedUpTo]));
            out.append(to);
            i += nn;
            copiedUpTo = i;
        } else {
            ++i;
        }
    }
    // offsets[copiedUpTo] is valid even when the last match ended the text, thanks to the extra
    // end offset.
    out.append(s.substr(h.offsets[copiedUpTo]));
    return out;
}

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
    // Without this check find would match the empty text at pos again and again, and the loop
    // would never end.
    if (from.empty())
        return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    for (std::size_t hit; (hit = s.find(from, pos)) != std::string_view::npos;
         pos = hit + from.size()) {
        out.append(s.substr(pos, hit - pos));
        out.append(to);
    }
    out.append(s.substr(pos));
    return out;
}
