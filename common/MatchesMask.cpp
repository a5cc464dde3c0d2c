// File-name mask matching with "*", "?" and bracketed sets, ignoring case.
#include "common/Text.h"
#include "common/UnicodeCase.h"

#include <vector>

namespace {

// One element of a compiled mask.
struct MaskElement {
    // AnyRun stands for a "*"; matches() answers false for it, because MatchGreedily handles runs
    // through its isRun test instead.
    enum Kind { Literal, AnyOne, AnyRun, Set };
    explicit MaskElement(Kind k) : kind(k) {}
    Kind kind;
    char32_t literal = 0;
    bool negated = false;
    // Bounds come from folded mask characters and compile stores them low first, so "[z-a]" holds
    // the same range as "[a-z]".
    std::vector<std::pair<char32_t, char32_t>> ranges; // folded, inclusive

    bool matches(char32_t c) const {
        switch (kind) {
        case Literal:
            return c == literal;
        case AnyOne:
            return true;
        case Set: {
            bool inSet = false;
            for (const auto& [lo, hi] : ranges)
                if (c >= lo && c <= hi)
                    inSet = true;
            // For "[!...]" the test is flipped, so a negated set matches every character outside
            // its ranges.
            return inSet != negated;
        }
        case AnyRun:
            break;
        }
        return false;
    }
};

// Text and mask both go through the same decode and fold, so comparing folded code points one by
// one ignores case.
std::vector<char32_t> foldedChars(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();)
        out.push_back(FoldChar(DecodeForCompare(s, pos)));
    return out;
}

// Consecutive "*" collapse into one AnyRun, so "a**b" compiles like "a*b" and the matcher keeps a
// single backtrack point per run.
std::vector<MaskElement> compile(const std::vector<char32_t>& m) {
    std::vector<MaskElement> out;
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (m[i] == '*') {
            if (out.empty() || out.back().kind != MaskElement::AnyRun)
                out.emplace_back(MaskElement::AnyRun);
            continue;
        }
        if (m[i] == '?') {
            out.emplace_back(MaskElement::AnyOne);
            continue;
        }
        if (m[i] == '[') {
            // The set ends at the first "]" after "[", so "[]" compiles to an empty set that
            // matches no character, and "[!]" to one that matches every character.
            std::size_t close = i + 1;
            while (close < m.size() && m[close] != ']')
                ++close;
            if (close < m.size()) {
                MaskElement set(MaskElement::Set);
                std::size_t j = i + 1;
                if (j < close && m[j] == '!') {
                    set.negated = true;
                    ++j;
                }
                for (; j < close; ++j) {
                    // A range needs a character after the "-" inside the set: in "[a-]" the test
                    // fails at j=1 (3 < 3 is false), so "a" and "-" become two single characters.
                    if (j + 2 < close && m[j + 1] == '-') {
                        set.ranges.emplace_back(std::min(m[j], m[j + 2]), std::max(m[j], m[j + 2]));
                        j += 2;
                    } else {
                        set.ranges.emplace_back(m[j], m[j]);
                    }
                }
                out.push_back(std::move(set));
                // The loop's ++i then steps past the "]".
                i = close;
                continue;
            }
            // An unclosed "[" is an ordinary character.
        }
        MaskElement literal(MaskElement::Literal);
        literal.literal = m[i];
        out.push_back(std::move(literal));
    }
    return out;
}

// Folds only A-Z; the byte fast path uses it, where both strings are plain ASCII.
char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Greedy matching with one backtrack point at the last "*": linear in practice and never
// exponential. `isRun(p)`: pattern element p is a "*"; `takes(p, t)`: element p matches text
// character t.
template <class IsRun, class Takes>
bool MatchGreedily(std::size_t textSize, std::size_t patternSize, IsRun isRun, Takes takes) {
    // starP and starT remember the last "*" and where its run began; on a mismatch the run takes
    // one more text character and matching resumes after the "*". Tracing "*.txt" against "a.txt":
    // "." fails against "a", the run takes "a" (t=1), then ".txt" matches and p reaches 5.
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starT = 0;
    while (t < textSize) {
        if (p < patternSize && isRun(p)) {
            starP = p++;
            starT = t;
        } else if (p < patternSize && takes(p, t)) {
            ++p;
            ++t;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Stars left at the end match the empty rest, so "abc*" matches "abc".
    while (p < patternSize && isRun(p))
        ++p;
    return p == patternSize;
}

bool IsPlainAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
    // A name and a mask of ASCII only without sets, as a walk over many files compares them,
    // are matched on their bytes without building anything.
    if (IsPlainAscii(name) && IsPlainAscii(mask) && mask.find('[') == std::string_view::npos)
        return MatchGreedily(
            name.size(), mask.size(), [&](std::size_t p) { return mask[p] == '*'; },
            [&](std::size_t p, std::size_t t) {
                // In the fast path "?" takes any one byte; masks with "[" never get here, because
                // sets need compiling.
                return mask[p] == '?' || FoldAscii(mask[p]) == FoldAscii(name[t]);
            });
    // Any other name or mask is decoded into folded code points and the mask compiled, so
    // non-ASCII letters and sets are handled.
    const std::vector<char32_t> text = foldedChars(name);
    const std::vector<MaskElement> pattern = compile(foldedChars(mask));
    return MatchGreedily(
        text.size(), pattern.size(),
        [&](std::size_t p) { return pattern[p].kind == MaskElement::AnyRun; },
        [&](std::size_t p, std::size_t t) { return pattern[p].matches(text[t]); });
}
