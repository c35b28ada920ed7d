/*
 * Reads look the key up in the given player's own map, while writes end in SetPlayerProperties on
 * the room service of the current App. With no current App a write does nothing. The increment and
 * the ready flag also need a local player.
 */
#include "net/PropertyHelper.h"

#include "net/RoomKeys.h"
#include "platform/room/RoomService.h"

namespace egress::net {

namespace {
room::RoomService* Service() {
  App* app = App::Current();
  return app ? &room::RoomService::Of(*app) : nullptr;
}
}  // namespace

room::Value PropertyHelper::GetProperty(const room::Player& player, const std::string& key,
                                        const room::Value& fallback) {
  auto it = player.properties.find(key);
  return it == player.properties.end() ? fallback : it->second;
}

void PropertyHelper::SetProperty(const std::string& key, const room::Value& value) {
  if (auto* service = Service()) service->SetPlayerProperties({{key, value}});
}

void PropertyHelper::AddInt(const std::string& key, int32_t amount) {
  room::RoomService* service = Service();
  if (!service || !service->LocalPlayer()) return;
  // The new total is sent, not the difference: with 3 stored, adding 2 sends 5, worked out from
  // the value this peer holds now.
  int32_t now = GetProperty(*service->LocalPlayer(), key, int32_t{0}).AsInt();
  service->SetPlayerProperties({{key, now + amount}});
}

void PropertyHelper::DeleteProperty(const std::string& key) {
  // Deletion is a write of an empty Value, so it takes the same path as any other write.
  SetProperty(key, room::Value());
}

void PlayerExt::SetReady(const room::Player& player, bool ready) {
  room::RoomService* service = Service();
  // A player writes only its own properties.
  if (!service || !service->LocalPlayer() ||
      service->LocalPlayer()->actorNumber != player.actorNumber)
    return;
  service->SetPlayerProperties({{playerkeys::Ready, ready}});
}

bool PlayerExt::IsReady(const room::Player& player) {
  return PropertyHelper::GetProperty(player, playerkeys::Ready, false).AsBool();
}

}  // namespace egress::net
