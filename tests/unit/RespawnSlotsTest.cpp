// A vehicle respawn with fewer distance slots than respawn points uses the points that have a slot,
// says so in the log, and still restores the vehicle's drag (a scenario cannot shrink the list).
#include <gtest/gtest.h>

#include <sstream>

#include "app/Runner.h"
#include "game/MyGameManager.h"

namespace qm {
namespace {

TEST(RespawnSlots, FewerSlotsThanPointsUseThePointsWithASlot) {
  App app{AppOptions{}};
  std::ostringstream out;
  Runner runner{app, out};
  runner.RunText("store set review 5\nlaunch\nwait 2.1\npress Btn_MainMenuToGarage\npress Btn_Play\nwait 3.5\n", "set-up");
  ASSERT_NE(MyGameManager::Instance, nullptr);
  MyGameManager::Instance->Dist.resize(2);
  runner.RunText(
      "mark\n"
      "teleport PlayerVehicle 130 -3 -160\n"  // nearest to Respawn2, which has no slot
      "steps 2\n"
      "wait 1.05\n"
      "expect log \"ReSpawn: 7 respawn points but 2 distance slots; the points beyond are not used\"\n"
      "expect field PlayerVehicle:Transform.position.x 0 ~0.2\n"
      "expect field PlayerVehicle:Transform.position.z -121.75 ~0.3\n"
      "expect field PlayerVehicle:Rigidbody.drag 0.05\n",
      "inline");
  EXPECT_EQ(runner.failed(), 0) << out.str();
}

}  // namespace
}  // namespace qm
