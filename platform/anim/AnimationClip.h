#pragma once

#include <string>
#include <vector>

#include "platform/anim/AnimationEvent.h"

namespace egress {

// What makes a clip play, by one animator parameter:
//  - Trigger: the trigger starts the clip once (and is used up); it plays to its end.
//  - Bool: the clip plays while the bool is true (a clip that does not loop then holds its
//    last pose) and starts again from its beginning each time it turns true.
//  - Blend: the clip plays while the float lies above `from`; its weight in the blend rises
//    from 0 there to 1 at `full` and beyond.
struct ClipCondition {
  enum class Kind { Trigger, Bool, Blend };
  Kind kind = Kind::Trigger;
  std::string parameter;
  float from = 0;  // Blend only
  float full = 1;  // Blend only; above `from`
};

// A marker in a clip, `time` seconds from its start [0, length]. In a looping clip a
// marker at the length is the one at 0.
struct ClipEvent {
  float time = 0;
  AnimationEvent event;  // the clip's name and weight are filled in as it is raised
};

// A clip as data: how long it lasts, whether it loops, what plays it and the markers it
// raises. Read from an animator's "clips" list:
//   {"name": "Walk", "length": 1.0, "loop": true,
//    "blend": {"parameter": "Forward", "from": 0.1, "full": 0.5},
//    "events": [{"time": 0.25, "function": "FootStep"}, {"time": 0.75, "function": "FootStep"}]}
//   {"name": "Hurt", "length": 0.8, "trigger": "Hurt", "events": [{"time": 0, "function": "Hurt"}]}
//   {"name": "Dead", "length": 1.5, "bool": "Death"}
// An event may carry "float", "int" and "string" parameters.
struct AnimationClip {
  static constexpr float MaximumLength = 3600;  // seconds

  std::string name;
  float length = 1;  // seconds, (0, MaximumLength]
  bool loop = false;
  ClipCondition when;
  std::vector<ClipEvent> events;  // in time order
};

// Where one clip is in its playback.
struct ClipPlayback {
  static constexpr int MaximumLoopsPerStep = 16;  // a long frame raises no more than this

  bool playing = false;
  float time = 0;     // seconds into the clip
  bool fresh = true;  // nothing of it has played since it started: a marker at 0 is due
  float weight = 0;

  void Begin();
  void Stop() { playing = false; }
  // Moves the clip on by dt seconds at `weight` and appends the markers passed, in order.
  // A clip that does not loop ends at its length (a held one stays there, playing, but
  // raises nothing more); false when it has ended.
  bool Advance(const AnimationClip& clip, float dt, float weight, bool hold,
               std::vector<AnimationEvent>& raised);
};

}  // namespace egress
