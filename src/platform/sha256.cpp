#include "platform/sha256.h"

#include <openssl/evp.h>

#include <new>

namespace tess {
namespace {

EVP_MD_CTX* context(void* p) { return static_cast<EVP_MD_CTX*>(p); }

}  // namespace

Sha256::Sha256() : m_context(EVP_MD_CTX_new()) {
    if (m_context == nullptr || EVP_DigestInit_ex(context(m_context), EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(context(m_context));
        throw std::bad_alloc();
    }
}

Sha256::~Sha256() { EVP_MD_CTX_free(context(m_context)); }

void Sha256::update(std::span<const std::uint8_t> bytes) {
    // SHA-256 itself cannot fail; the call only checks its arguments.
    if (!bytes.empty()) EVP_DigestUpdate(context(m_context), bytes.data(), bytes.size());
}

std::array<std::uint8_t, 32> Sha256::finish() {
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context(m_context), digest.data(), &length);
    return digest;
}

std::string HexText(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
    Sha256 sha;
    sha.update(bytes);
    return HexText(sha.finish());
}

}  // namespace tess
