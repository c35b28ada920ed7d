#pragma once

// Players of one private room in the shipped levels, stepped together on the in-process
// room server, each starting in the level at once (no countdown).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/GameManager.h"
#include "net/tests/GameScenario.h"
#include "net/tests/GameStartLevel.h"

namespace egress::world::testing {

class ShippedLevels : public ::testing::Test {
 protected:
  using Device = net::testing::GameScenario::Device;
  net::testing::GameScenario game{0.02};  // 20 ms each way

  void SetUp() override {
    namespace fs = std::filesystem;
    fs::copy(fs::path(EGRESS_SOURCE_DIR) / "levels", game.Dir().path() / "levels",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    game.Dir().Write("levels/StartMenu.json", net::testing::StartMenu);
  }
  // A player of the room, which plays `scene`; the first one makes the room.
  Device& Join(const std::string& name, const std::string& scene) {
    Device& d = game.JoinPrivate(name, "shipped", scene, [](Device& device) {
      core::GameManager::Instance(*device.app)->_countDownEnabled = false;
    });
    EXPECT_TRUE(net::testing::GameScenario::InLevel(d, scene)) << name;
    return d;
  }
};

}  // namespace egress::world::testing
