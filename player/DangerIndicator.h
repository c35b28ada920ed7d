#pragma once

#include "platform/engine/Component.h"

namespace egress {
class AudioSource;
}

namespace egress::player {

// The display's warnings about the body: the danger overlay with its sound while a monster
// is close, and the damage overlay while a trap holds the player. The level has one, on its
// display, reached through the level's registry.
class DangerIndicator : public Component {
 public:
  Ref<GameObject> bloodOverlay;   // shown while a monster is near
  Ref<GameObject> damageOverlay;  // shown while the player is hurt
  Ref<AudioSource> audio;         // the danger sound; taken from this object when it starts

  // On: show the overlay and play the sound from its start (each call restarts it).
  void EnableDangerIndication(bool val);
  void EnableDamageIndication(bool val);

 protected:
  void Start() override;
};

}  // namespace egress::player
