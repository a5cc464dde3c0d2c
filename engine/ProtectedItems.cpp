// TProtectedItems: tests paths and keys against a compiled protected-item list.
//
// Each expression is compiled once per list (PCRE2, UTF mode, JIT when available). Most texts
// match nothing, so a list of plain expressions also gets one combined expression, searched
// first: when it finds no non-empty match, no single expression has one either, and the text
// is answered without trying them one by one.
//
// Paths are nearly always plain ASCII. For an ASCII text and a list written in ASCII the
// combined expression is searched in byte mode, which means the same there (every character is
// one byte) and is the faster scan; other texts or lists use the UTF form.
#include "engine/ProtectedItems.h"

#include "common/StringListChanges.h"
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

// Byte mode for ASCII texts only; NEVER_UTF keeps an expression from switching UTF on itself.
constexpr uint32_t kByteModeOptions = PCRE2_NEVER_UTF;

pcre2_code* CompileRaw(std::string_view pattern, int& errorCode, PCRE2_SIZE& errorOffset,
                       uint32_t options = kCompileOptions) {
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                         &errorCode, &errorOffset, nullptr);
}

Code Compile(const std::string& pattern, std::string& error, uint32_t options = kCompileOptions) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = CompileRaw(pattern, errorCode, errorOffset, options);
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

// The searched texts are lower-cased, so an expression written with capital letters (outside
// escapes such as "\\S") would never match: such an expression is compiled without case.
bool HasCapitalLetters(std::string_view pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\')
            ++i;
        else if (pattern[i] >= 'A' && pattern[i] <= 'Z')
            return true;
    }
    return false;
}

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The text lower-cased into `out` (reused from call to call, so most texts need no allocation);
// answers whether the text is ASCII.
bool LowerInto(const std::string& text, std::string& out) {
    out.resize(text.size());
    unsigned char seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        seen |= c;
        out[i] = static_cast<char>(static_cast<unsigned>(c - 'A') < 26u ? c + ('a' - 'A') : c);
    }
    if (seen < 0x80)
        return true;
    out = AnsiLowerCase(text);
    return false;
}

bool HasJit(const pcre2_code* code) {
    std::size_t size = 0;
    return pcre2_pattern_info(code, PCRE2_INFO_JITSIZE, &size) == 0 && size > 0;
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
    explicit CompiledList(const TStringList& list)
        : checkedList_(&list), checkedAt_(StringListChanges()) {
        for (const TStringList::Item& line : list)
            sources_.push_back(line.text);
        bool allCombinable = true;
        for (const std::string& source : sources_) {
            std::string error;
            Code code = Compile(source, error,
                                kCompileOptions | (HasCapitalLetters(source) ? PCRE2_CASELESS : 0));
            if (!code) {
                // Expressions before an invalid one still protect; reaching it raises.
                firstInvalid_ = codes_.size();
                invalidMessage_ = error;
                allCombinable = false;
                break;
            }
            allCombinable = allCombinable && CanBeCombined(source);
            codesJit_.push_back(HasJit(code.get()));
            codes_.push_back(std::move(code));
        }
        matchData_.reset(pcre2_match_data_create(1, nullptr));
        if (allCombinable && sources_.size() > 1)
            buildCombined();
    }

    // Asked before every test. The list compared last is known to be unchanged while no
    // string list has changed since; any other list is compared text by text.
    bool sameContent(const TStringList& list) {
        const uint64_t changes = StringListChanges();
        if (&list == checkedList_ && changes == checkedAt_)
            return true;
        if (static_cast<std::size_t>(list.Count()) != sources_.size())
            return false;
        auto source = sources_.begin();
        for (const TStringList::Item& line : list) {
            if (line.text != *source)
                return false;
            ++source;
        }
        checkedList_ = &list;
        checkedAt_ = changes;
        return true;
    }

    // True when an expression has a non-empty first match in the lowered text.
    bool matches(const std::string& lowered, bool ascii) const {
        const auto subject = reinterpret_cast<PCRE2_SPTR>(lowered.data());
        if (ascii && combinedBytes_) {
            if (search(combinedBytes_.get(), bytesJit_, subject, lowered.size()) < 0)
                return false;
        } else if (combined_ && pcre2_match(combined_.get(), subject, lowered.size(), 0,
                                            PCRE2_NOTEMPTY, matchData_.get(), nullptr) < 0) {
            return false;
        }
        for (std::size_t i = 0; i < codes_.size(); ++i) {
            const int rc =
                search(codes_[i].get(), ascii && codesJit_[i], subject, lowered.size(), 0);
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
            pattern += (HasCapitalLetters(source) ? "(?i:" : "(?:") + source + ")";
        }
        std::string error;
        combined_ = Compile(pattern, error); // not combinable after all: search one by one
        if (combined_ && IsAscii(pattern)) {
            combinedBytes_ = Compile(pattern, error, kByteModeOptions);
            bytesJit_ = combinedBytes_ && HasJit(combinedBytes_.get());
        }
    }

    // A match of `code`; straight into the compiled code when the JIT compiled it and the text
    // is ASCII (such a text needs none of the checks pcre2_match makes first).
    int search(const pcre2_code* code, bool jit, PCRE2_SPTR subject, std::size_t length,
               uint32_t options = PCRE2_NOTEMPTY) const {
        return jit ? pcre2_jit_match(code, subject, length, 0, options, matchData_.get(), nullptr)
                   : pcre2_match(code, subject, length, 0, options, matchData_.get(), nullptr);
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::string> sources_;
    std::vector<Code> codes_;
    std::vector<bool> codesJit_; // codes_[i] was compiled by the JIT
    std::size_t firstInvalid_ = kNone;
    std::string invalidMessage_;
    Code combined_;
    Code combinedBytes_; // the combined expression in byte mode, for ASCII texts
    bool bytesJit_ = false;
    const TStringList* checkedList_;
    uint64_t checkedAt_;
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
    const bool ascii = LowerInto(text, lowered_);
    if (!compiled(*list).matches(lowered_, ascii))
        return false;
    if (onIsProtectedItem_)
        onIsProtectedItem_(text);
    return true;
}
