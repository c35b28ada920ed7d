#pragma once

#include "platform/engine/Component.h"
#include "platform/math/Color.h"

namespace egress {

// An effect of many small sprites (dust, sparks, a splinter burst). It plays from Play
// until Stop, or for `duration` seconds of game time when it does not loop; switching
// it off stops it.
//   {"type": "ParticleSystem", "startColor": "#FFFFFFFF", "duration": 5, "loop": true,
//    "playOnAwake": true}
class ParticleSystem : public Component {
 public:
  Color startColor = Color::White();
  float duration = 5;  // seconds
  bool loop = true;
  bool playOnAwake = true;  // each time it is enabled

  void Play();
  void Stop() { playing_ = false; }
  bool isPlaying() const;

 protected:
  void OnEnable() override;
  void OnDisable() override { Stop(); }

 private:
  bool playing_ = false;
  double startedAt_ = 0;
};

}  // namespace egress
