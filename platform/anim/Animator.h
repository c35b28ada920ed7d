#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/AnimationEvent.h"
#include "platform/anim/Damping.h"
#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"

namespace egress {

enum class AnimatorControllerParameterType { Float, Int, Bool, Trigger };

// One named value that drives an animator's states.
struct AnimatorControllerParameter {
  std::string name;
  int nameHash = 0;
  AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
  DampState floatState;  // Float: the value and its damping velocity
  int intValue = 0;
  bool boolValue = false;  // Bool, and Trigger: set and not yet reset
};

// The animation state of an object, held as its parameters, and the clips they play. The
// clips are data (see AnimationClip.h): each declares its length, what plays it and the
// times of its markers, so that the markers ("FootStep", "Hurt", an attack's hit and
// reset) are raised here on the game clock, once a frame, with or without a window; the
// window client only draws the poses. An animator without clips plays nothing.
//
// Parameters are declared in the scene file:
//   {"type": "Animator", "applyRootMotion": false, "parameters": [
//     {"name": "Forward", "type": "Float"}, {"name": "Death", "type": "Bool"},
//     {"name": "Attack", "type": "Trigger"}, {"name": "Lives", "type": "Int", "default": 3}]}
// or added with AddParameter. Setting or reading a parameter that is not declared, or
// as another kind, changes nothing, returns the kind's zero and logs one warning per
// parameter, as a typo in a parameter name would otherwise go unnoticed.
class Animator : public Component {
 public:
  // The id of a parameter name (32-bit FNV-1a); turn names into ids once and keep them.
  static constexpr int StringToHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char ch : name)
      h = (h ^ static_cast<uint8_t>(ch)) * 16777619u;
    return static_cast<int>(h);
  }

  bool applyRootMotion = false;  // the clips' own motion moves the object

  // A parameter at its kind's zero (or `initial`); false when the name or its id is taken.
  bool AddParameter(std::string name, AnimatorControllerParameterType type, float initial = 0);
  const std::vector<AnimatorControllerParameter>& parameters() const { return parameters_; }
  int parameterCount() const { return static_cast<int>(parameters_.size()); }
  bool HasParameter(int id) const { return Find(id) != nullptr; }

  float GetFloat(int id) const;
  float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
  void SetFloat(int id, float value);
  void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
  // Moves the value toward `value` by one step of deltaTime seconds of critically damped
  // smoothing (see Damping.h) with dampTime seconds of lag; call it every frame.
  void SetFloat(int id, float value, float dampTime, float deltaTime);
  void SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    SetFloat(StringToHash(name), value, dampTime, deltaTime);
  }

  int GetInteger(int id) const;
  int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
  void SetInteger(int id, int value);
  void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }

  bool GetBool(int id) const;  // also reads whether a trigger is set
  bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
  void SetBool(int id, bool value);
  void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }

  // A trigger stays set until a transition uses it or it is reset.
  void SetTrigger(int id);
  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  void ResetTrigger(int id);
  void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
  void ResetAllTriggers();

  // Hands an event of a playing clip to every enabled component of this object that
  // implements AnimationEventReceiver, in component order. A disabled animator plays
  // nothing and raises nothing; returns how many components received it.
  int RaiseEvent(const AnimationEvent& event);

  // Reads the "parameters" list of a scene file.
  bool LoadParameters(const Json& list, LoadContext& context);
  // Reads the "clips" list; a clip that cannot be read is a load problem.
  bool LoadClips(const Json& list, LoadContext& context);
  // A clip played from now on; false when its name is taken or its length is not (0, 3600].
  bool AddClip(AnimationClip clip);
  const std::vector<AnimationClip>& clips() const { return clips_; }
  // Whether the named clip is playing, and its weight in the blend (0 when not).
  bool IsPlaying(std::string_view clip) const;
  float WeightOf(std::string_view clip) const;

 protected:
  void Awake() override;
  // Moves the clips on by the frame's time and raises the markers passed.
  void Update() override;

 private:
  AnimatorControllerParameter* Find(int id);
  const AnimatorControllerParameter* Find(int id) const;
  // The parameter if it exists as this kind; otherwise null and one warning.
  AnimatorControllerParameter* Expect(int id, AnimatorControllerParameterType type);
  const AnimatorControllerParameter* Expect(int id, AnimatorControllerParameterType type) const;
  void Warn(int id, AnimatorControllerParameterType wanted) const;

  // Whether the clip's condition holds now, and its weight.
  bool Wanted(const AnimationClip& clip, float& weight);
  const ClipPlayback* PlaybackOf(std::string_view clip) const;

  std::vector<AnimatorControllerParameter> parameters_;
  mutable std::set<int> warned_;
  std::vector<AnimationClip> clips_;
  std::vector<ClipPlayback> playback_;  // one per clip
  std::vector<AnimationEvent> raised_;  // this frame's markers
};

}  // namespace egress
