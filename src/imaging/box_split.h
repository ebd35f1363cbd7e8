// Variance-based box splitting (Wu's colour quantizer) on a 32 x 32 x 32 histogram, of
// which only the occupied levels are stored.
//
// The colour cube is cut recursively: each step splits the box whose split most reduces
// the summed squared error, at the plane along red, green or blue that maximises the
// between-box variance. Cumulative moments make every box statistic O(1).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imaging/image.h"

namespace tess {

// The histogram cells of the levels (32 per channel) an image occupies: each axis is
// compressed to its occupied levels, with a zero plane below for the cumulative moments.
struct BoxSplitGrid {
    std::array<std::array<std::uint8_t, 32>, 3> cell{};  // level -> local cell (1..side-1)
    int side[3] = {2, 2, 2};                              // occupied levels + 1
    int cells() const { return side[0] * side[1] * side[2]; }
    int at(int r, int g, int b) const { return (r * side[1] + g) * side[2] + b; }
    int cellOf(Rgb c) const { return at(cell[0][c.r >> 3], cell[1][c.g >> 3], cell[2][c.b >> 3]); }
};

class BoxSplitQuantizer {
public:
    // Builds at most `colours` boxes (fewer when the histogram has fewer occupied cells).
    BoxSplitQuantizer(const Image& image, int colours);

    const std::vector<Rgb>& palette() const { return m_palette; }
    // Index of the box holding the colour's histogram cell.
    int index(Rgb c) const;

private:
    std::vector<Rgb> m_palette;
    BoxSplitGrid m_grid;
    std::vector<std::uint8_t> m_tag;  // box index of each cell of the grid
};

}  // namespace tess
