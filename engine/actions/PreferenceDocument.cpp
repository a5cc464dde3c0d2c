/*
 * Holds a browser preference file as an ordered JSON tree and addresses its members by dotted
 * keys. Load reads at most kMaxPreferenceFileBytes and parses through ParsePreferenceJson.
 * ReadText, SetText and Remove each walk the names that SplitKey yields, and Move is built from
 * those three. Save writes the tree back through PreferenceJsonText. Read, parse and write
 * failures all raise EPreferenceFileError, with the path in front of the reason.
 */
#include "engine/actions/PreferenceDocument.h"

#include "engine/actions/PreferenceJson.h"
#include "platform/errors/WinError.h"

#include <optional>
#include <utility>
#include <vector>

namespace {

// Splits at every dot and keeps empty pieces. For example, "a.b" gives "a" and "b"; "a..b" gives
// "a", "" and "b"; an empty key gives one empty name. The last substr runs to npos, so it takes
// the rest of the key.
std::vector<std::string> SplitKey(std::string_view dottedKey) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = dottedKey.find('.', start);
        names.emplace_back(dottedKey.substr(start, dot - start));
        if (dot == std::string_view::npos)
            return names;
        start = dot + 1;
    }
}

} // namespace

TPreferenceDocument TPreferenceDocument::Load(platform::Machine& machine, const std::string& path) {
    std::string bytes;
    if (!machine.files().readFile(path, bytes, kMaxPreferenceFileBytes))
        throw EPreferenceFileError(path + ": " +
                                   platform::SysErrorMessage(platform::GetLastError()));
    std::string error;
    std::optional<nlohmann::ordered_json> root = ParsePreferenceJson(bytes, error);
    if (!root)
        throw EPreferenceFileError(path + ": " + error);
    TPreferenceDocument document;
    document.FRoot = std::move(*root);
    return document;
}

// A member that is missing, null, or behind a non-object answers empty, so these cases can't be
// told apart from an empty string. A number such as 5 answers "5".
std::string TPreferenceDocument::ReadText(std::string_view dottedKey) const {
    const nlohmann::ordered_json* node = &FRoot;
    for (const std::string& name : SplitKey(dottedKey)) {
        if (!node->is_object())
            return {};
        const auto member = node->find(name);
        if (member == node->end())
            return {};
        node = &*member;
    }
    if (node->is_string())
        return node->get<std::string>();
    return node->is_null() ? std::string() : PreferenceJsonText(*node);
}

// New members start as null and are made objects on the way. For example, SetText("a.b", "x") on
// {} gives {"a":{"b":"x"}}. An existing object at the end is replaced whole by the string.
void TPreferenceDocument::SetText(std::string_view dottedKey, const std::string& text) {
    nlohmann::ordered_json* node = &FRoot;
    for (const std::string& name : SplitKey(dottedKey)) {
        if (node->is_null())
            *node = nlohmann::ordered_json::object();
        if (!node->is_object())
            throw EPreferenceFileError("not an object on the way to " + std::string(dottedKey));
        node = &(*node)[name];
    }
    *node = text;
}

// The parents are tested with contains before operator[], so a missing path stays a no-op and
// creates nothing.
void TPreferenceDocument::Remove(std::string_view dottedKey) {
    const std::vector<std::string> names = SplitKey(dottedKey);
    nlohmann::ordered_json* node = &FRoot;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        if (!node->is_object() || !node->contains(names[i]))
            return;
        node = &(*node)[names[i]];
    }
    if (node->is_object())
        node->erase(names.back());
}

// The order of steps matters. A missing source writes "" into toKey, {"a":5} becomes {"b":"5"},
// and when both keys are the same the member ends up removed.
void TPreferenceDocument::Move(std::string_view fromKey, std::string_view toKey) {
    const std::string text = ReadText(fromKey);
    SetText(toKey, text);
    Remove(fromKey);
}

void TPreferenceDocument::Save(platform::Machine& machine, const std::string& path) const {
    const std::string bytes = PreferenceJsonText(FRoot);
    if (!machine.files().writeFile(path, bytes))
        throw EPreferenceFileError(path + ": " +
                                   platform::SysErrorMessage(platform::GetLastError()));
}
