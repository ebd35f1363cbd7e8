// A byte source over fuzzer input that claims more bytes than it holds: reads past what it
// holds come back short, as from a module file that shrank after it was opened, and the
// claimed size lets the reader ask for bytes past the input's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/byte_source.h"

namespace tess::fuzz {

class ShortSource : public ByteSource {
public:
    ShortSource(std::span<const std::uint8_t> bytes, std::size_t held, std::uint64_t claimed)
        : m_bytes(bytes.first(held < bytes.size() ? held : bytes.size())), m_claimed(claimed) {}
    std::uint64_t size() const override { return m_claimed; }
    SourceRead read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        if (offset > m_bytes.size() || out.size() > m_bytes.size() - offset) return {SourceRead::Status::Short, 0};
        if (!out.empty()) std::memcpy(out.data(), m_bytes.data() + offset, out.size());
        return {};
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::uint64_t m_claimed;
};

}  // namespace tess::fuzz
