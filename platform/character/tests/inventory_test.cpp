/*
 * Runs an ItemInventory through picking up, equipping, using, reloading, dropping and loading from
 * JSON. The fixture gives each test a fresh avatar with two empty slots and a common set of item
 * types, and journals its events under the prefix a. Tests call the inventory directly and then
 * compare return values, item state, the captured log and the journal. Equip and reload times pass
 * only when a test advances app, so the calls to RunFor decide what has finished.
 */
#include <gmock/gmock.h>

#include "platform/character/Health.h"
#include "platform/character/ItemInventory.h"
#include "platform/character/tests/KitTest.h"
#include "platform/physics/BoxCollider.h"

namespace egress::character::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The numbers here set the waits and counts in the tests below. The pistol loads 6 rounds in 1 s
// and needs 0.2 s between shots; the shotgun spends its whole clip of 2 on one use. Ammunition
// types are unslotted, and the knife names none.
constexpr const char* ItemTypes = R"([
    {"name": "Pistol", "slotted": true, "capacity": 1, "equipDuration": 0.5,
     "dropTemplate": "PistolPickup",
     "actions": [{"name": "Fire", "ammunitionType": "PistolAmmo", "clipSize": 6,
                  "useInterval": 0.2, "reloadDuration": 1}]},
    {"name": "Shotgun", "slotted": true, "capacity": 1,
     "actions": [{"name": "Fire", "ammunitionType": "ShotgunAmmo", "clipSize": 2,
                  "ammunitionPerUse": 2, "reloadDuration": 0.5, "autoReload": false}]},
    {"name": "Knife", "slotted": true, "actions": [{"name": "Stab", "damage": 25, "range": 1.5}]},
    {"name": "PistolAmmo", "capacity": 50},
    {"name": "ShotgunAmmo"}])";

class Inventory : public KitTest {
 protected:
  GameObject* avatar = nullptr;
  ItemInventory* inventory = nullptr;

  void SetUp() override {
    KitTest::SetUp();
    app->templates().Add("PistolPickup",
                         R"({"template": "PistolPickup", "object": {"name": "PistolPickup"}})");
    avatar = Spawn(std::string(R"({"name": "Avatar", "components": [{"type": "ItemInventory",
        "slotCount": 2, "itemTypes": )") +
                   ItemTypes + "}]}");
    // A fatal failure here keeps the test body from running, so tests use inventory without
    // checking it.
    ASSERT_NE(avatar, nullptr);
    inventory = avatar->GetComponent<ItemInventory>();
    Record(*avatar, "a");
    app->Step(0.02);
  }
  // An empty slot reads as a dash, so the tables can compare slots as plain text.
  std::string InSlot(int slot) const {
    Item* item = inventory->GetItem(slot);
    return item ? item->type().name : "-";
  }
};

