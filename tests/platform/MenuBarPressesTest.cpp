// The latch both desktop backends put between the mouse on the menu bar
// and the control thread's polls of the items' highlight.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/MenuBarPresses.h"

namespace kestrel::platform {
namespace {

TEST(MenuBarPresses, EachPressIsSeenOnceByThePolls) {
    // Each step is one thing the mouse does, or a poll of both items,
    // written as the highlights it reads ("10": first item on).
    struct Step {
        const char* action;
        int position;
        const char* reads;
    };
    struct Case {
        const char* why;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"held across polls: on while held, off after", {
            {"press", 0, ""}, {"poll", 0, "10"}, {"poll", 0, "10"}, {"release", 0, ""}, {"poll", 0, "00"}}},
        {"a click between two polls is seen once", {
            {"press", 1, ""}, {"release", 0, ""}, {"poll", 0, "01"}, {"poll", 0, "00"}}},
        {"a press outside the items is no item", {
            {"press", -1, ""}, {"poll", 0, "00"}, {"release", 0, ""}}},
        {"dragging onto the other item presses it", {
            {"press", 0, ""}, {"poll", 0, "10"}, {"move", 1, ""}, {"poll", 0, "01"}, {"release", 0, ""},
            {"poll", 0, "00"}}},
        {"a drag across both between polls latches both", {
            {"press", 0, ""}, {"move", 1, ""}, {"move", -1, ""}, {"release", 0, ""}, {"poll", 0, "11"},
            {"poll", 0, "00"}}},
        {"moving without the button presses nothing", {
            {"move", 0, ""}, {"poll", 0, "00"}}},
        {"a new bar forgets a latched press", {
            {"press", 0, ""}, {"release", 0, ""}, {"reset", 2, ""}, {"poll", 0, "00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MenuBarPresses presses;
        presses.reset(2);
        for (const Step& step : c.steps) {
            const std::string action = step.action;
            if (action == "press") presses.press(step.position);
            if (action == "move") presses.moveTo(step.position);
            if (action == "release") presses.release();
            if (action == "reset") presses.reset(step.position);
            if (action == "poll") {
                std::string reads;
                reads += presses.read(0) ? '1' : '0';
                reads += presses.read(1) ? '1' : '0';
                EXPECT_EQ(reads, step.reads);
            }
        }
    }
    MenuBarPresses presses;
    presses.reset(2);
    EXPECT_FALSE(presses.read(2)) << "a place past the bar";
    EXPECT_FALSE(presses.read(-1));
}

}  // namespace
}  // namespace kestrel::platform
