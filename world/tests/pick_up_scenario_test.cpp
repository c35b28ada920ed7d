// Items of the shipped levels taken on several devices: one taker per item, every count
// kept, and what was taken gone for everybody, later joiners too.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/GameManager.h"
#include "net/tests/GameScenario.h"
#include "net/tests/GameStartLevel.h"
#include "platform/room/NetworkView.h"
#include "world/PickUpItem.h"
#include "world/ReferenceHolder.h"

namespace egress::world {
namespace {

using net::testing::GameScenario;

class ItemScenario : public ::testing::Test {
 protected:
  GameScenario game{0.05};  // 50 ms each way: a round trip is 100 ms

  void SetUp() override {
    namespace fs = std::filesystem;
    fs::copy(fs::path(EGRESS_SOURCE_DIR) / "levels", game.Dir().path() / "levels",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    game.Dir().Write("levels/StartMenu.json", net::testing::StartMenu);
  }
  GameScenario::Device& Join(const std::string& name, const std::string& scene) {
    GameScenario::Device& d = game.JoinPrivate(name, "items", scene);
    EXPECT_TRUE(GameScenario::InLevel(d, scene)) << name;
    return d;
  }
  static PickUpItem& Item(GameScenario::Device& d, const std::string& path) {
    GameObject* o = d.app->Find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o->GetComponent<PickUpItem>();
  }
  static int Room(GameScenario::Device& d, const std::string& key) {
    return room::GetValue(d.Room().CurrentRoom()->CustomProperties(), key).AsInt();
  }
};

// Every pick-up of one frame on two devices, and what came of it.
struct Taken {
  std::vector<std::string> winners;
  std::vector<int32_t> counts;
};

TEST_F(ItemScenario, FusesCountOncePerFuseHoweverManyTakeThem) {
  GameScenario::Device& a = Join("a", "ElectricalStation");
  GameScenario::Device& b = Join("b", "ElectricalStation");
  game.RunFor(0.5);
  Taken taken;
  auto take = [&](GameScenario::Device& d, const char* fuse) {
    App::Scope scope(*d.app);
    PickUpItem& item = Item(d, fuse);
    auto* holder = core::GameManager::Instance()->ReferenceHolder.Get();
    return item.CountPickUp(*holder, [&taken, name = d.name](int32_t count) {
      taken.winners.push_back(name);
      taken.counts.push_back(count);
    });
  };
  // One fuse, tapped by both in one frame: one winner, one count.
  ASSERT_TRUE(take(a, "Marks/Fuse_1"));
  ASSERT_TRUE(take(b, "Marks/Fuse_1"));
  game.RunFor(1);
  EXPECT_EQ(taken.winners.size(), 1u);
  EXPECT_EQ(taken.counts, std::vector<int32_t>{1});
  EXPECT_EQ(Room(a, "Fuse"), 1);
  EXPECT_EQ(Room(b, "Fuse"), 1);
  EXPECT_FALSE(take(a, "Marks/Fuse_1")) << "a fuse taken is not counted again";

  // Two fuses, one each, within one round trip: both count.
  taken = {};
  ASSERT_TRUE(take(a, "Marks/Fuse_2"));
  ASSERT_TRUE(take(b, "Marks/Fuse_3"));
  game.RunFor(1);
  std::sort(taken.winners.begin(), taken.winners.end());
  std::sort(taken.counts.begin(), taken.counts.end());
  EXPECT_EQ(taken.winners, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(taken.counts, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(Room(a, "Fuse"), 3);
  EXPECT_EQ(Room(b, "Fuse"), 3);
}

TEST_F(ItemScenario, AFlagHasOneSetterAndATakenItemIsGoneForLaterJoiners) {
  GameScenario::Device& a = Join("a", "CaveSystem");
  GameScenario::Device& b = Join("b", "CaveSystem");
  game.RunFor(0.5);
  std::vector<std::string> setters;
  for (GameScenario::Device* d : {&a, &b}) {
    App::Scope scope(*d->app);
    auto* holder = core::GameManager::Instance()->ReferenceHolder.Get();
    EXPECT_TRUE(Item(*d, "Marks/CrowBar").SetFlag(*holder, [&setters, name = d->name] {
      setters.push_back(name);
    }));
  }
  game.RunFor(1);
  EXPECT_EQ(setters.size(), 1u) << "the crowbar is announced once";
  EXPECT_TRUE(room::GetValue(b.Room().CurrentRoom()->CustomProperties(), "CrowBar").AsBool());

  // b removes the first planks; a sees them go, and c, joining later, never has them.
  int32_t view = 0;
  {
    App::Scope scope(*b.app);
    PickUpItem& planks = Item(b, "Marks/WoodenPlanks_1");
    view = planks.GetComponent<room::NetworkView>()->ViewId();
    planks.destroyObj();
    EXPECT_FALSE(planks.gameObject().activeSelf()) << "gone at once on the taker's device";
  }
  game.RunFor(1);
  GameScenario::Device& c = Join("c", "CaveSystem");
  game.RunFor(1);
  for (size_t i = 0; i < game.Count(); ++i) {
    GameScenario::Device& d = game[i];
    GameObject* planks = d.app->Find("Marks/WoodenPlanks_1");
    EXPECT_TRUE(planks == nullptr || !planks->activeInHierarchy()) << d.name;
    EXPECT_EQ(d.Room().FindView(view), nullptr) << d.name;
    EXPECT_NE(d.app->Find("Marks/WoodenPlanks_2"), nullptr) << d.name << ": only the one goes";
  }
  EXPECT_FALSE(c.app->log().Contains("which this device does not have"));
}

}  // namespace
}  // namespace egress::world
