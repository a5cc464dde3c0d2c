#pragma once
// Counts as the German front ends show them: "1.234.567 Bytes", "1 Datei", "3 Dateien".
#include <cstdint>
#include <string>

std::string GermanNumber(uint64_t number);
std::string GermanByteCount(uint64_t bytes);
std::string GermanFileCount(uint64_t files);
