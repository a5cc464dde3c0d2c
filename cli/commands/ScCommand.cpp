/*
 * Runs the sc subcommand against a machine's services and prints its results in the manner of
 * sc.exe. RunScCommand checks the subcommand and its arguments, and parses the query options or
 * the config/create pairs before it opens the service control manager, so a usage error is raised
 * before any service is touched. It then lists services, creates one, or opens a named service and
 * runs the action on it. The printing helpers build the SERVICE_NAME and QueryServiceConfig
 * blocks. Each failure goes through Failed, which turns the platform's last error into the exit
 * status.
 */
#include "cli/commands/ScCommand.h"

#include "cli/commands/CommandLine.h"
#include "common/Text.h"
#include "platform/errors/WinError.h"
#include "platform/machine/RegistryPaths.h"
#include "platform/registry/RegValueData.h"
#include "platform/services/ServiceDatabase.h"
#include "platform/services/ServiceManager.h"
#include "platform/services/ServiceStateName.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

using namespace platform;

namespace {

// Lowercase hex without a prefix or leading zeros, so 0x10 gives "10"; 16 bytes hold the 8 digits
// of any uint32_t.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// The interactive bit is masked off before matching, so 0x110 (own process plus interactive)
// prints as "110  WIN32_OWN_PROCESS  (interactive)" with the full value in hex; a combination such
// as own|share (0x30) falls to UNKNOWN.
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

// The decimal state, two spaces, then the text ServiceStateName gives for that state.
std::string StateText(uint32_t state) {
    return std::to_string(state) + "  " + ServiceStateName(state);
}

// The lines after SERVICE_NAME (and DISPLAY_NAME).
void PrintStatus(std::ostream& out, const ServiceStatus& s) {
    // TYPE is printed from the full type, including the interactive bit.
    out << "        TYPE               : " << TypeText(s.serviceType) << "\n"
        << "        STATE              : " << StateText(s.currentState) << "\n";
    // The accepted-controls line is printed only for a service that is not stopped.
    if (s.currentState != SERVICE_STOPPED)
        out << "                                ("
            << (s.controlsAccepted & SERVICE_ACCEPT_STOP ? "STOPPABLE" : "NOT_STOPPABLE") << ", "
            << (s.controlsAccepted & SERVICE_ACCEPT_PAUSE_CONTINUE ? "PAUSABLE" : "NOT_PAUSABLE")
            << ", "
            << (s.controlsAccepted & SERVICE_ACCEPT_SHUTDOWN ? "ACCEPTS_SHUTDOWN"
                                                             : "IGNORES_SHUTDOWN")
            << ")\n";
    // Both exit codes are printed in decimal and then in hex; CHECKPOINT and WAIT_HINT are printed
    // in hex only.
    out << "        WIN32_EXIT_CODE    : " << s.win32ExitCode << "  (0x" << Hex(s.win32ExitCode)
        << ")\n"
        << "        SERVICE_EXIT_CODE  : " << s.serviceSpecificExitCode << "  (0x"
        << Hex(s.serviceSpecificExitCode) << ")\n"
        << "        CHECKPOINT         : 0x" << Hex(s.checkPoint) << "\n"
        << "        WAIT_HINT          : 0x" << Hex(s.waitHint) << "\n";
}

// sc.exe ends with the Windows error code as its exit status (the shell sees its low byte).
int Failed(std::ostream& out, const char* function) {
    // Reads the thread's last error, so every caller must call this right after the failing call,
    // before anything else can set the error.
    const uint32_t code = GetLastError();
    out << "[SC] " << function << " FAILED " << code << ":\n\n" << SysErrorMessage(code) << "\n\n";
    // A failure that left the error at 0 still exits 1, so a failed call never reports success.
    return code == 0 ? 1 : static_cast<int>(code);
}

// The word is lowercased before lookup, so every key in a choice table must be lowercase; an
// unknown word gives nullopt, which the callers turn into a UsageError.
std::optional<uint32_t> Choice(const std::map<std::string, uint32_t>& choices,
                               const std::string& word) {
    const auto found = choices.find(LowerCaseAscii(word));
    if (found == choices.end())
        return std::nullopt;
    return found->second;
}

// The "name= value" pairs of sc config and sc create.
ServiceConfigChange ParseConfig(const std::string& command, const std::vector<std::string>& words) {
    // Options left unset stay empty in the change, and a later repeat of the same option overrides
    // an earlier one.
    ServiceConfigChange change;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::size_t equals = words[i].find('=');
        // A word without '=' or starting with '=' is rejected, so "sc config X auto" fails, while
        // both "start=auto" and "start= auto" are accepted.
        if (equals == std::string::npos || equals == 0)
            throw cli::UsageError("sc " + command + ": expected OPTION= VALUE, got " + words[i]);
        const std::string option = LowerCaseAscii(words[i].substr(0, equals));
        std::string value = words[i].substr(equals + 1);
        // sc.exe's two-word form: "binPath=" followed by "C:\x.exe" takes the next word as the
        // value; a trailing "binPath=" with nothing after it is a usage error.
        if (value.empty()) {
            if (i + 1 >= words.size())
                throw cli::UsageError("sc " + command + ": " + option + "= needs a value");
            value = words[++i];
        }
        // Turns a failed Choice lookup into a UsageError that names the option and the rejected
        // value.
        auto need = [&](std::optional<uint32_t> number) {
            if (!number)
                throw cli::UsageError("sc " + command + ": invalid " + option + "= " + value);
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
            // Splits on '/' and skips empty pieces. "A/B" gives pos 0, end 1, "A", pos 2, then end
            // 3, "B", pos 4, and the loop ends; "A//B/" gives the same two names. A "+Group" entry
            // is kept as written.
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
            throw cli::UsageError("sc " + command + ": unknown option " + option + "=");
    }
    return change;
}

// sc query [NAME] [type= service|driver|all|own|share|kernel|filesys]
//          [state= active|inactive|all]
struct QueryRequest {
    // Set by a word without '='; without it, the query lists every service that matches type and
    // state.
    std::optional<std::string> name;
    // By default only Win32 services in the active state are listed.
    uint32_t type = SERVICE_WIN32;
    uint32_t state = SERVICE_ACTIVE;
};

QueryRequest ParseQuery(const std::vector<std::string>& words) {
    QueryRequest request;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::size_t equals = words[i].find('=');
        // A word without '=' is the service name; a second such word is a usage error.
        if (equals == std::string::npos) {
            if (request.name)
                throw cli::UsageError("sc query: too many arguments");
            request.name = words[i];
            continue;
        }
        const std::string option = LowerCaseAscii(words[i].substr(0, equals));
        std::string value = words[i].substr(equals + 1);
        if (value.empty()) {
            if (i + 1 >= words.size())
                throw cli::UsageError("sc query: " + option + "= needs a value");
            value = words[++i];
        }
        std::optional<uint32_t> number;
        if (option == "type")
            number = Choice({{"service", SERVICE_WIN32},
                             {"driver", SERVICE_DRIVER},
                             {"all", SERVICE_TYPE_ALL},
                             {"own", SERVICE_WIN32_OWN_PROCESS},
                             {"share", SERVICE_WIN32_SHARE_PROCESS},
                             {"kernel", SERVICE_KERNEL_DRIVER},
                             {"filesys", SERVICE_FILE_SYSTEM_DRIVER}},
                            value);
        else if (option == "state")
            number = Choice({{"active", SERVICE_ACTIVE},
                             {"inactive", SERVICE_INACTIVE},
                             {"all", SERVICE_STATE_ALL}},
                            value);
        else
            throw cli::UsageError("sc query: unknown option " + option + "=");
        if (!number)
            throw cli::UsageError("sc query: invalid " + option + "= " + value);
        (option == "type" ? request.type : request.state) = *number;
    }
    // A name cannot be combined with type= or state=: "sc query X type= own" fails here, after its
    // option values have already been checked.
    if (request.name && words.size() > 1)
        throw cli::UsageError("sc query: a service name stands alone");
    return request;
}

