// SHA-256 against the FIPS 180-4 example vectors and against coreutils' sha256sum on
// lengths around the 56- and 64-byte padding boundaries, fed whole and in odd pieces, by the
// portable loop and by the processor's SHA instructions (where it has them).
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace tess {
namespace {

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Sha256, PublishedVectors) {
    struct Case {
        std::string input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sha256Hex(bytesOf(c.input)), c.digest) << c.input.size();
        Sha256 portable(Sha256::Engine::Portable);
        portable.update(bytesOf(c.input));
        EXPECT_EQ(HexText(portable.finish()), c.digest) << c.input.size();
    }
}

TEST(Sha256, AgreesWithSha256sumAtEveryPaddingBoundary) {
    test::TempDir dir;
    std::mt19937 random(20);
    if (!Sha256::hardwareAvailable())
        std::printf("no SHA instructions here: only the portable loop is tested\n");
    for (const std::size_t length :
         {1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 4097u, 1000003u}) {
        std::vector<std::uint8_t> data(length);
        for (std::uint8_t& b : data) b = static_cast<std::uint8_t>(random());
        test::writeFile(dir.file("data"), data);
        const test::RunResult r = test::runProgram(dir, {"/usr/bin/sha256sum", dir.str("data")});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string expected = r.out.substr(0, 64);
        EXPECT_EQ(Sha256Hex(data), expected) << length;
        // The same bytes in pieces of 7 (whole blocks and partial ones mixed) give the same
        // digest, with either engine.
        for (const Sha256::Engine engine : {Sha256::Engine::Fastest, Sha256::Engine::Portable}) {
            Sha256 pieces(engine);
            for (std::size_t at = 0; at < data.size(); at += 7)
                pieces.update(
                    std::span(data).subspan(at, std::min<std::size_t>(7, data.size() - at)));
            EXPECT_EQ(HexText(pieces.finish()), expected) << length;
        }
    }
}

}  // namespace
}  // namespace tess
