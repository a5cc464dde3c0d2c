#pragma once
// Small stateless helpers shared by the script engine and the editor: splitting plug-in lines,
// registry root names, folder paths with wildcard components, file enumeration with masks,
// file and folder sizes, and a few text and system helpers.
//
// Helpers that touch files or ask the system take the machine they work on as their first
// argument; the front ends pass platform::Machine::current(), tests pass their own machine.
// Paths are Windows paths of that machine.
#include "common/StringList.h"
#include "platform/machine/Machine.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// --- Texts

// Splits at every `delimiter`: two delimiters in a row give an empty piece, a delimiter at the
// very end gives no piece, an empty text gives none. With `trim` each piece loses its leading
// and trailing blanks (a last piece of blanks only is still added, as an empty piece).
TStringList SplitText(std::string_view text, std::string_view delimiter, bool trim);
// The part after the first `marker` (case-sensitive); the whole text when there is none.
std::string TextAfter(std::string_view text, std::string_view marker);
// As TextAfter, but empty when the marker does not occur.
std::string TextAfterOrEmpty(std::string_view text, std::string_view marker);
// The text converts to a 32-bit signed integer (TryStrToInt rules).
bool IsInteger(std::string_view text);
// A new GUID "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
std::string NewGUIDText();
// The logon name of the machine's user; empty when there is none.
std::string GetCurrentUserName(platform::Machine& machine);

// The front end registers its command-line arguments (without the program name) once at start.
void SetCommandLineArguments(std::vector<std::string> arguments);
// One of the registered arguments is `name` introduced by "-" or "/".
bool HasCommandLineSwitch(std::string_view name, bool ignoreCase);

// --- Registry roots (the platform's predefined handles, kept in 32 bits)

inline constexpr uint32_t UnknownRootKey = 9999;
// "HKEY_CLASSES_ROOT" ... "HKEY_DYN_DATA" for the six classic roots; empty otherwise.
std::string RootKeyName(uint32_t root);
// Long or short root name ("HKEY_CURRENT_USER", "HKCU"; ASCII letters ignoring case, no
// trimming) to its handle; UnknownRootKey for anything else, "HKEY_DYN_DATA" and "HKU" included.
uint32_t RootKeyFromName(std::string_view name);

// --- Paths

std::string ExcludeTrailingBackslash(std::string_view path);
// The path with a trailing "\" (added when missing; an empty path becomes "\").
std::string IncludeTrailingBackslash(std::string_view path);
// The name after the last "\", "/" or drive colon; the whole text when there is none.
std::string ExtractFileName(std::string_view path);
// `path` without every occurrence of `oldBase`, put below `newBase`; empty when nothing is left.
std::string RebasePath(std::string_view path, std::string_view oldBase, std::string_view newBase);
// Every existing folder named by a folder path whose components may contain "*". Any listing
// error gives an empty result.
std::vector<std::string> ExpandWildcardPath(platform::Machine& machine, std::string_view path);
// For each folder, the full paths of its direct subfolders whose names match `mask`.
// Raises EDirectoryListingError for a folder or mask that cannot be listed.
std::vector<std::string> ExpandDirectoryMask(platform::Machine& machine,
                                             const std::vector<std::string>& folders,
                                             std::string_view mask);
std::vector<std::string> KeepExistingDirectories(platform::Machine& machine,
                                                 const std::vector<std::string>& folders);

class EDirectoryListingError : public ETralvineException {
public:
    using ETralvineException::ETralvineException;
};

// --- Enumeration and sizes

// The one walk over a folder tree: `visit` receives the full path and the search entry of every
// file in `folder` (and below it with `recurse`). A link (a junction) is an entry of its own: a
// link to a file is listed as a file, a link to a folder is never descended into, and a link
// that leads nowhere or out of the machine is no file and is not listed.
void ForEachFile(
    platform::Machine& machine, std::string_view folder, bool recurse,
    const std::function<void(const std::string& path, platform::FindSearch& entry)>& visit);
// Adds the full path of every file in `folder` (and below it with `recurse`) to `list`,
// counting each in `count`. Answers true.
bool FindFilesRecursive(platform::Machine& machine, std::string_view folder, int& count,
                        TStringList& list, bool recurse);
// FindFilesRecursive, then keeps the files whose names match one of the ";"-separated masks
// (names and masks in lower case). A failing enumeration sets count to -1 and answers false.
bool FindFilesByMasks(platform::Machine& machine, std::string_view folder, std::string_view masks,
                      int& count, TStringList& list, bool recurse);
// The entries one search pattern finds with the attribute filter, "." and ".." left out, with
// the pattern's folder in front when `fullPaths`. True when the search ended normally.
bool ListDirectory(platform::Machine& machine, std::string_view pattern, uint32_t attributes,
                   TStringList& list, bool fullPaths);
// Bytes per cluster of the drive "<letter>:\"; 0 when unknown.
uint32_t ClusterSize(platform::Machine& machine, char driveLetter);
// The size a directory search reports for the file, rounded up to whole clusters on request.
uint64_t FileSizeOnDisk(platform::Machine& machine, std::string_view fileName,
                        bool roundToClusters);
// Adds to `total` the sizes of the files below `folder` whose last access lies before the day
// `days` days ago (every file when days is 0); answers the new total.
uint64_t FolderSizeByAge(platform::Machine& machine, std::string_view folder, uint64_t& total,
                         int days);
