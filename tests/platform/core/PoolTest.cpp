// Memory that is handed out again: the block pool, scene objects and
// components made on freed blocks, and the log's kept lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/BlockPool.h"
#include "platform/core/LineRing.h"
#include "platform/core/Scene.h"

using namespace platform;

namespace {

bool AllBytesAre(const void* block, std::size_t size, unsigned char value) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != value) return false;
    return true;
}

// Sizes on each side of the pool's class edges, and past the largest pooled.
class BlockPoolSizeTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BlockPoolSizeTest, BlocksAliveTogetherDoNotOverlapAndComeBackZeroed) {
    const std::size_t size = GetParam();
    ASSERT_GE(BlockPool::BlockSize(size), size);
    constexpr int kBlocks = 3;
    void* blocks[kBlocks];
    for (int i = 0; i < kBlocks; ++i) {
        blocks[i] = BlockPool::Allocate(size);
        ASSERT_TRUE(AllBytesAre(blocks[i], size, 0)) << "block " << i << " of " << size << " bytes";
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[i]) % alignof(std::max_align_t), 0u);
        std::memset(blocks[i], 0xA0 + i, size);
    }
    for (int i = 0; i < kBlocks; ++i)
        EXPECT_TRUE(AllBytesAre(blocks[i], size, static_cast<unsigned char>(0xA0 + i))) << "block " << i << " was overwritten";

    BlockPool::Free(blocks[1], size);
    void* again = BlockPool::Allocate(size);
    if (BlockPool::kPooled && size <= BlockPool::kLargestPooled) {
        EXPECT_EQ(again, blocks[1]);
    }
    EXPECT_TRUE(AllBytesAre(again, size, 0)) << "a block handed out again keeps what it held";
    BlockPool::Free(again, size);
    BlockPool::Free(blocks[0], size);
    BlockPool::Free(blocks[2], size);
}

INSTANTIATE_TEST_SUITE_P(Core, BlockPoolSizeTest,
                         ::testing::Values(std::size_t(1), std::size_t(16), std::size_t(17), std::size_t(1000),
                                           std::size_t(1024), std::size_t(1025), std::size_t(5000),
                                           BlockPool::kLargestPooled, BlockPool::kLargestPooled + 1),
                         [](const auto& info) { return "bytes_" + std::to_string(info.param); });

TEST(BlockPoolTest, ListsThatRunDryRefillWithRunsOfBlocks) {
    if (!BlockPool::kPooled) GTEST_SKIP() << "the plain heap under the address sanitizer";
    // On a thread of its own, whose lists start empty.
    std::thread([] {
        constexpr std::size_t kSize = 200;
        ASSERT_EQ(BlockPool::FreeCount(kSize), 0u);
        void* first = BlockPool::Allocate(kSize);
        const std::size_t spare = BlockPool::FreeCount(kSize);
        EXPECT_GT(spare, 0u) << "the first allocation takes a whole run";
        std::vector<void*> run;
        for (std::size_t i = 0; i < spare; ++i) run.push_back(BlockPool::Allocate(kSize));
        EXPECT_EQ(BlockPool::FreeCount(kSize), 0u);
        void* next = BlockPool::Allocate(kSize);  // the next, longer run
        EXPECT_GT(BlockPool::FreeCount(kSize), spare);
        for (void* block : run) BlockPool::Free(block, kSize);
        BlockPool::Free(first, kSize);
        BlockPool::Free(next, kSize);
    }).join();
}

class Counter : public Component {
    THRONG_COMPONENT(Counter)
public:
    int count = 7;
    std::string label = "fresh";
    int created = 0, started = 0, frames = 0;
    void OnCreate() override { ++created; }
    void OnStart() override { ++started; }
    void OnFrame() override { ++frames; }
};

// A character killed and removed, and another made in its memory: the new one
// must start from its own defaults and hooks, and references to the old one
// must not reach the new one.
TEST(PooledObjectTest, ObjectsMadeOnFreedMemoryStartFreshAndOldReferencesStayEmpty) {
    Scene scene;
    scene.MakeCurrent();
    std::vector<Ref<Counter>> gone;
    for (int round = 0; round < 4; ++round) {
        SceneObject* object = scene.CreateObject("Character");
        Counter* counter = object->AddComponent<Counter>();
        EXPECT_EQ(counter->count, 7) << "round " << round;
        EXPECT_EQ(counter->label, "fresh") << "round " << round;
        EXPECT_EQ(object->Components().size(), 1u) << "round " << round;
        scene.Step();
        EXPECT_EQ(counter->created, 1) << "round " << round;
        EXPECT_EQ(counter->started, 1) << "round " << round;
        EXPECT_EQ(counter->frames, 1) << "round " << round;
        for (const auto& ref : gone) EXPECT_FALSE(ref) << "round " << round;

        counter->count = 99;
        counter->label = "a label longer than a short string keeps inline";
        Ref<Counter> ref(counter);
        EXPECT_EQ(ref.Get(), counter);
        Destroy(*object);
        scene.Step();
        EXPECT_FALSE(ref);
        // Every other round drops its reference, so the handle's block goes
        // back to the pool and the next object's handle is made on it.
        if (round % 2 == 0) gone.push_back(ref);
    }
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

TEST(LineRingTest, KeepsTheLastLinesInOrderWhateverTheirLengths) {
    struct Case {
        const char* name;
        std::vector<std::string> written;
        std::vector<std::string> kept;
    };
    const std::string longLine(300, 'x');
    const std::vector<Case> cases = {
        {"fewer_than_it_holds", {"a", "b"}, {"a", "b"}},
        {"exactly_full", {"a", "b", "c"}, {"a", "b", "c"}},
        {"wrapped_twice", {"1", "2", "3", "4", "5", "6", "7"}, {"5", "6", "7"}},
        // A short line in the slot a long one held must not keep its tail.
        {"short_after_long_in_one_slot", {longLine, "b", "c", "d"}, {"b", "c", "d"}},
        {"long_after_short_in_one_slot", {"a", "b", "c", longLine}, {"b", "c", longLine}},
        {"empty_lines", {"", "a", ""}, {"", "a", ""}},
    };
    for (const Case& c : cases) {
        LineRing ring(3, 8);
        for (const std::string& line : c.written) ring.Push(line);
        ASSERT_EQ(ring.size(), c.kept.size()) << c.name;
        for (size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ(ring[i], c.kept[i]) << c.name << " line " << i;
        EXPECT_EQ(ring.front(), c.kept.front()) << c.name;
        EXPECT_EQ(ring.back(), c.kept.back()) << c.name;
    }
}

TEST(LineRingTest, CountsOnlyTheLinesStillKeptAndClearForgetsThem) {
    LineRing ring(3, 8);
    for (const char* line : {"Dead Enemy", "Hit Gate", "Dead Enemy", "Dead Enemy"}) ring.Push(line);
    EXPECT_EQ(ring.Count("Dead Enemy"), 2u);  // the first fell out
    EXPECT_EQ(ring.Count("Hit Gate"), 1u);
    EXPECT_EQ(ring.Count("Dead"), 0u);
    ring.Clear();
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(ring.Count("Dead Enemy"), 0u);
    ring.Push("after");
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_EQ(ring.front(), "after");
}

}  // namespace
