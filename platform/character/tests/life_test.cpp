/*
 * Follows a character through damage, healing, death and respawn, and checks the reports that
 * carry these events to a second copy of it. The fixture spawns one avatar with 100 health and
 * journals its events in order, so tests can compare both the amounts and the sequence. A relay
 * component passes each report straight to the other copy, within the same call, so no test needs
 * to advance time. The final tests build reports by hand to see which ones a copy adopts and which
 * it refuses.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "platform/character/CharacterReport.h"
#include "platform/character/Health.h"
#include "platform/character/Respawner.h"
#include "platform/character/tests/KitTest.h"

namespace egress::character::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* AvatarJson = R"({"name": "Avatar", "components": [
    {"type": "Health", "maxHealth": 100}, {"type": "Respawner"}]})";

// Stands in for the network layer: hands every report of one copy to the other copy.
class LoopbackRelay : public Component, public CharacterReportRelay {
 public:
  // When this yields no object, a report is still counted but goes nowhere.
  Ref<GameObject> other;
  int relayed = 0;
  void RelayCharacterReport(const CharacterReport& report) override {
    ++relayed;
    if (GameObject* copy = other.Get()) {
      EXPECT_TRUE(ReceiveCharacterReport(*copy, report));
    }
  }
};

class Life : public KitTest {
 protected:
  GameObject* avatar = nullptr;
  Health* health = nullptr;
  void SetUp() override {
    KitTest::SetUp();
    avatar = Spawn(AvatarJson);
    ASSERT_NE(avatar, nullptr);
    health = avatar->GetComponent<Health>();
    Record(*avatar, "a");
  }
};

TEST_F(Life, DamageHealAndDeathAreReportedInOrder) {
  health->Damage(30);
  health->Heal(10);
  EXPECT_FLOAT_EQ(health->Value(), 80);
  // From 80 only 20 points fit below 100, yet the OnHeal entry shows the full 50 asked for.
  // OnDamage does the same with the 150 below.
  health->Heal(50);
  EXPECT_FLOAT_EQ(health->Value(), 100) << "healing stops at the maximum";
  health->Damage(150, {1, 0, 0}, {0, 0, 5});
  EXPECT_FLOAT_EQ(health->Value(), 0);
  EXPECT_FALSE(health->IsAlive());
  // Once dead, neither damage nor another death is reported.
  health->Damage(10);
  health->ImmediateDeath();
  EXPECT_THAT(journal.lines, ElementsAre("a.OnDamage 30", "a.OnHeal 10", "a.OnHeal 50",
                                         "a.OnDamage 150", "a.OnDeath"));
}

TEST_F(Life, AmountsThatAreNotPositiveNumbersChangeNothing) {
  // At full health a heal would not show in the value, so the empty journal is what proves that
  // the heals were ignored.
  for (float amount : {0.0f, -5.0f, std::nanf(""), INFINITY}) {
    health->Damage(amount);
    health->Heal(amount);
  }
  EXPECT_FLOAT_EQ(health->Value(), 100);
  EXPECT_THAT(journal.lines, IsEmpty());
}

TEST_F(Life, ImmediateDeathKillsAtFullHealthWithoutDamage) {
  GameObject* attacker = app->CreateObject("Monster");
  GameObject* seen = nullptr;
  CharacterEvents::Register(*avatar, events::OnDeath,
                            [&](Vector3, Vector3, GameObject* by) { seen = by; });
  health->ImmediateDeath({}, {}, attacker);
  EXPECT_THAT(journal.lines, ElementsAre("a.OnDeath"));
  EXPECT_EQ(seen, attacker);
  EXPECT_FALSE(health->IsAlive());
}

TEST_F(Life, AHandlerThatKillsOnDamageLeavesOneDeath) {
  // Damage of 100 would kill by itself, so the handler's death comes in the middle of that call;
  // the two must count as one. The recorder was registered in SetUp, before this handler.
  CharacterEvents::Register(*avatar, events::OnDamage, [&](float, Vector3, Vector3, GameObject*) {
    health->ImmediateDeath();
  });
  health->Damage(100);
  EXPECT_THAT(journal.lines, ElementsAre("a.OnDamage 100", "a.OnDeath"));
}

TEST_F(Life, HealingAfterDeathBringsBackToLife) {
  health->ImmediateDeath();
  health->Heal(120);
  EXPECT_TRUE(health->IsAlive());
  EXPECT_FLOAT_EQ(health->Value(), 100);
  // Being alive again, the character can die again: the journal holds a second OnDeath.
  health->Damage(100);
  EXPECT_THAT(journal.lines,
              ElementsAre("a.OnDeath", "a.OnHeal 120", "a.OnDamage 100", "a.OnDeath"));
}

TEST_F(Life, RespawnMovesTheCharacterRestoresHealthAndNotifies) {
  health->ImmediateDeath();
  avatar->GetComponent<Respawner>()->Respawn({4, 1, -2}, Quaternion::Euler(0, 90, 0));
  EXPECT_TRUE(health->IsAlive());
  EXPECT_FLOAT_EQ(health->Value(), 100);
  EXPECT_FLOAT_EQ(avatar->transform().position().x, 4);
  EXPECT_FLOAT_EQ(avatar->transform().position().z, -2);
  EXPECT_NEAR(avatar->transform().eulerAngles().y, 90, 1e-3);
  // Restoring the health counts as part of the respawn and raises no OnHeal.
  EXPECT_THAT(journal.lines, ElementsAre("a.OnDeath", "a.OnRespawn 4,1,-2"));

  journal.Clear();
  // With false as the last argument the event still carries the position asked for, while the
  // transform stays where it is.
  avatar->GetComponent<Respawner>()->Respawn({9, 9, 9}, Quaternion::Identity(), false);
  EXPECT_FLOAT_EQ(avatar->transform().position().x, 4) << "asked not to move the character";
  EXPECT_THAT(journal.lines, ElementsAre("a.OnRespawn 9,9,9"));
}

TEST_F(Life, EveryCopyOfTheAvatarHearsTheSameLife) {
  GameObject* mirror = Spawn(AvatarJson, {}, "Mirror");
  ASSERT_NE(mirror, nullptr);
  Record(*mirror, "m");
  // Only the avatar gets a relay, so the mirror does not send the reports it receives back again.
  auto* relay = avatar->AddComponent<LoopbackRelay>();
  relay->other = mirror;
  GameObject* attacker = app->CreateObject("Monster");
  GameObject* mirrorSawAttacker = nullptr;
  CharacterEvents::Register(
      *mirror, events::OnDamage,
      [&](float, Vector3, Vector3, GameObject* by) { mirrorSawAttacker = by; });

  health->Damage(40, {}, {}, attacker);
  health->ImmediateDeath();
  avatar->GetComponent<Respawner>()->Respawn({1, 2, 3}, Quaternion::Identity());

  // One report for each of the three calls; the events arise on both copies in the same order.
  EXPECT_EQ(relay->relayed, 3);
  EXPECT_EQ(mirrorSawAttacker, attacker);
  EXPECT_THAT(journal.With("a."), ElementsAre("a.OnDamage 40", "a.OnDeath", "a.OnRespawn 1,2,3"));
  EXPECT_THAT(journal.With("m."), ElementsAre("m.OnDamage 40", "m.OnDeath", "m.OnRespawn 1,2,3"));
  EXPECT_TRUE(mirror->GetComponent<Health>()->IsAlive());
  EXPECT_FLOAT_EQ(mirror->transform().position().x, 0)
      << "the mirror is moved by its networked transform, not by the report";
}

TEST_F(Life, AMirrorAdoptsTheHealthItIsTold) {
  CharacterReport report;
  report.kind = CharacterReport::Kind::Damage;
  report.amount = 25;
  report.health = 60;  // the owner's copy knows best, even when the two disagree
  // Starting from 100, damage of 25 would leave 75, but the copy takes the reported 60.
  EXPECT_TRUE(ReceiveCharacterReport(*avatar, report));
  EXPECT_FLOAT_EQ(health->Value(), 60);
  report.health = 1e9;
  EXPECT_TRUE(ReceiveCharacterReport(*avatar, report));
  EXPECT_FLOAT_EQ(health->Value(), 100) << "never above the maximum";
}

TEST_F(Life, UnusableReportsAreRefusedAndSayWhy) {
  // Created without Health or Respawner, so even a well-formed report has nothing to act on.
  GameObject* bare = app->CreateObject("Bare");
  CharacterReport nan;
  nan.health = std::nanf("");
  CharacterReport unknown;
  unknown.kind = static_cast<CharacterReport::Kind>(9);
  CharacterReport respawn;
  respawn.kind = CharacterReport::Kind::Respawn;
  struct Case {
    GameObject* target;
    CharacterReport report;
    const char* logged;
  } cases[] = {
      {avatar, nan, "a value is not a finite number"},
      {avatar, unknown, "the kind 9 is unknown"},
      {bare, CharacterReport{}, "'Bare' refused: the object has no Health"},
      {bare, respawn, "the object has no Respawner"},
  };
  for (const auto& c : cases) {
    // Cleared each time, so that a message left by an earlier case cannot satisfy this one.
    app->log().ClearCaptured();
    EXPECT_FALSE(ReceiveCharacterReport(*c.target, c.report)) << c.logged;
    EXPECT_THAT(LogText(), HasSubstr(c.logged));
  }
  EXPECT_FLOAT_EQ(health->Value(), 100);
  EXPECT_THAT(journal.lines, IsEmpty());
}

}  // namespace
}  // namespace egress::character::testing
