/*
 * Converts between preference-file text and an ordered JSON tree. ParsePreferenceJson feeds the
 * library's event parser into TDocumentBuilder, which places each value into the innermost open
 * container and refuses a container beyond kMaxPreferenceDepth. A float whose dumped form differs
 * from its source text is stored as that text in a binary node. Write prints the tree without
 * whitespace: keys and plain values go through dump with ASCII escaping, and binary nodes are
 * appended byte for byte.
 */
#include "engine/actions/PreferenceJson.h"

#include <utility>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// Builds the document from the parser's events (the parser itself keeps no recursion), counting
// the open objects and arrays.
class TDocumentBuilder {
public:
    explicit TDocumentBuilder(Json& root) : FRoot(root) {}

    bool null() { return Put(nullptr); }
    bool boolean(bool value) { return Put(value); }
    bool number_integer(Json::number_integer_t value) { return Put(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return Put(value); }
    // This keeps the number's original spelling whenever the library would write it differently.
    // For example, "1.5" dumps back as "1.5" and stays a float, while "1E5" would dump as another
    // text and so is kept as its own bytes.
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        Json number = value;
        if (number.dump() == text)
            return Put(std::move(number));
        return Put(Json::binary(Json::binary_t::container_type(text.begin(), text.end())));
    }
    bool string(Json::string_t& value) { return Put(std::move(value)); }
    bool binary(Json::binary_t&) { return false; } // JSON text has none
    bool start_object(std::size_t) { return Open(Json::object()); }
    // operator[] on an ordered object appends a null member, or returns the existing one. A
    // repeated name therefore keeps its first position and takes the later value.
    bool key(Json::string_t& name) {
        FMember =
            &(*FOpen.back())[name]; // a repeated name: the last value wins, as the browser reads it
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(Json::array()); }
    bool end_array() { return Close(); }
    // Returning false ends the parse. A depth refusal in Open returns false itself, so the text it
    // stored in FError stays.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        FError = e.what();
        return false;
    }

    const std::string& Error() const { return FError; }

private:
    // The pointers held in FOpen stay valid for a reason. Only the innermost container ever grows,
    // and none of its elements is open, so a reallocation moves no open container. FMember is
    // likewise set by key() immediately before its value arrives.
    Json* Place(Json&& value) {
        if (FOpen.empty()) {
            FRoot = std::move(value);
            return &FRoot;
        }
        Json& parent = *FOpen.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        *FMember = std::move(value);
        return FMember;
    }
    bool Put(Json&& value) {
        Place(std::move(value));
        return true;
    }
    // The check runs before the container is placed. With 200 containers open, the 201st is
    // refused.
    bool Open(Json&& container) {
        if (FOpen.size() >= kMaxPreferenceDepth) {
            FError = "nested deeper than " + std::to_string(kMaxPreferenceDepth) + " levels";
            return false;
        }
        FOpen.push_back(Place(std::move(container)));
        return true;
    }
    bool Close() {
        FOpen.pop_back();
        return true;
    }

    Json& FRoot;
    std::vector<Json*> FOpen; // the open objects and arrays, innermost last
    Json* FMember = nullptr;  // the member of the innermost object whose value comes next
    std::string FError;
};

void Write(const Json& node, std::string& out) {
    switch (node.type()) {
    case Json::value_t::object: {
        out += '{';
        for (auto member = node.begin(); member != node.end(); ++member) {
            if (member != node.begin())
                out += ',';
            out += Json(member.key()).dump(-1, ' ', true);
            out += ':';
            Write(member.value(), out);
        }
        out += '}';
        break;
    }
    case Json::value_t::array:
        out += '[';
        for (std::size_t i = 0; i < node.size(); ++i) {
            if (i)
                out += ',';
            Write(node[i], out);
        }
        out += ']';
        break;
    case Json::value_t::binary: // a number as it was read
        out.append(node.get_binary().begin(), node.get_binary().end());
        break;
    // Strings, booleans, null, integers, and floats that kept their form take the library's own
    // text.
    default:
        out += node.dump(-1, ' ', true);
    }
}

} // namespace

// When the parse fails, the partly built document is discarded.
std::optional<Json> ParsePreferenceJson(std::string_view text, std::string& error) {
    Json document;
    TDocumentBuilder builder(document);
    if (!Json::sax_parse(text, &builder)) {
        error = builder.Error();
        return std::nullopt;
    }
    return document;
}

std::string PreferenceJsonText(const Json& node) {
    std::string text;
    Write(node, text);
    return text;
}
