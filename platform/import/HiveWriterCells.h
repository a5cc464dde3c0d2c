#pragma once
// The hive bins of a hive being written, in memory: cells allocated one after the other in bins
// of 4096 bytes (a larger bin for a cell that needs it), each bin ending in a free cell. Offsets
// count from the first bin, as every reference inside a hive does.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class HiveWriterCells {
public:
    static constexpr uint32_t kNoCell = 0xFFFFFFFF;

    // A cell whose content (after its size field) holds `size` bytes, all zero; answers its
    // offset.
    uint32_t allocate(uint32_t size);
    // Marks an allocated cell free again.
    void release(uint32_t cell);

    // Writes into the content of `cell`, `at` bytes in.
    void put16(uint32_t cell, uint32_t at, uint16_t value);
    void put32(uint32_t cell, uint32_t at, uint32_t value);
    void put64(uint32_t cell, uint32_t at, uint64_t value);
    void putBytes(uint32_t cell, uint32_t at, std::string_view bytes);

    // Every bin, the last one closed with its free cell.
    const std::string& finish();

private:
    void closeBin();
    std::string bins_;
    uint32_t binEnd_ = 0; // end of the current bin
    uint32_t used_ = 0;   // end of the last cell
};

} // namespace platform