TEST_F(Inventory, PickUpAndRemoveFollowSlotsAndCapacities) {
  struct Case {
    const char* what;
    // One int serves both calls: PickupItem's bool becomes 1 or 0, while RemoveItem gives the
    // amount actually removed.
    std::function<int()> act;
    int result;
    int ammo;  // PistolAmmo held
    const char* slot0;
    const char* slot1;
  } cases[] = {
      {"ammunition", [&] { return inventory->PickupItem("PistolAmmo", 30); }, true, 30, "-", "-"},
      {"up to the capacity", [&] { return inventory->PickupItem("PistolAmmo", 30); }, true, 50, "-",
       "-"},
      {"beyond the capacity", [&] { return inventory->PickupItem("PistolAmmo", 1); }, false, 50,
       "-", "-"},
      {"a weapon into any slot", [&] { return inventory->PickupItem("Pistol", 1, -1); }, true, 50,
       "Pistol", "-"},
      {"a second of a weapon held once at most",
       [&] { return inventory->PickupItem("Pistol", 1, -1); }, false, 50, "Pistol", "-"},
      {"into a slot taken", [&] { return inventory->PickupItem("Shotgun", 1, 0); }, false, 50,
       "Pistol", "-"},
      {"into a slot that does not exist", [&] { return inventory->PickupItem("Shotgun", 1, 5); },
       false, 50, "Pistol", "-"},
      {"into the free slot", [&] { return inventory->PickupItem("Shotgun", 1, -1); }, true, 50,
       "Pistol", "Shotgun"},
      {"with no slot free", [&] { return inventory->PickupItem("Knife", 1, -1); }, false, 50,
       "Pistol", "Shotgun"},
      {"an unknown type", [&] { return inventory->PickupItem("Rocket", 1); }, false, 50, "Pistol",
       "Shotgun"},
      {"nothing", [&] { return inventory->PickupItem("PistolAmmo", 0); }, false, 50, "Pistol",
       "Shotgun"},
      {"from the wrong slot", [&] { return inventory->RemoveItem("Pistol", 1, 1); }, 0, 50,
       "Pistol", "Shotgun"},
      {"from its slot", [&] { return inventory->RemoveItem("Pistol", 0, 1); }, 1, 50, "-",
       "Shotgun"},
      {"more than held", [&] { return inventory->RemoveItem("PistolAmmo", -1, 80); }, 50, 0, "-",
       "Shotgun"},
      {"what is not held", [&] { return inventory->RemoveItem("PistolAmmo", -1, 5); }, 0, 0, "-",
       "Shotgun"},
      {"wherever it is", [&] { return inventory->RemoveItem("Shotgun", -1, 1); }, 1, 0, "-", "-"},
  };
  // Each case builds on the inventory left by the previous one, so their order matters. The second
  // pickup of 30 only fits 20 more under the capacity of 50 and still succeeds; with no room at
  // all, the next one fails. Ammunition and both slots are checked after refusals too, to show
  // that nothing moved.
  for (const auto& c : cases) {
    EXPECT_EQ(c.act(), c.result) << c.what;
    EXPECT_EQ(inventory->GetItemTypeAmount("PistolAmmo"), c.ammo) << c.what;
    EXPECT_EQ(InSlot(0), c.slot0) << c.what;
    EXPECT_EQ(InSlot(1), c.slot1) << c.what;
  }
  EXPECT_THAT(LogText(), HasSubstr("slot 0 for 'Shotgun' holds 'Pistol'"));
  EXPECT_THAT(LogText(), HasSubstr("slot 5 for 'Shotgun' is outside 0..1"));
  EXPECT_THAT(LogText(), HasSubstr("no item type 'Rocket' to pick up"));
  // An entry carries the amount held afterwards, not the difference: 30, then 50, and 0 after a
  // removal. Refused calls leave no entry.
  EXPECT_THAT(journal.With("a.Adjust"),
              ElementsAre("a.Adjust PistolAmmo 30", "a.Adjust PistolAmmo 50", "a.Adjust Pistol 1",
                          "a.Adjust Shotgun 1", "a.Adjust Pistol 0", "a.Adjust PistolAmmo 0",
                          "a.Adjust Shotgun 0"));
}

TEST_F(Inventory, AnEquipTakesItsTimeUnlessImmediate) {
  // The last two arguments are whether to equip without delay and whether to equip at all; here
  // the pistol is equipped over its 0.5 s.
  ASSERT_TRUE(inventory->PickupItem("Pistol", 1, -1, false, true));
  EXPECT_EQ(InSlot(0), "Pistol");
  EXPECT_EQ(inventory->GetActiveItem(0), nullptr) << "being equipped";
  app->RunFor(0.52, 0.02);
  EXPECT_NE(inventory->GetActiveItem(0), nullptr);

  ASSERT_TRUE(inventory->PickupItem("Knife", 1, -1, true, false));
  EXPECT_EQ(InSlot(1), "Knife");
  EXPECT_EQ(inventory->GetActiveItem(1), nullptr) << "picked up, not equipped";
  EXPECT_FALSE(inventory->UseItem(1));
  // The knife sets no equipDuration, so it can be used right after this call without a step.
  EXPECT_TRUE(inventory->EquipItem(1));
  EXPECT_TRUE(inventory->UseItem(1)) << "an action without ammunition always goes";
  EXPECT_TRUE(inventory->UnequipItem(1));
  EXPECT_EQ(inventory->GetActiveItem(1), nullptr);
}

