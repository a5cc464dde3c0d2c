// TProtectedItems: tests paths and keys against a compiled protected-item list.
//
// Each expression is compiled once per list (PCRE2, UTF mode, JIT when available). Most texts
// match nothing, so a list of plain expressions also gets one combined expression, searched
// first: when it finds no non-empty match, no single expression has one either, and the text
// is answered without trying them one by one.
#include "engine/ProtectedItems.h"

#include "common/Text.h"
#include "engine/ProtectedItemConversion.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <vector>

namespace {

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

// Paths that are not valid UTF-8 are still searched; invalid sequences match nothing.
constexpr uint32_t kCompileOptions = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;

std::string ErrorText(int code) {
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0)
        return "regular expression error " + std::to_string(code);
    return reinterpret_cast<const char*>(buffer);
}

pcre2_code* CompileRaw(std::string_view pattern, int& errorCode, PCRE2_SIZE& errorOffset) {
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                         kCompileOptions, &errorCode, &errorOffset, nullptr);
}

Code Compile(const std::string& pattern, std::string& error) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = CompileRaw(pattern, errorCode, errorOffset);
    if (!code) {
        error = ErrorText(errorCode) + " at offset " + std::to_string(errorOffset) + " in \"" +
                pattern + "\"";
        return nullptr;
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE); // without JIT the interpreter answers
    return Code(code);
}

// Expressions that cannot change their meaning when they become one alternative among others:
// no verbs, options, groups with special syntax, references or quoting.
bool CanBeCombined(const std::string& pattern) {
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
        const char c = pattern[i];
        const char next = pattern[i + 1];
        if (c == '(' && (next == '*' || next == '?'))
            return false;
        if (c == '\\') {
            if (std::string_view("gkKQ").find(next) != std::string_view::npos ||
                (next >= '0' && next <= '9'))
                return false;
            ++i; // the escaped character
        }
    }
    return true;
}

} // namespace

std::optional<ProtectedPatternError> CheckProtectedPattern(std::string_view pattern) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    if (pcre2_code* code = CompileRaw(pattern, errorCode, errorOffset)) {
        pcre2_code_free(code);
        return std::nullopt;
    }
    return ProtectedPatternError{ErrorText(errorCode), errorOffset};
}

class TProtectedItems::CompiledList {
public:
    explicit CompiledList(const TStringList& list) {
        for (const TStringList::Item& line : list)
            sources_.push_back(line.text);
        bool allCombinable = true;
        for (const std::string& source : sources_) {
            std::string error;
            Code code = Compile(source, error);
            if (!code) {
                // Expressions before an invalid one still protect; reaching it raises.
                firstInvalid_ = codes_.size();
                invalidMessage_ = error;
                allCombinable = false;
                break;
            }
            allCombinable = allCombinable && CanBeCombined(source);
            codes_.push_back(std::move(code));
        }
        matchData_.reset(pcre2_match_data_create(1, nullptr));
        if (allCombinable && sources_.size() > 1)
            buildCombined();
    }

    bool sameContent(const TStringList& list) const {
        if (static_cast<std::size_t>(list.Count()) != sources_.size())
            return false;
        for (std::size_t i = 0; i < sources_.size(); ++i) {
            if (list[static_cast<int>(i)] != sources_[i])
                return false;
        }
        return true;
    }

    // True when an expression has a non-empty first match in the text.
    bool matches(const std::string& lowered) const {
        const auto subject = reinterpret_cast<PCRE2_SPTR>(lowered.data());
        if (combined_ && pcre2_match(combined_.get(), subject, lowered.size(), 0, PCRE2_NOTEMPTY,
                                     matchData_.get(), nullptr) < 0)
            return false;
        for (std::size_t i = 0; i < codes_.size(); ++i) {
            const int rc = pcre2_match(codes_[i].get(), subject, lowered.size(), 0, 0,
                                       matchData_.get(), nullptr);
            if (rc >= 0) {
                const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(matchData_.get());
                if (ovector[1] > ovector[0])
                    return true;
            } else if (rc != PCRE2_ERROR_NOMATCH) {
                throw EProtectedItemPattern(ErrorText(rc) + " in \"" + sources_[i] + "\"");
            }
        }
        if (firstInvalid_ != kNone)
            throw EProtectedItemPattern(invalidMessage_);
        return false;
    }

private:
    void buildCombined() {
        std::string pattern;
        for (const std::string& source : sources_) {
            if (!pattern.empty())
                pattern += '|';
            pattern += "(?:" + source + ")";
        }
        std::string error;
        combined_ = Compile(pattern, error); // not combinable after all: search one by one
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::string> sources_;
    std::vector<Code> codes_;
    std::size_t firstInvalid_ = kNone;
    std::string invalidMessage_;
    Code combined_;
    MatchData matchData_;
};

TProtectedItems::TProtectedItems(std::function<void(const std::string&)> onIsProtectedItem)
    : onIsProtectedItem_(std::move(onIsProtectedItem)) {}

TProtectedItems::~TProtectedItems() = default;

bool TProtectedItems::ConvertProtectList(TStringList& list) {
    const bool converted = ::ConvertProtectList(list);
    if (converted)
        compiled(list);
    return converted;
}

const TProtectedItems::CompiledList& TProtectedItems::compiled(const TStringList& list) {
    if (!compiled_ || !compiled_->sameContent(list))
        compiled_ = std::make_unique<CompiledList>(list);
    return *compiled_;
}

bool TProtectedItems::IsProtected(const std::string& text, const TStringList* list) {
    if (text.empty() || !list || list->Count() == 0)
        return false;
    if (!compiled(*list).matches(AnsiLowerCase(text)))
        return false;
    if (onIsProtectedItem_)
        onIsProtectedItem_(text);
    return true;
}
