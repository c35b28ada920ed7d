#include "player/FootstepHandler.h"

#include <utility>

#include "platform/audio/AudioSource.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/room/NetworkView.h"

namespace egress::player {

namespace {
constexpr const char* WaterTag = "Water";
constexpr const char* StepEvent = "FootStep";
constexpr float FeetRadius = 0.2f;  // the ball at the soles that stands in water or not
}  // namespace

void FootstepHandler::Awake() {
  if (!audioSrc) audioSrc = GetComponent<AudioSource>();
}

void FootstepHandler::Start() {
  auto* view = gameObject().root().GetComponent<room::NetworkView>();
  if (view != nullptr && !view->IsMine()) volume = RemoteVolume;
}

void FootstepHandler::OnAnimationEvent(const AnimationEvent& event) {
  if (event.functionName == StepEvent) FootStep(event);
}

void FootstepHandler::FootStep(const AnimationEvent& event) {
  if (!playFootStepsAudio || event.animatorClipInfo.weight <= DominantWeight) return;
  if (isInWater)
    PlayFootStepAudio(m_waterFootstepSounds, waterVolume);
  else
    PlayFootStepAudio(m_FootstepSounds, volume);
}

// A list of one clip plays that clip every time; an empty one plays nothing.
void FootstepHandler::PlayFootStepAudio(std::vector<std::string>& clips, float clipVolume) {
  if (clips.empty() || !audioSrc) return;
  const int n = clips.size() < 2 ? 0 : app().random().Range(1, static_cast<int>(clips.size()));
  audioSrc->PlayOneShot(clips[n], clipVolume);
  std::swap(clips[n], clips[0]);
}

// The avatar's bigger zones (what it scans, what it outlines) touch water long before its
// feet do, and tell this object too: whether the feet are in water is asked of the world
// each time a water volume is entered or left.
void FootstepHandler::OnTriggerEnter(physics::Collider& other) {
  if (other.gameObject().CompareTag(WaterTag)) isInWater = FeetInWater();
}

void FootstepHandler::OnTriggerExit(physics::Collider& other) {
  if (other.gameObject().CompareTag(WaterTag)) isInWater = FeetInWater();
}

bool FootstepHandler::FeetInWater() const {
  const Vector3 feet = transform().position() + Vector3{0, FeetRadius, 0};
  for (physics::Collider* c : app().Service<physics::PhysicsWorld>().OverlapSphere(
           feet, FeetRadius, LayerMask::All(), physics::QueryTriggers::Collide))
    if (c->isTrigger() && c->gameObject().CompareTag(WaterTag)) return true;
  return false;
}

EGRESS_REGISTER_COMPONENT(FootstepHandler) {
  fields.Field("playFootStepsAudio", &FootstepHandler::playFootStepsAudio)
      .Field("volume", &FootstepHandler::volume, 0, 1)
      .Field("waterVolume", &FootstepHandler::waterVolume, 0, 1)
      .Field("m_FootstepSounds", &FootstepHandler::m_FootstepSounds)
      .Field("m_waterFootstepSounds", &FootstepHandler::m_waterFootstepSounds)
      .Field("audioSrc", &FootstepHandler::audioSrc);
}

}  // namespace egress::player