TEST_F(Inventory, AUseWithDamageHurtsWhatItHitsWithinRange) {
  // Places a 1 m cube centred z metres ahead of the avatar, so its near face is at z - 0.5. Its
  // events are journaled under t, and its Health starts at 100 by default.
  auto target = [&](float z) {
    GameObject* box = app->CreateObject("Target");
    box->transform().set_position({0, 0, z});
    box->AddComponent<physics::BoxCollider>()->set_size({1, 1, 1});
    Record(*box, "t");
    return box->AddComponent<Health>();
  };
  Health* near = target(1.5f);  // its face 1 m ahead
  ASSERT_TRUE(inventory->PickupItem("Knife", 1, -1, true, true));
  ASSERT_TRUE(inventory->UseItem(0));
  EXPECT_FLOAT_EQ(near->Value(), 75);
  // Removed so that it does not stand in front of the farther cube. The pointer near must not be
  // used after this.
  app->DestroyImmediate(&near->gameObject());
  Health* far = target(3);  // 2.5 m ahead, beyond the knife's 1.5 m
  ASSERT_TRUE(inventory->UseItem(0));
  EXPECT_FLOAT_EQ(far->Value(), 100);
  EXPECT_THAT(journal.With("t."), ElementsAre("t.OnDamage 25"));
}

// A relay on the target decides where a shot's damage goes; taken, the copy hit keeps its
// health, refused, the kit damages it as without a relay.
class RecordingRelay : public Component, public DamageRelay {
 public:
  bool takes = true;
  std::vector<float> amounts;
  bool RelayDamage(float amount, Vector3, Vector3) override {
    amounts.push_back(amount);
    return takes;
  }
};

TEST_F(Inventory, AShotGoesToTheTargetsRelayFirst) {
  for (bool takes : {true, false}) {
    GameObject* box = app->CreateObject("Target");
    box->transform().set_position({0, 0, 1});
    box->AddComponent<physics::BoxCollider>()->set_size({1, 1, 1});
    Health* health = box->AddComponent<Health>();
    auto* relay = box->AddComponent<RecordingRelay>();
    relay->takes = takes;
    // The inventory outlives the round, so the knife from the first round is still in slot 0 in
    // the second.
    if (inventory->GetItem(0) == nullptr) {
      ASSERT_TRUE(inventory->PickupItem("Knife", 1, -1, true, true));
    }
    ASSERT_TRUE(inventory->UseItem(0)) << takes;
    EXPECT_THAT(relay->amounts, ElementsAre(25)) << takes;
    EXPECT_FLOAT_EQ(health->Value(), takes ? 100 : 75) << takes;
    app->DestroyImmediate(box);
  }
}

