#pragma once
// Windows error codes, the thread-local last error, and the system's English message texts.
// Every facility of the machine layer reports failures with these codes, as Windows does.
#include <cstdint>
#include <string>

namespace platform {

enum WinError : uint32_t {
    ERROR_SUCCESS = 0,
    ERROR_INVALID_FUNCTION = 1,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_TOO_MANY_OPEN_FILES = 4,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_INVALID_DATA = 13,
    ERROR_OUTOFMEMORY = 14,
    ERROR_INVALID_DRIVE = 15,
    ERROR_CURRENT_DIRECTORY = 16,
    ERROR_NOT_SAME_DEVICE = 17,
    ERROR_NO_MORE_FILES = 18,
    ERROR_WRITE_PROTECT = 19,
    ERROR_NOT_READY = 21,
    ERROR_WRITE_FAULT = 29,
    ERROR_READ_FAULT = 30,
    ERROR_GEN_FAILURE = 31,
    ERROR_SHARING_VIOLATION = 32,
    ERROR_LOCK_VIOLATION = 33,
    ERROR_HANDLE_EOF = 38,
    ERROR_HANDLE_DISK_FULL = 39,
    ERROR_NOT_SUPPORTED = 50,
    ERROR_BAD_NETPATH = 53,
    ERROR_NETWORK_ACCESS_DENIED = 65,
    ERROR_BAD_NET_NAME = 67,
    ERROR_FILE_EXISTS = 80,
    ERROR_CANNOT_MAKE = 82,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_BROKEN_PIPE = 109,
    ERROR_OPEN_FAILED = 110,
    ERROR_BUFFER_OVERFLOW = 111,
    ERROR_DISK_FULL = 112,
    ERROR_CALL_NOT_IMPLEMENTED = 120,
    ERROR_INSUFFICIENT_BUFFER = 122,
    ERROR_INVALID_NAME = 123,
    ERROR_MOD_NOT_FOUND = 126,
    ERROR_PROC_NOT_FOUND = 127,
    ERROR_NEGATIVE_SEEK = 131,
    ERROR_DIR_NOT_EMPTY = 145,
    ERROR_BAD_PATHNAME = 161,
    ERROR_BUSY = 170,
    ERROR_ALREADY_EXISTS = 183,
    ERROR_BAD_EXE_FORMAT = 193,
    ERROR_ENVVAR_NOT_FOUND = 203,
    ERROR_FILENAME_EXCED_RANGE = 206,
    ERROR_MORE_DATA = 234,
    ERROR_NO_MORE_ITEMS = 259,
    ERROR_DIRECTORY = 267,
    ERROR_PARTIAL_COPY = 299,
    ERROR_OPERATION_ABORTED = 995,
    ERROR_NOACCESS = 998,
    ERROR_CANTOPEN = 1011,
    ERROR_CANTREAD = 1012,
    ERROR_CANTWRITE = 1013,
    ERROR_REGISTRY_CORRUPT = 1015,
    ERROR_REGISTRY_IO_FAILED = 1016,
    ERROR_KEY_DELETED = 1018,
    ERROR_CHILD_MUST_BE_VOLATILE = 1021,
    ERROR_DEPENDENT_SERVICES_RUNNING = 1051,
    ERROR_INVALID_SERVICE_CONTROL = 1052,
    ERROR_SERVICE_REQUEST_TIMEOUT = 1053,
    ERROR_SERVICE_ALREADY_RUNNING = 1056,
    ERROR_SERVICE_DISABLED = 1058,
    ERROR_SERVICE_DOES_NOT_EXIST = 1060,
    ERROR_SERVICE_CANNOT_ACCEPT_CTRL = 1061,
    ERROR_SERVICE_NOT_ACTIVE = 1062,
    ERROR_DATABASE_DOES_NOT_EXIST = 1065,
    ERROR_SERVICE_MARKED_FOR_DELETE = 1072,
    ERROR_SERVICE_EXISTS = 1073,
    ERROR_INVALID_FLAGS = 1004,
    ERROR_BADKEY = 1010,
    ERROR_NOT_FOUND = 1168,
    ERROR_CANCELLED = 1223,
    ERROR_PRIVILEGE_NOT_HELD = 1314,
    ERROR_INVALID_OWNER = 1307,
    ERROR_NO_UNICODE_TRANSLATION = 1113,
    ERROR_FILE_CORRUPT = 1392,
    ERROR_TIMEOUT = 1460,
    ERROR_NOT_A_REPARSE_POINT = 4390,
    ERROR_CANT_ACCESS_FILE = 1920,
    ERROR_CANT_RESOLVE_FILENAME = 1921,
};

// HRESULT values that the shell folder functions answer.
enum : int32_t {
    S_OK = 0,
    S_FALSE = 1,
    E_FAIL = static_cast<int32_t>(0x80004005),
    E_INVALIDARG = static_cast<int32_t>(0x80070057),
    E_NOTIMPL = static_cast<int32_t>(0x80004001),
};
constexpr int32_t HRESULT_FROM_WIN32(uint32_t code) {
    return code == 0 ? 0 : static_cast<int32_t>((code & 0xFFFF) | 0x80070000u);
}

// The calling thread's last error (GetLastError / SetLastError).
uint32_t GetLastError();
void SetLastError(uint32_t code);

// The system's English text for a code, as FormatMessage gives it ("Access is denied."), or
// "Unknown error (0x...)." for codes without a text.
std::string SysErrorMessage(uint32_t code);
// Whether the system has a message text for the code.
bool HasSysErrorMessage(uint32_t code);

// The Windows code for a POSIX errno of the host (ENOENT -> 2, EACCES -> 5, ENOSPC -> 112, ...).
uint32_t WinErrorFromErrno(int err);

} // namespace platform
