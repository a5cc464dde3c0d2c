// The configuration side of the service database: reading and changing what the registry's
// Services key holds. The run states and controls are in ServiceControl.cpp.
#include "platform/services/ServiceDatabase.h"

#include "common/Text.h"
#include "platform/errors/WinError.h"
#include "platform/machine/MachineError.h"
#include "platform/machine/RegistryPaths.h"
#include "platform/registry/RegStringValue.h"
#include "platform/registry/RegValueData.h"

namespace platform {

namespace {

// Builds the path of a service's subkey under the Services key. For example, the name "abc" gives
// kServices followed by "\abc". Callers validate the name first, because a backslash in it would
// reach a nested key.
std::string ServiceKey(std::string_view name) {
    return std::string(regpath::kServices) + "\\" + std::string(name);
}

// A missing or unreadable string reads as empty, as the service manager shows it.
std::string TextValue(const RegKey& key, std::string_view name) {
    return ReadStringValue(key, name).value_or(std::string());
}

// Answers an empty list when the value is missing, cannot be read, or has any type other than
// REG_MULTI_SZ, so a REG_SZ value of the same name is ignored rather than split.
std::vector<std::string> MultiValue(const RegKey& key, std::string_view name) {
    uint32_t type = 0;
    std::string data;
    if (key.queryValue(name, type, data) != ERROR_SUCCESS || type != REG_MULTI_SZ)
        return {};
    return ReadMultiSzData(data);
}

// Rejects an empty name and any name holding a backslash or slash, so ServiceKey always names a
// direct subkey of the Services key.
bool ValidServiceName(std::string_view name) {
    return !name.empty() && name.find_first_of("\\/") == std::string_view::npos;
}

// Sets the thread's last error and answers false, so callers can write "return Fail(code)" or "rc
// == ERROR_SUCCESS || Fail(rc)".
bool Fail(uint32_t code) {
    SetLastError(code);
    return false;
}

} // namespace

// Masking off SERVICE_INTERACTIVE_PROCESS lets an interactive own-process or share-process service
// count as Win32. A type with both process bits, or with any other extra bit, matches neither and
// is not a Win32 service.
bool IsWin32ServiceType(uint32_t type) {
    const uint32_t base = type & ~static_cast<uint32_t>(SERVICE_INTERACTIVE_PROCESS);
    return base == SERVICE_WIN32_OWN_PROCESS || base == SERVICE_WIN32_SHARE_PROCESS;
}

// Driver types must match exactly; no flag is masked off here.
bool IsDriverServiceType(uint32_t type) {
    return type == SERVICE_KERNEL_DRIVER || type == SERVICE_FILE_SYSTEM_DRIVER ||
           type == SERVICE_RECOGNIZER_DRIVER;
}

// admin_ is the registry opened with full rights, and it is initialised before the body runs. The
// lambda below relies on this, because it calls serviceNames and load, which read through admin_.
ServiceDatabase::ServiceDatabase(Machine& machine)
    : machine_(machine), admin_(machine.registry().withFullRights()) {
    try {
        // The lambda picks the services whose start type is boot, system or automatic, that is
        // startType <= SERVICE_AUTO_START. A service that fails to load is left out.
        runs_ = std::make_unique<ServiceRunStates>(admin_->dbPath(), [this] {
            // After boot Windows runs the boot, system and automatic services.
            std::vector<std::string> running;
            for (const std::string& name : serviceNames())
                if (const std::optional<Entry> entry = load(name);
                    entry && entry->config.startType <= SERVICE_AUTO_START)
                    running.push_back(name);
            return running;
        });
    } catch (const registry_detail::SqliteFailure& failure) {
        throw EMachineError("cannot open the service states: " + failure.message);
    }
}

ServiceDatabase::~ServiceDatabase() = default;

std::optional<ServiceDatabase::Entry> ServiceDatabase::load(std::string_view name) {
    // Set first, so every early nullopt answer leaves ERROR_SERVICE_DOES_NOT_EXIST. It is set
    // again when the Type check fails, and replaced by ERROR_SUCCESS only when an entry is
    // returned.
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    if (!ValidServiceName(name))
        return std::nullopt;
    RegKey key;
    if (admin_->openKey(HKEY_LOCAL_MACHINE, ServiceKey(name), KEY_READ, key) != ERROR_SUCCESS)
        return std::nullopt;
    const std::optional<uint32_t> type = ReadDwordValue(key, "Type");
    // A subkey with no Type DWORD, or with a type that is neither Win32 nor driver, is not an
    // installed service.
    if (!type || !(IsWin32ServiceType(*type) || IsDriverServiceType(*type))) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return std::nullopt;
    }
    Entry entry;
    entry.name = std::string(name);
    ServiceConfig& c = entry.config;
    c.serviceType = *type;
    // Missing values take defaults: Start reads as SERVICE_DEMAND_START, ErrorControl as
    // SERVICE_ERROR_NORMAL and Tag as 0.
    c.startType = ReadDwordValue(key, "Start").value_or(SERVICE_DEMAND_START);
    c.errorControl = ReadDwordValue(key, "ErrorControl").value_or(SERVICE_ERROR_NORMAL);
    c.binaryPathName = TextValue(key, "ImagePath");
    c.loadOrderGroup = TextValue(key, "Group");
    c.tagId = ReadDwordValue(key, "Tag").value_or(0);
    c.dependencies = MultiValue(key, "DependOnService");
    // Group dependencies join the same list, each prefixed with SC_GROUP_IDENTIFIER. changeConfig
    // strips the prefix to split them back into DependOnGroup.
    for (const std::string& group : MultiValue(key, "DependOnGroup"))
        c.dependencies.push_back(SC_GROUP_IDENTIFIER + group);
    c.serviceStartName = TextValue(key, "ObjectName");
    // Only Win32 services default to LocalSystem; a driver without ObjectName keeps an empty start
    // name.
    if (c.serviceStartName.empty() && IsWin32ServiceType(*type))
        c.serviceStartName = "LocalSystem";
    c.displayName = TextValue(key, "DisplayName");
    // The fallback uses the name as the caller spelled it, not the spelling stored in the
    // registry.
    if (c.displayName.empty())
        c.displayName = entry.name;
    entry.description = TextValue(key, "Description");
    SetLastError(ERROR_SUCCESS);
    return entry;
}

