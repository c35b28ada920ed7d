#pragma once

#include <string>
#include <vector>

#include "platform/anim/AnimationEvent.h"
#include "platform/engine/Component.h"
#include "platform/physics/CollisionListener.h"

namespace egress {
class AudioSource;
}

namespace egress::player {

// The steps of an avatar, on every copy of it: the walk's "FootStep" markers play a step,
// from the water steps while the feet stand in a volume tagged "Water". Other players'
// steps on dry ground are quieter. The clip just played is never the next one.
class FootstepHandler : public Component,
                        public AnimationEventReceiver,
                        public physics::CollisionListener {
 public:
  static constexpr float RemoteVolume = 0.1f;    // other players' dry steps
  static constexpr float DominantWeight = 0.5f;  // a clip of a blend steps above this weight

  bool playFootStepsAudio = true;
  float volume = 1;  // 0..1
  float waterVolume = 0.6f;
  std::vector<std::string> m_FootstepSounds, m_waterFootstepSounds;  // two clips or more
  Ref<AudioSource> audioSrc;  // where the steps sound; this object's when not set
  bool isInWater = false;

  void FootStep(const AnimationEvent& event);
  // Plays one clip of the list other than its first, once, and moves it to the front.
  void PlayFootStepAudio(std::vector<std::string>& clips, float clipVolume);

  void OnAnimationEvent(const AnimationEvent& event) override;
  void OnTriggerEnter(physics::Collider& other) override;
  void OnTriggerExit(physics::Collider& other) override;

 protected:
  void Awake() override;
  void Start() override;

 private:
  bool FeetInWater() const;
};

}  // namespace egress::player
