/*
 * True only for an NT version record whose major version is 5 or higher.
 */
#include "system/WinSvcEx.h"

bool ExtendedServiceConfigAvailable(const platform::Machine& machine) {
    const platform::VersionRecord record = machine.versionRecord();
    return record.isNt() && record.major > 4;
}
