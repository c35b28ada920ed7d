/*
 * Places the character locally, then hands the same position to the avatar's networked transform
 * as a jump, if it has one.
 */
#include "world/AvatarTeleport.h"

#include "platform/character/NetworkedTransform.h"
#include "platform/character/Placement.h"
#include "platform/engine/GameObject.h"

namespace egress::world {

void TeleportAvatar(GameObject& avatar, Vector3 position) {
  character::PlaceCharacter(avatar, position);
  if (auto* networked = avatar.GetComponent<character::NetworkedTransform>())
    networked->Teleport(position);
}

}  // namespace egress::world
