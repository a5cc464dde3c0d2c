/*
 * Registers a fixed set of services under the Services key and writes the service group order, on
 * NT-family machines only. The templates live in a function-local static table built on first use.
 * WriteServiceKeys walks that table in order: for each service it creates the key, writes the
 * values every service gets, then writes optional values only when their template field is
 * non-empty. Any failed write throws from the RegistryWriter, so the caller's transaction abandons
 * the partly written set.
 */
#include "platform/machine/RegistryContent.h"
#include "platform/machine/RegistryPaths.h"

#include <vector>

namespace platform {

namespace {

// Bit values for the "Type" value; they combine with OR, e.g. Spooler's 0x10 | 0x100 gives 0x110.
enum : uint32_t {
    SERVICE_KERNEL_DRIVER = 0x1,
    SERVICE_WIN32_OWN_PROCESS = 0x10,
    SERVICE_WIN32_SHARE_PROCESS = 0x20,
    SERVICE_INTERACTIVE_PROCESS = 0x100,
};
// Values for "Start", from kSystemStart (1) to kDisabled (4).
enum : uint32_t { kSystemStart = 1, kAutoStart = 2, kDemandStart = 3, kDisabled = 4 };

// One service's values. An empty C string in description, objectName or group, or an empty
// dependOnService, means that value is not written.
struct ServiceTemplate {
    const char* name;
    const char* displayName;
    const char* description;
    uint32_t type;
    uint32_t start;
    const char* imagePath;
    const char* objectName; // empty for drivers
    std::vector<std::string> dependOnService;
    const char* group;
};

// Returns a reference to a static table initialised once, on the first call, so repeated writes do
// not rebuild the vectors.
const std::vector<ServiceTemplate>& Services() {
    static const std::vector<ServiceTemplate> all = {
        {"Beep",
         "Beep",
         "",
         SERVICE_KERNEL_DRIVER,
         kSystemStart,
         "system32\\DRIVERS\\beep.sys",
         "",
         {},
         "Base"},
        {"RpcSs",
         "Remote Procedure Call (RPC)",
         "The RPCSS service is the Service Control Manager for COM and DCOM servers.",
         SERVICE_WIN32_SHARE_PROCESS,
         kAutoStart,
         "%SystemRoot%\\system32\\svchost.exe -k rpcss -p",
         "NT AUTHORITY\\NetworkService",
         {},
         "COM Infrastructure"},
        {"Spooler",
         "Print Spooler",
         "This service spools print jobs and handles interaction with the printer.",
         SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS,
         kAutoStart,
         "%SystemRoot%\\System32\\spoolsv.exe",
         "LocalSystem",
         {"RPCSS", "http"},
         "SpoolerGroup"},
        {"W32Time",
         "Windows Time",
         "Maintains date and time synchronization on all clients and servers in the network.",
         SERVICE_WIN32_SHARE_PROCESS,
         kDemandStart,
         "%SystemRoot%\\system32\\svchost.exe -k LocalService",
         "NT AUTHORITY\\LocalService",
         {},
         ""},
        {"WSearch",
         "Windows Search",
         "Provides content indexing, property caching, and search results for files, e-mail, "
         "and other content.",
         SERVICE_WIN32_OWN_PROCESS,
         kAutoStart,
         "%systemroot%\\system32\\SearchIndexer.exe /Embedding",
         "LocalSystem",
         {"RPCSS"},
         ""},
        {"RemoteRegistry",
         "Remote Registry",
         "Enables remote users to modify registry settings on this computer.",
         SERVICE_WIN32_SHARE_PROCESS,
         kDisabled,
         "%SystemRoot%\\system32\\svchost.exe -k localService -p",
         "NT AUTHORITY\\LocalService",
         {"RPCSS"},
         ""},
        {"wuauserv",
         "Windows Update",
         "Enables the detection, download, and installation of updates for Windows and other "
         "programs.",
         SERVICE_WIN32_SHARE_PROCESS,
         kDemandStart,
         "%systemroot%\\system32\\svchost.exe -k netsvcs -p",
         "LocalSystem",
         {"rpcss"},
         ""},
        {"Fax",
         "Fax",
         "Enables you to send and receive faxes, utilizing fax resources available on this "
         "computer or on the network.",
         SERVICE_WIN32_OWN_PROCESS,
         kDemandStart,
         "%systemroot%\\system32\\fxssvc.exe",
         "NT AUTHORITY\\NetworkService",
         {"TapiSrv", "RpcSs", "PlugPlay", "Spooler"},
         ""},
    };
    return all;
}

} // namespace

void WriteServiceKeys(RegistryWriter& w, const MachineFacts& facts) {
    // The 9x family has no service control manager.
    if (!facts.shell.nt)
        return;
    for (const auto& s : Services()) {
        RegKey key = w.key(HKEY_LOCAL_MACHINE, std::string(regpath::kServices) + "\\" + s.name);
        w.dword(key, "Type", s.type);
        w.dword(key, "Start", s.start);
        w.dword(key, "ErrorControl", 1); // SERVICE_ERROR_NORMAL
        // Written as REG_EXPAND_SZ so the %SystemRoot% and %systemroot% prefixes in the templates
        // stay unexpanded in the registry.
        w.expandSz(key, "ImagePath", s.imagePath);
        w.sz(key, "DisplayName", s.displayName);
        // Testing the first character skips empty strings, e.g. Beep gets no Description or
        // ObjectName and W32Time gets no Group.
        if (*s.description)
            w.sz(key, "Description", s.description);
        if (*s.objectName)
            w.sz(key, "ObjectName", s.objectName);
        if (!s.dependOnService.empty())
            w.multiSz(key, "DependOnService", s.dependOnService);
        if (*s.group)
            w.sz(key, "Group", s.group);
    }
    // The list includes the groups the templates use (Base, COM Infrastructure, SpoolerGroup)
    // among others, and is written after the services in the same batch.
    RegKey order = w.key(HKEY_LOCAL_MACHINE, regpath::kServiceGroupOrder);
    w.multiSz(order, "List",
              {"System Reserved", "Boot Bus Extender", "System Bus Extender", "Base",
               "COM Infrastructure", "SpoolerGroup", "NetworkProvider"});
}

} // namespace platform
