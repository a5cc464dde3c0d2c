/*
 * Implements a xoshiro256** generator. The constructor seeds the four state words, next returns a
 * scrambled copy of word 1 and then advances the state, and fill copies whole output words into a
 * byte buffer.
 */
#include "engine/hostlib/RandomStream.h"

#include <chrono>
#include <cstring>
#include <sys/random.h>

namespace {

uint64_t RotateLeft(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

// splitmix64: spreads a weak seed over the whole state.
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

} // namespace

TRandomStream::TRandomStream() {
    // If getrandom fails or returns fewer bytes, the clock mixed with the object's address seeds
    // SplitMix, which spreads it over all four words.
    if (getrandom(state_, sizeof state_, 0) != static_cast<ssize_t>(sizeof state_)) {
        uint64_t seed = static_cast<uint64_t>(
                            std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
                        reinterpret_cast<uintptr_t>(this);
        for (uint64_t& word : state_)
            word = SplitMix(seed);
    }
    // This check covers both seed sources; an all-zero state would make every output zero.
    if ((state_[0] | state_[1] | state_[2] | state_[3]) == 0)
        state_[0] = 1; // the one state xoshiro cannot leave
}

uint64_t TRandomStream::next() {
    // The output comes from state_[1] before this call changes it.
    const uint64_t result = RotateLeft(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = RotateLeft(state_[3], 45);
    return result;
}

void TRandomStream::fill(unsigned char* buffer, std::size_t size) {
    std::size_t pos = 0;
    // For example, with size 20 two words fill bytes 0 to 15 and a third word supplies 4 bytes;
    // its other 4 are discarded. Bytes follow the machine's byte order.
    for (; pos + 8 <= size; pos += 8) {
        const uint64_t word = next();
        std::memcpy(buffer + pos, &word, 8);
    }
    if (pos < size) {
        const uint64_t word = next();
        std::memcpy(buffer + pos, &word, size - pos);
    }
}
