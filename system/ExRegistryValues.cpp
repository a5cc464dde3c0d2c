// TExRegistry: values and keys between two registry objects, value types, multi-strings and
// the size of a subtree's values.
#include "platform/errors/WinError.h"
#include "platform/registry/RegValueData.h"
#include "system/ExRegistry.h"

using namespace platform;

namespace {

// Values larger than this are not copied.
constexpr std::size_t kMaxCopiedValue = 64 * 1024;

} // namespace

void TExRegistry::CopyValueFromReg(const std::string& valueName, TExRegistry& otherReg,
                                   bool deleteSource) {
    RegValue value;
    uint32_t rc = otherReg.CurrentKey().queryValue(valueName, value);
    // A value over 64 KiB counts as ERROR_MORE_DATA: 65537 bytes raise "Unable to copy value" and
    // nothing is written.
    if (rc == ERROR_SUCCESS && value.data.size() > kMaxCopiedValue)
        rc = ERROR_MORE_DATA;
    // The type and the bytes go over as they were read.
    if (rc == ERROR_SUCCESS && !PutValue(valueName, value.type, value.data))
        rc = LastError();
    if (rc != ERROR_SUCCESS)
        throw EExRegistryException(rc, "Unable to copy value");
    // The source value is deleted only after the write succeeded.
    if (deleteSource && !otherReg.DeleteValue(valueName))
        throw ERegistryException("Unable to delete moved value");
}

void TExRegistry::CopyKeyFromReg(const std::string& keyName, TExRegistry& otherReg,
                                 bool deleteSource) {
    // Fresh wrappers for both sides, so neither object's current key moves; each level of the
    // recursion opens its own pair below the one before.
    TExRegistry source(otherReg.registry(), otherReg.fFiles, otherReg.Access());
    source.SetRootKey(otherReg.RootKey());
    if (!source.OpenKey("\\" + otherReg.PathBelowRoot(keyName), false))
        throw EExRegistryException(source.LastError(), "Unable to open source");
    TExRegistry target(registry(), fFiles, Access());
    target.SetRootKey(RootKey());
    if (!target.OpenKey("\\" + PathBelowRoot(keyName), true))
        throw ERegistryException("Unable to open destination");

    TStringList names;
    source.GetValueNames(names);
    // Values first, then subkeys depth first; with deleteSource, each child removes itself from
    // the source as it is copied.
    for (const auto& item : names)
        target.CopyValueFromReg(item.text, source, deleteSource);
    source.GetKeyNames(names);
    for (const auto& item : names)
        target.CopyKeyFromReg(item.text, source, deleteSource);

    if (deleteSource) {
        // The source's handle on the key is closed before the key itself is deleted through
        // otherReg.
        source.CloseKey();
        if (!otherReg.DeleteKey(keyName))
            throw ERegistryException("Unable to delete moved key");
    }
}

uint32_t TExRegistry::GetValueType(const std::string& valueName) {
    RegValue value;
    if (const uint32_t rc = CurrentKey().queryValue(valueName, value))
        throw EExRegistryException(rc, "Unable to get value type");
    return value.type;
}

void TExRegistry::ReadStrings(const std::string& valueName, TStringList& strings) {
    // Cleared first, so the list is empty after an exception.
    strings.Clear();
    RegValue value;
    if (const uint32_t rc = CurrentKey().queryValue(valueName, value))
        throw EExRegistryException(rc, "Unable read MULTI_SZ value");
    if (value.type != REG_MULTI_SZ)
        throw ERegistryException("String list expected");
    for (std::string& part : ReadMultiSzData(value.data))
        strings.Add(std::move(part));
}

void TExRegistry::WriteStrings(const std::string& valueName, const TStringList& strings) {
    std::vector<std::string> parts;
    for (const auto& item : strings)
        parts.push_back(item.text);
    if (!PutValue(valueName, REG_MULTI_SZ, MakeMultiSzData(parts)))
        throw EExRegistryException(LastError(), "Unable to write MULTI_SZ value");
}

void TExRegistry::GetValuesSize(int32_t& size) {
    fValuesSize = 0;
    // Data is not fetched, yet DataLen still gives each size; a key without values adds 0 through
    // its empty-name call.
    Walk([this](const std::string&, const std::string&, uint32_t, const void*, int32_t DataLen,
                bool, bool&) { fValuesSize += DataLen; },
         false, false);
    // A subtree whose values all have empty data reports -1, the same as one with no values.
    size = fValuesSize == 0 ? -1 : fValuesSize;
}
