#pragma once
// The extended service configuration functions (QueryServiceConfig2, ChangeServiceConfig2):
// present from Windows 2000 on, that is on an NT system whose major version is above 4. On
// older systems a service's description cannot be read or written.
#include "platform/machine/Machine.h"

bool ExtendedServiceConfigAvailable(const platform::Machine& machine);
