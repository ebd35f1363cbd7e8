// The run budget: shares that add up to the run's bound, decode work paid until spent,
// and workers that wait for decoding memory.
#include "extraction/run_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tess {
namespace {

TEST(RunBudget, ModuleSharesAddUpToTheRunsBound) {
    struct Case {
        const char* name;
        std::optional<std::uint64_t> maxOutput;
        std::vector<std::uint64_t> modules;
    };
    const Case cases[] = {
        {"one module", std::nullopt, {1'000'000}},
        {"three modules", std::nullopt, {15'000'000, 10'000, 3}},
        {"empty modules", std::nullopt, {0, 0}},
        {"--max-output", std::uint64_t{100} << 20, {15'000'000, 10'000, 3}},
        {"--max-output, empty modules", std::uint64_t{7}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        RunLimits limits;
        limits.maxOutputBytes = c.maxOutput;
        std::uint64_t input = 0;
        for (const std::uint64_t bytes : c.modules) input += bytes;
        RunBudget run(limits, input);
        std::uint64_t shares = 0;
        for (const std::uint64_t bytes : c.modules)
            shares += RunBudget(run, bytes, c.modules.size()).outputAllowance();
        EXPECT_LE(shares, run.outputAllowance()) << c.name;
        EXPECT_GE(shares + c.modules.size(), run.outputAllowance()) << c.name;  // rounding only
    }
    // A module alone gets the whole bound: 64 times its bytes plus 256 MiB.
    RunBudget run(RunLimits{}, 1000);
    EXPECT_EQ(RunBudget(run, 1000, 1).outputAllowance(), 64'000 + (std::uint64_t{256} << 20));
}

TEST(RunBudget, OutputAndDecodeWorkArePaidUntilSpent) {
    RunLimits limits;
    limits.maxOutputBytes = 100;
    limits.decodeAttemptsBase = 2;
    limits.decodedPixelsBase = 1000;
    RunBudget budget(limits);
    EXPECT_FALSE(budget.claimOutput(60));
    EXPECT_TRUE(budget.claimOutput(41));  // refused whole: nothing claimed
    EXPECT_FALSE(budget.claimOutput(40));
    EXPECT_EQ(budget.outputClaimed(), 100u);

    EXPECT_EQ(*budget.payDecode(1001), "decode budget of the run spent (0 megapixels decoded)");
    EXPECT_FALSE(budget.payDecode(limits.decode.maxPixels + 1));  // refused by its header: free
    EXPECT_FALSE(budget.payDecode(1000));
    EXPECT_EQ(*budget.payDecode(0), "decode budget of the run spent (2 decodes)");
}

TEST(RunBudget, AWorkerWaitsForMemoryHeldByAnother) {
    RunLimits limits;
    limits.maxMemoryInFlight = 100;
    RunBudget budget(limits);
    std::optional<RunBudget::MemoryClaim> first = budget.holdMemory(60);
    std::atomic<bool> held{false};
    std::thread second([&] {
        const RunBudget::MemoryClaim claim = budget.holdMemory(60);
        held = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(held);  // 120 would pass the bound
    first.reset();
    second.join();
    EXPECT_TRUE(held);
    EXPECT_EQ(budget.peakMemoryInFlight(), 60u);
    // Alone, a claim beyond the bound runs rather than waiting for ever.
    { const RunBudget::MemoryClaim large = budget.holdMemory(500); }
    EXPECT_EQ(budget.memoryInFlight(), 0u);
}

}  // namespace
}  // namespace tess
