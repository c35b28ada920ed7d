// Which of the room's keys belong to one level's progress, and are cleared with it.
#include <gtest/gtest.h>

#include "net/RoomKeys.h"
#include "world/LevelProgress.h"
#include "world/PickUpItem.h"

namespace egress::world {
namespace {

// Whatever a pick-up keeps in the room, a flag or a counter, is the level's.
TEST(LevelProgress, EverySharedItemKindIsProgress) {
  for (const auto& [name, kind] : EnumNames<PickUpItem::State>::items)
    if (PickUpItem::SharedAs(kind) != PickUpItem::Shared::None) {
      EXPECT_TRUE(IsLevelProgressKey(PickUpItem::Name(kind))) << name;
    }
}

// The room's own keys stay for the life of the room: the exits and codes drawn once, the
// level number, the start time and the spawn schedules.
TEST(LevelProgress, TheRoomsDrawnAndRunningKeysAreNot) {
  namespace keys = net::roomkeys;
  for (const char* key :
       {keys::ExitLevel0, keys::ExitLevel1, keys::ExitLevelPoolRooms, keys::OfficeCode,
        keys::EndCode, keys::Scene, keys::StartTime, keys::CountDownEnabled, keys::Enemies,
        keys::TimeToGhostSpawn, keys::TimeToKittySpawn, keys::TimeToToySpawn, keys::PlayerSpeed})
    EXPECT_FALSE(IsLevelProgressKey(key)) << key;
}

// The clearing write erases exactly the progress keys the room holds.
TEST(LevelProgress, TheClearingWriteErasesWhatTheRoomHolds) {
  room::Properties room{{"IronKey", room::Value(true)},
                        {"Fuse", room::Value(int32_t{3})},
                        {net::roomkeys::ButtonClick, room::Value(int32_t{2})},
                        {net::roomkeys::OfficeCode, room::Value(int32_t{357})},
                        {net::roomkeys::ExitLevel0, room::Value(int32_t{1})}};
  room::Properties cleared = LevelProgressCleared(room);
  EXPECT_EQ(cleared.size(), 3u);
  for (const char* key : {"IronKey", "Fuse", net::roomkeys::ButtonClick}) {
    ASSERT_EQ(cleared.count(key), 1u) << key;
    EXPECT_TRUE(cleared.at(key).IsNull()) << key;
  }
  room::MergeProperties(room, cleared);
  EXPECT_EQ(room.size(), 2u);
  EXPECT_TRUE(LevelProgressCleared({{net::roomkeys::EndCode, room::Value(int32_t{408})}}).empty());
}

// The claims of items taken once (a fuse, a toy, a weapon, a dropped weapon) go with the
// level: the next lap's copies, with the same views, must be free to take again.
TEST(LevelProgress, TheClaimsOfItemsTakenOnceAreProgress) {
  for (const char* key : {"Taken/ElectricalStation/7", "Taken/AbandonedOffice/2001/2-125000"})
    EXPECT_TRUE(IsLevelProgressKey(key)) << key;
  for (const char* key : {"Taken", "TakenBy", "Scene"})
    EXPECT_FALSE(IsLevelProgressKey(key)) << key;
}

}  // namespace
}  // namespace egress::world
