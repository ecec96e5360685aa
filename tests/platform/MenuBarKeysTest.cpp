// The menu bar from the keyboard where the toolkit does not give it as
// Windows does: which keys the bar takes, what it highlights, and what the
// polls then read through the press latch.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/common/MenuBarKeys.h"
#include "platform/common/MenuBarPresses.h"

namespace kestrel::platform {
namespace {

using Key = MenuBarKeys::Key;

TEST(MenuBarKeys, TheKeysOfWindowsMenuModeOnABarOfTwo) {
    // A step is a key pressed ("F10") or released ("^Alt"), "leave" (a
    // mouse press, the focus lost) or "poll" of both items. After a key
    // press `taken` says whether the bar took it; after every step but a
    // poll, `highlighted` is the bar's item (-1: the keyboard is the
    // window's); a poll reads both items ("10": the first is on).
    struct Step {
        const char* action;
        bool taken;
        int highlighted;
        const char* reads;
    };
    struct Case {
        const char* why;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"F10 lights the first item, held across polls; Escape leaves, taken", {
            {"F10", true, 0, ""}, {"poll", false, 0, "10"}, {"poll", false, 0, "10"}, {"Escape", true, -1, ""},
            {"poll", false, -1, "00"}}},
        {"Right and Left move round the ends, each item seen", {
            {"F10", true, 0, ""}, {"Right", true, 1, ""}, {"poll", false, 1, "11"}, {"Right", true, 0, ""},
            {"poll", false, 0, "10"}, {"Left", true, 1, ""}, {"poll", false, 1, "01"}}},
        {"F10 again leaves", {{"F10", true, 0, ""}, {"F10", true, -1, ""}}},
        {"Enter (choosing) leaves", {{"F10", true, 0, ""}, {"Choose", true, -1, ""}}},
        {"a lone Alt gives the keyboard and takes it back", {
            {"Alt", false, -1, ""}, {"^Alt", false, 0, ""}, {"poll", false, 0, "10"}, {"Alt", true, 0, ""},
            {"^Alt", false, -1, ""}, {"poll", false, -1, "00"}}},
        {"Alt with a key between is no lone Alt", {
            {"Alt", false, -1, ""}, {"Other", false, -1, ""}, {"^Alt", false, -1, ""}, {"poll", false, -1, "00"}}},
        {"in the bar, a key it does not know is taken and ignored", {
            {"F10", true, 0, ""}, {"Other", true, 0, ""}, {"poll", false, 0, "10"}}},
        {"outside the bar only F10 is its key", {
            {"Escape", false, -1, ""}, {"Left", false, -1, ""}, {"Choose", false, -1, ""}, {"Other", false, -1, ""},
            {"poll", false, -1, "00"}}},
        {"leaving between polls: the latched highlight is seen once", {
            {"F10", true, 0, ""}, {"leave", false, -1, ""}, {"poll", false, -1, "10"}, {"poll", false, -1, "00"}}},
        {"leaving also forgets a pending Alt", {{"Alt", false, -1, ""}, {"leave", false, -1, ""}, {"^Alt", false, -1, ""}}},
    };
    const std::map<std::string, Key> keys = {{"F10", Key::F10},       {"Alt", Key::Alt},     {"Left", Key::Left},
                                             {"Right", Key::Right},   {"Escape", Key::Escape}, {"Choose", Key::Choose},
                                             {"Other", Key::Other}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MenuBarPresses presses;
        presses.reset(2);
        MenuBarKeys bar(presses);
        bar.reset(2);
        for (const Step& step : c.steps) {
            const std::string action = step.action;
            SCOPED_TRACE(action);
            if (action == "poll") {
                std::string reads;
                reads += presses.read(0) ? '1' : '0';
                reads += presses.read(1) ? '1' : '0';
                EXPECT_EQ(reads, step.reads);
                continue;
            }
            if (action == "leave") {
                bar.leave();
            } else if (action[0] == '^') {
                bar.keyReleased(keys.at(action.substr(1)));
            } else {
                EXPECT_EQ(bar.keyPressed(keys.at(action)), step.taken);
            }
            EXPECT_EQ(bar.highlighted(), step.highlighted);
        }
    }
}

// Before a bar is attached (or when none could be), F10 is still not a key
// for the program, and nothing is lit.
TEST(MenuBarKeys, WithoutItemsF10IsTakenAndLightsNothing) {
    MenuBarPresses presses;
    MenuBarKeys bar(presses);
    bar.reset(0);
    EXPECT_TRUE(bar.keyPressed(Key::F10));
    EXPECT_EQ(bar.highlighted(), -1);
    EXPECT_FALSE(bar.keyPressed(Key::Escape)) << "Escape stays the program's";
}

}  // namespace
}  // namespace kestrel::platform
