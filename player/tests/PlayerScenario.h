#pragma once

// Players of one private room on the shipped "Level0", stepped together on the in-process
// room server: the fixture of the avatar's scenario tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/GameManager.h"
#include "core/LevelTable.h"
#include "net/ConnectionHandler.h"
#include "net/tests/GameScenario.h"
#include "net/tests/GameStartLevel.h"
#include "platform/character/CharacterEvents.h"
#include "platform/render/Renderer.h"
#include "platform/room/NetworkView.h"
#include "platform/ui/Text.h"
#include "player/SyncPlayer.h"
#include "world/HideHandler.h"
#include "world/ReferenceHolder.h"

namespace egress::player::testing {

using net::testing::GameScenario;

class PlayerScenario : public ::testing::Test {
 protected:
  std::unique_ptr<GameScenario> game;
  // Deaths and respawns of each device's copy of each avatar: "a:a" is a's own copy.
  std::map<std::string, int> deaths, respawns;

  void Start(double latency = 0) {
    game = std::make_unique<GameScenario>(latency);
    namespace fs = std::filesystem;
    fs::copy(fs::path(EGRESS_SOURCE_DIR) / "levels", game->Dir().path() / "levels",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    game->Dir().Write("levels/StartMenu.json", net::testing::StartMenu);
  }
  // A player of the private room, which plays `scene`.
  GameScenario::Device& Join(const std::string& name, const std::string& scene = "Level0") {
    GameScenario::Device& d = game->AddDevice(name);
    App::Scope scope(*d.app);
    EXPECT_TRUE(d.app->scenes().LoadScene("StartMenu"));
    d.app->Find("Menu/JoinName")->GetComponent<ui::Text>()->text = "hide-and-seek";
    auto& menu = *d.app->FindObjectOfType<net::ConnectionHandler>();
    menu.InitConnection(false, name);
    menu.SetMap(core::LevelTable::Of(*d.app).LevelNumberOf(scene, 0));
    menu.JoinPrivateRoom();
    EXPECT_TRUE(game->RunUntil([&] { return Own(d) != nullptr; }, 20)) << name;
    game->RunFor(0.5);  // the avatar's start routine and the others' copies
    return d;
  }
  // The device's own avatar, once it is in the level.
  static SyncPlayer* Own(GameScenario::Device& d) {
    App::Scope scope(*d.app);
    auto* gm = core::GameManager::Instance();
    auto* holder = gm ? gm->ReferenceHolder.Get() : nullptr;
    if (!d.Room().InRoom() || holder == nullptr || !holder->character) return nullptr;
    return holder->character->GetComponent<SyncPlayer>();
  }
  // The device's copy of the avatar of `owner`.
  static SyncPlayer* CopyOf(GameScenario::Device& d, GameScenario::Device& owner) {
    int32_t view = Own(owner)->pv->ViewId();
    room::NetworkView* found = d.Room().FindView(view);
    return found ? found->GetComponent<SyncPlayer>() : nullptr;
  }
  // Counts the kit's deaths and respawns of every copy of every avatar from now on.
  void Watch() {
    for (size_t i = 0; i < game->Count(); ++i)
      for (size_t j = 0; j < game->Count(); ++j) {
        SyncPlayer* copy = CopyOf((*game)[i], (*game)[j]);
        ASSERT_NE(copy, nullptr);
        std::string key = (*game)[i].name + ":" + (*game)[j].name;
        character::CharacterEvents::Register(
            copy->gameObject(), character::events::OnDeath,
            [this, key](Vector3, Vector3, GameObject*) { ++deaths[key]; });
        character::CharacterEvents::Register(copy->gameObject(), character::events::OnRespawn,
                                             [this, key](Vector3, Quaternion) { ++respawns[key]; });
      }
  }
  static int RespawnTimes(GameScenario::Device& d) {
    return core::GameManager::Instance(*d.app)->RespawnTimes;
  }
  static size_t LogCount(GameScenario::Device& d, const std::string& fragment) {
    size_t n = 0;
    for (const auto& line : d.app->log().Captured())
      if (line.find(fragment) != std::string::npos) ++n;
    return n;
  }
  static world::HideHandler& Spot(GameScenario::Device& d, const std::string& path) {
    GameObject* spot = d.app->Find(path);
    EXPECT_NE(spot, nullptr) << path;
    return *spot->GetComponent<world::HideHandler>();
  }
  static bool Hidden(SyncPlayer& copy) {
    for (Renderer* r : copy.gameObject().GetComponentsInChildren<Renderer>(true))
      if (r->enabled()) return false;
    return true;
  }
};

}  // namespace egress::player::testing
