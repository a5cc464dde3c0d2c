/*
 * Stores variables in a map keyed by the upper-cased name, while each entry keeps the spelling it
 * was first set with. get, set and expand all look names up through that key. variables lists the
 * entries in key order.
 */
#include "platform/machine/Environment.h"

#include "common/Text.h"

namespace platform {

std::optional<std::string> Environment::get(std::string_view name) const {
    auto it = entries_.find(AnsiUpperCase(name));
    if (it == entries_.end())
        return std::nullopt;
    return it->second.value;
}

bool Environment::set(std::string_view name, std::optional<std::string_view> value) {
    if (name.empty() || name.find('=') != std::string_view::npos)
        return false;
    std::string key = AnsiUpperCase(name);
    if (!value) {
        // Removing a name that is not there still answers true.
        entries_.erase(key);
        return true;
    }
    auto it = entries_.find(key);
    // Replacing keeps the stored spelling: set("Path") after set("PATH") leaves the name as PATH.
    if (it == entries_.end())
        entries_.emplace(std::move(key), Entry{std::string(name), std::string(*value)});
    else
        it->second.value = std::string(*value);
    return true;
}

std::string Environment::expand(std::string_view text) const {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] != '%') {
            out += text[pos++];
            continue;
        }
        auto close = text.find('%', pos + 1);
        if (close != std::string_view::npos) {
            // An empty name, where close directly follows pos, is never replaced. For "%X%Y%" with
            // only Y set, the first "%" and the X are kept as written, then "%Y%" gives Y's value.
            if (auto value = get(text.substr(pos + 1, close - pos - 1)); value && close > pos + 1) {
                out += *value;
                pos = close + 1;
                continue;
            }
        }
        // Not a known variable: keep the percent sign; the closing one may open the next name.
        out += '%';
        ++pos;
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> Environment::variables() const {
    std::vector<std::pair<std::string, std::string>> all;
    all.reserve(entries_.size());
    for (const auto& [key, entry] : entries_)
        all.emplace_back(entry.name, entry.value);
    return all;
}

} // namespace platform
