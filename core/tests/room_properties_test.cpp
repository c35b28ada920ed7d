/*
 * Checks how GameManager reads and writes the properties of a room, and how a networked singleton
 * hears about joining one. The fixture joins an offline room holding a known set of properties, so
 * each getter can be tried against a matching key, a key of another type and a missing key. Writes
 * are read back only after the app has stepped. The last test builds its own app and needs no
 * properties.
 */
#include <gtest/gtest.h>

#include "core/GameManager.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/room/RoomService.h"

namespace egress::core {
namespace {

using testing::TempDir;
using testing::TestOptions;

// A device alone in its offline room, whose properties the test chooses.
class RoomProperties : public ::testing::Test {
 protected:
  // Members are built in this order and torn down in reverse: dir exists before the options that
  // use it and outlives app, and scope is in place before Instance() is called without an app.
  TempDir dir;
  App app{TestOptions(dir)};
  App::Scope scope{app};
  room::RoomService& service = room::RoomService::Of(app);
  GameManager* gm = GameManager::Instance();

  void SetUp() override {
    service.SetOfflineMode(true);
    room::RoomOptions options;
    // One key for each value type, so a getter of the wrong type meets a key that is present, not
    // a missing one.
    options.customProperties = {{"PlayerSpeed", room::Value(2.5f)},
                                {"Scene", room::Value(int32_t{3})},
                                {"st", room::Value(12.5)},
                                {"CountDownEnabled", room::Value(true)},
                                {"Name", room::Value("eu")}};
    ASSERT_TRUE(service.JoinOrCreateRoom("Offline", options));
    // Joining may take several steps; ten at 0.016 is the limit before the assertion below fails.
    for (int i = 0; i < 10 && !service.InRoom(); ++i)
      app.Step(0.016);
    ASSERT_TRUE(service.InRoom());
  }
};

TEST_F(RoomProperties, TypedGettersReadOnlyTheirOwnTypeAndZeroOtherwise) {
  EXPECT_FLOAT_EQ(gm->GetRoomPropertyFloat("PlayerSpeed"), 2.5f);
  EXPECT_FLOAT_EQ(gm->GetRoomPropertyFloat("Scene"), 0.0f) << "an int is no float";
  EXPECT_FLOAT_EQ(gm->GetRoomPropertyFloat("st"), 0.0f) << "a double is no float";
  EXPECT_FLOAT_EQ(gm->GetRoomPropertyFloat("Missing"), 0.0f);
  EXPECT_EQ(gm->GetRoomPropertyInt("Scene"), 3);
  EXPECT_EQ(gm->GetRoomPropertyInt("PlayerSpeed"), 0);
  EXPECT_EQ(gm->GetRoomPropertyInt("Name"), 0);
  EXPECT_DOUBLE_EQ(gm->GetRoomPropertyDouble("st"), 12.5);
  EXPECT_DOUBLE_EQ(gm->GetRoomPropertyDouble("PlayerSpeed"), 0.0);
  EXPECT_TRUE(gm->GetRoomPropertyBool("CountDownEnabled"));
  // Scene holds 3, so a getter that turned nonzero numbers into true would fail here.
  EXPECT_FALSE(gm->GetRoomPropertyBool("Scene"));
  EXPECT_FALSE(gm->GetRoomPropertyBool("Missing"));
}

TEST_F(RoomProperties, SettersWriteOneKeySeenAfterTheRoomEchoesIt) {
  gm->SetPropertyInt(2, "ButtonClick");
  gm->SetPropertyBool(true, "RedKey");
  gm->SetPlayerPropertyInt(4, "Skin");
  gm->SetPlayerPropertyBool(true, "Hiding");
  gm->SetPlayerPropertyString("voice-1", "VoiceID");
  // The setters take the value first and the key second; this step lets the writes come back
  // before they are read.
  app.Step(0.016);
  EXPECT_EQ(gm->GetRoomPropertyInt("ButtonClick"), 2);
  EXPECT_TRUE(gm->GetRoomPropertyBool("RedKey"));
  EXPECT_EQ(gm->GetRoomPropertyInt("Scene"), 3) << "other keys stay";
  const room::Properties& mine = service.LocalPlayer()->properties;
  EXPECT_EQ(room::GetInt(mine, "Skin"), 4);
  EXPECT_TRUE(room::GetBool(mine, "Hiding"));
  EXPECT_EQ(room::GetString(mine, "VoiceID"), "voice-1");
}

}  // namespace
}  // namespace egress::core

namespace egress::core {
namespace {

// A device-wide component that hears the room: the network flavour of the singleton.
class RoomWatcher : public NetworkSingleton<RoomWatcher> {
 public:
  int joined = 0;

 protected:
  void OnJoinedRoom() override { ++joined; }
};

TEST(NetworkSingletonTest, FirstWinsAndHearsTheRoom) {
  TempDir dir;
  App app(TestOptions(dir));
  App::Scope scope(app);
  RoomWatcher* first = RoomWatcher::Instance();
  RoomWatcher* copy = app.CreateObject("copy")->AddComponent<RoomWatcher>();
  // The second component loses its whole object, while Instance() still returns the first.
  EXPECT_TRUE(copy->gameObject().IsDestroyed());
  EXPECT_EQ(RoomWatcher::Instance(), first);
  auto& service = room::RoomService::Of(app);
  service.SetOfflineMode(true);
  service.JoinOrCreateRoom("Offline", {});
  for (int i = 0; i < 5; ++i)
    app.Step(0.016);
  EXPECT_EQ(first->joined, 1);
}

}  // namespace
}  // namespace egress::core
