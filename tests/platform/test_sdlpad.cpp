// The SDL backend's game controllers, through SDL's virtual joystick: a pad
// SDL maps is a game controller at once, its buttons and stick are pad keys,
// and unplugging it leaves none held.
#include <SDL.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

class SdlPadTest : public ::testing::Test {
 protected:
  int index = -1;
  SDL_Joystick* stick = nullptr;
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!plat::init(plat::BACKEND_SDL)) GTEST_SKIP() << "SDL cannot start";
    index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) GTEST_SKIP() << "no virtual joystick: " << SDL_GetError();
    stick = SDL_JoystickOpen(index);  // the handle that sets its buttons
    ASSERT_NE(stick, nullptr);
    plat::pumpevents();  // the backend opens it on the device event
  }
  void TearDown() override {
    if (stick) SDL_JoystickClose(stick);
    if (index >= 0) SDL_JoystickDetachVirtual(index);
    plat::pumpevents();
    plat::shutdown();
  }
  // The pad keys after the pad's state has been set and the events read.
  std::vector<bool> keys() {
    plat::pumpevents();
    bool down[plat::PADKEYS];
    present = plat::padkeysdown(down);
    return std::vector<bool>(down, down + plat::PADKEYS);
  }
  bool present = false;
};

TEST_F(SdlPadTest, AMappedPadsButtonsAndStickArePadKeys) {
  EXPECT_TRUE(plat::isgamecontroller(0));
  EXPECT_FALSE(plat::isgamecontroller(1));
  std::vector<bool> none(plat::PADKEYS, false);
  EXPECT_EQ(keys(), none);
  EXPECT_TRUE(present);
  struct Case {
    int button, padkey;
  } cases[] = {{SDL_CONTROLLER_BUTTON_A, plat::PAD_A},
               {SDL_CONTROLLER_BUTTON_B, plat::PAD_B},
               {SDL_CONTROLLER_BUTTON_START, plat::PAD_START},
               {SDL_CONTROLLER_BUTTON_DPAD_UP, plat::PAD_UP},
               {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, plat::PAD_RIGHTSHOULDER}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.padkey);
    SDL_JoystickSetVirtualButton(stick, c.button, 1);
    std::vector<bool> want = none;
    want[c.padkey] = true;
    EXPECT_EQ(keys(), want);
    EXPECT_EQ(keys(), want);  // held: still down
    SDL_JoystickSetVirtualButton(stick, c.button, 0);
    EXPECT_EQ(keys(), none);  // let go: up at the next look
  }
  // A press and release between two looks is seen once.
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_X, 1);
  SDL_JoystickUpdate();
  plat::pumpevents();
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_X, 0);
  std::vector<bool> tapped = none;
  tapped[plat::PAD_X] = true;
  EXPECT_EQ(keys(), tapped);
  EXPECT_EQ(keys(), none);
  // The left stick past half way.
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, -30000);
  std::vector<bool> left = none;
  left[plat::PAD_STICKLEFT] = true;
  EXPECT_EQ(keys(), left);
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, -8000);  // inside half way
  EXPECT_EQ(keys(), none);
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, 30000);
  std::vector<bool> down = none;
  down[plat::PAD_STICKDOWN] = true;
  EXPECT_EQ(keys(), down);
  // Unplugged with the stick pushed: nothing stays held, no pad is there.
  SDL_JoystickClose(stick);
  stick = nullptr;
  SDL_JoystickDetachVirtual(index);
  index = -1;
  EXPECT_EQ(keys(), none);
  EXPECT_FALSE(present);
  EXPECT_FALSE(plat::isgamecontroller(0));
}

}  // namespace
