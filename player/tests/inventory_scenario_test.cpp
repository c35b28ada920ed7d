// Weapons and stones in AbandonedOffice, three players 50 ms from the room server: a weapon
// goes from hand to hand on every screen, one player gets a weapon two tap at once, a
// dropped weapon stays when its dropper leaves, and a stone shows on every peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "core/GameManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/character/ItemInventory.h"
#include "platform/input/Input.h"
#include "platform/room/NetworkView.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "player/InventoryManager.h"
#include "player/tests/TapScenario.h"
#include "world/PickUpItem.h"
#include "world/ThrowHitManager.h"

namespace egress::player {
namespace {

using testing::Device;
using Kind = world::PickUpItem::State;
using input::KeyCode;

class Inventory : public testing::TapScenario {
 protected:
  Device* a = nullptr;  // the master
  Device* b = nullptr;
  Device* c = nullptr;
  // Every stone each device made, by its copy of the thrower's avatar.
  std::map<std::string, int> stonesMade;
  std::map<std::string, std::vector<Ref<GameObject>>> seenStones;  // a gone one reads null

  void JoinThree() {
    a = &Join("a", "AbandonedOffice");
    b = &Join("b", "AbandonedOffice");
    c = &Join("c", "AbandonedOffice");
    game.RunFor(0.5);
    game.OnStep([this] { CountStones(); });
  }
  static InventoryManager& Kit(Device& d) {
    return *Registry(d)->character->GetComponent<InventoryManager>();
  }
  static int Held(Device& d, const std::string& type) {
    return Kit(d).inventoryBase->GetItemTypeAmount(type);
  }
  // The weapons of a kind lying in the level that somebody dropped.
  static int Dropped(Device& d, Kind kind) {
    int n = 0;
    for (auto* item : d.app->FindObjectsOfType<world::PickUpItem>()) {
      auto* view = item->GetComponent<room::NetworkView>();
      if (item->item == kind && view && !view->IsSceneView()) ++n;
    }
    return n;
  }
  void Press(Device& d, KeyCode key) {
    {
      App::Scope scope(*d.app);
      d.app->Service<input::Input>().PressKey(key);
    }
    game.Step();
    {
      App::Scope scope(*d.app);
      d.app->Service<input::Input>().ReleaseKey(key);
    }
    game.Step();
  }
  void CountStones() {
    for (size_t i = 0; i < game.Count(); ++i) {
      Device& d = game[i];
      std::vector<Ref<GameObject>>& seen = seenStones[d.name];
      for (auto* stone : d.app->FindObjectsOfType<world::ThrowHitManager>()) {
        GameObject* o = &stone->gameObject();
        if (std::none_of(seen.begin(), seen.end(),
                         [o](const Ref<GameObject>& r) { return r.Get() == o; })) {
          seen.emplace_back(o);
          ++stonesMade[d.name];
        }
      }
    }
  }
  static bool Logged(Device& d, const std::string& fragment) {
    for (const std::string& line : d.app->log().Captured())
      if (line.find(fragment) != std::string::npos) return true;
    return false;
  }
  void ForEach(const std::function<void(Device&)>& check) {
    for (Device* d : {a, b, c})
      check(*d);
  }
  static int Plays(Device& d, const std::string& group) {
    int n = 0;
    for (const auto& played : d.app->Service<AudioSystem>().recorder()->played)
      if (played.group == group) ++n;
    return n;
  }
};

// b takes the pistol, which goes for everybody; T drops it, and the dropped pistol lies on
// every screen until c takes it.
TEST_F(Inventory, APistolGoesFromHandToHandOnEveryScreen) {
  JoinThree();
  Tap(*b, "Marks/Pistol");
  EXPECT_EQ(Held(*b, "Pistol"), 1);
  EXPECT_EQ(Kit(*b).curItemType, "Pistol");
  EXPECT_EQ(Registry(*b)->NotiText->text, "You picked up <color=#FFFF00>Pistol</color>");
  EXPECT_TRUE(Registry(*b)->weaponUI->activeSelf());
  EXPECT_FALSE(Registry(*b)->stoneUI->activeSelf());
  ForEach([&](Device& d) { EXPECT_FALSE(Present(d, "Marks/Pistol")) << d.name; });

  Press(*b, KeyCode::T);
  game.RunFor(0.5);
  EXPECT_EQ(Held(*b, "Pistol"), 0);
  EXPECT_EQ(Kit(*b).curItemType, "");
  EXPECT_FALSE(Registry(*b)->weaponUI->activeSelf());
  EXPECT_TRUE(Registry(*b)->stoneUI->activeSelf());
  EXPECT_EQ(Plays(*b, "WeaponDrop"), 1);
  ForEach([&](Device& d) { EXPECT_EQ(Dropped(d, Kind::Pistol), 1) << d.name; });

  Tap(*c, "Pistol");
  game.RunFor(0.5);
  EXPECT_EQ(Held(*c, "Pistol"), 1);
  ForEach([&](Device& d) { EXPECT_EQ(Dropped(d, Kind::Pistol), 0) << d.name; });
  // Dropped and taken again: the next drop is a weapon of its own, free to take.
  Press(*c, KeyCode::T);
  game.RunFor(0.5);
  Tap(*a, "Pistol");
  EXPECT_EQ(Held(*a, "Pistol"), 1);
}

// Two players tap the shotgun in one frame: one of them holds it, the other nothing.
TEST_F(Inventory, OfTwoWhoTapOneWeaponInOneFrameOneGetsIt) {
  JoinThree();
  ASSERT_TRUE(TouchDown(*b, "Marks/Shotgun"));
  ASSERT_TRUE(TouchDown(*c, "Marks/Shotgun"));
  game.Step();
  Lift(*b);
  Lift(*c);
  game.RunFor(1);
  EXPECT_EQ(Held(*b, "Shotgun") + Held(*c, "Shotgun"), 1);
  int notes = 0;
  for (Device* d : {b, c})
    notes += Registry(*d)->NotiText->text == "You picked up <color=#FFFF00>Shotgun</color>";
  EXPECT_EQ(notes, 1);
  ForEach([&](Device& d) { EXPECT_FALSE(Present(d, "Marks/Shotgun")) << d.name; });
}

// A weapon dropped with T, or held when its player's app goes to the background, stays in
// the room when that player leaves.
TEST_F(Inventory, ADroppedWeaponOutlivesItsDropper) {
  JoinThree();
  Tap(*b, "Marks/AssaultRifle");
  Press(*b, KeyCode::T);
  game.RunFor(0.5);
  b->Room().LeaveRoom();
  game.RunFor(2);
  for (Device* d : {a, c})
    EXPECT_EQ(Dropped(*d, Kind::AssaultRifle), 1) << d->name;

  Tap(*c, "Marks/Pistol");
  ASSERT_EQ(Held(*c, "Pistol"), 1);
  core::GameManager::Instance(*c->app)->privateRoom = false;  // the rule of public rooms
  c->app->SetPaused(true);
  game.RunFor(2);
  EXPECT_FALSE(c->Room().InRoom());
  EXPECT_EQ(Dropped(*a, Kind::Pistol), 1);
}

// Taking the shotgun while holding the pistol leaves the pistol at the player's feet (with
// the drop sound) before the shotgun is held.
TEST_F(Inventory, AShotgunTakenWithAPistolInHandDropsThePistolFirst) {
  JoinThree();
  Tap(*b, "Marks/Pistol");
  Tap(*b, "Marks/Shotgun");
  game.RunFor(0.5);
  EXPECT_EQ(Held(*b, "Pistol"), 0);
  EXPECT_EQ(Held(*b, "Shotgun"), 1);
  EXPECT_EQ(Plays(*b, "WeaponDrop"), 1);
  ForEach([&](Device& d) { EXPECT_EQ(Dropped(d, Kind::Pistol), 1) << d.name; });
  GameObject* pistol = a->app->Find("Pistol");
  ASSERT_NE(pistol, nullptr);
  Vector3 feet = Registry(*b)->character->transform().position();
  EXPECT_LT(Vector3::Distance(pistol->transform().position(), feet), 1.0f);
}

// Rounds: 4 to 7 for the pistol, 5 to 9 for the rifle, 2 for the shotgun, each a line of
// this player's only; the ammunition line shows the held weapon's rounds.
TEST_F(Inventory, RoundsGoToTheTakerAndTheAmmunitionLineCountsThem) {
  JoinThree();
  struct Case {
    const char* mark;
    const char* type;
    const char* name;
    int fewest, most;
  } cases[] = {{"Marks/PistolAmmo_1", "PistolAmmo", "Pistol Ammo", 4, 7},
               {"Marks/AssaultRifleAmmo_1", "AssaultRifleAmmo", "AssaultRifle Ammo", 5, 9},
               {"Marks/ShotgunAmmo_1", "ShotgunAmmo", "Shotgun Ammo", 2, 2}};
  for (const Case& k : cases) {
    int before = Held(*b, k.type);
    Tap(*b, k.mark);
    int got = Held(*b, k.type) - before;
    EXPECT_GE(got, k.fewest) << k.mark;
    EXPECT_LE(got, k.most) << k.mark;
    EXPECT_EQ(Registry(*b)->NotiText->text, "You picked up <color=#FFFF00>" + std::string(k.name) +
                                                "</color> X" + std::to_string(got))
        << k.mark;
    EXPECT_FALSE(Present(*b, k.mark)) << k.mark;
    EXPECT_TRUE(Present(*c, k.mark)) << "rounds are each player's own: " << k.mark;
  }
  Tap(*b, "Marks/Pistol");
  game.RunFor(2);  // the pistol loads from the rounds held
  int held = Held(*b, "PistolAmmo");
  int loaded = Kit(*b).inventoryBase->GetItem(0)->LoadedAmount();
  EXPECT_GT(loaded, 0);
  EXPECT_EQ(Registry(*b)->ammoText->text, std::to_string(loaded) + " / " + std::to_string(held));
}

// M throws: the stone shows on every peer; one of the thrower's stones is spent.
TEST_F(Inventory, AThrownStoneShowsOnEveryPeerAndCostsOneStone) {
  JoinThree();
  struct Case {
    const char* what;
    int stones;    // the thrower's stones before
    double apart;  // seconds between the two presses
    int thrown;    // stones each peer saw
    int stonesAfter;
  } cases[] = {{"two presses 0.5 s apart", 10000000, 0.5, 1, 9999999},
               {"two presses 1.2 s apart", 10000000, 1.2, 2, 9999998},
               {"the last stone, then none", 1, 1.2, 1, 0},
               {"no stones", 0, 1.2, 0, 0}};
  for (const Case& k : cases) {
    game.RunFor(1.5);
    stonesMade.clear();
    auto* gm = core::GameManager::Instance(*b->app);
    gm->junkNo = k.stones;
    Press(*b, KeyCode::M);
    game.RunFor(k.apart);
    Press(*b, KeyCode::M);
    game.RunFor(1);
    EXPECT_EQ(gm->junkNo, k.stonesAfter) << k.what;
    ForEach(
        [&](Device& d) { EXPECT_EQ(stonesMade[d.name], k.thrown) << k.what << ", " << d.name; });
  }
  // A stone goes within 4 s, wherever it flew.
  game.RunFor(4.5);
  ForEach([&](Device& d) {
    EXPECT_TRUE(d.app->FindObjectsOfType<world::ThrowHitManager>().empty()) << d.name;
  });
}

// The display's buttons are the keys: a finger on the throw button throws, on the drop
// button (shown while a weapon is held) drops it.
TEST_F(Inventory, TheDisplaysThrowAndDropButtonsThrowAndDrop) {
  JoinThree();
  auto touch = [&](Device& d, const std::string& path) {
    GameObject* button = d.app->Find(path);
    ASSERT_NE(button, nullptr) << path;
    ASSERT_TRUE(button->activeInHierarchy()) << path;
    Vector2 at = ui::ScreenRectOf(*button).center();
    {
      App::Scope scope(*d.app);
      d.app->Service<input::Input>().TouchDown(1, at);
    }
    game.Step();
    {
      App::Scope scope(*d.app);
      d.app->Service<input::Input>().TouchUp(1, at);
    }
    game.RunFor(1);
  };
  core::GameManager::Instance(*b->app)->junkNo = 5;
  touch(*b, "Hud/Canvas/StoneUI/ThrowButton");
  EXPECT_EQ(core::GameManager::Instance(*b->app)->junkNo, 4);
  ForEach([&](Device& d) { EXPECT_EQ(stonesMade[d.name], 1) << d.name; });

  Tap(*b, "Marks/Pistol");
  touch(*b, "Hud/Canvas/WeaponUI/DropButton");
  EXPECT_EQ(Held(*b, "Pistol"), 0);
  ForEach([&](Device& d) { EXPECT_EQ(Dropped(d, Kind::Pistol), 1) << d.name; });
}

// Calls on an avatar's view that its owner did not send, or that carry what no throw or
// drop can be, change nothing anywhere.
TEST_F(Inventory, ForgedOrMalformedThrowsAndDropsAreRefused) {
  JoinThree();
  int32_t bView = Registry(*b)->character->GetComponent<room::NetworkView>()->ViewId();
  Vector3 bAt = Registry(*b)->character->transform().position();
  struct Case {
    const char* what;
    Device* sender;
    const char* method;
    room::RpcTarget target;
    room::Value::Array args;
    const char* logged;   // on the master
    bool server = false;  // the room server refuses it: the sender logs that
  } cases[] = {
      {"a throw by another player",
       c,
       "RPC_Throw",
       room::RpcTarget::ToAll,
       {room::Value(bAt + Vector3{0, 1, 5})},
       "who does not own"},
      {"a throw at no point",
       b,
       "RPC_Throw",
       room::RpcTarget::ToOthers,
       {room::Value(Vector3{NAN, 0, 0})},
       "not a finite number",
       true},
      {"a throw without a point",
       b,
       "RPC_Throw",
       room::RpcTarget::ToOthers,
       {room::Value("up")},
       "without one finite target point"},
      {"a throw far beyond any aim",
       b,
       "RPC_Throw",
       room::RpcTarget::ToOthers,
       {room::Value(bAt + Vector3{0, 0, 500})},
       "the target lies beyond"},
      {"a drop by another player",
       c,
       "RPC_DropWeapon",
       room::RpcTarget::ToMaster,
       {room::Value(int32_t{2}), room::Value(bAt), room::Value(Quaternion::Identity())},
       "who does not own"},
      {"a drop of no weapon",
       b,
       "RPC_DropWeapon",
       room::RpcTarget::ToMaster,
       {room::Value(int32_t{7}), room::Value(bAt), room::Value(Quaternion::Identity())},
       "is none of 1..3"},
      {"a drop far away",
       b,
       "RPC_DropWeapon",
       room::RpcTarget::ToMaster,
       {room::Value(int32_t{2}), room::Value(bAt + Vector3{40, 0, 0}),
        room::Value(Quaternion::Identity())},
       "the place is not within"},
      {"a drop without a place",
       b,
       "RPC_DropWeapon",
       room::RpcTarget::ToMaster,
       {room::Value(int32_t{2})},
       "without a weapon number, a place and a rotation"},
  };
  for (const Case& k : cases) {
    for (size_t i = 0; i < game.Count(); ++i)
      game[i].app->log().ClearCaptured();
    stonesMade.clear();
    {
      App::Scope scope(*k.sender->app);
      k.sender->Room().FindView(bView)->Rpc(k.method, k.target, k.args);
    }
    game.RunFor(1);
    ForEach([&](Device& d) {
      EXPECT_EQ(stonesMade[d.name], 0) << k.what << ", " << d.name;
      EXPECT_EQ(Dropped(d, Kind::Pistol), 0) << k.what << ", " << d.name;
    });
    EXPECT_TRUE(Logged(k.server ? *k.sender : *a, k.logged)) << k.what;
  }
}

}  // namespace
}  // namespace egress::player
