#pragma once

#include <string>

namespace egress {

// The clip that raised an animation event and how much it counts in the current blend.
struct AnimatorClipInfo {
  std::string clipName;
  float weight = 1;  // 0..1; the clips of one blend add up to 1
};

// A marker placed in an animation clip, raised on the animated object when playback
// passes it. functionName says what the marker asks for ("FootStep").
struct AnimationEvent {
  std::string functionName;
  float floatParameter = 0;
  int intParameter = 0;
  std::string stringParameter;
  AnimatorClipInfo animatorClipInfo;
};

// A component that wants the animation events of its object implements this next to
// Component:
//   class FootstepHandler : public Component, public AnimationEventReceiver { ... };
class AnimationEventReceiver {
 public:
  virtual void OnAnimationEvent(const AnimationEvent& event) = 0;

 protected:
  ~AnimationEventReceiver() = default;
};

}  // namespace egress
