// SHA-256 (FIPS 180-4), for content digests such as the scan's pixel digest.
//
// Computed by OpenSSL's libcrypto (Debian's libssl-dev) rather than by an implementation of
// our own: the scan digests every group icon's largest frame, tens of megabytes for a folder
// of programs, and libcrypto uses the processor's SHA instructions where it has them
// (about 1.7 GB/s on the development machine against 0.25 GB/s for a portable C++ loop,
// which made the digest a third of a scan's time). Checked against published vectors and
// against `sha256sum` (tests/platform/sha256_test.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tess {

class Sha256 {
  public:
    // Raises std::bad_alloc when libcrypto cannot allocate its context.
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    // The digest of everything given; the object is spent afterwards.
    std::array<std::uint8_t, 32> finish();

  private:
    void* m_context;  // EVP_MD_CTX, kept out of this header
};

// The digest as 64 lower-case hexadecimal digits, as sha256sum prints it.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);
std::string HexText(std::span<const std::uint8_t> bytes);

}  // namespace tess
