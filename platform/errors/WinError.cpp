/*
 * Keeps each thread's last error code, turns codes into the system's English message texts, and
 * maps host errno values to codes. The message table is built once, on first use, and then only
 * read. SysErrorMessage and HasSysErrorMessage both look codes up in that one table, so they
 * always agree on which codes have a text. GetLastError and SetLastError touch only the calling
 * thread's copy, so a failure recorded on one thread is never seen by another. WinErrorFromErrno
 * depends on nothing but its argument.
 */
#include "platform/errors/WinError.h"

#include <cerrno>
#include <cstdio>
#include <unordered_map>

namespace platform {

namespace {
// thread_local gives each thread its own copy, starting at ERROR_SUCCESS, so reads and writes need
// no locking and one thread's failure cannot overwrite another's.
thread_local uint32_t lastError = ERROR_SUCCESS;

// A function-local static is built on the first call, and the language makes that start
// thread-safe. A call from another file's static initializer therefore still finds the table
// built. In an initializer list, a key that appears twice keeps only its first text.
const std::unordered_map<uint32_t, const char*>& messageTexts() {
    static const std::unordered_map<uint32_t, const char*> texts = {
        {ERROR_SUCCESS, "The operation completed successfully."},
        {ERROR_INVALID_FUNCTION, "Incorrect function."},
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
        {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
        {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
        {ERROR_ACCESS_DENIED, "Access is denied."},
        {ERROR_INVALID_HANDLE, "The handle is invalid."},
        {ERROR_NOT_ENOUGH_MEMORY,
         "Not enough memory resources are available to process this command."},
        {ERROR_INVALID_DATA, "The data is invalid."},
        {ERROR_OUTOFMEMORY,
         "Not enough memory resources are available to complete this operation."},
        {ERROR_INVALID_DRIVE, "The system cannot find the drive specified."},
        {ERROR_CURRENT_DIRECTORY, "The directory cannot be removed."},
        {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
        {ERROR_NO_MORE_FILES, "There are no more files."},
        {ERROR_WRITE_PROTECT, "The media is write protected."},
        {ERROR_NOT_READY, "The device is not ready."},
        {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
        {ERROR_READ_FAULT, "The system cannot read from the specified device."},
        {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
        {ERROR_SHARING_VIOLATION,
         "The process cannot access the file because it is being used by another process."},
        {ERROR_LOCK_VIOLATION, "The process cannot access the file because another process has "
                               "locked a portion of the file."},
        {ERROR_HANDLE_EOF, "Reached the end of the file."},
        {ERROR_HANDLE_DISK_FULL, "The disk is full."},
        {ERROR_NOT_SUPPORTED, "The request is not supported."},
        {ERROR_BAD_NETPATH, "The network path was not found."},
        {ERROR_NETWORK_ACCESS_DENIED, "Network access is denied."},
        {ERROR_BAD_NET_NAME, "The network name cannot be found."},
        {ERROR_FILE_EXISTS, "The file exists."},
        {ERROR_CANNOT_MAKE, "The directory or file cannot be created."},
        {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
        {ERROR_BROKEN_PIPE, "The pipe has been ended."},
        {ERROR_OPEN_FAILED, "The system cannot open the device or file specified."},
        {ERROR_BUFFER_OVERFLOW, "The file name is too long."},
        {ERROR_DISK_FULL, "There is not enough space on the disk."},
        {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
        {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
        {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
        {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
        {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
        {ERROR_NEGATIVE_SEEK,
         "An attempt was made to move the file pointer before the beginning of the file."},
        {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
        {ERROR_BAD_PATHNAME, "The specified path is invalid."},
        {ERROR_BUSY, "The requested resource is in use."},
        {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
        {ERROR_BAD_EXE_FORMAT, "%1 is not a valid Win32 application."},
        {ERROR_ENVVAR_NOT_FOUND,
         "The system could not find the environment option that was entered."},
        {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
        {ERROR_FILE_TOO_LARGE, "The file size exceeds the limit allowed and cannot be saved."},
        {ERROR_MORE_DATA, "More data is available."},
        {ERROR_NO_MORE_ITEMS, "No more data is available."},
        {ERROR_DIRECTORY, "The directory name is invalid."},
        {ERROR_PARTIAL_COPY,
         "Only part of a ReadProcessMemory or WriteProcessMemory request was completed."},
        {ERROR_OPERATION_ABORTED, "The I/O operation has been aborted because of either a thread "
                                  "exit or an application request."},
        {ERROR_NOACCESS, "Invalid access to memory location."},
        {ERROR_INVALID_FLAGS, "Invalid flags."},
        {ERROR_BADKEY, "The configuration registry key is invalid."},
        {ERROR_CANTOPEN, "The configuration registry key could not be opened."},
        {ERROR_CANTREAD, "The configuration registry key could not be read."},
        {ERROR_CANTWRITE, "The configuration registry key could not be written."},
        {ERROR_REGISTRY_CORRUPT,
         "The registry is corrupted. The structure of one of the files containing registry data is "
         "corrupted, or the system's memory image of the file is corrupted, or the file could not "
         "be recovered because the alternate copy or log was absent or corrupted."},
        {ERROR_REGISTRY_IO_FAILED,
         "An I/O operation initiated by the registry failed unrecoverably. The registry could not "
         "read in, or write out, or flush, one of the files that contain the system's image of the "
         "registry."},
        {ERROR_KEY_DELETED,
         "Illegal operation attempted on a registry key that has been marked for deletion."},
        {ERROR_CHILD_MUST_BE_VOLATILE,
         "Cannot create a stable subkey under a volatile parent key."},
        {ERROR_DEPENDENT_SERVICES_RUNNING,
         "A stop control has been sent to a service that other running services are dependent on."},
        {ERROR_INVALID_SERVICE_CONTROL, "The requested control is not valid for this service."},
        {ERROR_SERVICE_REQUEST_TIMEOUT,
         "The service did not respond to the start or control request in a timely fashion."},
        {ERROR_SERVICE_DATABASE_LOCKED, "The service database is locked."},
        {ERROR_CIRCULAR_DEPENDENCY, "Circular service dependency was specified."},
        {ERROR_SERVICE_DEPENDENCY_FAIL, "The dependency service or group failed to start."},
        {ERROR_INVALID_SERVICE_LOCK, "The specified service database lock is invalid."},
        {ERROR_SERVICE_DEPENDENCY_DELETED,
         "The dependency service does not exist or has been marked for deletion."},
        {ERROR_DUPLICATE_SERVICE_NAME,
         "The name is already in use as either a service name or a service display name."},
        {ERROR_PROCESS_ABORTED, "The process terminated unexpectedly."},
        {RPC_S_SERVER_UNAVAILABLE, "The RPC server is unavailable."},
        {ERROR_SERVICE_ALREADY_RUNNING, "An instance of the service is already running."},
        {ERROR_SERVICE_DISABLED, "The service cannot be started, either because it is disabled or "
                                 "because it has no enabled devices associated with it."},
        {ERROR_SERVICE_DOES_NOT_EXIST,
         "The specified service does not exist as an installed service."},
        {ERROR_SERVICE_CANNOT_ACCEPT_CTRL,
         "The service cannot accept control messages at this time."},
        {ERROR_SERVICE_NOT_ACTIVE, "The service has not been started."},
        {ERROR_DATABASE_DOES_NOT_EXIST, "The database specified does not exist."},
        {ERROR_SERVICE_MARKED_FOR_DELETE, "The specified service has been marked for deletion."},
        {ERROR_SERVICE_EXISTS, "The specified service already exists."},
        {ERROR_NO_UNICODE_TRANSLATION,
         "No mapping for the Unicode character exists in the target multi-byte code page."},
        {ERROR_NOT_FOUND, "Element not found."},
        {ERROR_CANCELLED, "The operation was canceled by the user."},
        {ERROR_INVALID_OWNER, "This security ID may not be assigned as the owner of this object."},
        {ERROR_PRIVILEGE_NOT_HELD, "A required privilege is not held by the client."},
        {ERROR_FILE_CORRUPT, "The file or directory is corrupted and unreadable."},
        {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
        {ERROR_CANT_ACCESS_FILE, "The file cannot be accessed by the system."},
        {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system."},
        {ERROR_NOT_A_REPARSE_POINT, "The file or directory is not a reparse point."},
        // HRESULTs of the type-library functions.
        {0x8002801Cu, "Error accessing the OLE registry."}, // TYPE_E_REGISTRYACCESS
        {0x80029C4Au, "Error loading type library/DLL."},   // TYPE_E_CANTLOADLIBRARY
    };
    // Hands back a reference to the one shared table, so a lookup never copies the map.
    return texts;
}
} // namespace

// Answers only what SetLastError last stored on this same thread, or ERROR_SUCCESS if it never
// stored anything.
uint32_t GetLastError() {
    return lastError;
}
// Any value is stored as given, including codes that have no text in the table.
void SetLastError(uint32_t code) {
    lastError = code;
}

// Answers the table's text when the code has one; otherwise a generic text that carries the code
// in hexadecimal.
std::string SysErrorMessage(uint32_t code) {
    const auto& texts = messageTexts();
    // The table holds const char* texts, and the return copies the chosen one into a new
    // std::string.
    if (auto it = texts.find(code); it != texts.end())
        return it->second;
    // 64 bytes is ample: the longest text, for 0xffffffff, is "Unknown error (0xffffffff)." at 27
    // characters plus the terminator. For example, 4660 prints as "Unknown error (0x1234).", in
    // lowercase hex with no leading zeros.
    char buf[64];
    std::snprintf(buf, sizeof buf, "Unknown error (0x%x).", code);
    return buf;
}

// count on an unordered_map answers 0 or 1, so true here means SysErrorMessage answers a table
// text and not the "Unknown error" form.
bool HasSysErrorMessage(uint32_t code) {
    return messageTexts().count(code) != 0;
}

// Several errno values fold into one code, so the mapping cannot be reversed. For example, EACCES,
// EPERM, EROFS and EISDIR all give ERROR_ACCESS_DENIED (5), and ENOENT gives 2.
uint32_t WinErrorFromErrno(int err) {
    switch (err) {
    // errno 0 means no failure and maps to ERROR_SUCCESS (0), so callers can pass errno along
    // without checking it first.
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    // A read-only file system is reported as access denied (5), not as ERROR_WRITE_PROTECT.
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    // A full disk and an exceeded quota both read as ERROR_DISK_FULL (112).
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    // The per-process and the system-wide descriptor limits both become ERROR_TOO_MANY_OPEN_FILES
    // (4).
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    // A busy device and a running executable opened for writing both read as
    // ERROR_SHARING_VIOLATION (32), the code for a file in use.
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    // Opening a directory where a file is expected gives access denied, the same code as a
    // permission failure.
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    case EIO:
        return ERROR_GEN_FAILURE;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    // Every EAGAIN becomes ERROR_LOCK_VIOLATION (33), whichever call raised it, not only a lock
    // attempt.
    case EAGAIN:
        return ERROR_LOCK_VIOLATION;
    // Any errno not listed becomes ERROR_GEN_FAILURE (31), the same code as EIO, so callers cannot
    // tell those two apart.
    default:
        return ERROR_GEN_FAILURE;
    }
}

} // namespace platform
