#pragma once
// `tralvine-plugin reg add|delete|query|export|import ...`: the machine's registry from a shell, in
// the manner of Windows' reg.exe, acting with the rights of the Registry it is given (the front end
// passes one with full rights).
//
//   reg add KEY [/v NAME | /ve] [/t TYPE] [/s SEP] [/d DATA] [/f]
//   reg delete KEY [/v NAME | /ve | /va] /f
//   reg query KEY [/v NAME | /ve] [/s]
//   reg export KEY FILE [/y]          (RegTransfer.h)
//   reg import FILE
//
// KEY is ROOT\path with the long or short root name (HKEY_LOCAL_MACHINE or HKLM, HKCU, HKCR,
// HKU, HKCC). Types: REG_SZ (the default), REG_EXPAND_SZ, REG_MULTI_SZ (strings separated by
// "\0" or by /s SEP), REG_DWORD and REG_QWORD (decimal or 0x hexadecimal), REG_BINARY
// (hexadecimal digits), REG_NONE (stored as a string, as reg.exe does). add with /t or /d but
// without /v sets the default value.
//
// reg.exe asks before it overwrites a value or deletes anything unless /f is given; this tool
// never asks, so overwriting and deleting need /f and fail (exit status 1) without it.
//
// Output as reg.exe prints it: "The operation completed successfully." after a change; for a
// query a blank line, the full key name and one "    NAME    TYPE    DATA" line per value
// ("(Default)" for the default value; REG_DWORD and REG_QWORD as 0x hexadecimal, REG_MULTI_SZ
// joined with "\0", other types as hexadecimal bytes), then a blank line and the full names of
// the subkeys; with /s every key of the tree in turn, and with /v or /ve and /s the closing
// "End of search: N match(es) found.". Errors go to `err` as "ERROR: <system text>".
// Exit status: 0 success, 1 failure, 64 usage error (message on `err`).
#include "platform/registry/Registry.h"

#include <ostream>
#include <string>
#include <vector>

// `args` are the words after "reg".
int RunRegCommand(platform::Registry& registry, const std::vector<std::string>& args,
                  std::ostream& out, std::ostream& err);
