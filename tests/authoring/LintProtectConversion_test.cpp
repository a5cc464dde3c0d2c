// The linter decides from a protected item's fields whether the engine converts it, and asks
// the engine only where they leave doubt. Whatever it decides, a conversion finding stands
// exactly where the engine's conversion fails.
#include "authoring/PluginLinter.h"
#include "engine/ProtectedItems.h"

#include <gtest/gtest.h>

namespace {

bool HasConversionFinding(const authoring::LintMessages& messages) {
    for (const authoring::LintMessage& m : messages)
        if (m.line == 3 && m.severity == authoring::Severity::Error && m.id.starts_with("protect-"))
            return true;
    return false;
}

TEST(LintProtectConversion, FindingsStandExactlyWhereTheEngineCannotConvert) {
    const char* const lines[] = {
        "file|C:\\Daten|*.tmp",
        "FILE|C:\\Daten|",
        "file|C:\\Daten| |",
        "files|C:\\x|*.log",
        "path|C:\\Daten",
        "PATH|C:\\Daten|",
        "path|C:\\Daten| |",
        "path|C:\\Daten|;",
        "pathx|C:\\a|*.b",
        "reg|HKCU\\Software",
        "Reg|HKCU\\x|",
        "reg|HKCU\\x|a;b",
        "regedit|HKCU\\x",
        "Datei|C:\\a",
        "file",
        "a|b|c|d",
        " file |C:\\a",
        "|C:\\a",
        "file||",
        "path|C:\\a|*.log|",
        "reg|HKCU\\x||",
        "fİle|C:\\a",
        "file|C:\\a+b|*.c",
        "path|C:\\{x}|*",
    };
    for (const char* line : lines) {
        const std::string plugin = std::string("[1]\nName=Probe\nProtect1=") + line + "\n";
        // As the editor's buffer: the line reaches the linter as the engine's conversion gets it.
        const authoring::LintMessages messages = authoring::LintPluginText(plugin, "probe.sig");
        EXPECT_EQ(HasConversionFinding(messages), !ConvertProtectLine(line).has_value()) << line;
    }
}

} // namespace