TEST_F(Inventory, FiringSpendsTheClipAndReloadingRefillsItFromTheAmmunitionHeld) {
  // The ammunition comes first, so that the pistol has something to load as soon as it is
  // equipped.
  inventory->PickupItem("PistolAmmo", 10, -1, true, false);
  inventory->PickupItem("Pistol", 1, -1, true, true);
  Item* pistol = inventory->GetActiveItem(0);
  ASSERT_NE(pistol, nullptr);
  EXPECT_TRUE(pistol->IsReloading()) << "an empty clip reloads by itself";
  EXPECT_FALSE(inventory->UseItem(0));
  app->RunFor(1.02, 0.02);
  // The reload moves 6 of the 10 rounds into the clip; GetItemTypeAmount counts only the 4 outside
  // it.
  EXPECT_EQ(pistol->LoadedAmount(), 6);
  EXPECT_EQ(inventory->GetItemTypeAmount("PistolAmmo"), 4);

  EXPECT_TRUE(inventory->UseItem(0));
  EXPECT_FALSE(inventory->UseItem(0)) << "the use interval has not passed";
  // A wait of 0.22 s clears the use interval of 0.2 s. With one round already gone, five more
  // shots empty the clip.
  for (int shot = 0; shot < 5; ++shot) {
    app->RunFor(0.22, 0.02);
    EXPECT_TRUE(inventory->UseItem(0)) << shot;
  }
  EXPECT_EQ(pistol->LoadedAmount(), 0);
  EXPECT_TRUE(pistol->IsReloading()) << "the last round started a reload";
  app->RunFor(1.02, 0.02);
  EXPECT_EQ(pistol->LoadedAmount(), 4) << "only what was left";
  EXPECT_EQ(inventory->GetItemTypeAmount("PistolAmmo"), 0);
  for (int shot = 0; shot < 4; ++shot) {
    app->RunFor(0.22, 0.02);
    inventory->UseItem(0);
  }
  // Waits out the use interval, so that the empty clip is the only reason left for the refusal.
  app->RunFor(0.22, 0.02);
  EXPECT_FALSE(inventory->UseItem(0)) << "empty, nothing to reload";
  EXPECT_FALSE(inventory->ReloadItem(0));
  // The last number is what remains in the clip after the shot. Ten entries match the ten rounds
  // picked up, and the refused uses add none.
  EXPECT_THAT(journal.With("a.Use"),
              ElementsAre("a.Use Pistol PistolAmmo 5", "a.Use Pistol PistolAmmo 4",
                          "a.Use Pistol PistolAmmo 3", "a.Use Pistol PistolAmmo 2",
                          "a.Use Pistol PistolAmmo 1", "a.Use Pistol PistolAmmo 0",
                          "a.Use Pistol PistolAmmo 3", "a.Use Pistol PistolAmmo 2",
                          "a.Use Pistol PistolAmmo 1", "a.Use Pistol PistolAmmo 0"));
  // Shots draw on the clip and leave the held amount alone; only the pickup and the two reloads
  // change it, 10 to 4 to 0.
  EXPECT_THAT(
      journal.With("a.Adjust PistolAmmo"),
      ElementsAre("a.Adjust PistolAmmo 10", "a.Adjust PistolAmmo 4", "a.Adjust PistolAmmo 0"));
}

TEST_F(Inventory, AmmunitionPickedUpForAnEmptyClipReloadsIt) {
  inventory->PickupItem("Pistol", 1, -1, true, true);
  EXPECT_FALSE(inventory->GetActiveItem(0)->IsReloading()) << "nothing to load";
  inventory->PickupItem("PistolAmmo", 3);
  EXPECT_TRUE(inventory->GetActiveItem(0)->IsReloading());
  app->RunFor(1.02, 0.02);
  EXPECT_EQ(inventory->GetActiveItem(0)->LoadedAmount(), 3);
}

TEST_F(Inventory, AManualReloadTopsUpAndEndsWithTheItem) {
  inventory->PickupItem("ShotgunAmmo", 3);
  inventory->PickupItem("Shotgun", 1, -1, true, true);
  EXPECT_FALSE(inventory->UseItem(0)) << "empty, and it does not reload by itself";
  EXPECT_FALSE(inventory->GetActiveItem(0)->IsReloading());
  EXPECT_TRUE(inventory->ReloadItem(0));
  EXPECT_FALSE(inventory->ReloadItem(0)) << "already reloading";
  app->RunFor(0.52, 0.02);
  EXPECT_EQ(inventory->GetActiveItem(0)->LoadedAmount(), 2);
  EXPECT_EQ(inventory->GetItemTypeAmount("ShotgunAmmo"), 1);
  EXPECT_TRUE(inventory->UseItem(0)) << "two rounds a shot";
  // The shot took 2 rounds, so the clip is empty, although 1 round is still held outside it.
  EXPECT_FALSE(inventory->UseItem(0));

  EXPECT_TRUE(inventory->ReloadItem(0));
  EXPECT_EQ(inventory->RemoveItem("Shotgun", 0, 1), 1);
  // Longer than the 0.5 s reload, so a reload still running would have taken the round by now.
  app->RunFor(0.6, 0.02);
  EXPECT_EQ(inventory->GetItemTypeAmount("ShotgunAmmo"), 1) << "the reload died with the item";
}

