#pragma once
// COM servers for the tests, put on a machine: the built fixture libraries (one with
// "DllRegisterServer" and "DllUnregisterServer", one without), a local server program, and a
// type library in the "MSFT" layout. The library and the program leave a trace beside their
// file: one line per call ("DllRegisterServer", "/regserver", ...).
#include "platform/machine/Machine.h"
#include "platform/typelibs/MsftTypeLib.h"

#include <string>
#include <vector>

namespace test_support {

// Copies the fixture library to the Windows path (creating its folder); answers the path.
std::string InstallComServerLibrary(platform::Machine& machine, const std::string& windowsPath);
std::string InstallPlainLibrary(platform::Machine& machine, const std::string& windowsPath);
// A program that appends its arguments to its trace and ends.
std::string InstallLocalServer(platform::Machine& machine, const std::string& windowsPath);

// The trace lines of the server at the Windows path (none when it never ran).
std::vector<std::string> ComServerTrace(platform::Machine& machine, const std::string& windowsPath);
// Waits up to ten seconds for the trace to reach `lines` lines (a local server runs on its own).
std::vector<std::string> WaitForComServerTrace(platform::Machine& machine,
                                               const std::string& windowsPath, std::size_t lines);

// The bytes of a type library with these facts and no type infos.
std::string MsftTypeLibBytes(const platform::TypeLibAttributes& library);

} // namespace test_support
