#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace egress {

namespace {

// The markers of (after, upTo], or [0, upTo] when `fromStart`.
void Pass(const AnimationClip& clip, float after, float upTo, bool fromStart, float weight,
          std::vector<AnimationEvent>& raised) {
  for (const ClipEvent& marker : clip.events) {
    float t = clip.loop && marker.time >= clip.length ? 0 : marker.time;
    bool passed = (fromStart ? t >= 0 : t > after) && t <= upTo;
    if (!passed) continue;
    AnimationEvent event = marker.event;
    event.animatorClipInfo = {clip.name, weight};
    raised.push_back(std::move(event));
  }
}

}  // namespace

void ClipPlayback::Begin() {
  playing = true;
  time = 0;
  fresh = true;
}

bool ClipPlayback::Advance(const AnimationClip& clip, float dt, float clipWeight, bool hold,
                           std::vector<AnimationEvent>& raised) {
  if (!playing) return false;
  weight = clipWeight;
  dt = std::max(0.0f, dt);
  if (!clip.loop) {
    if (time >= clip.length && !fresh) return hold;  // held at its last pose
    float end = std::min(clip.length, time + dt);
    Pass(clip, time, end, fresh, weight, raised);
    time = end;
    fresh = false;
    if (time >= clip.length && !hold) playing = false;
    return playing;
  }
  float left = dt;
  for (int loops = 0; loops <= MaximumLoopsPerStep; ++loops) {
    float end = time + left;
    if (end < clip.length) {
      Pass(clip, time, end, fresh, weight, raised);
      time = end;
      fresh = false;
      return true;
    }
    // Up to the end of this round (a marker at the length is the next round's 0).
    Pass(clip, time, std::nextafter(clip.length, 0.0f), fresh, weight, raised);
    left = end - clip.length;
    time = 0;
    fresh = true;
  }
  time = 0;  // a frame far longer than the clip: the rest of it is dropped
  fresh = false;
  return true;
}

}  // namespace egress