std::optional<std::string> ServiceDatabase::keyName(std::string_view name) {
    // load proves the service exists, and the scan then returns the stored spelling. For example,
    // asking for "ABC" answers "abc" when "abc" is the subkey's name. When load succeeds but no
    // listed name matches, the error is set again.
    if (!load(name))
        return std::nullopt;
    for (const std::string& stored : serviceNames())
        if (AnsiSameText(stored, name))
            return stored;
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return std::nullopt;
}

std::vector<std::string> ServiceDatabase::serviceNames() {
    std::vector<std::string> names;
    RegKey services;
    if (admin_->openKey(HKEY_LOCAL_MACHINE, regpath::kServices, KEY_READ, services) !=
        ERROR_SUCCESS)
        return names;
    std::string name;
    // The scan walks indexes until enumKey fails. Subkeys that cannot be opened, or that lack a
    // service Type, are skipped, so the answer is the same set load accepts.
    for (uint32_t i = 0; services.enumKey(i, name) == ERROR_SUCCESS; ++i) {
        RegKey key;
        if (services.openKey(name, KEY_READ, key) != ERROR_SUCCESS)
            continue;
        const std::optional<uint32_t> type = ReadDwordValue(key, "Type");
        if (type && (IsWin32ServiceType(*type) || IsDriverServiceType(*type)))
            names.push_back(name);
    }
    return names;
}

bool ServiceDatabase::markedForDelete(std::string_view name) {
    // The flag comes from the run states alone; this does not check that the service exists.
    return runs_->get(name).markedForDelete;
}

bool ServiceDatabase::queryConfig(std::string_view name, ServiceConfig& config) {
    const std::optional<Entry> entry = load(name);
    if (!entry)
        return false;
    config = entry->config;
    return true;
}

bool ServiceDatabase::queryDescription(std::string_view name, std::string& description) {
    const std::optional<Entry> entry = load(name);
    if (!entry)
        return false;
    description = entry->description;
    return true;
}

bool ServiceDatabase::dependsOn(const std::string& from, const std::string& target,
                                std::set<std::string>& seen) {
    // Runs a depth-first walk over the service dependencies of from. seen holds upper-cased names,
    // so each service is expanded at most once and cycles already in the registry end. Group
    // entries are not followed. Example: A depends on B and B on C; dependsOn("A", "C") visits A,
    // recurses into B and finds C.
    if (!seen.insert(AnsiUpperCase(from)).second)
        return false;
    const std::optional<Entry> entry = load(from);
    if (!entry)
        return false;
    for (const std::string& dependency : entry->config.dependencies) {
        if (dependency.empty() || dependency.front() == SC_GROUP_IDENTIFIER)
            continue;
        if (AnsiSameText(dependency, target) || dependsOn(dependency, target, seen))
            return true;
    }
    return false;
}

