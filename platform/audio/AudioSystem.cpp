/*
 * Keeps the list of sounding voices in step with game time and tells the backend about each
 * change. A voice enters through Start, from a source or from PlaySoundGroup, and leaves through
 * End, whether it was stopped or ran out. Advance runs once per Render phase: it moves voices with
 * their owners, ages them and ends or wraps those past their length. The backend only listens, so
 * the timing is the same with a recorder or a mixer.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/App.h"

namespace egress {

namespace {
// Frame times are sums of doubles: a 1 s clip must end on the 60th frame of 1/60 s.
constexpr double Slack = 1e-9;
}  // namespace

AudioSystem::AudioSystem(App& app)
    : app_(app), library_(app.log()), backend_(std::make_unique<RecordingAudioBackend>()) {
  library_.Load(app.LevelsDirectory() / "audio.json");
  // The hook captures this, so the destructor must remove it before the object goes.
  hook_ = app_.AddHook(FramePhase::Render, [this] { Advance(); });
}

AudioSystem::~AudioSystem() {
  app_.RemoveHook(hook_);
}

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
  // The old backend is destroyed here, so pointers got earlier from backend() or recorder() are
  // dead afterwards. Null puts a fresh recorder in place, which keeps backend_ non-null.
  backend_ = backend ? std::move(backend) : std::make_unique<RecordingAudioBackend>();
  // A mixer that arrives late plays what is already sounding.
  for (const Voice& v : voices_)
    backend_->VoiceStarted(v);
  if (paused_) backend_->ListenerPaused(true);
}

uint64_t AudioSystem::Start(Voice voice) {
  // Counting up before use means 0 is never a voice's id, which lets PlaySoundGroup return 0 for
  // failure.
  voice.id = ++lastId_;
  voice.bornFrame = app_.Time().frameCount;
  voice.startedAt = app_.Time().time;
  voice.played = 0;
  voices_.push_back(std::move(voice));
  backend_->VoiceStarted(voices_.back());
  return lastId_;
}

void AudioSystem::Stop(uint64_t id) {
  for (size_t i = 0; i < voices_.size(); ++i)
    if (voices_[i].id == id) return End(i, false);
}

void AudioSystem::StopAllOf(const AudioSource& source) {
  // Runs backwards because End erases: the voices that shift down have already been looked at.
  for (size_t i = voices_.size(); i-- > 0;)
    if (voices_[i].owner == &source) End(i, false);
}

bool AudioSystem::IsPlaying(const AudioSource& source) const {
  return std::any_of(voices_.begin(), voices_.end(),
                     [&](const Voice& v) { return v.owner == &source; });
}

void AudioSystem::End(size_t index, bool finished) {
  Voice voice = std::move(voices_[index]);
  voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(index));
  voice.endedAt = app_.Time().time;
  backend_->VoiceStopped(voice, finished);
}

uint64_t AudioSystem::PlaySoundGroup(std::string_view name, Vector3 position) {
  const SoundGroup* group = library_.FindSoundGroup(name);
  if (group == nullptr) {
    app_.log().Warning("Unknown sound group '" + std::string(name) + "'");
    return 0;
  }
  Voice v;
  // A plain remainder on the generator gives the same draws with each standard library, which a
  // standard distribution would not.
  v.clip = group->clips[random_() % group->clips.size()];
  v.group = group->name;
  // No owner is set, so Advance leaves this position and volume as they are here.
  v.volumeScale = v.volume = group->volume;
  v.minDistance = group->minDistance;
  v.maxDistance = group->maxDistance;
  v.position = position;
  v.length = library_.LengthOf(v.clip);
  return Start(std::move(v));
}

void AudioSystem::SetListenerPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  backend_->ListenerPaused(paused);
}

// Asked every frame: the one found is kept while it stays active and enabled, instead of
// a walk over the whole scene each time.
AudioListener* AudioSystem::listener() const {
  if (AudioListener* kept = listener_.Get(); kept && kept->isActiveAndEnabled()) return kept;
  listener_ = nullptr;
  for (AudioListener* l : app_.FindObjectsOfType<AudioListener>())
    if (l->isActiveAndEnabled()) {
      listener_ = l;
      return l;
    }
  return nullptr;
}

void AudioSystem::Advance() {
  if (AudioListener* ears = listener())
    backend_->ListenerMoved(ears->transform().position(), ears->transform().rotation());
  const int64_t frame = app_.Time().frameCount;
  const double dt = app_.Time().deltaTime;
  for (size_t i = 0; i < voices_.size();) {
    Voice& v = voices_[i];
    if (AudioSource* source = v.owner.Get()) {
      Vector3 position = source->transform().position();
      float volume = std::clamp(source->volume, 0.0f, 1.0f) * v.volumeScale;
      if (position != v.position || volume != v.volume) {
        v.position = position;
        v.volume = volume;
        backend_->VoiceChanged(v);
      }
    }
    // A voice born this frame waits for the next one, so it is not charged for time before it
    // began. The pause stops only the ageing; moves and volumes above still reach the backend.
    if (!paused_ && v.bornFrame < frame) {
      v.played += dt;
      if (v.played + Slack >= v.length) {
        if (!v.loop) {
          // End shifts the next voice into slot i, so i must not grow, and v is no longer this
          // voice.
          End(i, true);
          continue;
        }
        // Keeps the overshoot: 1.01 s into a 1 s loop goes on from 0.01.
        v.played = std::fmod(v.played + Slack, v.length);
      }
    }
    ++i;
  }
}

}  // namespace egress
