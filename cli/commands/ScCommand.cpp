#include "cli/commands/ScCommand.h"

#include "cli/commands/CommandLine.h"
#include "common/Text.h"
#include "platform/errors/WinError.h"
#include "platform/services/ServiceManager.h"
#include "platform/services/ServiceStateName.h"

#include <cstdio>
#include <map>
#include <optional>

using namespace platform;

namespace {

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

std::string TypeText(uint32_t type) {
    std::string name;
    switch (type & ~static_cast<uint32_t>(SERVICE_INTERACTIVE_PROCESS)) {
    case SERVICE_KERNEL_DRIVER:
        name = "KERNEL_DRIVER";
        break;
    case SERVICE_FILE_SYSTEM_DRIVER:
        name = "FILE_SYSTEM_DRIVER";
        break;
    case SERVICE_RECOGNIZER_DRIVER:
        name = "RECOGNIZER_DRIVER";
        break;
    case SERVICE_WIN32_OWN_PROCESS:
        name = "WIN32_OWN_PROCESS";
        break;
    case SERVICE_WIN32_SHARE_PROCESS:
        name = "WIN32_SHARE_PROCESS";
        break;
    default:
        name = "UNKNOWN";
        break;
    }
    if (type & SERVICE_INTERACTIVE_PROCESS)
        name += "  (interactive)";
    return Hex(type) + "  " + name;
}

std::string StateText(uint32_t state) {
    return std::to_string(state) + "  " + ServiceStateName(state);
}

// The lines after SERVICE_NAME (and DISPLAY_NAME).
void PrintStatus(std::ostream& out, const ServiceStatus& s) {
    out << "        TYPE               : " << TypeText(s.serviceType) << "\n"
        << "        STATE              : " << StateText(s.currentState) << "\n";
    if (s.currentState != SERVICE_STOPPED)
        out << "                                ("
            << (s.controlsAccepted & SERVICE_ACCEPT_STOP ? "STOPPABLE" : "NOT_STOPPABLE") << ", "
            << (s.controlsAccepted & SERVICE_ACCEPT_PAUSE_CONTINUE ? "PAUSABLE" : "NOT_PAUSABLE")
            << ", "
            << (s.controlsAccepted & SERVICE_ACCEPT_SHUTDOWN ? "ACCEPTS_SHUTDOWN"
                                                             : "IGNORES_SHUTDOWN")
            << ")\n";
    out << "        WIN32_EXIT_CODE    : " << s.win32ExitCode << "  (0x" << Hex(s.win32ExitCode)
        << ")\n"
        << "        SERVICE_EXIT_CODE  : " << s.serviceSpecificExitCode << "  (0x"
        << Hex(s.serviceSpecificExitCode) << ")\n"
        << "        CHECKPOINT         : 0x" << Hex(s.checkPoint) << "\n"
        << "        WAIT_HINT          : 0x" << Hex(s.waitHint) << "\n";
}

int Failed(std::ostream& out, const char* function) {
    const uint32_t code = GetLastError();
    out << "[SC] " << function << " FAILED " << code << ":\n\n" << SysErrorMessage(code) << "\n\n";
    return 1;
}

std::optional<uint32_t> Choice(const std::map<std::string, uint32_t>& choices,
                               const std::string& word) {
    const auto found = choices.find(LowerCaseAscii(word));
    if (found == choices.end())
        return std::nullopt;
    return found->second;
}

// The "name= value" pairs of sc config.
ServiceConfigChange ParseConfig(const std::vector<std::string>& words) {
    ServiceConfigChange change;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::size_t equals = words[i].find('=');
        if (equals == std::string::npos || equals == 0)
            throw cli::UsageError("sc config: expected OPTION= VALUE, got " + words[i]);
        const std::string option = LowerCaseAscii(words[i].substr(0, equals));
        std::string value = words[i].substr(equals + 1);
        if (value.empty()) {
            if (i + 1 >= words.size())
                throw cli::UsageError("sc config: " + option + "= needs a value");
            value = words[++i];
        }
        auto need = [&](std::optional<uint32_t> number) {
            if (!number)
                throw cli::UsageError("sc config: invalid " + option + "= " + value);
            return *number;
        };
        if (option == "start")
            change.startType = need(Choice({{"boot", SERVICE_BOOT_START},
                                            {"system", SERVICE_SYSTEM_START},
                                            {"auto", SERVICE_AUTO_START},
                                            {"demand", SERVICE_DEMAND_START},
                                            {"disabled", SERVICE_DISABLED}},
                                           value));
        else if (option == "type")
            change.serviceType = need(Choice({{"own", SERVICE_WIN32_OWN_PROCESS},
                                              {"share", SERVICE_WIN32_SHARE_PROCESS},
                                              {"kernel", SERVICE_KERNEL_DRIVER},
                                              {"filesys", SERVICE_FILE_SYSTEM_DRIVER}},
                                             value));
        else if (option == "error")
            change.errorControl = need(Choice({{"ignore", SERVICE_ERROR_IGNORE},
                                               {"normal", SERVICE_ERROR_NORMAL},
                                               {"severe", SERVICE_ERROR_SEVERE},
                                               {"critical", SERVICE_ERROR_CRITICAL}},
                                              value));
        else if (option == "binpath")
            change.binaryPathName = value;
        else if (option == "group")
            change.loadOrderGroup = value;
        else if (option == "obj")
            change.serviceStartName = value;
        else if (option == "displayname")
            change.displayName = value;
        else if (option == "depend") {
            std::vector<std::string> names;
            for (std::size_t pos = 0; pos <= value.size();) {
                std::size_t end = value.find('/', pos);
                if (end == std::string::npos)
                    end = value.size();
                if (end > pos)
                    names.push_back(value.substr(pos, end - pos));
                pos = end + 1;
            }
            change.dependencies = names;
        } else
            throw cli::UsageError("sc config: unknown option " + option + "=");
    }
    return change;
}

} // namespace

