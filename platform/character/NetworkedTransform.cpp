/*
 * Keeps an object's pose in step across its copies. In LateUpdate the owning copy sends timed
 * samples at sendRate, while other copies show the pose from interpolationDelay seconds ago,
 * blended from a buffer that ReceiveSample keeps sorted by time. floorTime_ only moves forward and
 * marks the time up to which samples are refused, so late arrivals cannot pull the object back.
 */
#include "platform/character/NetworkedTransform.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace egress::character {

namespace {
// A sample stamped further ahead than this is no owner's clock but a broken or hostile peer.
constexpr double MaxLead = 5;

bool Finite(const TransformSample& s) {
  return std::isfinite(s.time) && std::isfinite(s.position.x) && std::isfinite(s.position.y) &&
         std::isfinite(s.position.z) && std::isfinite(s.rotation.x) &&
         std::isfinite(s.rotation.y) && std::isfinite(s.rotation.z) && std::isfinite(s.rotation.w);
}
}  // namespace

TransformLink* NetworkedTransform::Link() const {
  return GetComponent<TransformLink>();
}

void NetworkedTransform::Teleport(Vector3 position) {
  Teleport(position, transform().rotation());
}

void NetworkedTransform::Teleport(Vector3 position, Quaternion rotation) {
  transform().SetPositionAndRotation(position, rotation);
  // Samples from before the jump would otherwise drag the object back towards its old place.
  buffer_.clear();
  TransformLink* link = Link();
  if (link && link->IsMine()) Send(*link, true);
}

void NetworkedTransform::ClearBuffer() {
  // Raising the floor to the newest dropped sample keeps late arrivals from that same stretch out
  // of the emptied buffer.
  if (!buffer_.empty()) floorTime_ = std::max(floorTime_, buffer_.back().time);
  buffer_.clear();
}

void NetworkedTransform::ReceiveSample(const TransformSample& sample) {
  // Checked first because a NaN time would make the comparisons below false and slip past both of
  // them.
  if (!Finite(sample)) {
    log().Warning("networked transform of '" + gameObject().Path() +
                  "': refused a sample with a value that is not a finite number");
    return;
  }
  if (TransformLink* link = Link(); link && sample.time > link->SharedTime() + MaxLead) {
    log().Warning(
        "networked transform of '" + gameObject().Path() + "': refused a sample stamped " +
        std::to_string(sample.time - link->SharedTime()) + " s ahead of the shared clock");
    return;
  }
  if (sample.time <= floorTime_) return;  // older than a jump, a cleared buffer or the pose shown
  if (sample.teleport) {
    // Nothing before a jump is worth smoothing through.
    buffer_.clear();
    transform().SetPositionAndRotation(sample.position, sample.rotation.Normalized());
    // The jump stays in the buffer as the starting point for blending to the next sample.
    buffer_.push_back(sample);
    floorTime_ = sample.time;
    return;
  }
  // Samples may arrive out of order: one stamped 1.1 goes between those stamped 1.0 and 1.2.
  auto at = std::upper_bound(buffer_.begin(), buffer_.end(), sample.time,
                             [](double t, const TransformSample& s) { return t < s.time; });
  buffer_.insert(at, sample);
  // Blending needs two samples, so a smaller bufferSize is raised to 2.
  size_t limit = static_cast<size_t>(std::max(2, bufferSize));
  while (buffer_.size() > limit)
    buffer_.pop_front();
}

void NetworkedTransform::Send(TransformLink& link, bool teleport) {
  TransformSample sample{link.SharedTime(), transform().position(), transform().rotation(),
                         teleport};
  link.SendSample(sample);
  // At a sendRate of 20 the next regular send is due 0.05 s after this one; a teleport also resets
  // that wait.
  nextSend_ = sample.time + 1.0 / std::clamp(sendRate, 1.0f, 60.0f);
}

void NetworkedTransform::LateUpdate() {
  TransformLink* link = Link();
  if (link == nullptr) return;
  double now = link->SharedTime();
  if (link->IsMine()) {
    buffer_.clear();  // an owner follows nobody, also after it took the object over
    if (now >= nextSend_) Send(*link, false);
    return;
  }
  Follow(now - std::max(0.0f, interpolationDelay));
}

void NetworkedTransform::Follow(double renderTime) {
  // Until the delayed time reaches the first sample, the current pose stays.
  if (buffer_.empty() || renderTime < buffer_.front().time) return;
  // Drop what lies wholly in the past: keep the last sample at or before the moment shown.
  while (buffer_.size() > 1 && buffer_[1].time <= renderTime)
    buffer_.pop_front();
  const TransformSample& from = buffer_.front();
  floorTime_ = std::max(floorTime_, from.time);  // a late sample from before it is stale
  // With no later sample the last pose is held, not extrapolated.
  if (buffer_.size() == 1) {
    transform().SetPositionAndRotation(from.position, from.rotation.Normalized());
    return;
  }
  const TransformSample& to = buffer_[1];
  double span = to.time - from.time;
  // Between samples at 10.0 and 10.1, a render time of 10.025 gives t = 0.25. The guard avoids
  // dividing by a span close to zero.
  float t = span > 1e-9 ? static_cast<float>((renderTime - from.time) / span) : 1.0f;
  transform().SetPositionAndRotation(Vector3::Lerp(from.position, to.position, t),
                                     Quaternion::Slerp(from.rotation, to.rotation, t).Normalized());
}

EGRESS_REGISTER_COMPONENT(NetworkedTransform) {
  fields.Field("sendRate", &NetworkedTransform::sendRate, 1, 60)
      .Field("interpolationDelay", &NetworkedTransform::interpolationDelay, 0, 5)
      .Field("bufferSize", &NetworkedTransform::bufferSize, 2, 200);
}

}  // namespace egress::character
