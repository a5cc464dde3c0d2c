#pragma once
// TExRegistry: the registry wrapper with whole-subtree operations. A walk over a key's subtree,
// export of the subtree to a text file in the Windows registry editor's format (.reg), import of
// such a file, copying and moving values and keys between two registry objects, multi-string
// values and a resumable search by name.
//
// Export format (CR LF line ends): the header "Windows Registry Editor Version 5.00"; for every
// key of the subtree in walk order an empty line, the key line "[ROOT\path]" ("[-ROOT\path]"
// with Remove) and one line per value ("@=" for the default value, else the quoted name, "=",
// then "\"text\"", "dword:%8.8x", "hex:" or "hex(T):" with the bytes as lower-case pairs,
// folded before 77 characters with "\" and continued after two blanks); one empty line at the
// end. A value without data writes no line. Text and dword forms are used only where they give
// back the same bytes on import (a string with its one terminating null, without line breaks; a
// dword of four bytes); other data goes out as hex(T) so that export and import are byte-exact.
//
// Files are written in the machine's ANSI code page when every character fits it, otherwise
// as UTF-16LE with its byte-order mark (as the Windows registry editor writes them); an import
// reads either, and UTF-8 with a byte-order mark. An import runs in one registry transaction:
// a file with an error leaves the registry as it was.
//
// File names are Windows paths of the machine whose file system is given, or host paths when
// none is.
#include "common/Exceptions.h"
#include "common/StringList.h"
#include "platform/files/FileSystem.h"
#include "platform/registry/RegistryWrapper.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// "Error %d : %s" with the code and the system's message text for it (which ends with a line
// break), or "Error %d" when the system has none.
std::string RegErrorText(uint32_t code);

// A registry failure of TExRegistry: "RegErrorText(code):text".
class EExRegistryException : public ETralvineException {
public:
    EExRegistryException(uint32_t code, const std::string& st);
    // The calling thread's last Windows error as the code.
    static EExRegistryException CreateLastError(const std::string& st);
    uint32_t Code() const { return fCode; }

private:
    uint32_t fCode;
};

// A .reg file that cannot be imported: the wrong first line or a malformed line. Line() counts
// from 0 at the header line, after the leading empty and comment lines; FileLine() is the
// line's number in the file, from 1.
class ERegFileError : public ETralvineException {
public:
    ERegFileError(const std::string& message, int line, int fileLine)
        : ETralvineException(message), line_(line), fileLine_(fileLine) {}
    int Line() const { return line_; }
    int FileLine() const { return fileLine_; }

private:
    int line_;
    int fileLine_;
};

// The seven predefined roots by long name (exact comparison); nothing for another text.
std::optional<uint32_t> RootKeyFromLongName(std::string_view name);

// Called for every value of every key of a walk: the key's path below the root, the value's
// name, type, data (null unless asked for) and size. A key without values gives one call with
// an empty name, type 0 and no data. Setting Cancel stops the walk at its next step.
using TWalkProc =
    std::function<void(const std::string& keyName, const std::string& valueName, uint32_t dataType,
                       const void* data, int32_t DataLen, bool b64BIT, bool& Cancel)>;

enum TSearchParam { rsKeys, rsValues, rsData };
using TSearchParams = std::set<TSearchParam>;

// One level of a search: a key with its subkey and value names (upper case, loaded on first
// use) and the positions reached in them.
class TSearchNode {
public:
    TSearchNode(uint32_t ARegRoot, std::string APath);
    void LoadKeyNames(platform::Registry& registry);
    void LoadValueNames(platform::Registry& registry);

    uint32_t fRegRoot;
    std::string fPath; // below the root, with a leading "\"
    std::unique_ptr<TStringList> fKeyNames;
    std::unique_ptr<TStringList> fValueNames;
    int32_t fKeyIDX = -1;
    int32_t fValueIDX = -1;
};

class TExRegistry : public platform::RegistryWrapper {
public:
    explicit TExRegistry(platform::Registry& registry, platform::FileSystem* files = nullptr,
                         uint32_t access = platform::KEY_ALL_ACCESS);
    ~TExRegistry() override;

    // Sets and remembers the root. A non-empty server names a remote machine's registry,
    // which this machine cannot reach: raises ERegistryException
    // "Unable to connect to the registry on %s (%d)".
    void SetRoot(uint32_t root, const std::string& server);

    // Calls walkProc for every value of every key of the current key's subtree; data only
    // with valuesRequired. Keys that cannot be opened or read are left out with their subtree.
    // Raises EExRegistryException for other registry failures.
    void Walk(const TWalkProc& walkProc, bool valuesRequired, bool b64BITAccess);

    // Writes the current key's subtree to the file, replacing it; with Append and an existing
    // file, adds the keys to it (without a second header) in the file's encoding. Remove writes
    // deletion key lines. Raises EExRegistryException or EInOutError.
    void ExportKey(const std::string& fileName, bool Remove, bool Append);
    // The export as text (UTF-8, CR LF), as ExportKey writes it into a new file.
    std::string ExportKeyText(bool Remove);

    // Imports a .reg file. Raises EInOutError, ERegFileError, EConvertError, EListError (no
    // line but empty and comment lines), ERegistryException or EExRegistryException; the
    // registry is then unchanged.
    void ImportRegFile(const std::string& fileName);
    // Imports the lines; removes the leading empty and comment lines from `strings`.
    void RegistryImportFromStringlist(TStringList& strings);

    // Writes the bytes as a value of the given type into the current key; raises
    // ERegistryException "Unable to set registry data for %s".
    void WriteTypedBinaryData(const std::string& valueName, uint32_t type, const void* data,
                              int32_t size);

    // --- Values and keys between two registry objects.
    void CopyValueFromReg(const std::string& valueName, TExRegistry& otherReg, bool deleteSource);
    void CopyKeyFromReg(const std::string& keyName, TExRegistry& otherReg, bool deleteSource);
    uint32_t GetValueType(const std::string& valueName);
    void ReadStrings(const std::string& valueName, TStringList& strings);
    void WriteStrings(const std::string& valueName, const TStringList& strings);
    // The data sizes of every value of the subtree added up; 0 is reported as -1.
    void GetValuesSize(int32_t& size);

    // --- Search by name from the current key's position.
    bool FindFirst(const std::string& data, const TSearchParams& params, bool MatchWholeString,
                   std::string& retPath, std::string& retValue);
    bool FindNext(std::string& retPath, std::string& retValue);
    void CancelSearch() { fCancelSearch = true; }
    const std::string& SearchString() const { return fSearchString; }

private:
    void walkKey(const std::string& path, const TWalkProc& walkProc, bool valuesRequired,
                 bool b64BITAccess);
    // The header line, then the lines to import, from `nextLine` until it answers false.
    void importLines(const std::function<bool(std::string_view&)>& nextLine,
                     int removedLeadingLines);
    void clearSearchStack();
    bool matchesSearch(const std::string& upperName) const;

    platform::FileSystem* fFiles;
    std::string fSaveServer;
    std::string fLastExportKey;
    TSearchParams fSearchParams;
    std::string fSearchString;
    std::vector<std::unique_ptr<TSearchNode>> fSearchStack;
    bool fMatchWholeString = false;
    bool fCancelSearch = false;
    uint32_t fLocalRoot = 0;
    int32_t fValuesSize = 0;
    std::vector<platform::RegValue> fWalkValues; // one key's values at a time, storage kept
};
