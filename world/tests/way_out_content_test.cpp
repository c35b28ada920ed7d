// The ways out of the shipped levels, as the generator made them and the level table
// describes them.
#include <gtest/gtest.h>

#include <string>

#include "core/LevelTable.h"
#include "platform/engine/App.h"
#include "platform/engine/Layers.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Button.h"
#include "world/Code.h"
#include "world/Level0ExitHandler.h"
#include "world/LevelExitSpawner.h"
#include "world/PassCodeHandler.h"

namespace egress::world {
namespace {

// Loads the shipped levels instead of small test ones, so a change to a level or to the level
// table can fail here without any change in code.
class WayOut : public ::testing::Test {
 protected:
  egress::testing::TempDir dir;
  std::unique_ptr<App> app;

  void SetUp() override {
    AppOptions options = egress::testing::TestOptions(dir);
    options.levelsDirectory = std::filesystem::path(EGRESS_SOURCE_DIR) / "levels";
    app = std::make_unique<App>(options);
  }
  const core::LevelTable& Table() { return core::LevelTable::Of(*app); }
  // Taps go through an object whose layer is outside the default raycast mask.
  static bool TapsGoThrough(const GameObject& o) {
    return !LayerMask::DefaultRaycast().Contains(o.layer());
  }
};

// Each level ends into the level its row names, through handlers that taps go through;
// a level with exits holds one handler per exit, opened by its spawner in the table's order.
TEST_F(WayOut, EveryLevelEndsIntoItsNextLevel) {
  App::Scope scope(*app);
  for (const core::LevelRow& row : Table().rows()) {
    if (row.isMenu) continue;
    ASSERT_TRUE(app->scenes().LoadScene(row.scene)) << row.scene;
    // Inactive objects are included because exits start inactive.
    auto handlers = app->FindObjectsOfType<Level0ExitHandler>(true);
    const core::LevelRow* next = Table().Find(row.next);
    // A row whose next level is missing or a menu must have no handler at all, so a leftover one
    // fails.
    if (next == nullptr || next->isMenu) {
      EXPECT_TRUE(handlers.empty()) << row.scene << " is left to the menu, not ended";
      continue;
    }
    // A level without counted exits still needs one handler to end it: 0 exits expects 1, 3 exits
    // expects 3.
    ASSERT_EQ(handlers.size(), static_cast<size_t>(std::max(row.exits, 1))) << row.scene;
    for (Level0ExitHandler* h : handlers) {
      EXPECT_EQ(h->NextBuildIndex(), Table().NextBuildIndex(row)) << row.scene;
      // A handler without a collider can't stop a tap, so its layer doesn't matter.
      if (h->GetComponent<physics::Collider>()) {
        EXPECT_TRUE(TapsGoThrough(h->gameObject())) << row.scene;
      }
    }
    if (row.exits == 0) continue;
    auto* spawner = app->FindObjectOfType<LevelExitSpawner>();
    ASSERT_NE(spawner, nullptr) << row.scene;
    ASSERT_EQ(spawner->exitObjs.size(), static_cast<size_t>(row.exits)) << row.scene;
    // The position in exitObjs must match the number in the name, so that opening entry k opens
    // "Exit_k".
    for (int k = 0; k < row.exits; ++k) {
      GameObject* entry = spawner->exitObjs[static_cast<size_t>(k)].Get();
      ASSERT_NE(entry, nullptr) << row.scene << " exit " << k;
      EXPECT_EQ(entry->name(), "Exit_" + std::to_string(k)) << row.scene;
      EXPECT_FALSE(entry->activeSelf()) << row.scene << ": exit " << k << " is shut until opened";
    }
  }
}

// A keypad's screen has a key per digit, Clr, Ent and Close, each bound to the keypad, and
// the level shows each digit of its code once.
TEST_F(WayOut, KeypadLevelsHaveTheirKeysAndDigits) {
  App::Scope scope(*app);
  // Counted so that the test can't pass by skipping every row; the total is checked at the end.
  int keypads = 0;
  for (const core::LevelRow& row : Table().rows()) {
    if (row.passCode.empty()) continue;
    ++keypads;
    ASSERT_TRUE(app->scenes().LoadScene(row.scene)) << row.scene;
    GameObject* object = app->Find(row.endObject);
    ASSERT_NE(object, nullptr) << row.scene;
    auto* keypad = object->GetComponent<PassCodeHandler>();
    ASSERT_NE(keypad, nullptr) << row.scene;
    EXPECT_TRUE(TapsGoThrough(*object)) << row.scene;
    ASSERT_TRUE(keypad->keypadScreen && keypad->_text) << row.scene;
    EXPECT_FALSE(keypad->keypadScreen->activeSelf()) << row.scene;
    // With the ten digits added below, 13 keys are looked up by name directly on the keypad's
    // screen.
    std::vector<std::string> keys = {"Clr", "Ent", "Close"};
    for (char d = '0'; d <= '9'; ++d)
      keys.push_back(std::string("Key_") + d);
    for (const std::string& key : keys) {
      Transform* button = keypad->keypadScreen->transform().Find(key);
      ASSERT_NE(button, nullptr) << row.scene << " " << key;
      const auto& onClick = button->gameObject().GetComponent<ui::Button>()->onClick;
      // Exactly one bound call: none would leave the key dead, and two would make one press act
      // twice.
      ASSERT_EQ(onClick.PersistentCallCount(), 1u) << row.scene << " " << key;
      EXPECT_EQ(onClick.PersistentCallAt(0).target.Get(), object) << row.scene << " " << key;
    }
    // Starts afresh for each level. Indices 0, 1, 1 would fail twice: at the second 1, and after
    // the loop because 2 was never shown.
    bool shown[3] = {};
    for (Code* digit : app->FindObjectsOfType<Code>(true)) {
      int index = static_cast<int>(digit->index);
      // Must stop the test, not just report, since the index is used on the array next.
      ASSERT_TRUE(index >= 0 && index < 3) << row.scene;
      EXPECT_FALSE(shown[index]) << row.scene << " shows digit " << index << " twice";
      shown[index] = true;
      // A digit's canvas starts hidden, like the keypad's screen.
      EXPECT_FALSE(digit->_canvas->activeSelf()) << row.scene;
    }
    EXPECT_TRUE(shown[0] && shown[1] && shown[2]) << row.scene;
  }
  EXPECT_EQ(keypads, 2);
}

}  // namespace
}  // namespace egress::world