TEST_F(Inventory, StartingItemsAndDroppingComeFromTheFile) {
  GameObject* armed =
      Spawn(std::string(R"({"name": "Armed", "components": [{"type": "ItemInventory",
      "itemTypes": )") +
                ItemTypes + R"(, "startingItems": [{"type": "PistolAmmo", "amount": 20},
      {"type": "Pistol"}, {"type": "Grenade"}]}]})",
            {2, 0, 0}, "Armed");
  ASSERT_NE(armed, nullptr);
  app->Step(0.02);
  auto* armory = armed->GetComponent<ItemInventory>();
  EXPECT_EQ(armory->GetItemTypeAmount("PistolAmmo"), 20);
  // The pistol's 0.5 s equip time does not apply to starting items: only one step of 0.02 s has
  // passed.
  EXPECT_NE(armory->GetActiveItem(0), nullptr) << "equipped at once";
  EXPECT_THAT(LogText(), HasSubstr("no item type 'Grenade' to pick up"));

  // The fourth argument asks for a drop, which creates the object from the type's drop template at
  // the character, here at x = 2.
  EXPECT_EQ(armory->RemoveItem("Pistol", -1, 1, true), 1);
  GameObject* dropped = app->Find("PistolPickup");
  ASSERT_NE(dropped, nullptr);
  EXPECT_NEAR(dropped->transform().position().x, 2, 1e-3);
  // This type has no template, so the 5 rounds are still removed but only a log line results.
  EXPECT_EQ(armory->RemoveItem("PistolAmmo", -1, 5, true), 5);
  EXPECT_THAT(LogText(), HasSubstr("'PistolAmmo' has no drop template"));
}

TEST_F(Inventory, BadItemTypesInTheFileAreNamed) {
  struct Case {
    const char* types;
    const char* problem;
  } cases[] = {
      {R"([{"name": "Gun", "slotted": true, "actions": [{"name": "Fire", "ammunitionType": "Ammo"}]}])",
       "item type 'Gun', action 'Fire': ammunitionType 'Ammo' is not listed"},
      {R"([{"name": "Gun", "slotted": true, "actions": [{"name": "Fire", "ammunitionType": "Bow"}]},
          {"name": "Bow", "slotted": true}])",
       "ammunitionType 'Bow' is slotted"},
      {R"([{"name": "Gun", "slotted": true, "actions": [{"clipSize": 0}]}])",
       "field 'itemTypes[0].actions[0].clipSize': value 0 is outside 1.."},
      {R"([{"name": "Gun", "slotted": true, "actions": [{"rounds": 3}]}])",
       "field 'itemTypes[0].actions[0]': unknown key 'rounds'"},
      {R"([{"name": "Ammo", "actions": [{"name": "Fire"}]}])", "only slotted items have actions"},
      {R"([{"name": "Ammo"}, {"name": "Ammo"}])", "a second item type named 'Ammo'"},
      {R"([{"slotted": true}])", "field 'itemTypes[0].name': is missing"},
      {R"([{"name": "Gun", "capacity": 0}])", "field 'itemTypes[0].capacity'"},
  };
  for (const auto& c : cases)
    ExpectBroken(R"({"type": "ItemInventory", "itemTypes": )" + std::string(c.types) + "}",
                 c.problem);
}

}  // namespace
}  // namespace egress::character::testing
