#pragma once
// Windows command lines: the program a command line names, found as CreateProcess finds it when
// it is given no application name, and the arguments after it split as the C runtime splits
// them (CommandLineToArgvW rules).
#include "platform/machine/Machine.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The arguments of a command-line text: blanks and tabs separate them; "..." groups; 2n
// backslashes before a quote give n backslashes and the quote groups, 2n+1 give n and a literal
// quote; "" inside a group gives a quote; other backslashes are kept.
std::vector<std::string> SplitCommandLineArguments(std::string_view text);

struct CommandLineProgram {
    std::string program;   // the Windows path of the program file
    std::string arguments; // the text after the program's name
};

// The program of a command line. A quoted first name is taken as written. An unquoted one is
// tried at every blank, shortest first ("C:\Program Files\a b.exe x" tries "C:\Program",
// "C:\Program Files\a", "C:\Program Files\a b.exe", ...). A name without extension gets
// ".exe"; a name without folder is searched in the current folder, the system folder, the
// 16-bit system folder, the Windows folder and the folders of PATH. Nothing, with
// ERROR_FILE_NOT_FOUND (or ERROR_PATH_NOT_FOUND for a missing folder), when no file is found.
std::optional<CommandLineProgram> FindCommandLineProgram(Machine& machine,
                                                         std::string_view commandLine);

} // namespace platform
