/*
 * Computes SHA-256 digests incrementally. update gathers input into 64-byte blocks in m_block and
 * passes whole blocks of the input straight to compress. finish pads the message and writes out
 * the eight state words. compress sends each run of blocks either to the portable loop, one block
 * at a time, or, when the constructor chose hardware, to the x86 SHA-extension routine, which
 * takes all the blocks in one call. Both routines update m_state in place. Sha256Hex runs one
 * object through update and finish, then HexText.
 */
#include "platform/sha256.h"

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
// Defined only for x86-64 under GCC or clang, where cpuid.h and the SHA intrinsics exist;
// elsewhere the hardware routine and its CPUID probe are not compiled, and compress always uses
// the portable loop.
#define TESS_SHA_X86 1
#endif

namespace tess {
namespace {

constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Callers pass n only from 2 to 25, so neither shift amount reaches 32.
constexpr std::uint32_t rotateRight(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Compresses one 64-byte block into state: the block's 16 big-endian words are extended to 64
// schedule words, 64 rounds update eight working variables, and the sums are added back into
// state, so each call builds on the state left by the block before.
void compressPortable(std::array<std::uint32_t, 8>& state, const std::uint8_t* block) {
    std::array<std::uint32_t, 64> w{};
    for (int i = 0; i < 16; ++i)
        w[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
               std::uint32_t{block[4 * i + 2]} << 8 | block[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 =
            rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 =
            rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        // Each later word mixes four earlier ones: w[16] comes from w[0], w[1], w[9] and w[14].
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t s1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
        const std::uint32_t choice = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + s1 + choice + kRound[i] + w[i];
        const std::uint32_t s0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = s0 + majority;
        // Only e and a take new values; the other six move one place along, and the old h drops
        // out.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adds back the state from before the block, as the hardware routine does with savedAbef and
    // savedCdgh.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

#ifdef TESS_SHA_X86
// The x86 SHA extensions keep the state as two registers, ABEF and CDGH, and run two rounds
// per instruction; four words of the message schedule share one register.
__attribute__((target("sha,sse4.1"))) void compressHardware(std::array<std::uint32_t, 8>& state,
                                                            const std::uint8_t* blocks,
                                                            std::size_t count) {
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    // m_state holds the words A to H in order, but the hardware rounds want them split as ABEF and
    // CDGH, so the halves are recombined before the first block and split back after the last.
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
    tmp = _mm_shuffle_epi32(tmp, 0xB1);                // CDAB
    state1 = _mm_shuffle_epi32(state1, 0x1B);          // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);  // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);       // CDGH
    // The state stays in registers across all count blocks; m_state is written only once, at the
    // end.
    for (std::size_t block = 0; block < count; ++block, blocks += 64) {
        const __m128i savedAbef = state0;
        const __m128i savedCdgh = state1;
        __m128i w[4];
        for (int k = 0; k < 4; ++k)
            w[k] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * k)), byteSwap);
        // Group g runs rounds 4g..4g+3 on w[g % 4]. On the way the schedule is extended:
        // msg2 finishes the words of group g + 1, msg1 starts those of group g + 3 (after
        // msg2 has read the register it overwrites).
        for (int g = 0; g < 16; ++g) {
            const __m128i current = w[g % 4];
            // The round constants for rounds 4g to 4g+3 are added to the four schedule words
            // before the rounds use them.
            __m128i message = _mm_add_epi32(
                current, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRound[4 * g])));
            // Each sha256rnds2 call runs two rounds on the low two words of message; the second
            // call takes the upper two words after the shuffle moves them down, with the roles of
            // the two state registers swapped.
            state1 = _mm_sha256rnds2_epu32(state1, state0, message);
            // Groups 3 to 14 finish groups 4 to 15. The addition brings in the words seven places
            // back: for g = 3, words 9 to 12 are added to words 16 to 19.
            if (g >= 3 && g <= 14) {
                __m128i& next = w[(g + 1) % 4];
                next = _mm_add_epi32(next, _mm_alignr_epi8(current, w[(g + 3) % 4], 4));
                next = _mm_sha256msg2_epu32(next, current);
            }
            message = _mm_shuffle_epi32(message, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, message);
            // Groups 1 to 12 start groups 4 to 15; msg2 then finishes those same words two groups
            // later.
            if (g >= 1 && g <= 12) w[(g + 3) % 4] = _mm_sha256msg1_epu32(w[(g + 3) % 4], current);
        }
        // Adds back the state from before the block, as compressPortable does.
        state0 = _mm_add_epi32(state0, savedAbef);
        state1 = _mm_add_epi32(state1, savedCdgh);
    }
    // Back to A-to-H order, so m_state matches what compressPortable and finish expect.
    tmp = _mm_shuffle_epi32(state0, 0x1B);        // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1);     // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0);  // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8);     // ABEF
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), state1);
}
#endif

}  // namespace

