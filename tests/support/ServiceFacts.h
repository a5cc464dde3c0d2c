#pragma once
// A service's start type and run state as a test checks them, read through the machine's
// service manager with a standard user's rights.
#include "platform/services/ServiceManager.h"

#include <cstdint>
#include <string>
#include <utility>

namespace test_support {

// {start type, current state}; {0, 0} when the service is not installed.
inline std::pair<uint32_t, uint32_t> ServiceStartAndState(platform::Machine& machine,
                                                          const std::string& name) {
    using namespace platform;
    auto scm = ServiceControlManager::open(machine, "", SC_MANAGER_CONNECT);
    auto service = scm->openService(name, SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS);
    ServiceConfig config;
    ServiceStatus status;
    if (!service || !service->queryServiceConfig(config) || !service->queryServiceStatus(status))
        return {0, 0};
    return {config.startType, status.currentState};
}

} // namespace test_support
