// The four-player path from the start menu into a running level, once over UDP through a
// real egress-server process on 127.0.0.1, in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "apps/egress-server/tests/ServerProcess.h"
#include "core/GameManager.h"
#include "core/PreferenceKeys.h"
#include "net/ConnectionHandler.h"
#include "net/tests/GameStartLevel.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/room/RoomService.h"
#include "world/QueueManager.h"
#include "world/ReferenceHolder.h"

namespace egress::net::testing {
namespace {

// Runs four complete apps in one process against a separate server process and checks that they
// meet in one room and start together. SetUp writes the level files and starts the server, Player
// adds an app and drives its menu as far as the random join, and RunUntil then steps all the apps
// by measured time. Nothing advances outside RunUntil, so every wait in the test has to go through
// it.
class OverUdp : public ::testing::Test {
 protected:
  egress::testing::TempDir dir;
  std::unique_ptr<server::testing::ServerProcess> server;
  // Declared last so that it is destroyed first: the apps go down while the server and the
  // directory still exist. The pointers keep the App& that Player returns valid when the vector
  // grows.
  std::vector<std::unique_ptr<App>> devices;

  void SetUp() override {
    dir.Write("levels/build_list.json", BuildList);
    dir.Write("levels/StartMenu.json", StartMenu);
    dir.Write("levels/Level0.json", Level0);
    dir.Write("levels/templates/PlayerAvatar.json", Avatar);
    dir.Write("levels/levels.json", egress::testing::SourceFile("levels/levels.json"));
    server = server::testing::StartListening({});
    ASSERT_TRUE(server) << "egress-server did not start";
  }

  App& Player(const std::string& name) {
    AppOptions o = egress::testing::TestOptions(dir, name);
    // The level files are shared, but each player gets a data directory of its own, so names must
    // differ.
    o.dataDirectory = dir.path() / "data" / name;
    devices.push_back(std::make_unique<App>(o));
    App& app = *devices.back();
    App::Scope scope(app);
    core::preferences::AccessGranted.Save(app.prefs(), true);
    // The server's address has to be set before InitConnection below.
    room::RoomService::Of(app).SetAppSettings({"egress", "1", "", {{"eu", server->Address()}}});
    EXPECT_TRUE(app.scenes().LoadScene("StartMenu"));
    core::GameManager::Instance()->_countDownEnabled = true;
    ConnectionHandler& menu = *app.FindObjectOfType<ConnectionHandler>();
    menu.InitConnection(false, name);
    menu.SetMap(Level0Number);
    menu.JoinRandomRoom();
    return app;
  }
  // Frames of every device at 60 per second of real time until done() or the deadline.
  bool RunUntil(const std::function<bool()>& done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto last = std::chrono::steady_clock::now();
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      auto now = std::chrono::steady_clock::now();
      // Covers the sleep and the previous round of steps, so game time keeps up with the clock the
      // server runs on: a 5 ms sleep after 20 ms of stepping gives about 0.025.
      double dt = std::chrono::duration<double>(now - last).count();
      last = now;
      for (auto& d : devices)
        d->Step(dt);
    }
    return true;
  }
  static world::ReferenceHolder* Registry(App& app) {
    App::Scope scope(app);
    return core::GameManager::Instance()->ReferenceHolder.Get();
  }
  // The holder is tested for null because this is polled while scenes are still changing.
  static bool InLevel(App& app) {
    auto* holder = Registry(app);
    return room::RoomService::Of(app).InRoom() && app.scenes().GetActiveScene().name == "Level0" &&
           holder && holder->character;
  }
};

TEST_F(OverUdp, FourPlayersJoinOneRoomAndStartTogether) {
  for (int i = 0; i < 4; ++i) {
    App& app = Player("udp" + std::to_string(i + 1));
    // Each player is in the level before the next one looks for a room, so there is already one to
    // find.
    ASSERT_TRUE(RunUntil([&] { return InLevel(app); }, 60)) << app.name();
  }
  std::set<std::string> rooms;
  for (auto& d : devices)
    rooms.insert(room::RoomService::Of(*d).CurrentRoom()->name);
  EXPECT_EQ(rooms.size(), 1u);
  ASSERT_TRUE(RunUntil(
      [&] {
        for (auto& d : devices)
          if (!d->FindObjectOfType<world::QueueManager>()->hasGameStarted) return false;
        return true;
      },
      60));
  ASSERT_TRUE(RunUntil(
      [&] {
        for (auto& d : devices) {
          Vector3 p = Registry(*d)->character->transform().position();
          // One avatar beyond z = 30 keeps the wait going for all four.
          if (p.z > 30) return false;  // still in the waiting area
        }
        return true;
      },
      60))
      << "every avatar moved from the waiting area into the level";
}

}  // namespace
}  // namespace egress::net::testing
