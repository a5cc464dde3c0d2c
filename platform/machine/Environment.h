#pragma once
// A process environment as Windows keeps it: names compare without regard to case and keep the
// spelling they were first set with; expansion follows ExpandEnvironmentStrings.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class Environment {
public:
    std::optional<std::string> get(std::string_view name) const;
    // Sets or replaces a variable; no value removes it. An empty name or one holding "=" is
    // refused (false), as SetEnvironmentVariable refuses it.
    bool set(std::string_view name, std::optional<std::string_view> value);

    // %NAME% becomes the variable's value (names ignoring case). An unknown or empty name stays
    // as written with its percent signs, a lone "%" stays, and values are not expanded again.
    std::string expand(std::string_view text) const;

    // NAME=VALUE pairs in the order of the environment block (names ignoring case).
    std::vector<std::pair<std::string, std::string>> variables() const;

private:
    struct Entry {
        std::string name;
        std::string value;
    };
    std::map<std::string, Entry> entries_; // by upper-case name
};

} // namespace platform
