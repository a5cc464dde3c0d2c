/*
 * Formats counts with a dot every three digits and uses the German singular only for exactly 1.
 */
#include "testbench/ByteCount.h"

std::string GermanNumber(uint64_t number) {
    std::string digits = std::to_string(number);
    // Dots go in from the right: 1234567 becomes "1234.567", then "1.234.567"; 0 stays "0".
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ".");
    return digits;
}

std::string GermanByteCount(uint64_t bytes) {
    return GermanNumber(bytes) + (bytes == 1 ? " Byte" : " Bytes");
}

std::string GermanFileCount(uint64_t files) {
    return GermanNumber(files) + (files == 1 ? " Datei" : " Dateien");
}
