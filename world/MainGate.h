#pragma once

#include <string>

#include "platform/engine/Component.h"

namespace egress {
class AudioSource;
}

namespace egress::world {

// The sound of a gate that a player with a keyboard opens and shuts (Raycaster_Interactions
// flips its animator's "open"). Without a sound source below it the component goes.
class MainGate : public Component {
 public:
  std::string openSound, closeSound;  // clips
  Ref<AudioSource> source;

  // The sound of the gate that is `open` now and about to move: shutting when open, else
  // opening; nothing while the source still plays.
  void PlayGateAudio(bool open);

 protected:
  void Start() override;
};

}  // namespace egress::world
