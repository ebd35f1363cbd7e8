// SHA-256 (FIPS 180-4), for content digests such as the scan's pixel digest.
//
// Our own implementation: no cryptographic library is linked into the programs, and
// OpenSSL's libcrypto, the obvious candidate, costs a millisecond of start-up for every
// process that links it, more than `tessarine-cli icon` takes for the rest of its work. The
// scan digests tens of megabytes for a folder of programs, so the blocks are compressed
// with the processor's SHA instructions where it has them (x86-64 SHA extensions, checked
// at run time; about seven times the speed of the portable loop), else by the portable
// loop. Both are checked against published vectors and against `sha256sum`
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
    enum class Engine {
        Fastest,  // the SHA instructions when the processor has them, else Portable
        Portable  // plain C++ (tests compare the two)
    };
    explicit Sha256(Engine engine = Engine::Fastest);
    void update(std::span<const std::uint8_t> bytes);
    // The digest of everything given; the object is spent afterwards.
    std::array<std::uint8_t, 32> finish();

    // True when Fastest uses the processor's SHA instructions on this machine.
    static bool hardwareAvailable();

  private:
    void compress(const std::uint8_t* blocks, std::size_t count);

    std::array<std::uint32_t, 8> m_state;
    std::array<std::uint8_t, 64> m_block{};
    std::size_t m_blockFill = 0;
    std::uint64_t m_length = 0;  // bytes given so far
    bool m_hardware = false;
};

// The digest as 64 lower-case hexadecimal digits, as sha256sum prints it.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);
std::string HexText(std::span<const std::uint8_t> bytes);

}  // namespace tess
