/*
 * Copies the details of voice events into bounded lists, so a record stays readable after its
 * voice is gone.
 */
#include "platform/audio/AudioBackend.h"

namespace egress {

namespace {
template <class T>
void Keep(std::deque<T>& list, T entry) {
  list.push_back(std::move(entry));
  // One entry comes in per call, so dropping one holds the limit: play 10001 pushes out the first.
  if (list.size() > RecordingAudioBackend::MaximumEntries) list.pop_front();
}
}  // namespace

void RecordingAudioBackend::VoiceStarted(const Voice& v) {
  Keep(played, PlayedSound{v.clip, v.group, v.source, v.volume, v.position, v.spatialBlend > 0,
                           v.loop, v.oneShot, v.startedAt});
}

void RecordingAudioBackend::VoiceStopped(const Voice& v, bool finished) {
  Keep(stopped, StoppedSound{v.clip, v.source, finished, v.endedAt});
}

void RecordingAudioBackend::ListenerPaused(bool paused) {
  Keep(pauses, paused);
}

void RecordingAudioBackend::Clear() {
  played.clear();
  stopped.clear();
  pauses.clear();
}

}  // namespace egress
