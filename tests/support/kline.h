// K-line messages in tests: the 8-bit sum that ends each one, computed here
// on its own rather than by the code under test.
#ifndef QUENTA_TESTS_SUPPORT_KLINE_H
#define QUENTA_TESTS_SUPPORT_KLINE_H

#include <cstdint>
#include <utility>
#include <vector>

namespace testkline {

inline std::uint8_t Sum(const std::vector<std::uint8_t>& bytes) {
    std::uint8_t sum = 0;
    for (std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
    return sum;
}

// The bytes followed by their sum.
inline std::vector<std::uint8_t> WithSum(std::vector<std::uint8_t> bytes) {
    const std::uint8_t sum = Sum(bytes);
    bytes.push_back(sum);
    return bytes;
}

}  // namespace testkline

#endif
