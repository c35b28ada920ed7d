/*
 * Gives each test its own App over a temporary directory, with the log captured, and helpers that
 * feed it templates written as JSON text. Spawn() returns the live object or records a test
 * failure and returns null, so callers check the pointer before using it. Record() subscribes to
 * an object's events and turns each into a journal line, in the order they are raised. A subclass
 * that overrides SetUp() calls KitTest::SetUp() first, because app is null until then.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/character/CharacterEvents.h"
#include "platform/character/ItemInventory.h"
#include "platform/engine/App.h"
#include "platform/engine/TemplateLibrary.h"
#include "platform/engine/tests/TestSupport.h"

namespace egress::character::testing {

using egress::testing::Journal;
using egress::testing::TempDir;
using egress::testing::TestOptions;

// A test device that builds characters from template text and writes the kit's
// notifications into a journal: "label.OnDamage 30", "label.OnAbilityActive true".
class KitTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<App> app;
  Journal journal;

  void SetUp() override {
    app = std::make_unique<App>(TestOptions(dir));
    app->log().StartCapture();
  }
  // The app is destroyed while the whole fixture still stands. Left to the members' reverse order,
  // journal would go before app, although the handlers from Record() write to it.
  void TearDown() override { app.reset(); }

  // A copy of a template whose root object is objectJson; a test failure when it breaks.
  GameObject* Spawn(const std::string& objectJson, Vector3 at = {}, std::string name = "Avatar") {
    std::string error;
    // The name goes into the JSON unescaped, so it must not contain quotes or backslashes. It
    // names the template for Instantiate() below; the object's own name is the one inside
    // objectJson.
    std::string text = R"({"template": ")" + name + R"(", "object": )" + objectJson + "}";
    if (!app->templates().Add(name, text, &error)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    GameObject* object = app->Instantiate(name, at, Quaternion::Identity());
    if (object == nullptr) ADD_FAILURE() << "template '" << name << "' broke: " << LogText();
    return object;
  }

  // A template whose one component must fail to load, saying problem.
  void ExpectBroken(const std::string& componentJson, const std::string& problem) {
    std::string text =
        R"({"template": "Bad", "object": {"name": "Bad", "components": [)" + componentJson + "]}}";
    // Adding has to succeed, so that the failure under test comes from Instantiate(). The log is
    // then cleared to keep earlier lines from matching problem.
    ASSERT_TRUE(app->templates().Add("Bad", text));
    app->log().ClearCaptured();
    EXPECT_EQ(app->Instantiate("Bad", {}, {}), nullptr) << componentJson;
    EXPECT_THAT(LogText(), ::testing::HasSubstr(problem)) << componentJson;
  }

  std::string LogText() const {
    std::string text;
    for (const auto& line : app->log().Captured())
      text += line + "\n";
    return text;
  }

  // Journals every life, ability and inventory notification of the object.
  void Record(GameObject& object, const std::string& label) {
    // Holds its own copy of label and is itself copied into each handler, because the handlers run
    // after Record() has returned.
    auto note = [this, label](const std::string& what) { journal.Add(label + "." + what); };
    CharacterEvents::Register(object, events::OnDamage,
                              [note](float amount, Vector3, Vector3, GameObject*) {
                                note("OnDamage " + Number(amount));
                              });
    CharacterEvents::Register(object, events::OnHeal,
                              [note](float amount) { note("OnHeal " + Number(amount)); });
    CharacterEvents::Register(object, events::OnDeath,
                              [note](Vector3, Vector3, GameObject*) { note("OnDeath"); });
    CharacterEvents::Register(object, events::OnRespawn, [note](Vector3 p, Quaternion) {
      note("OnRespawn " + Number(p.x) + "," + Number(p.y) + "," + Number(p.z));
    });
    CharacterEvents::Register(object, events::OnAbilityActive, [note](Ability&, bool active) {
      note(std::string("OnAbilityActive ") + (active ? "true" : "false"));
    });
    CharacterEvents::Register(object, events::OnInventoryAdjustItemIdentifierAmount,
                              [note](const ItemType& type, int amount) {
                                note("Adjust " + TypeName(type) + " " + std::to_string(amount));
                              });
    CharacterEvents::Register(
        object, events::OnItemUseConsumableItemIdentifier,
        [note](const Item& item, const ItemType& ammunition, int loaded) {
          note("Use " + ItemName(item) + " " + TypeName(ammunition) + " " + std::to_string(loaded));
        });
  }

  // std::to_string writes six decimals: 30 goes from "30.000000" to "30." and then "30", and 0.5
  // from "0.500000" to "0.5". The point stops the erasing, so 100 keeps its zeros.
  static std::string Number(float v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  }
  static std::string TypeName(const ItemType& type) { return type.name; }
  static std::string ItemName(const Item& item) { return item.type().name; }
};

}  // namespace egress::character::testing
