// The pixel digests of one file's group icons under the file's pixel budget, computed by
// the calling thread and by any workers of a scan that are free to join, with the result
// of digesting the groups one after another.
//
// The rule, group by group in order: a group without frames has no digest; a group whose
// largest frame (its directory entry's width x height, the claim) is more than the budget
// left ends the digests (the budget left becomes 0, so only groups claiming nothing follow);
// otherwise the largest frame that decodes is digested and pays the larger of its decoded
// and claimed pixels, and a group where none decodes pays nothing.
//
// Groups start in order. A group starts ahead of its turn only when it would still fit if
// every started group before it paid what it claims (or what it has paid), so the groups
// decoded that the rule then cuts off claim at most one budget in all, and each thread
// holds one decoded frame at a time. Results are settled in group order by the rule above,
// so a group started ahead that turns out past the budget loses its digest: the digests do
// not depend on which thread ran which group, or when.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "extraction/icon_frames.h"
#include "imaging/io_params.h"

namespace tess {

// Hands a task to a scan's pool of workers, to run on whichever is free next. The task may
// run after the file it helps with is done; it then returns at once.
using LendTask = std::function<void(std::function<void()>)>;

struct DigestHelpers {
    int count = 0;  // workers worth asking to join (the pool's others)
    LendTask lend;  // how to ask them; none: the calling thread works alone
};

// One digest per icon ("" for none), as PixelDigest of the chosen frame. `icons` are the
// group icons of one module, whose frames decode from their own bytes: a group whose
// largest frame holds the same bytes as an earlier group's that decoded takes that result
// without decoding again (only frames no larger than the raw pixels they claim are
// compared, so the comparing costs no more than the decoding the budget allows). Rethrows
// the first failure (memory exhausted) in group order among the groups the rule decodes.
// `pixelsLeft`, when given, receives the budget the groups left, for what the file digests
// after them.
std::vector<std::string> DigestGroups(const std::vector<IconFrames>& icons,
                                      const DecodeLimits& frameLimits, std::uint64_t pixelBudget,
                                      const DigestHelpers& helpers = {},
                                      std::uint64_t* pixelsLeft = nullptr);

}  // namespace tess