// Numbers outside the five start types print as UNKNOWN, as in ErrorControlName below.
const char* StartTypeName(uint32_t type) {
    switch (type) {
    case SERVICE_BOOT_START:
        return "BOOT_START";
    case SERVICE_SYSTEM_START:
        return "SYSTEM_START";
    case SERVICE_AUTO_START:
        return "AUTO_START";
    case SERVICE_DEMAND_START:
        return "DEMAND_START";
    case SERVICE_DISABLED:
        return "DISABLED";
    default:
        return "UNKNOWN";
    }
}

const char* ErrorControlName(uint32_t control) {
    switch (control) {
    case SERVICE_ERROR_IGNORE:
        return "IGNORE";
    case SERVICE_ERROR_NORMAL:
        return "NORMAL";
    case SERVICE_ERROR_SEVERE:
        return "SEVERE";
    case SERVICE_ERROR_CRITICAL:
        return "CRITICAL";
    default:
        return "UNKNOWN";
    }
}

// A number and its name as sc.exe aligns them ("3   DEMAND_START").
std::string NumberAndName(uint32_t number, const char* name) {
    // Pads the number with spaces to at least four characters and always one space: 3 gives "3
    // DEMAND_START", and 1000 gives "1000 " followed by the name.
    std::string text = std::to_string(number);
    text.resize(std::max<std::size_t>(text.size() + 1, 4), ' ');
    return text + name;
}

