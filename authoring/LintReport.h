#pragma once
// The linter's findings as text lines in the compilers' form
// ("FILE:LINE:COLUMN: error: [SECTION] KEY: message [id]") or as one JSON document.
#include "authoring/LintMessage.h"

#include <string>

namespace authoring {

std::string FormatLintText(const LintMessages& messages);
std::string FormatLintJson(const LintMessages& messages, int fileCount);
const char* SeverityName(Severity severity);

} // namespace authoring
