/*
 * Converts UTF-8 text to the ANSI code page, then writes a CR before each LF so lines end in CR
 * LF.
 */
#include "tests/authoring/support/PluginBytes.h"

#include "common/CodePage.h"

namespace lint_testing {

std::string PluginBytes(const std::string& text) {
    std::string out;
    for (const char c : Utf8ToAnsi(text)) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace lint_testing