// Fastest uses the hardware routine only when hardwareAvailable() also reports the instructions;
// Portable never uses it.
Sha256::Sha256(Engine engine)
    : m_state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19},
      m_hardware(engine == Engine::Fastest && hardwareAvailable()) {}

// The CPUID probe runs once, on the first call; C++ makes the static's initialisation thread-safe,
// so concurrent constructors see the same answer.
bool Sha256::hardwareAvailable() {
#ifdef TESS_SHA_X86
    // CPUID leaf 7 EBX bit 29: SHA extensions; leaf 1 ECX bit 19: SSE4.1 (asked directly:
    // clang's __builtin_cpu_supports does not know "sha").
    static const bool available = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        // A processor without leaf 1 or without SSE4.1 gives false before leaf 7 is asked.
        if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & (1u << 19)) == 0) return false;
        return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & (1u << 29)) != 0;
    }();
    return available;
#else
    return false;
#endif
}

// count is a number of whole 64-byte blocks: either the full m_block, or the whole-block prefix of
// update's input.
void Sha256::compress(const std::uint8_t* blocks, std::size_t count) {
#ifdef TESS_SHA_X86
    if (m_hardware) {
        compressHardware(m_state, blocks, count);
        return;
    }
#endif
    for (std::size_t k = 0; k < count; ++k) compressPortable(m_state, blocks + 64 * k);
}

void Sha256::update(std::span<const std::uint8_t> bytes) {
    m_length += bytes.size();
    // First tops up a partly filled block. Example: with 60 bytes held and 10 given, 4 bytes
    // complete the block, which is compressed, and the other 6 go on below.
    if (m_blockFill > 0) {
        const std::size_t take = std::min(bytes.size(), m_block.size() - m_blockFill);
        std::copy_n(bytes.begin(), take,
                    m_block.begin() + static_cast<std::ptrdiff_t>(m_blockFill));
        m_blockFill += take;
        bytes = bytes.subspan(take);
        // Input too short to fill the block is only buffered; returning here also keeps the copy
        // below from overwriting bytes already held.
        if (m_blockFill < m_block.size()) return;
        compress(m_block.data(), 1);
        m_blockFill = 0;
    }
    // Whole blocks straight from the input, the rest kept for later.
    const std::size_t whole = bytes.size() / 64;
    if (whole > 0) compress(bytes.data(), whole);
    bytes = bytes.subspan(whole * 64);
    // m_blockFill is 0 here, so the tail of under 64 bytes goes to the start of m_block.
    std::copy(bytes.begin(), bytes.end(), m_block.begin());
    m_blockFill = bytes.size();
}

std::array<std::uint8_t, 32> Sha256::finish() {
    // Taken before padding, because update also adds the padding bytes to m_length.
    const std::uint64_t bits = m_length * 8;
    // Padding: a 1 bit, zeros up to 56 bytes into a block, then the length in bits.
    const std::uint8_t one = 0x80;
    update(std::span(&one, 1));
    const std::uint8_t zero = 0;
    while (m_blockFill != 56) update(std::span(&zero, 1));
    std::array<std::uint8_t, 8> length{};
    // Written most significant byte first into bytes 56 to 63, so this last update completes and
    // compresses the final block.
    for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    update(length);
    std::array<std::uint8_t, 32> digest{};
    // Each state word is written most significant byte first.
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k)
            digest[4 * i + k] = static_cast<std::uint8_t>(m_state[i] >> (24 - 8 * k));
    return digest;
}

std::string HexText(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        // High nibble first: byte 0x3c gives "3c".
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
