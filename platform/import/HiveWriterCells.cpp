/*
 * Lays out hive bins in one growing byte string. allocate() appends each cell after the last one
 * and opens a new bin when the cell does not fit, and the put methods write little-endian fields
 * just past the cell's 4-byte size field. closeBin() turns the unused tail of a bin into a single
 * free cell. finish() does this for the last bin, so it has to come after the last allocation.
 */
#include "platform/import/HiveWriterCells.h"

#include <cstring>

namespace platform {
namespace {

constexpr uint32_t kBinSize = 4096;
constexpr uint32_t kBinHeaderSize = 0x20;

void Put(std::string& bytes, size_t at, uint64_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

} // namespace

uint32_t HiveWriterCells::allocate(uint32_t size) {
    // The size field plus the content, rounded up to a multiple of 8. For example, size 10 gives
    // 10+4+7=21, and 21 & ~7 = 16.
    const uint32_t cellSize = (size + 4 + 7) & ~7u;
    // On the first call binEnd_ and used_ are both 0, so a bin always opens; closeBin() then has
    // no tail to free.
    if (used_ + cellSize > binEnd_) {
        closeBin();
        // The cell plus the bin header, rounded up to whole 4096-byte units. A 16-byte cell gets
        // 4096; a 5000-byte cell gets (5000+32+4095)/4096*4096 = 8192.
        const uint32_t binSize = (cellSize + kBinHeaderSize + kBinSize - 1) / kBinSize * kBinSize;
        const uint32_t start = binEnd_;
        bins_.resize(size_t(start) + binSize, '\0');
        std::memcpy(&bins_[start], "hbin", 4);
        // Each bin's header holds its own offset at +4 and its size at +8.
        Put(bins_, start + 4, start, 4);
        Put(bins_, start + 8, binSize, 4);
        binEnd_ = start + binSize;
        used_ = start + kBinHeaderSize;
    }
    const uint32_t cell = used_;
    Put(bins_, cell, uint32_t(-int32_t(cellSize)), 4); // allocated cells carry a negative size
    used_ += cellSize;
    return cell;
}

void HiveWriterCells::release(uint32_t cell) {
    uint32_t size = 0;
    std::memcpy(&size, &bins_[cell], 4);
    // Flipping the sign of an allocated cell's negative size leaves the positive size that marks
    // it free.
    Put(bins_, cell, uint32_t(-int32_t(size)), 4);
}

void HiveWriterCells::put16(uint32_t cell, uint32_t at, uint16_t value) {
    Put(bins_, size_t(cell) + 4 + at, value, 2);
}
void HiveWriterCells::put32(uint32_t cell, uint32_t at, uint32_t value) {
    Put(bins_, size_t(cell) + 4 + at, value, 4);
}
void HiveWriterCells::put64(uint32_t cell, uint32_t at, uint64_t value) {
    Put(bins_, size_t(cell) + 4 + at, value, 8);
}
void HiveWriterCells::putBytes(uint32_t cell, uint32_t at, std::string_view bytes) {
    if (!bytes.empty())
        std::memcpy(&bins_[size_t(cell) + 4 + at], bytes.data(), bytes.size());
}

void HiveWriterCells::closeBin() {
    if (used_ < binEnd_)
        Put(bins_, used_, binEnd_ - used_, 4); // the rest of the bin, one free cell
    used_ = binEnd_;
}

const std::string& HiveWriterCells::finish() {
    closeBin();
    return bins_;
}

} // namespace platform
