#pragma once
// The registry executors: "reg" deletes keys with their subtrees, deletes values by masks and
// writes single values, with protected keys spared and optional .reg backups; "regex" exports
// a key to a .reg file or imports one.
#include "common/StringList.h"

#include <cstdint>
#include <string>

class TMagicCleaner;

bool ExecuteRegAction(TMagicCleaner& engine, const std::string& line, TStringList& protectedItems);
bool ExecuteRegExportAction(TMagicCleaner& engine, const std::string& line,
                            TStringList& protectedItems);

// The "regex" executor for a caller that needs to know why it answered false: `failure`
// receives the text of its error without the executor's prefix. Errors of the export or
// import themselves (a file that cannot be written, a malformed .reg file) are raised.
bool RunRegExportAction(TMagicCleaner& engine, const std::string& line, std::string* failure);
// The same with the plug-in's protected items: an export does not replace a protected file, an
// import does not write a file that names a protected key.
bool RunRegExportAction(TMagicCleaner& engine, const std::string& line,
                        const TStringList* protectedItems, std::string* failure);

// The operations of the "reg" executor on the engine's machine. Registry paths for protected
// items are "<long root name>\<key path>\".
bool DeleteRegKeyTree(TMagicCleaner& engine, const TStringList& protectedItems, uint32_t root,
                      std::string path);
// Keys that the key-name mask matches and that are protected keep their values.
bool DeleteRegValues(TMagicCleaner& engine, const TStringList& protectedItems, uint32_t root,
                     const std::string& keySpec, const std::string& mask);
// Writes the key `path` below `root` (with its subtree) to the .reg file `file` as the backup
// before a deletion. True when the file was written, or when there is no such key; false with
// the reason in `failure` when the backup could not be made or could not be imported again
// (a name that holds a line break). Raises what the export raises.
bool ExportRegistryBackup(TMagicCleaner& engine, uint32_t root, const std::string& path,
                          const std::string& file, std::string* failure);
bool SetRegValue(TMagicCleaner& engine, uint32_t root, const std::string& key, std::string name,
                 const std::string& value, const std::string& kind);
