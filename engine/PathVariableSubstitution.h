#pragma once
// The replacement step shared by plug-in variable resolving and line substitution.
#include "common/StringList.h"
#include "engine/PathVariables.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The value as it goes into a line.
std::string InsertableValue(std::string_view value, VariableInsertion insertion);
// "%k%" for plug-in variable k (counting from 1).
std::string PluginVariableToken(int number);

// An ordered set of name -> value replacements, applied one after the other to a line.
class TVariableReplacements {
public:
    void Add(std::string name, std::string value);
    // Every line of the global list, in list order, with the value of the first line of its name.
    void AddGlobals(const TStringList& globalVars, VariableInsertion insertion);
    std::string ApplyTo(std::string line) const;
    // As ApplyTo, but nothing once the line would grow past `limit` characters (bytes).
    std::optional<std::string> ApplyWithin(std::string line, std::size_t limit) const;

private:
    struct Replacement {
        std::string name;
        std::string value;
        bool simple = false; // "%NAME%" without an inner "%": `key` is its folded form
        std::u32string key;
    };
    std::vector<Replacement> replacements_;
};
