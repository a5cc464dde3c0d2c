#pragma once
// Plug-in fixtures of the linter tests.
#include <string>

namespace lint_testing {

// UTF-8 text with "\n" line ends as a plug-in file's bytes: ANSI code page, CR LF.
std::string PluginBytes(const std::string& text);

} // namespace lint_testing
