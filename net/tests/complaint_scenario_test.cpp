// Complaints between players of one room: the reported player's game counts each reporter
// by who the room says sent the complaint, never by the name the complaint carries.
#include <gtest/gtest.h>

#include "core/GameManager.h"
#include "core/PreferenceKeys.h"
#include "net/ConnectionHandler.h"
#include "net/RoomKeys.h"
#include "net/tests/GameScenario.h"
#include "net/tests/GameStartLevel.h"
#include "world/ReferenceHolder.h"

namespace egress::net::testing {
namespace {

// Puts three devices into one Level0 room. Each joins by random matchmaking and is waited for
// before the next starts, so the later ones have a room to find.
class Complaints : public ::testing::Test {
 protected:
  GameScenario game;

  void SetUp() override {
    game.Dir().Write("levels/build_list.json", BuildList);
    game.Dir().Write("levels/StartMenu.json", StartMenu);
    game.Dir().Write("levels/Level0.json", Level0);
    game.Dir().Write("levels/templates/PlayerAvatar.json", Avatar);
    for (const char* name : {"ann", "bob", "cid"}) {
      // The reference stays valid while more devices are added, because the scenario holds each
      // one by pointer.
      GameScenario::Device& d = game.AddDevice(name);
      App::Scope scope(*d.app);
      ASSERT_TRUE(d.app->scenes().LoadScene("StartMenu"));
      auto& menu = *d.app->FindObjectOfType<ConnectionHandler>();
      menu.InitConnection(false, name);
      menu.SetMap(Level0Number);
      menu.JoinRandomRoom();
      ASSERT_TRUE(game.RunUntil([&] { return InLevel(d); }, 10)) << name;
    }
  }
  static bool InLevel(GameScenario::Device& d) {
    App::Scope scope(*d.app);
    // The level's registry is enough here; unlike GameScenario::InLevel, this does not wait for an
    // avatar.
    return d.Room().InRoom() && d.app->scenes().GetActiveScene().name == "Level0" &&
           core::GameManager::Instance()->ReferenceHolder.Get() != nullptr;
  }
  // What the report form sends: [reported actor, the reporter's nickname], to everybody.
  void Complain(GameScenario::Device& from, GameScenario::Device& about, const std::string& name) {
    // The actor number is the reported player's real one, while the name is whatever the test
    // passes, so it can disagree with the sender.
    int32_t actor = about.Room().LocalPlayer()->actorNumber;
    from.Room().RaiseEvent(events::Report,
                           room::Value(room::Value::Array{room::Value(actor), room::Value(name)}),
                           room::EventReceivers::All);
    // Twelve frames without latency let the event arrive and be counted before the test reads the
    // result.
    game.RunFor(0.2);
  }
  static int Count(GameScenario::Device& d) {
    return core::preferences::ReportCount.Load(d.app->prefs());
  }
};

TEST_F(Complaints, CountByTheSenderNotByTheNameInTheComplaint) {
  GameScenario::Device &ann = game[0], &bob = game[1], &cid = game[2];
  // Nobody else complains in between, so the count stops at 1 however many names bob uses.
  for (const char* invented : {"x1", "x2", "x3", "x4", "x5"})
    Complain(bob, ann, invented);
  EXPECT_EQ(Count(ann), 1) << "one peer under five names is one reporter";
  EXPECT_EQ(core::preferences::LastReport.Load(ann.app->prefs()), bob.Room().Client().UserId());

  // The sender now differs from the stored last reporter, so the count goes from 1 to 2 although
  // the name says bob.
  Complain(cid, ann, "bob");  // another peer, under the first one's name
  EXPECT_EQ(Count(ann), 2);
  // The last reporter is now cid, so bob counts again and the total becomes 3.
  Complain(bob, ann, "cid");
  EXPECT_EQ(Count(ann), 3) << "two reporters taking turns count every time";
  EXPECT_EQ(Count(bob), 0);
  EXPECT_EQ(Count(cid), 0) << "only the reported player counts";
}

}  // namespace
}  // namespace egress::net::testing