void PrintConfig(std::ostream& out, const std::string& name, const ServiceConfig& c) {
    out << "[SC] QueryServiceConfig SUCCESS\n\n"
        << "SERVICE_NAME: " << name << "\n"
        << "        TYPE               : " << TypeText(c.serviceType) << "\n"
        << "        START_TYPE         : " << NumberAndName(c.startType, StartTypeName(c.startType))
        << "\n"
        << "        ERROR_CONTROL      : "
        << NumberAndName(c.errorControl, ErrorControlName(c.errorControl)) << "\n"
        << "        BINARY_PATH_NAME   : " << c.binaryPathName << "\n"
        << "        LOAD_ORDER_GROUP   : " << c.loadOrderGroup << "\n"
        << "        TAG                : " << c.tagId << "\n"
        << "        DISPLAY_NAME       : " << c.displayName << "\n";
    // The first dependency shares the DEPENDENCIES line, which is left empty when there are none;
    // each further dependency goes on its own continuation line.
    out << "        DEPENDENCIES       : " << (c.dependencies.empty() ? "" : c.dependencies[0])
        << "\n";
    for (std::size_t i = 1; i < c.dependencies.size(); ++i)
        out << "                           : " << c.dependencies[i] << "\n";
    out << "        SERVICE_START_NAME : " << c.serviceStartName << "\n";
}

// The process a running service runs as on this machine; 0 when it has none.
uint32_t ServiceProcessId(Machine& machine, const std::string& name, const ServiceStatus& s) {
    // A stopped service reports 0 without the service database being opened.
    if (s.currentState == SERVICE_STOPPED)
        return 0;
    ServiceDatabase database(machine);
    // The process id comes from the run state the service database keeps for this service name.
    return database.runStates().get(name).processId;
}

void PrintStatusWithProcess(std::ostream& out, Machine& machine, const std::string& name,
                            const ServiceStatus& status) {
    PrintStatus(out, status);
    // FLAGS is always printed empty.
    out << "        PID                : " << ServiceProcessId(machine, name, status) << "\n"
        << "        FLAGS              : \n";
}

// CreateService: the service's key under Services with the values the manager reads.
int Create(Machine& machine, ServiceControlManager& scm, const std::string& name,
           const ServiceConfigChange& change, std::ostream& out) {
    // A name that is empty or contains '\' or '/' would not be a single key under Services, so it
    // fails as ERROR_INVALID_NAME before anything is written.
    if (name.empty() || name.find_first_of("\\/") != std::string::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return Failed(out, "CreateService");
    }
    // The existence check only needs query rights; any service that opens counts as already
    // existing.
    if (scm.openService(name, SERVICE_QUERY_STATUS)) {
        SetLastError(ERROR_SERVICE_EXISTS);
        return Failed(out, "CreateService");
    }
    // Defaults when an option is absent: own-process type, demand start and normal error control.
    const uint32_t type = change.serviceType.value_or(SERVICE_WIN32_OWN_PROCESS);
    // Writes go through a full-rights registry view inside one batch, which is committed only
    // after every value has been set.
    auto registry = machine.registry().withFullRights();
    Registry::Batch batch(*registry);
    RegKey key;
    if (const uint32_t code =
            registry->createKey(HKEY_LOCAL_MACHINE, std::string(regpath::kServices) + "\\" + name,
                                KEY_ALL_ACCESS, key)) {
        SetLastError(code);
        return Failed(out, "CreateService");
    }
    const auto dword = [&key](const char* value, uint32_t number) {
        return key.setValue(value, REG_DWORD, MakeDwordData(number));
    };
    const bool win32 = IsWin32ServiceType(type);
    // Each value is written only while every earlier write succeeded, so the code of the first
    // failure is the one reported, and nothing is committed.
    uint32_t code = dword("Type", type);
    if (!code)
        code = dword("Start", change.startType.value_or(SERVICE_DEMAND_START));
    if (!code)
        code = dword("ErrorControl", change.errorControl.value_or(SERVICE_ERROR_NORMAL));
    if (!code)
        code = key.setValue("ImagePath", REG_EXPAND_SZ, MakeSzData(*change.binaryPathName));
    if (!code)
        code = key.setValue("DisplayName", REG_SZ, MakeSzData(change.displayName.value_or(name)));
    // ObjectName is written for Win32 service types, defaulting to LocalSystem, and for other
    // types only when obj= was given.
    if (!code && (win32 || change.serviceStartName))
        code = key.setValue("ObjectName", REG_SZ,
                            MakeSzData(change.serviceStartName.value_or("LocalSystem")));
    if (!code && change.loadOrderGroup)
        code = key.setValue("Group", REG_SZ, MakeSzData(*change.loadOrderGroup));
    // DependOnService is written only when depend= named at least one service; Group only when
    // group= was given.
    if (!code && change.dependencies && !change.dependencies->empty())
        code = key.setValue("DependOnService", REG_MULTI_SZ, MakeMultiSzData(*change.dependencies));
    if (code) {
        SetLastError(code);
        return Failed(out, "CreateService");
    }
    // Reached only when every write succeeded.
    batch.commit();
    out << "[SC] CreateService SUCCESS\n";
    return 0;
}

} // namespace

