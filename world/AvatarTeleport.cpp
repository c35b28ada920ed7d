#include "world/AvatarTeleport.h"

#include "platform/character/CharacterLocomotion.h"
#include "platform/character/NetworkedTransform.h"
#include "platform/engine/GameObject.h"

namespace egress::world {

void TeleportAvatar(GameObject& avatar, Vector3 position) {
  if (auto* locomotion = avatar.GetComponent<character::CharacterLocomotion>())
    locomotion->SetPosition(position);
  if (auto* networked = avatar.GetComponent<character::NetworkedTransform>())
    networked->Teleport(position);
  else
    avatar.transform().set_position(position);
}

}  // namespace egress::world
