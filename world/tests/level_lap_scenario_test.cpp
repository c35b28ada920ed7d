// A whole lap of the shipped levels, each ended through its own way out: every level hands
// over to the one the level table names, and the next lap finds nothing of the last one
// achieved.
#include <gtest/gtest.h>

#include <string>

#include "core/GameManager.h"
#include "core/LevelTable.h"
#include "net/RoomKeys.h"
#include "net/tests/GameScenario.h"
#include "platform/room/RoomService.h"
#include "world/AvatarNetworkLink.h"
#include "world/DoorHandler.h"
#include "world/Level0ExitHandler.h"
#include "world/LevelProgress.h"
#include "world/tests/ShippedLevels.h"

namespace egress::world {
namespace {

using net::testing::GameScenario;
using Device = GameScenario::Device;

class LevelLap : public testing::ShippedLevels {
 protected:
  static bool Playing(Device& d, const std::string& scene) {
    return GameScenario::InLevel(d, scene) &&
           d.app->FindObjectsOfType<AvatarNetworkLink>().size() == 2;
  }
  static DoorHandler& IronDoor(Device& d) {
    return *d.app->Find("Marks/Door_Iron")->GetComponentInChildren<DoorHandler>();
  }
  // The exits open on d, each with the wall that hid it gone.
  static int OpenExits(Device& d) {
    GameObject* exits = d.app->Find("Exits");
    if (exits == nullptr) return 0;
    int open = 0;
    for (int k = 0; k < exits->transform().childCount(); ++k) {
      if (!exits->transform().GetChild(k)->gameObject().activeSelf()) continue;
      ++open;
      GameObject* walls = d.app->Find("ExitWalls");
      EXPECT_FALSE(walls && walls->transform().GetChild(k)->gameObject().activeSelf())
          << "the wall of exit " << k << " stands";
    }
    return open;
  }
  static const room::Properties& RoomOf(Device& d) {
    return d.Room().CurrentRoom()->CustomProperties();
  }
};

TEST_F(LevelLap, TheNextLapStartsTheCavesWithTheIronDoorLockedAgain) {
  Device& a = Join("a", "CaveSystem");
  Device& b = Join("b", "CaveSystem");
  {
    App::Scope scope(*b.app);
    b.Room().SetRoomProperties({{"IronKey", room::Value(true)},
                                {"Fuse", room::Value(int32_t{2})},
                                {net::roomkeys::ButtonClick, room::Value(int32_t{1})}});
  }
  game.RunFor(0.5);
  ASSERT_FALSE(IronDoor(b).IsDoorLocked());
  const room::Properties drawn = RoomOf(a);  // the exits and codes, with this level's keys

  const core::LevelTable& table = core::LevelTable::Of(*a.app);
  std::string scene = "CaveSystem";
  for (int level = 0; level < 9; ++level) {
    const core::LevelRow* row = table.Find(scene);
    ASSERT_NE(row, nullptr) << scene;
    {
      App::Scope scope(*b.app);  // whoever ends it, the master loads
      auto* exit = b.app->FindObjectOfType<Level0ExitHandler>();
      ASSERT_NE(exit, nullptr) << scene << " has no open exit";
      exit->LoadNextLevel();
    }
    scene = row->next;
    ASSERT_TRUE(game.RunUntil([&] { return Playing(a, scene) && Playing(b, scene); }, 6))
        << "from " << row->scene << " to " << scene;
    game.RunFor(0.5);
    for (Device* d : {&a, &b}) {
      for (const auto& [key, value] : RoomOf(*d))
        EXPECT_FALSE(IsLevelProgressKey(key)) << key << " left over in " << scene;
      EXPECT_EQ(OpenExits(*d), table.Find(scene)->exits ? 1 : 0) << d->name << " in " << scene;
    }
  }
  ASSERT_EQ(scene, "CaveSystem") << "a lap of the build list";
  for (Device* d : {&a, &b}) {
    EXPECT_TRUE(IronDoor(*d).IsDoorLocked()) << d->name;
    for (const char* key :
         {net::roomkeys::ExitLevel0, net::roomkeys::ExitLevel1, net::roomkeys::ExitLevelPoolRooms,
          net::roomkeys::OfficeCode, net::roomkeys::EndCode})
      EXPECT_EQ(room::GetValue(RoomOf(*d), key), room::GetValue(drawn, key)) << key;
  }
}

}  // namespace
}  // namespace egress::world
