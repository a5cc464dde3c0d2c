/*
 * Turns a FindFirstFile mask into a pattern with the DOS wildcard forms once, then matches each
 * name against it by memoised recursion over pairs of pattern and name positions. Mask and name
 * are both folded with FoldFileName and decoded from UTF-8 first, so comparison goes code point by
 * code point without regard to case; "*" and "*.*" skip all of this.
 */
#include "platform/files/WildcardMask.h"

#include "common/Text.h"
#include "platform/files/NameFolding.h"

#include <vector>

namespace platform {
namespace {

// The forms the Win32 layer hands to the file system for "?", "*" before a dot, and a dot
// before a wildcard or at the end (DOS_QM, DOS_STAR, DOS_DOT).
constexpr char32_t DosQm = U'>';
constexpr char32_t DosStar = U'<';
constexpr char32_t DosDot = U'"';

std::u32string Decode(std::string_view text) {
    std::u32string result;
    result.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
        result += DecodeUtf8(text, pos);
    return result;
}

class Matcher {
public:
    Matcher(const std::u32string& pattern, const std::u32string& name)
        : p_(pattern), n_(name), memo_((p_.size() + 1) * (n_.size() + 1), -1),
          lastDot_(name.rfind(U'.')) {}

    bool match(std::size_t pi, std::size_t ni) {
        // memo_ has one cell for each pair, -1 until computed, so each pair is worked out once and
        // a mask with many stars costs at most (pattern length + 1) × (name length + 1) steps.
        int8_t& seen = memo_[pi * (n_.size() + 1) + ni];
        if (seen < 0)
            seen = compute(pi, ni) ? 1 : 0;
        return seen == 1;
    }

private:
    bool compute(std::size_t pi, std::size_t ni) {
        if (pi == p_.size())
            return ni == n_.size();
        const bool atEnd = ni == n_.size();
        switch (p_[pi]) {
        case U'*':
            return match(pi + 1, ni) || (!atEnd && match(pi, ni + 1));
        case DosStar: // any run that does not take the name's last dot
            // For "*.txt", read as "<.txt", on "a.b.txt" (last dot at 3) the run can take "a.b"
            // but not the dot at 3, which "." must then match; with no dot lastDot_ is npos and
            // any run is allowed.
            return match(pi + 1, ni) || (!atEnd && ni != lastDot_ && match(pi, ni + 1));
        case DosQm:
            // "file?.txt" becomes "file>.txt" and so also matches "file.txt": at the dot the whole
            // run of DosQm matches nothing.
            if (atEnd || n_[ni] == U'.') {
                std::size_t next = pi;
                while (next < p_.size() && p_[next] == DosQm)
                    ++next;
                return match(next, ni);
            }
            return match(pi + 1, ni + 1);
        case DosDot:
            if (atEnd)
                return match(pi + 1, ni);
            return n_[ni] == U'.' && match(pi + 1, ni + 1);
        default:
            return !atEnd && n_[ni] == p_[pi] && match(pi + 1, ni + 1);
        }
    }

    const std::u32string& p_;
    const std::u32string& n_;
    std::vector<int8_t> memo_;
    std::size_t lastDot_;
};

} // namespace

WildcardMask::WildcardMask(std::string_view mask) {
    if (mask == "*" || mask == "*.*") {
        everything_ = true;
        return;
    }
    std::u32string raw = Decode(FoldFileName(mask));
    pattern_.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char32_t c = raw[i];
        const char32_t next = i + 1 < raw.size() ? raw[i + 1] : 0;
        if (c == U'?')
            pattern_ += DosQm;
        else if (c == U'.' && (next == U'?' || next == U'*' || next == 0))
            pattern_ += DosDot;
        else if (c == U'*' && next == U'.')
            pattern_ += DosStar;
        else
            pattern_ += c;
    }
}

bool WildcardMask::matches(std::string_view name) const {
    if (everything_)
        return true;
    const std::u32string folded = Decode(FoldFileName(name));
    return Matcher(pattern_, folded).match(0, 0);
}

} // namespace platform
