// TPathVariables: the engine's global path-variable list and its plug-in variable operations.
#include "engine/PathVariables.h"

#include "common/Text.h"

TPathVariables::TPathVariables(platform::Machine& machine, std::string ownPath)
    : machine_(machine), FOwnPath(std::move(ownPath)) {
    BuildGlobalVars();
}

void TPathVariables::SetOwnPath(std::string value) {
    FOwnPath = std::move(value);
    BuildGlobalVars();
}

bool TPathVariables::SetUserDefinedPath(const std::string& inUserPath) {
    FUserDef = inUserPath;
    // The list's set-value rules: replace the first line, append one, or remove it when empty.
    FGlobalVars.SetValue("%USERDEF%", inUserPath);
    return true;
}

void TPathVariables::AddGlobalVar(const std::string& inGlobalVar) {
    for (const TStringList::Item& line : FGlobalVars) {
        if (AnsiSameText(line.text, inGlobalVar))
            return;
    }
    FGlobalVars.Add(inGlobalVar);
}

std::string TPathVariables::ResolveGlobalVar(std::string_view identifier) const {
    const int index = FGlobalVars.IndexOfName(identifier);
    if (index < 0)
        return std::string(UnresolvedGlobalVar);
    std::string value = FGlobalVars.ValueFromIndex(index);
    return value.empty() ? std::string(UnresolvedGlobalVar) : value;
}

bool TPathVariables::ResolvePluginVars(TStringList& pluginVars) {
    return ::ResolvePluginVars(machine_, pluginVars, FGlobalVars, FPrompt);
}

bool TPathVariables::SubstituteVars(TStringList& lines, const TStringList& pluginVars,
                                    bool escapeBackslashes) const {
    return ::SubstituteVars(lines, FGlobalVars, pluginVars,
                            escapeBackslashes ? VariableInsertion::DoubledBackslashes
                                              : VariableInsertion::AsIs);
}

bool TPathVariables::SubstituteVars(TStringList& lines, const TStringList& pluginVars,
                                    VariableInsertion insertion) const {
    return ::SubstituteVars(lines, FGlobalVars, pluginVars, insertion);
}

bool TPathVariables::SubstituteProtectLines(TStringList& lines, const TStringList& pluginVars,
                                            bool patternMatching) const {
    // A wildcard line is converted to an expression later, which escapes every character of
    // the value itself; an expression written by the author needs the value made literal now.
    return ::SubstituteVars(lines, FGlobalVars, pluginVars,
                            patternMatching ? VariableInsertion::RegexLiteral
                                            : VariableInsertion::AsIs);
}
