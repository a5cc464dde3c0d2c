#pragma once
// Protected items: the plug-in lines naming files, folders and registry keys that no action of
// the plug-in may touch. ConvertProtectList turns each wildcard line into one regular
// expression; IsProtected tests a path or key against a list of them (PCRE2, UTF mode, JIT when
// available). A plug-in with PatternMatching writes the expressions itself and skips the
// conversion.
//
// Line forms (lower-cased, split at "|" with trimming):
//   kind|target            kind "path", "file" or "reg" (tested on the beginning); target a path
//                          with "*" and "?"
//   kind|folder|mask;mask  names matched in the folder ("file") or in it and below ("path",
//                          "reg")
#include "common/Exceptions.h"
#include "common/StringList.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// One mask as a regular expression: "*" inside a mask matches within one name part, a final
// "*" anything; "?" one optional character, or at the very start of the expression any first
// character (a drive letter); every other character literally.
std::string WildcardToRegex(std::string_view mask);
// The expression of one protected-item line; nothing when the line is invalid.
std::optional<std::string> ConvertProtectLine(std::string_view line);
// Replaces every line by its expression, stopping at the first invalid line (the list then
// holds the expressions before it). True when every line converted; an empty list is true.
bool ConvertProtectList(TStringList& list);

// Why a protected-item expression does not compile: the regular-expression library's message
// and the byte offset in the expression where it stopped.
struct ProtectedPatternError {
    std::string message;
    std::size_t offset = 0;
};
// Compiles the expression as the protection test does; nothing when it is valid.
std::optional<ProtectedPatternError> CheckProtectedPattern(std::string_view pattern);

// An expression of the list that is no valid regular expression; raised to the executor that
// asked, with the library's message.
class EProtectedItemPattern : public ETralvineException {
public:
    using ETralvineException::ETralvineException;
};

// Tests texts against a list of expressions. The list is compiled once and kept until a list
// with other content is asked for.
class TProtectedItems {
public:
    // `onIsProtectedItem` receives the text (as given) of every match; may be empty.
    explicit TProtectedItems(std::function<void(const std::string&)> onIsProtectedItem = {});
    ~TProtectedItems();
    TProtectedItems(const TProtectedItems&) = delete;
    TProtectedItems& operator=(const TProtectedItems&) = delete;

    void SetOnIsProtectedItem(std::function<void(const std::string&)> handler) {
        onIsProtectedItem_ = std::move(handler);
    }

    // ConvertProtectList, then compiles the converted list.
    bool ConvertProtectList(TStringList& list);
    // True when the lower-cased text holds a non-empty match of one of the list's expressions;
    // raises the event with the text. False for an empty text or a missing or empty list.
    // Raises EProtectedItemPattern when it reaches an invalid expression.
    bool IsProtected(const std::string& text, const TStringList* list);
    bool IsProtected(const std::string& text, const TStringList& list) {
        return IsProtected(text, &list);
    }

private:
    class CompiledList;
    const CompiledList& compiled(const TStringList& list);

    std::function<void(const std::string&)> onIsProtectedItem_;
    std::unique_ptr<CompiledList> compiled_;
    std::string lowered_; // the tested text, lower-cased (kept to spare an allocation per test)
};
