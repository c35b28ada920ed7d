#pragma once

#include <cstdint>

namespace egress::net {

// Every key and code that peers share, in one place. Changing one changes the wire.

// Room properties. The exits and codes are drawn by a room's creator from the ranges of
// the level table (levels/levels.json, "drawnProperties"), which also says which level
// reads which.
namespace roomkeys {
inline constexpr const char* ExitLevel0 = "ExitLevel0";                  // int, drawn
inline constexpr const char* ExitLevel1 = "ExitLevel1";                  // int, drawn
inline constexpr const char* ExitLevelPoolRooms = "ExitLevelPoolRooms";  // int, drawn
inline constexpr const char* Scene = "Scene";              // int, level number; lobby-listed
inline constexpr const char* OfficeCode = "OfficeCode";    // int, drawn
inline constexpr const char* EndCode = "EndCode";          // int, drawn
inline constexpr const char* PlayerSpeed = "PlayerSpeed";  // float
inline constexpr const char* CountDownEnabled = "CountDownEnabled";  // bool, only ever true
inline constexpr const char* StartTime = "st";                       // double, shared-clock seconds
inline constexpr const char* EnemySpeed = "EnemySpeed";              // float, written by nobody
inline constexpr const char* Enemies = "enemies";                    // int
inline constexpr const char* ButtonClick = "ButtonClick";            // int counter
inline constexpr const char* TriggerClick = "TriggerClick";          // int counter
inline constexpr const char* TimeToGhostSpawn = "TimeToGhostSpawn";  // double
inline constexpr const char* TimeToKittySpawn = "TimeToKittySpawn";  // double
inline constexpr const char* TimeToToySpawn = "TimeToToySpawn";      // double
// Item kinds are keys too: flags ("RedKey", "BlueKey", "GreenKey", "IronKey", "IdCard",
// "Fuel", "CrowBar", "Generator", "FuseBox", bool) and counters ("Fuse", "Toy", int); the
// key is the member name of the item kind.
}  // namespace roomkeys

// Player properties; each is written only by the player it belongs to.
namespace playerkeys {
inline constexpr const char* Hiding = "Hiding";    // bool
inline constexpr const char* Skin = "Skin";        // int, index in the skin list
inline constexpr const char* VoiceID = "VoiceID";  // string
inline constexpr const char* Ready = "rdy";        // bool
}  // namespace playerkeys

// Raised events; all reliable, none kept for later joiners. Payloads are arrays of boxed
// values, by position.
namespace events {
// int[]: the identifiers of every open door; to the entering player only.
inline constexpr uint8_t OpenDoors = 11;
// [0] int drawer identifier, [1] bool open; to the others.
inline constexpr uint8_t DrawerOperated = 13;
// [0] int door identifier, [1] bool open, [2] bool operated by an enemy; to the others.
inline constexpr uint8_t DoorOperated = 14;
// [0] int reported actor, [1] string reporter's nick name (a complaint, to all); or
// [0] bool true (the room was closed at the exit, to the others).
inline constexpr uint8_t Report = 15;
inline constexpr uint8_t CloseRoom = 15;
// [0] int build index of the current level scene; to the others.
inline constexpr uint8_t EndLevel = 16;
// [0] string name of the tapped object; to all.
inline constexpr uint8_t TriggerClicked = 24;
inline constexpr uint8_t ButtonClicked = 25;
// The networked avatar spawn's own event (payload: the spawn's).
inline constexpr uint8_t AvatarSpawned = 155;
inline constexpr uint8_t AvatarRemoved = 156;
}  // namespace events

}  // namespace egress::net
