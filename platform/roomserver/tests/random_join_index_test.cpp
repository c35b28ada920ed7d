#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/roomserver/RandomJoinIndex.h"

namespace egress::roomserver {
namespace {

using room::Properties;
using room::RoomOptions;
using room::Value;

RoomOptions Listed(int maxPlayers, Properties props, std::vector<std::string> listed) {
  RoomOptions o;
  o.maxPlayers = maxPlayers;
  o.customProperties = std::move(props);
  o.lobbyProperties = std::move(listed);
  return o;
}

struct Fixture {
  RandomJoinIndex<int> index;
  int asked = 0;  // rooms the last Find offered its caller

  void Put(int id, int64_t rank, const RoomOptions& o, int taken) {
    index.Put(id, rank, o, o.customProperties, taken);
  }
  int Find(const Properties& expected, int32_t expectedMax = 0) {
    asked = 0;
    const int* found = index.Find(expected, expectedMax, [&](int) { return ++asked > 0; });
    return found ? *found : -1;
  }
};

// Thousands of rooms that no join may take (full, closed, hidden, of another scene) are
// not offered to a join at all: it looks up the one that suits.
TEST(RandomJoinIndex, AJoinLooksUpItsRoomAmongThousandsWithoutWalkingThem) {
  Fixture f;
  RoomOptions scene1 = Listed(4, {{"Scene", Value(1)}}, {"Scene"});
  RoomOptions scene2 = Listed(4, {{"Scene", Value(2)}}, {"Scene"});
  RoomOptions closed = scene1, hidden = scene1;
  closed.isOpen = false;
  hidden.isVisible = false;
  for (int i = 0; i < 4000; i += 4) {
    f.Put(i, i, scene1, 4);  // full
    f.Put(i + 1, i + 1, closed, 1);
    f.Put(i + 2, i + 2, hidden, 1);
    f.Put(i + 3, i + 3, scene2, 1);
  }
  f.Put(9001, 9001, scene1, 3);
  f.Put(9000, 9000, scene1, 2);
  EXPECT_EQ(f.index.Size(), 1002u);  // only the rooms open to a join are listed

  EXPECT_EQ(f.Find({{"Scene", Value(1)}}), 9000) << "the lowest rank first";
  EXPECT_EQ(f.asked, 1);
  EXPECT_EQ(f.Find({{"Scene", Value(1)}}, 4), 9000);
  EXPECT_EQ(f.asked, 1) << "the rarer of the scene and the size is walked";
  EXPECT_EQ(f.Find({{"Scene", Value(3)}}), -1);
  EXPECT_EQ(f.asked, 0);

  f.Put(9000, 9000, scene1, 4);  // it filled up
  EXPECT_EQ(f.Find({{"Scene", Value(1)}}), 9001);
  f.index.Remove(9001);
  EXPECT_EQ(f.Find({{"Scene", Value(1)}}), -1);
  EXPECT_EQ(f.asked, 0);
}

// Which rooms a request finds: by every expected property (of its kind), its size, or
// any open room.
TEST(RandomJoinIndex, ARequestFindsOnlyRoomsListedWithItsTerms) {
  Fixture f;
  f.Put(1, 1, Listed(4, {{"Scene", Value(2)}, {"Mode", Value("hunt")}}, {"Scene", "Mode"}), 1);
  f.Put(2, 2, Listed(2, {{"Scene", Value(2)}}, {"Scene", "Scene"}), 1);  // a key listed twice
  f.Put(3, 3, Listed(4, {{"Scene", Value(7)}}, {}), 0);                  // nothing listed
  f.Put(4, 4, Listed(4, {}, {"Scene"}), 0);                              // listed, not set

  struct Case {
    const char* what;
    Properties expected;
    int32_t expectedMax;
    int room;
  };
  std::vector<Case> cases = {
      {"any room", {}, 0, 1},
      {"by size", {}, 2, 2},
      {"by scene", {{"Scene", Value(2)}}, 0, 1},
      {"by scene and size", {{"Scene", Value(2)}}, 2, 2},
      {"by both properties", {{"Scene", Value(2)}, {"Mode", Value("hunt")}}, 0, 1},
      {"a float 2 is not the int 2", {{"Scene", Value(2.0f)}}, 0, -1},
      {"an unlisted property is never matched", {{"Scene", Value(7)}}, 0, -1},
      {"a listed property that is not set is null", {{"Scene", Value()}}, 0, 4},
      {"no room of the size", {}, 3, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(f.Find(c.expected, c.expectedMax), c.room);
  }
  // The caller's own check still decides: a room it refuses is passed over.
  const int* found = f.index.Find({{"Scene", Value(2)}}, 0, [](int id) { return id != 1; });
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(*found, 2);
  f.index.Remove(2);
  f.index.Remove(2);  // twice is harmless
  EXPECT_EQ(f.Find({}, 2), -1);
}

}  // namespace
}  // namespace egress::roomserver
