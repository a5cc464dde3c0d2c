#pragma once
// com: registers or unregisters a COM server of the machine: an in-process server library
// through its "DllRegisterServer" / "DllUnregisterServer", a type library (.tlb) through
// RegisterTypeLib / UnRegisterTypeLib, or a local server program (.exe) started with
// "/regserver" / "/unregserver".
#include "common/StringList.h"

#include <string>

class TMagicCleaner;

bool ExecuteComAction(TMagicCleaner& engine, const std::string& line, TStringList& protectedItems);
