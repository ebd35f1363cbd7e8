// SHA-256 (FIPS 180-4), for content digests such as the scan's pixel digest.
//
// Our own small implementation rather than a library: no cryptographic library is linked
// into the project, and a digest that only identifies equal pictures does not justify a
// new dependency. It is checked against published test vectors and against `sha256sum`
// (tests/platform/sha256_test.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tess {

class Sha256 {
  public:
    Sha256();
    void update(std::span<const std::uint8_t> bytes);
    // The digest of everything given; the object is spent afterwards.
    std::array<std::uint8_t, 32> finish();

  private:
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> m_state;
    std::array<std::uint8_t, 64> m_block{};
    std::size_t m_blockFill = 0;
    std::uint64_t m_length = 0;  // bytes given so far
};

// The digest as 64 lower-case hexadecimal digits, as sha256sum prints it.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);
std::string HexText(std::span<const std::uint8_t> bytes);

}  // namespace tess
