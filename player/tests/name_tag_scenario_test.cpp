// Name tags over the other players' avatars, on two devices in one room: each player sees
// the other's name as it was typed, never their own, and the player-controlled monster
// sees none.
#include <gtest/gtest.h>

#include <string>

#include "core/GameManager.h"
#include "net/tests/GameScenario.h"
#include "net/tests/GameStartLevel.h"
#include "platform/room/NetworkView.h"
#include "platform/ui/Text.h"
#include "player/InGameMenuHandler.h"

namespace egress::player {
namespace {

using net::testing::GameScenario;

constexpr const char* Avatar = R"({"template": "PlayerAvatar", "object": {"name": "PlayerAvatar",
  "tag": "Player", "components": [{"type": "NetworkView"}, {"type": "NetworkedTransform"},
  {"type": "AvatarNetworkLink"},
  {"type": "InGameMenuHandler", "nameDisplayText": "NameTag/NameText"}],
  "children": [{"name": "NameTag", "active": false, "children": [
    {"name": "NameText", "components": [{"type": "Text", "text": "player"}]}]}]}})";

class NameTags : public ::testing::Test {
 protected:
  GameScenario game;

  void SetUp() override {
    game.Dir().Write("levels/build_list.json", net::testing::BuildList);
    game.Dir().Write("levels/StartMenu.json", net::testing::StartMenu);
    game.Dir().Write("levels/Level0.json", net::testing::Level0);
    game.Dir().Write("levels/templates/PlayerAvatar.json", Avatar);
  }
  // A player of the private room "tags"; the player-controlled monster is one from the
  // start.
  GameScenario::Device& Join(const std::string& name, bool isEnemy = false) {
    GameScenario::Device& d = game.JoinPrivate(name, "tags", "Level0", [isEnemy](auto& device) {
      core::GameManager::Instance(*device.app)->IsEnemy = isEnemy;
    });
    EXPECT_TRUE(GameScenario::InLevel(d, "Level0")) << name;
    return d;
  }
  // The name tag (its frame shown, its text as drawn) of the avatar owned by `owner`, as
  // `viewer` sees it; empty when the frame is hidden.
  static std::string TagOf(GameScenario::Device& viewer, GameScenario::Device& owner) {
    int32_t actor = owner.Room().LocalPlayer()->actorNumber;
    for (auto* handler : viewer.app->FindObjectsOfType<InGameMenuHandler>()) {
      if (handler->GetComponent<room::NetworkView>()->OwnerActorNumber() != actor) continue;
      ui::Text& text = *handler->nameDisplayText;
      return text.transform().parent()->gameObject().activeSelf() ? text.PlainText() : "";
    }
    ADD_FAILURE() << "no avatar of " << owner.name << " on " << viewer.name;
    return "";
  }
};

TEST_F(NameTags, EachPlayerSeesTheOthersNameAsTypedAndNotTheirOwn) {
  GameScenario::Device& ann = Join("Ann");
  GameScenario::Device& bob = Join("<color=#FF0000>Bob</color>");
  ASSERT_TRUE(game.RunUntil(
      [&] { return ann.app->FindObjectsOfType<InGameMenuHandler>().size() == 2; }, 5));
  game.RunFor(0.5);
  EXPECT_EQ(TagOf(ann, bob), "<color=#FF0000>Bob</color>");
  EXPECT_EQ(TagOf(bob, ann), "Ann");
  EXPECT_EQ(TagOf(ann, ann), "");
  EXPECT_EQ(TagOf(bob, bob), "");
}

TEST_F(NameTags, ThePlayerControlledMonsterSeesNoNames) {
  GameScenario::Device& ann = Join("Ann");
  GameScenario::Device& monster = Join("Mo", true);
  game.RunFor(1.0);
  EXPECT_EQ(TagOf(ann, monster), "Mo");
  EXPECT_EQ(TagOf(monster, ann), "");
}

}  // namespace
}  // namespace egress::player
