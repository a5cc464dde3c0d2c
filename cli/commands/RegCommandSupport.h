#pragma once
// The pieces of `reg` shared by its operations: the parsed command line and the conversions
// between command-line data, stored bytes and printed text.
#include "platform/registry/RegValueData.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reg_command {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 64;

inline constexpr const char* kSuccessText = "The operation completed successfully.";
inline constexpr const char* kNotFoundText =
    "ERROR: The system was unable to find the specified registry key or value.";

struct RegArguments {
    std::string operation; // "add", "delete" or "query"
    uint32_t root = 0;
    std::string subKey;                   // below the root, without trailing backslashes
    std::string fullName;                 // long root name and subKey, as reg.exe prints it
    std::optional<std::string> valueName; // /v
    bool defaultValue = false;            // /ve
    bool allValues = false;               // /va
    bool force = false;                   // /f
    bool recurse = false;                 // /s (query)
    std::optional<std::string> type;      // /t
    std::optional<std::string> separator; // /s (add)
    std::optional<std::string> data;      // /d
};

// Reads KEY (ROOT\path, long or short root name) into root, subKey and fullName.
bool ParseKey(std::string_view key, RegArguments& parsed);

// Parses the words after "reg"; on a usage error answers nothing and sets `error`.
std::optional<RegArguments> ParseRegArguments(const std::vector<std::string>& args,
                                              std::string& error);

// "REG_SZ" -> 1 and back; an unknown name gives nothing, an unknown number "REG_UNKNOWN".
std::optional<uint32_t> ValueTypeFromName(std::string_view name);

// The bytes to store for /d DATA of a type, or nothing when the data does not fit the type.
std::optional<std::string> EncodeValueData(uint32_t type, std::string_view data,
                                           std::string_view separator);

} // namespace reg_command
