// Palette rules of TIEQuantizer: exact colours, grey ramp, box splitting, NeuQuant.
#include "imaging/quantizer.h"

#include <algorithm>

#include "imaging/box_split.h"
#include "imaging/neuquant.h"

namespace tess {

namespace {

// Packs a colour into the 24-bit key red << 16 | green << 8 | blue, so (1, 2, 3) gives 0x010203.
// The top byte is always zero, so no key can equal kEmpty.
std::uint32_t key(Rgb c) {
    return (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b;
}

}  // namespace

// Makes one pass over the pixels that tests rule 1 and greyness together. Rule 1's table fills
// only while `fits` holds. Once both tests have failed, the rest of the image is skipped.
TIEQuantizer::TIEQuantizer(const Image& image, int colours)
    : m_count(std::clamp(colours, 1, 256)), m_palette(static_cast<std::size_t>(m_count)) {
    // Rule 1: the distinct colours in order of first appearance, when there are few enough.
    bool fits = true;
    bool grey = true;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const Rgb c = image.pixel(x, y);
            if (c.r != c.g || c.g != c.b) grey = false;
            if (fits) {
                // A change in size means `key` was new. Its index equals the number of distinct
                // colours seen before it.
                const int before = m_exact.size();
                const int ix = m_exact.add(key(c));
                if (m_exact.size() != before) {
                    // Index m_count is the (N+1)th distinct colour. With N = 16, the 17th colour
                    // gets index 16, so rule 1 fails and its table is emptied.
                    if (ix >= m_count) {
                        fits = false;
                        m_exact.clear();
                    } else {
                        m_palette[static_cast<std::size_t>(ix)] = c;
                    }
                }
            }
            // If the image is still grey, scanning goes on to test every remaining pixel, even
            // though rule 1 has already failed.
            if (!fits && !grey) break;
        }
        if (!fits && !grey) break;
    }
    if (fits) {
        m_rule = Rule::Exact;
        return;
    }
    // Rule 1 may have filled some entries before it failed, so the palette is reset to black
    // before another rule writes it.
    std::fill(m_palette.begin(), m_palette.end(), Rgb{});
    if (grey) {
        m_rule = Rule::GreyRamp;
        for (int k = 0; k < m_count; ++k) {
            // Entry k is 256 * k / N truncated. With N = 16, k = 15 gives 240; white maps to index
            // 255 * 16 / 256 = 15, so it reads back as 240.
            const auto v = static_cast<std::uint8_t>(256 * k / m_count);
            m_palette[k] = Rgb{v, v, v};
        }
        return;
    }
    if (m_count < 128) {
        m_rule = Rule::BoxSplit;
        m_box = std::make_unique<BoxSplitQuantizer>(image, m_count);
        std::copy(m_box->palette().begin(), m_box->palette().end(), m_palette.begin());
    } else {
        m_rule = Rule::NeuQuant;
        m_neu = std::make_unique<NeuQuant>(image, m_count);
        std::copy(m_neu->palette().begin(), m_neu->palette().end(), m_palette.begin());
    }
}

TIEQuantizer::~TIEQuantizer() = default;

void TIEQuantizer::ExactColours::clear() {
    m_keys.fill(kEmpty);
    m_size = 0;
}

int TIEQuantizer::ExactColours::find(std::uint32_t key) const {
    // Linear probing from the hashed slot. The loop ends because at most 257 of the 1,024 slots
    // are ever used, so an empty slot is always reached.
    for (std::size_t slot = slotOf(key);; slot = (slot + 1) % kSlots) {
        if (m_keys[slot] == key) return m_values[slot];
        if (m_keys[slot] == kEmpty) return -1;
    }
}

int TIEQuantizer::ExactColours::add(std::uint32_t key) {
    std::size_t slot = slotOf(key);
    for (; m_keys[slot] != kEmpty; slot = (slot + 1) % kSlots)
        if (m_keys[slot] == key) return m_values[slot];
    // The caller stops adding after 257 distinct colours, far below kSlots.
    m_keys[slot] = key;
    // An int16 value can hold every index up to 256.
    m_values[slot] = static_cast<std::int16_t>(m_size);
    return m_size++;
}

int TIEQuantizer::RGBIndex(std::uint32_t rgb) const {
    return index(Rgb{static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
                     static_cast<std::uint8_t>(rgb >> 16)});
}

int TIEQuantizer::index(Rgb c) const {
    switch (m_rule) {
        case Rule::Exact: {
            const int ix = m_exact.find(key(c));
            return ix >= 0 ? ix : 0;
        }
        case Rule::GreyRamp:
            // Only red is read, since grey pixels have equal channels. The result is at most 255 *
            // N / 256, which is below N. With N = 4, red 200 gives 800 / 256 = 3.
            return c.r * m_count / 256;
        case Rule::BoxSplit:
            return m_box->index(c);
        case Rule::NeuQuant:
            return m_neu->index(c);
    }
    return 0;
}

}  // namespace tess