int RunScCommand(Machine& machine, const std::vector<std::string>& args, std::ostream& out,
                 std::ostream&) {
    if (args.empty())
        throw cli::UsageError("sc: missing subcommand (query, start, stop, config, delete)");
    const std::string command = LowerCaseAscii(args[0]);
    if (command != "query" && command != "start" && command != "stop" && command != "config" &&
        command != "delete")
        throw cli::UsageError("sc: unknown subcommand " + args[0]);
    if (command != "query" && args.size() < 2)
        throw cli::UsageError("sc " + command + ": missing service name");
    if ((command == "query" || command == "delete" || command == "start" || command == "stop") &&
        args.size() > 2)
        throw cli::UsageError("sc " + command + ": too many arguments");
    const ServiceConfigChange change =
        command == "config" ? ParseConfig({args.begin() + 2, args.end()}) : ServiceConfigChange{};

    auto scm = ServiceControlManager::open(machine, "", SC_MANAGER_ALL_ACCESS,
                                           ServiceRights::Administrator);
    if (!scm)
        return Failed(out, "OpenSCManager");
    if (command == "query" && args.size() == 1) {
        std::vector<EnumServiceStatus> services;
        if (!scm->enumServicesStatus(SERVICE_WIN32, SERVICE_ACTIVE, services))
            return Failed(out, "EnumQueryServicesStatus");
        for (const EnumServiceStatus& service : services) {
            out << "\nSERVICE_NAME: " << service.serviceName
                << "\nDISPLAY_NAME: " << service.displayName << "\n";
            PrintStatus(out, service.status);
        }
        return 0;
    }
    const std::string& name = args[1];
    auto service = scm->openService(name, SERVICE_ALL_ACCESS);
    if (!service)
        return Failed(out, "OpenService");
    ServiceStatus status;
    if (command == "query") {
        if (!service->queryServiceStatus(status))
            return Failed(out, "QueryServiceStatus");
    } else if (command == "start") {
        if (!service->startService())
            return Failed(out, "StartService");
        service->queryServiceStatus(status);
    } else if (command == "stop") {
        if (!service->controlService(SERVICE_CONTROL_STOP, status))
            return Failed(out, "ControlService");
    } else if (command == "config") {
        if (!service->changeServiceConfig(change))
            return Failed(out, "ChangeServiceConfig");
        out << "[SC] ChangeServiceConfig SUCCESS\n";
        return 0;
    } else {
        if (!service->deleteService())
            return Failed(out, "DeleteService");
        out << "[SC] DeleteService SUCCESS\n";
        return 0;
    }
    out << "\nSERVICE_NAME: " << service->name() << "\n";
    PrintStatus(out, status);
    return 0;
}
