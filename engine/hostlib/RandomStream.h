#pragma once
// The overwrite data: a xoshiro256** stream seeded from the kernel's random source (getrandom).
// Fast enough that disk writes, not data generation, set the pace of an overwrite.
#include <cstddef>
#include <cstdint>

class TRandomStream {
public:
    TRandomStream(); // seeded from getrandom; falls back to time and address entropy
    uint64_t next();
    void fill(unsigned char* buffer, std::size_t size);

private:
    uint64_t state_[4];
};
