#pragma once
// The log texts with "%s" placeholders ("Kopiere Datei %s nach %s"), filled in order.
#include <initializer_list>
#include <string>
#include <string_view>

inline std::string FormatMessageText(std::string_view pattern,
                                     std::initializer_list<std::string_view> values) {
    std::string out;
    auto value = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' &&
            value != values.end()) {
            out += *value++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}
