#pragma once
// serv: deactivates (stops and disables), activates (enables and starts a disabled service) or
// deletes a service of the machine. Needs an NT system and administrator rights.
#include "common/StringList.h"
#include "platform/machine/Machine.h"

#include <string>

class TMagicCleaner;

bool ExecuteServiceAction(TMagicCleaner& engine, const std::string& line,
                          TStringList& protectedItems);

// Through the engine's service controller: can the service be opened?
bool IsServiceInstalled(TMagicCleaner& engine, const std::string& name);
// Activate: only a disabled service is set to automatic and started (true); deactivate: stop,
// then disable (true once the service could be opened).
bool SetServiceState(TMagicCleaner& engine, const std::string& name, bool activate);
// Stops the service (waiting out pending states) and deletes it; a service that is gone or
// marked for deletion already counts as deleted.
bool DeleteServiceByName(platform::Machine& machine, const std::string& name);
