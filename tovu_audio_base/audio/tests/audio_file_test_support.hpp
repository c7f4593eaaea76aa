// Byte helpers shared by the audio file tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tovu::test {

// Little-endian encoding of a list of values as raw sample bytes.
template <class T>
std::string le_bytes(const std::vector<T>& values, int width = sizeof(T)) {
    std::string out;
    for (T v : values) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof(T));
        for (int i = 0; i < width; ++i) out.push_back(static_cast<char>(bits >> (8 * i)));
    }
    return out;
}

}  // namespace tovu::test
