#pragma once
// Whole host files read in one go: the size first, then one read into a string of that size
// (no stream buffers, no copy).
#include <filesystem>
#include <optional>
#include <string>

// The file's bytes, or nothing when it cannot be opened or read or is no regular file (a FIFO
// is refused at once, never waited on).
std::optional<std::string> ReadHostFileBytes(const std::filesystem::path& path);
