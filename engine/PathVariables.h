#pragma once
// The path variables of the script engine: the global list ("%APPDATA%=C:\Users\..."), built
// from the machine's special folders, a few registry look-ups and the engine's own folder; the
// plug-in variables "Var1", "Var2"... (registry values, INI values, folders and files the user
// picks, or texts built from earlier variables); and their substitution into plug-in lines.
//
// TMagicCleaner owns one TPathVariables and delegates BuildGlobalVars, OwnPath,
// SetUserDefinedPath, AddGlobalVar, ResolveGlobalVar, ResolvePluginVars and SubstituteVars to
// it. Nothing here reports through the engine's events.
#include "common/Exceptions.h"
#include "common/StringList.h"
#include "platform/machine/Machine.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// What ResolveGlobalVar answers for a name that is missing or has an empty value; never a path.
inline constexpr std::string_view UnresolvedGlobalVar = "(((888";

// The longest text a plug-in variable may stand for (the limit of Windows' own strings); a
// longer one counts as not resolved. Values that refer to one another could otherwise double
// with every variable and fill the memory.
inline constexpr std::size_t MaxVariableLength = 32767;

// A plug-in variable line that cannot be resolved: "Fehler in Variablenliste", "Variable hat
// falschen Aufbau " + source, or a registry value that is no string.
class EPathVariableError : public ETralvineException {
public:
    using ETralvineException::ETralvineException;
};

// The dialogs of "ASKPATH|caption|root folder" and "ASKFile|title|initial folder". The host
// sets them; each answers false when the user cancels. Without a prompt the answer is a cancel.
struct TVariablePrompt {
    std::function<bool(const std::string& caption, const std::string& rootFolder,
                       std::string& folder)>
        AskPath;
    std::function<bool(const std::string& title, const std::string& initialFolder,
                       std::string& file)>
        AskFile;
};

// How a variable's value goes into a line.
enum class VariableInsertion {
    AsIs,               // action and indicator lines, wildcard protected items
    DoubledBackslashes, // every "\" of the value doubled
    RegexLiteral,       // lower-cased (as the protection test searches), metacharacters escaped
};

class TPathVariables {
public:
    // `ownPath`: the folder of the engine's program, with trailing backslash (Windows path).
    // Builds the global list.
    TPathVariables(platform::Machine& machine, std::string ownPath);

    const TStringList& GlobalVars() const { return FGlobalVars; }
    // Clears and refills the global list (16 steps, sorted at the end).
    void BuildGlobalVars();

    const std::string& OwnPath() const { return FOwnPath; }
    // Stores the folder and rebuilds the list, so "%OWN%" and "%USERDEF%" follow it.
    void SetOwnPath(std::string value);
    const std::string& UserDefinedPath() const { return FUserDef; }
    // Stores the folder and sets (or, when empty, removes) the "%USERDEF%" line. Always true.
    bool SetUserDefinedPath(const std::string& inUserPath);
    // Appends the NAME=VALUE line unless the list holds an equal line (ignoring case).
    void AddGlobalVar(const std::string& inGlobalVar);
    // The value of the first line named `identifier` ("%TEMP%", any case), or "(((888" when
    // there is none or its value is empty.
    std::string ResolveGlobalVar(std::string_view identifier) const;

    const TVariablePrompt& Prompt() const { return FPrompt; }
    void SetPrompt(TVariablePrompt prompt) { FPrompt = std::move(prompt); }

    // Resolves the plug-in variable list in place against the global list. False at the first
    // line that resolves to an empty value or to one longer than MaxVariableLength (later lines
    // stay as read); raises
    // EPathVariableError for an empty line or a three-piece line of unknown source.
    bool ResolvePluginVars(TStringList& pluginVars);
    // Replaces "%1%", "%2%"... and then every global name in every line, ignoring case.
    // `escapeBackslashes` doubles the backslashes of each inserted value. Answers false when a
    // line would grow past the length limit (that line stays as it was).
    bool SubstituteVars(TStringList& lines, const TStringList& pluginVars,
                        bool escapeBackslashes) const;
    bool SubstituteVars(TStringList& lines, const TStringList& pluginVars,
                        VariableInsertion insertion) const;
    // The "Protect" lines of a plug-in: with `patternMatching` the lines are regular expressions
    // and each value goes in as a lower-cased literal (RegexLiteral; the author's own text keeps
    // its case, so escapes such as "\D" keep their meaning); otherwise they are wildcard lines
    // and values go in as they are.
    bool SubstituteProtectLines(TStringList& lines, const TStringList& pluginVars,
                                bool patternMatching) const;

private:
    platform::Machine& machine_;
    TStringList FGlobalVars;
    std::string FOwnPath;
    std::string FUserDef;
    TVariablePrompt FPrompt;
};

// The resolving and substitution steps over explicit lists, for callers without an object.
bool ResolvePluginVars(platform::Machine& machine, TStringList& pluginVars,
                       const TStringList& globalVars, const TVariablePrompt& prompt);
bool SubstituteVars(TStringList& lines, const TStringList& globalVars,
                    const TStringList& pluginVars, VariableInsertion insertion);
