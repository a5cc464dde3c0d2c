#pragma once
// The registry's predefined roots, value types and access rights, with the numbers Windows
// gives them, so that callers written against the Windows registry read the same here.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The predefined root handles.
enum RootKey : uint32_t {
    HKEY_CLASSES_ROOT = 0x80000000,
    HKEY_CURRENT_USER = 0x80000001,
    HKEY_LOCAL_MACHINE = 0x80000002,
    HKEY_USERS = 0x80000003,
    HKEY_PERFORMANCE_DATA = 0x80000004,
    HKEY_CURRENT_CONFIG = 0x80000005,
    HKEY_DYN_DATA = 0x80000006,
};

// "HKEY_LOCAL_MACHINE" and so on; empty for a number that is no predefined root.
std::string_view RootKeyLongName(uint32_t root);
bool IsRootKey(uint32_t root);

// Value types. A value may carry any other type number; it is stored and returned as given.
enum RegValueType : uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_DWORD_BIG_ENDIAN = 5,
    REG_LINK = 6,
    REG_MULTI_SZ = 7,
    REG_RESOURCE_LIST = 8,
    REG_FULL_RESOURCE_DESCRIPTOR = 9,
    REG_RESOURCE_REQUIREMENTS_LIST = 10,
    REG_QWORD = 11,
};

// Access rights of a key handle.
enum RegAccess : uint32_t {
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_ENUMERATE_SUB_KEYS = 0x0008,
    KEY_NOTIFY = 0x0010,
    KEY_CREATE_LINK = 0x0020,
    KEY_WOW64_64KEY = 0x0100,
    KEY_WOW64_32KEY = 0x0200,
    DELETE = 0x00010000,
    READ_CONTROL = 0x00020000,
    WRITE_DAC = 0x00040000,
    WRITE_OWNER = 0x00080000,
    MAXIMUM_ALLOWED = 0x02000000,
    GENERIC_ALL = 0x10000000,
    GENERIC_EXECUTE = 0x20000000,
    GENERIC_WRITE = 0x40000000,
    GENERIC_READ = 0x80000000,
    KEY_READ = 0x00020019,
    KEY_WRITE = 0x00020006,
    KEY_EXECUTE = KEY_READ,
    KEY_ALL_ACCESS = 0x000F003F,
};

// What RegQueryInfoKey reports. Name lengths count UTF-16 units without the terminating null;
// the data length counts bytes.
struct RegKeyInfo {
    uint32_t subKeys = 0;
    uint32_t maxSubKeyLen = 0;
    uint32_t values = 0;
    uint32_t maxValueNameLen = 0;
    uint32_t maxValueLen = 0;
    int64_t lastWriteTime = 0; // FILETIME: 100 ns units since 1601-01-01 UTC
};

// One value as enumerated or queried: its name (UTF-8), type and raw bytes.
struct RegValue {
    std::string name;
    uint32_t type = REG_NONE;
    std::string data;
};

} // namespace platform
