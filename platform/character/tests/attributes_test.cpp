/*
 * Checks that attributes loaded from a JSON component description stay within their bounds, raise
 * change events and refill with time, and that faulty descriptions are reported. The fixture
 * spawns an avatar with one Stamina attribute running from 0 to 100 and hands the test a pointer
 * to it. The refill test moves simulated time forward through app, while the bounds and
 * notification tests see their effects without a step. The last test only feeds broken JSON to
 * ExpectBroken.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "platform/character/AttributeManager.h"
#include "platform/character/tests/KitTest.h"

namespace egress::character::testing {
namespace {

using ::testing::HasSubstr;

class Attributes : public KitTest {
 protected:
  // The text in extra is spliced in right after maxValue, so it must start with a comma. The
  // result is null when the spawn fails, which is why callers assert on it before use.
  Attribute* Stamina(const std::string& extra = "") {
    GameObject* avatar = Spawn(R"({"name": "Avatar", "components": [{"type": "AttributeManager",
        "attributes": [{"name": "Stamina", "value": 100, "minValue": 0, "maxValue": 100)" +
                               extra + "}]}]}");
    return avatar ? avatar->GetComponent<AttributeManager>()->GetAttribute("Stamina") : nullptr;
  }
};

TEST_F(Attributes, ValuesStayBetweenTheirBounds) {
  Attribute* stamina = Stamina();
  ASSERT_NE(stamina, nullptr);
  struct Case {
    const char* what;
    std::function<void()> change;
    float value, minValue, maxValue;
  } cases[] = {
      {"above the maximum", [&] { stamina->SetValue(150); }, 100, 0, 100},
      {"below the minimum", [&] { stamina->SetValue(-5); }, 0, 0, 100},
      {"inside", [&] { stamina->SetValue(40); }, 40, 0, 100},
      {"not a number", [&] { stamina->SetValue(std::nanf("")); }, 40, 0, 100},
      {"added past the maximum", [&] { stamina->Add(80); }, 100, 0, 100},
      {"maximum lowered below the value", [&] { stamina->SetMaxValue(30); }, 30, 0, 30},
      {"minimum above the maximum", [&] { stamina->SetMinValue(50); }, 30, 0, 30},
      {"maximum below the minimum", [&] { stamina->SetMaxValue(-1); }, 30, 0, 30},
      {"minimum raised above the value", [&] { stamina->SetMinValue(20), stamina->SetValue(5); },
       20, 20, 30},
      {"refill as the stamina zone does",
       [&] { stamina->SetMaxValue(100), stamina->SetValue(100); }, 100, 20, 100},
  };
  // The cases share one attribute and run in order, so each starts from what the one before left.
  // Adding 80 to 40 gives 120, held at 100; a bound that would cross the other is refused and
  // leaves all three numbers alone.
  for (const auto& c : cases) {
    c.change();
    EXPECT_FLOAT_EQ(stamina->Value(), c.value) << c.what;
    EXPECT_FLOAT_EQ(stamina->MinValue(), c.minValue) << c.what;
    EXPECT_FLOAT_EQ(stamina->MaxValue(), c.maxValue) << c.what;
  }
}

TEST_F(Attributes, AChangeRaisesItsNotificationOnce) {
  Attribute* stamina = Stamina();
  ASSERT_NE(stamina, nullptr);
  std::vector<float> seen;
  CharacterEvents::Register(*app->Find("Avatar"), events::OnAttributeChanged,
                            [&](const Attribute& attribute) { seen.push_back(attribute.Value()); });
  // Stamina starts at 100, so 70 is a change. The request for 500 also counts, since the clamped
  // 100 differs from 70, and the handler sees the clamped value.
  stamina->SetValue(70);
  stamina->SetValue(70);   // no change
  stamina->SetValue(500);  // clamped to 100
  EXPECT_EQ(seen, (std::vector<float>{70, 100}));
}

TEST_F(Attributes, RefillStartsOnlyAfterTheDelaySinceTheLastDecrease) {
  Attribute* stamina = Stamina(R"(, "autoUpdateAmount": 10, "autoUpdateDelay": 1)");
  ASSERT_NE(stamina, nullptr);
  app->Step(0.02);
  stamina->SetValue(50);
  app->RunFor(0.9, 0.02);
  EXPECT_FLOAT_EQ(stamina->Value(), 50) << "still inside the delay";
  // By its end 3 s have passed since the drop to 50: 1 s of delay, then 2 s at 10 per second,
  // giving 70.
  app->RunFor(2.1, 0.02);
  EXPECT_NEAR(stamina->Value(), 70, 0.5);
  stamina->Add(-30);  // a new decrease holds the refill back again
  // Read back instead of written as 40, because the refill so far is only known to within 0.5.
  float afterDrop = stamina->Value();
  app->RunFor(0.9, 0.02);
  EXPECT_FLOAT_EQ(stamina->Value(), afterDrop);
  app->RunFor(20, 0.02);
  EXPECT_FLOAT_EQ(stamina->Value(), 100) << "refills up to the maximum, not past it";
}

TEST_F(Attributes, BadEntriesInTheFileAreNamed) {
  struct Case {
    const char* attributes;
    const char* problem;
  } cases[] = {
      {R"([{"value": 3}])", "field 'attributes[0].name': is missing"},
      {R"([{"name": "A"}, {"name": "B", "minValue": 5, "maxValue": 1}])",
       "field 'attributes[1]': maxValue is below minValue"},
      {R"([{"name": "A", "value": "full"}])", "field 'attributes[0].value': expected a number"},
      {R"([{"name": "A", "regen": 3}])", "field 'attributes[0]': unknown key 'regen'"},
      {R"([{"name": "A"}, {"name": "A"}])", "a second attribute named 'A'"},
      {R"([3])", "field 'attributes[0]': expected an object"},
      {R"({"name": "A"})", "field 'attributes': expected a list"},
      {R"([{"name": "A", "autoUpdateDelay": -1}])", "field 'attributes[0].autoUpdateDelay'"},
  };
  for (const auto& c : cases)
    ExpectBroken(R"({"type": "AttributeManager", "attributes": )" + std::string(c.attributes) + "}",
                 c.problem);
}

}  // namespace
}  // namespace egress::character::testing
