#pragma once
// File-name masks with the rules of FindFirstFile: "*" any run, "?" one character (or none
// before a dot or the end), "*.*" every name (also names without a dot), "*." names without an
// extension, letters compared without regard to case. Short (8.3) names do not exist here, so a
// mask never matches through one.
#include <string>
#include <string_view>

namespace platform {

class WildcardMask {
public:
    explicit WildcardMask(std::string_view mask);
    bool matches(std::string_view name) const;
    bool matchesEverything() const { return everything_; }

private:
    std::u32string pattern_; // folded, with the DOS wildcard forms below
    bool everything_ = false;
};

} // namespace platform
