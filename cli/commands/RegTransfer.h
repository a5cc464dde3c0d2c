#pragma once
// `reg export KEY FILE [/y]` and `reg import FILE`: a key tree to and from a .reg file on the
// host, in the manner of reg.exe. reg.exe asks before it overwrites a file; this tool never
// asks, so overwriting needs /y. An import either takes effect completely or not at all; its
// errors name the line of the file. Output and exit status as the other reg operations.
#include "platform/registry/Registry.h"

#include <ostream>
#include <string>
#include <vector>

// `args` are the words after "reg", beginning with "export" or "import".
int RunRegExport(platform::Registry& registry, const std::vector<std::string>& args,
                 std::ostream& out, std::ostream& err);
int RunRegImport(platform::Registry& registry, const std::vector<std::string>& args,
                 std::ostream& out, std::ostream& err);