bool ServiceDatabase::changeConfig(std::string_view name, const ServiceConfigChange& change) {
    const std::optional<Entry> entry = load(name);
    if (!entry)
        return false;
    if (markedForDelete(name))
        return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);

    // Type and start type are checked as they would stand after the change. Changing only the
    // start type to boot or system on a Win32 service is refused, because start types below
    // SERVICE_AUTO_START need a driver type.
    const uint32_t type = change.serviceType.value_or(entry->config.serviceType);
    if (!IsWin32ServiceType(type) && !IsDriverServiceType(type))
        return Fail(ERROR_INVALID_PARAMETER);
    const uint32_t start = change.startType.value_or(entry->config.startType);
    if (start > SERVICE_DISABLED || (start < SERVICE_AUTO_START && !IsDriverServiceType(type)))
        return Fail(ERROR_INVALID_PARAMETER);
    // Error control is checked only when given, and must lie from 0 to SERVICE_ERROR_CRITICAL.
    if (change.errorControl && *change.errorControl > SERVICE_ERROR_CRITICAL)
        return Fail(ERROR_INVALID_PARAMETER);
    // A new display name may not equal, case-insensitively, another service's key name or display
    // name. The service itself is skipped, so giving it back its own name passes.
    if (change.displayName)
        for (const std::string& other : serviceNames()) {
            if (AnsiSameText(other, name))
                continue;
            const std::optional<Entry> o = load(other);
            if (AnsiSameText(other, *change.displayName) ||
                (o && AnsiSameText(o->config.displayName, *change.displayName)))
                return Fail(ERROR_DUPLICATE_SERVICE_NAME);
        }
    // Empty entries are dropped, and group entries lose their prefix. Every service entry is
    // refused if it is this service, or if it reaches this service through the dependencies now
    // stored. All checks finish before anything is written.
    std::vector<std::string> services, groups;
    if (change.dependencies) {
        for (const std::string& dependency : *change.dependencies) {
            if (dependency.empty())
                continue;
            if (dependency.front() == SC_GROUP_IDENTIFIER) {
                groups.push_back(dependency.substr(1));
                continue;
            }
            std::set<std::string> seen;
            if (AnsiSameText(dependency, name) || dependsOn(dependency, std::string(name), seen))
                return Fail(ERROR_CIRCULAR_DEPENDENCY);
            services.push_back(dependency);
        }
    }

    RegKey key;
    // openKey's nonzero result is itself the error code passed to Fail.
    if (const uint32_t rc =
            admin_->openKey(HKEY_LOCAL_MACHINE, ServiceKey(name), KEY_SET_VALUE, key))
        return Fail(rc);
    Registry::Batch batch(*admin_);
    uint32_t rc = ERROR_SUCCESS;
    // After the first failed write, set does nothing more, and commit runs only when every write
    // succeeded.
    auto set = [&](const char* value, uint32_t valueType, const std::string& data) {
        if (rc == ERROR_SUCCESS)
            rc = key.setValue(value, valueType, data);
    };
    if (change.serviceType)
        set("Type", REG_DWORD, MakeDwordData(*change.serviceType));
    if (change.startType)
        set("Start", REG_DWORD, MakeDwordData(*change.startType));
    if (change.errorControl)
        set("ErrorControl", REG_DWORD, MakeDwordData(*change.errorControl));
    if (change.binaryPathName)
        set("ImagePath", REG_EXPAND_SZ, MakeSzData(*change.binaryPathName));
    if (change.loadOrderGroup)
        set("Group", REG_SZ, MakeSzData(*change.loadOrderGroup));
    // Both values are rewritten whenever dependencies are given, so an empty list clears both.
    if (change.dependencies) {
        set("DependOnService", REG_MULTI_SZ, MakeMultiSzData(services));
        set("DependOnGroup", REG_MULTI_SZ, MakeMultiSzData(groups));
    }
    if (change.serviceStartName)
        set("ObjectName", REG_SZ, MakeSzData(*change.serviceStartName));
    if (change.displayName)
        set("DisplayName", REG_SZ, MakeSzData(*change.displayName));
    if (rc == ERROR_SUCCESS)
        rc = batch.commit();
    return rc == ERROR_SUCCESS || Fail(rc);
}

bool ServiceDatabase::changeDescription(std::string_view name, std::string_view description) {
    if (!load(name))
        return false;
    if (markedForDelete(name))
        return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
    RegKey key;
    uint32_t rc = admin_->openKey(HKEY_LOCAL_MACHINE, ServiceKey(name), KEY_SET_VALUE, key);
    if (rc == ERROR_SUCCESS) {
        // An empty description deletes the value. A value that is already missing
        // (ERROR_FILE_NOT_FOUND) counts as success, so clearing twice succeeds.
        rc = description.empty() ? key.deleteValue("Description")
                                 : key.setValue("Description", REG_SZ, MakeSzData(description));
        if (description.empty() && rc == ERROR_FILE_NOT_FOUND)
            rc = ERROR_SUCCESS;
    }
    return rc == ERROR_SUCCESS || Fail(rc);
}

bool ServiceDatabase::removeNow(const Entry& entry) {
    // The run state is erased even when deleting the subkey fails; the delete's error is what is
    // returned.
    const uint32_t rc = admin_->deleteTree(HKEY_LOCAL_MACHINE, ServiceKey(entry.name));
    runs_->erase(entry.name);
    return rc == ERROR_SUCCESS || Fail(rc);
}

} // namespace platform
