/*
 * Moves a capsule character over boxes and checks where it ends up. The fixture lays a floor,
 * spawns the character and lets it settle; tests then add walls, steps or blocks, hold an input
 * for a set time and compare the final position with the one expected. Expected positions allow
 * for the capsule radius of 0.4, the height it can step up and small errors from the 0.02 s steps.
 * SpeedChange and PositionRestriction take part only once a test starts them.
 */
#include <gmock/gmock.h>

#include "platform/character/CharacterLocomotion.h"
#include "platform/character/PositionRestriction.h"
#include "platform/character/Respawner.h"
#include "platform/character/SpeedChange.h"
#include "platform/character/tests/KitTest.h"
#include "platform/physics/BoxCollider.h"

namespace egress::character::testing {
namespace {

// A level of static boxes and a character with a 1.8 m capsule standing on its origin.
class Locomotion : public KitTest {
 protected:
  GameObject* avatar = nullptr;
  CharacterLocomotion* locomotion = nullptr;

  void SetUp() override {
    KitTest::SetUp();
    // The box is 1 m thick and centred at -0.5, so its top is at y = 0.
    Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    avatar = Spawn(R"({"name": "Avatar", "layer": "Character", "components": [
        {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
        {"type": "CharacterLocomotion", "walkSpeed": 2, "runSpeed": 4, "maxStepHeight": 0.35},
        {"type": "SpeedChange", "attributeName": ""},
        {"type": "PositionRestriction"}, {"type": "Respawner"}]})");
    ASSERT_NE(avatar, nullptr);
    locomotion = avatar->GetComponent<CharacterLocomotion>();
    app->RunFor(0.1, 0.02);  // settles on the floor
  }
  GameObject* Box(const std::string& name, Vector3 center, Vector3 size) {
    GameObject* box = app->CreateObject(name);
    box->transform().set_position(center);
    box->AddComponent<physics::BoxCollider>()->set_size(size);
    return box;
  }
  Vector3 Position() const { return avatar->transform().position(); }
  // Holds the input for the given time, with x to the character's right and y forward. It is
  // cleared at the end, or later calls to RunFor would keep the character walking.
  void Walk(Vector2 input, double seconds) {
    locomotion->SetInput(input);
    app->RunFor(seconds, 0.02);
    locomotion->SetInput({});
  }
};

TEST_F(Locomotion, WalksAndRunsAtTheSpeedsOfTheInput) {
  EXPECT_TRUE(locomotion->IsGrounded());
  EXPECT_NEAR(Position().y, 0, 0.02);
  struct Case {
    const char* what;
    Vector2 input;
    std::function<void()> setUp;
    float speed;
  } cases[] = {
      {"walk", {0, 0.5f}, [] {}, 2},
      {"run", {0, 1}, [] {}, 4},
      {"run sideways", {-1, 0}, [] {}, 4},
      {"half speed", {0, 1}, [&] { locomotion->movementSpeedMultiplier = 0.5f; }, 2},
      {"sprint",
       {0, 0.5f},
       [&] {
         // Undoes the half speed of the case before, which outlasts its case because all share one
         // character. The ability then doubles the walk from 2 to 4.
         locomotion->movementSpeedMultiplier = 1;
         locomotion->TryStartAbility(*locomotion->GetAbility<SpeedChange>());
       },
       4},
  };
  for (const auto& c : cases) {
    c.setUp();
    // Back to the origin, so that the position after 1 s of walking equals the velocity.
    avatar->GetComponent<Respawner>()->Respawn({0, 0, 0}, Quaternion::Identity());
    app->RunFor(0.1, 0.02);
    Walk(c.input, 1);
    Vector3 expected = Vector3{c.input.x, 0, c.input.y}.Normalized() * c.speed;
    EXPECT_NEAR(Position().x, expected.x, 0.05) << c.what;
    EXPECT_NEAR(Position().z, expected.z, 0.05) << c.what;
    EXPECT_NEAR(Position().y, 0, 0.02) << c.what;
  }
}

TEST_F(Locomotion, WalksWhereTheCharacterFaces) {
  avatar->transform().set_rotation(Quaternion::Euler(0, 90, 0));
  Walk({0, 1}, 0.5);
  EXPECT_NEAR(Position().x, 2, 0.05) << "forward is +x after turning right";
  EXPECT_NEAR(Position().z, 0, 0.01);
}

TEST_F(Locomotion, SlidesAlongAWall) {
  Box("Wall", {2.5f, 1.5f, 0}, {1, 3, 40});  // its face at x = 2
  Walk({0.7071f, 0.7071f}, 2);
  EXPECT_NEAR(Position().x, 1.6f, 0.03) << "held at the wall, capsule radius 0.4";
  // Unhindered, 4 m/s on the diagonal would reach about 5.7 in 2 s; the looser bound leaves room
  // for a slower slide.
  EXPECT_GT(Position().z, 3.5f) << "kept going along it";
  EXPECT_NEAR(Position().y, 0, 0.02);
}

TEST_F(Locomotion, StopsInACorner) {
  Box("WallX", {2.5f, 1.5f, 0}, {1, 3, 40});
  Box("WallZ", {0, 1.5f, 2.5f}, {40, 3, 1});
  Walk({0.7071f, 0.7071f}, 2);
  EXPECT_NEAR(Position().x, 1.6f, 0.03);
  EXPECT_NEAR(Position().z, 1.6f, 0.03);
}

TEST_F(Locomotion, ClimbsStepsUpToItsMaximumHeightOnly) {
  struct Case {
    float step;
    bool climbs;
  } cases[] = {{0.1f, true}, {0.3f, true}, {0.4f, false}, {0.8f, false}};
  for (const auto& c : cases) {
    // Centred at half its height, so it stands on the floor. The limit of 0.35 lies between the
    // tested 0.3 and 0.4.
    GameObject* step = Box("Step", {0, c.step / 2, 3}, {4, c.step, 2});  // from z = 2 to 4
    avatar->GetComponent<Respawner>()->Respawn({0, 0, 0}, Quaternion::Identity());
    app->RunFor(0.1, 0.02);
    Walk({0, 0.5f}, 1.5);  // 3 m forward when nothing is in the way
    if (c.climbs) {
      EXPECT_NEAR(Position().y, c.step, 0.02) << c.step;
      EXPECT_NEAR(Position().z, 3, 0.05) << c.step;
      EXPECT_TRUE(locomotion->IsGrounded());
    } else {
      EXPECT_NEAR(Position().y, 0, 0.02) << c.step;
      EXPECT_NEAR(Position().z, 1.6f, 0.03) << c.step << ": stopped at its face";
    }
    // Otherwise the next step, of another height, would overlap this one.
    app->DestroyImmediate(step);
  }
}

TEST_F(Locomotion, WalksDownStepsAndFallsOffLedges) {
  Box("Block", {0, 1, 0}, {2, 2, 2});           // top at 2, edge at z = 1
  Box("Stair", {0, 0.125f, 2}, {2, 0.25f, 2});  // lower step below its edge
  locomotion->SetPosition({0, 2, 0});
  app->RunFor(0.2, 0.02);
  EXPECT_NEAR(Position().y, 2, 0.02);
  Walk({0, 0.5f}, 1);  // 2 m: over the edge of the block, 1.75 m above the stair
  app->RunFor(1, 0.02);
  EXPECT_NEAR(Position().y, 0.25f, 0.02) << "fell onto the stair";
  // The stair ends at z = 3, and this walk carries the character past it. No time follows for a
  // fall, so it must already be on the floor when the walk ends.
  Walk({0, 0.5f}, 1);  // off the stair: 0.25 m down, within a step
  EXPECT_NEAR(Position().y, 0, 0.02);
  EXPECT_TRUE(locomotion->IsGrounded());
}

TEST_F(Locomotion, FallsWithGravityOnAndHangsWithItOff) {
  // Switched off before the move, or the character would start falling from 3 m.
  locomotion->SetGravityEnabled(false);
  locomotion->SetPosition({0, 3, 0});
  app->RunFor(1, 0.02);
  EXPECT_FLOAT_EQ(Position().y, 3) << "no gravity";
  Walk({0, 1}, 0.5);
  EXPECT_FLOAT_EQ(Position().y, 3) << "walks level without gravity";
  EXPECT_NEAR(Position().z, 2, 0.05);

  locomotion->SetGravityEnabled(true);
  app->RunFor(0.3, 0.02);
  EXPECT_LT(Position().y, 3 - 0.3f) << "about g t² / 2 = 0.44 m";
  EXPECT_GT(Position().y, 3 - 0.6f);
  EXPECT_FALSE(locomotion->IsGrounded());
  // A fall from 3 m takes about 0.8 s, so 1.3 s in all is enough to land.
  app->RunFor(1, 0.02);
  EXPECT_NEAR(Position().y, 0, 0.02) << "landed on the floor";
  EXPECT_TRUE(locomotion->IsGrounded());
}

TEST_F(Locomotion, PositionRestrictionHoldsTheCharacterInPlace) {
  auto* restriction = locomotion->GetAbility<PositionRestriction>();
  // Equal limits leave no room on this axis; no limit is set for y here, and the floor still
  // carries the character.
  restriction->minimumX = restriction->maximumX = Position().x;
  restriction->minimumZ = restriction->maximumZ = Position().z;
  restriction->allowTurning = false;
  ASSERT_TRUE(locomotion->TryStartAbility(*restriction));
  Walk({1, 1}, 1);
  EXPECT_NEAR(Position().x, 0, 1e-4);
  EXPECT_NEAR(Position().z, 0, 1e-4);
  EXPECT_NEAR(Position().y, 0, 0.02) << "still on the floor";
  ASSERT_TRUE(locomotion->TryStopAbility(*restriction));
  Walk({0, 1}, 0.5);
  EXPECT_NEAR(Position().z, 2, 0.05) << "free again";
}

TEST_F(Locomotion, SetPositionStandsTheCharacterThere) {
  Walk({0, 1}, 0.2);
  locomotion->SetPosition({5, 0, -5});
  // Checked before any step, so the move itself must leave no speed behind.
  EXPECT_EQ(locomotion->Velocity(), Vector3::Zero());
  app->RunFor(0.5, 0.02);
  EXPECT_NEAR(Position().x, 5, 1e-4);
  EXPECT_NEAR(Position().z, -5, 1e-4);
}

TEST_F(Locomotion, UnknownCollisionLayersAreNamed) {
  // Default is a known layer, so the message picks out Lava alone.
  ExpectBroken(R"({"type": "CharacterLocomotion", "collisionLayers": ["Default", "Lava"]})",
               "field 'collisionLayers': no layer named 'Lava'");
}

}  // namespace
}  // namespace egress::character::testing
