#pragma once

#include <deque>

#include "platform/engine/Component.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace egress::character {

// Where an object was at one moment, as its owner saw it.
struct TransformSample {
  double time = 0;  // on the link's shared clock, seconds
  Vector3 position;
  Quaternion rotation;
  bool teleport = false;  // a jump: the copies snap to it instead of smoothing towards it
};

// The network's side of a networked transform: a component on the same object, provided
// by the layer that ties the object's copies together (the room service's network view).
class TransformLink {
 public:
  virtual ~TransformLink() = default;
  // This copy is the owner's: it sends samples; every other copy follows them. May change
  // while the object lives (a monster taken over by a new master client).
  virtual bool IsMine() const = 0;
  // The clock that stamps samples, the same on every peer (the shared clock).
  virtual double SharedTime() const = 0;
  // Delivers a sample of the owner's copy to every other copy, where the network layer
  // hands it to that copy's NetworkedTransform::ReceiveSample.
  virtual void SendSample(const TransformSample& sample) = 0;
};

// Streams an object's position and rotation from its owner to its other copies. The owner
// sends sendRate samples per second; another copy keeps the latest bufferSize samples and
// shows the object interpolationDelay seconds in the past, between the two samples around
// that moment, so that it moves smoothly however the samples arrive. Past the newest
// sample it holds still. Without a link on the object nothing is sent or followed.
class NetworkedTransform : public Component {
 public:
  float sendRate = 10;              // samples per second [1, 60]
  float interpolationDelay = 0.2f;  // seconds behind the shared clock [0, 5]
  int bufferSize = 20;              // samples kept [2, 200]

  // Puts the object at a position (and rotation) at once; on the owner's copy the other
  // copies jump there too instead of smoothing the way.
  void Teleport(Vector3 position);
  void Teleport(Vector3 position, Quaternion rotation);
  // Forgets the samples received so far, and refuses any that arrive later stamped before
  // the newest of them: the copy stays where it is until newer ones come.
  void ClearBuffer();
  // A sample of the owner's copy (called by the network layer). Samples that carry values
  // that are not finite are refused with a log line; samples may arrive out of order.
  void ReceiveSample(const TransformSample& sample);
  size_t BufferedSamples() const { return buffer_.size(); }

 protected:
  void LateUpdate() override;

 private:
  class TransformLink* Link() const;
  void Send(TransformLink& link, bool teleport);
  void Follow(double now);

  std::deque<TransformSample> buffer_;  // in time order
  double nextSend_ = 0;
  double floorTime_ = -1e300;  // samples stamped at or before this are refused
};

}  // namespace egress::character