int RunScCommand(Machine& machine, const std::vector<std::string>& args, std::ostream& out,
                 std::ostream&) {
    if (args.empty())
        throw cli::UsageError(
            "sc: missing subcommand (query, queryex, qc, start, stop, config, create, delete)");
    // queryex is handled as query, so both print the PID and FLAGS lines.
    std::string command = LowerCaseAscii(args[0]);
    if (command == "queryex")
        command = "query";
    if (command != "query" && command != "qc" && command != "start" && command != "stop" &&
        command != "config" && command != "create" && command != "delete")
        throw cli::UsageError("sc: unknown subcommand " + args[0]);
    // Every subcommand except query needs a service name; qc, delete, start and stop take nothing
    // after it.
    if (command != "query" && args.size() < 2)
        throw cli::UsageError("sc " + command + ": missing service name");
    if ((command == "qc" || command == "delete" || command == "start" || command == "stop") &&
        args.size() > 2)
        throw cli::UsageError("sc " + command + ": too many arguments");
    // Options are parsed before the manager is opened, so a malformed command line raises
    // UsageError without touching the machine.
    const QueryRequest query =
        command == "query" ? ParseQuery({args.begin() + 1, args.end()}) : QueryRequest{};
    const ServiceConfigChange change = command == "config" || command == "create"
                                           ? ParseConfig(command, {args.begin() + 2, args.end()})
                                           : ServiceConfigChange{};
    // binPath= is checked here because Create dereferences it without checking.
    if (command == "create" && !change.binaryPathName)
        throw cli::UsageError("sc create: binPath= is required");

    // The manager is opened with administrator rights, so access checks on services pass as they
    // would for the machine's administrator.
    auto scm = ServiceControlManager::open(machine, "", SC_MANAGER_ALL_ACCESS,
                                           ServiceRights::Administrator);
    if (!scm)
        return Failed(out, "OpenSCManager");
    // A query without a name enumerates the services that match type and state; every entry gets
    // DISPLAY_NAME as well as the PID lines.
    if (command == "query" && !query.name) {
        std::vector<EnumServiceStatus> services;
        if (!scm->enumServicesStatus(query.type, query.state, services))
            return Failed(out, "EnumQueryServicesStatus");
        for (const EnumServiceStatus& service : services) {
            out << "\nSERVICE_NAME: " << service.serviceName
                << "\nDISPLAY_NAME: " << service.displayName << "\n";
            PrintStatusWithProcess(out, machine, service.serviceName, service.status);
        }
        return 0;
    }
    if (command == "create")
        return Create(machine, *scm, args[1], change, out);
    // For query the name is the one ParseQuery found; for the other subcommands it is the word
    // after the subcommand.
    const std::string& name = query.name ? *query.name : args[1];
    auto service = scm->openService(name, SERVICE_ALL_ACCESS);
    if (!service)
        return Failed(out, "OpenService");
    ServiceStatus status;
    if (command == "query") {
        if (!service->queryServiceStatus(status))
            return Failed(out, "QueryServiceStatus");
    } else if (command == "qc") {
        ServiceConfig config;
        if (!service->queryServiceConfig(config))
            return Failed(out, "QueryServiceConfig");
        PrintConfig(out, service->name(), config);
        return 0;
    } else if (command == "start") {
        if (!service->startService())
            return Failed(out, "StartService");
        // The status printed after start is queried afresh; a failure of this query is not
        // reported.
        service->queryServiceStatus(status);
    } else if (command == "stop") {
        // Stop prints the status that the stop control returned and, unlike query and start, has
        // no PID or FLAGS lines.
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
    if (command == "stop")
        PrintStatus(out, status);
    else
        PrintStatusWithProcess(out, machine, service->name(), status);
    return 0;
}
