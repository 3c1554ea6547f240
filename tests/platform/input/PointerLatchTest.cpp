// The pointer latch: edges that arrive between frames reach the next frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/PointerLatch.h"

using namespace platform;

namespace {

// Events between frames, written as a string: d = press, m = move, u =
// release, | = a frame samples. Each event moves the pointer one unit right.
struct LatchCase {
    const char* name;
    const char* events;
    // One "phr" triple per sample: pressed, held, released as 1 or 0.
    std::vector<std::string> samples;
};

std::string Flags(const PointerSample& s) {
    return std::string(s.pressedThisFrame ? "1" : "0") + (s.held ? "1" : "0") + (s.releasedThisFrame ? "1" : "0");
}

class PointerLatchTest : public ::testing::TestWithParam<LatchCase> {};

TEST_P(PointerLatchTest, EachFrameSeesTheEdgesSinceTheLast) {
    PointerLatch latch;
    std::vector<std::string> seen;
    float x = 0;
    for (const char* e = GetParam().events; *e; ++e) {
        if (*e == 'd') latch.Press(Vec2(++x, 0));
        if (*e == 'm') latch.Move(Vec2(++x, 0));
        if (*e == 'u') latch.Release(Vec2(++x, 0));
        if (*e == '|') seen.push_back(Flags(latch.Sample()));
    }
    EXPECT_EQ(seen, GetParam().samples);
}

const LatchCase kCases[] = {
    {"press_hold_release", "d|m|u|", {"110", "010", "001"}},
    {"tap_between_two_frames", "du|", {"101"}},
    {"tap_then_quiet", "du||", {"101", "000"}},
    {"release_then_press_keeps_them_apart", "d|ud||u|", {"110", "001", "110", "001"}},
    {"release_press_release_in_one_frame", "d|udu|||", {"110", "001", "101", "000"}},
    {"second_press_while_down_is_no_edge", "d|d|u|", {"110", "010", "001"}},
    {"release_while_up_is_no_edge", "u|d|", {"000", "110"}},
};

INSTANTIATE_TEST_SUITE_P(Latch, PointerLatchTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LatchCase>& info) { return std::string(info.param.name); });

TEST(PointerLatchPosition, IsTheLastEventsPosition) {
    PointerLatch latch;
    latch.Press(Vec2(10, 20));
    latch.Move(Vec2(30, 40));
    EXPECT_EQ(latch.Sample().position, Vec2(30, 40));
    latch.Release(Vec2(50, 60));
    EXPECT_EQ(latch.Sample().position, Vec2(50, 60));
}

}  // namespace
