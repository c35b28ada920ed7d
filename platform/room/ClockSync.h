#pragma once

#include <deque>

namespace egress::room {

// The client's estimate of the server's clock. Each ping answer gives a round trip and
// an offset sample (server time + half the round trip - local time); the offset of the
// fastest recent round trip is kept, since queueing only ever adds delay. Round-trip
// time and its variance are smoothed like a transport's retransmission timer.
class ClockSync {
 public:
  // A first guess from a message of unknown age.
  void Seed(double serverTime, double localTime);
  void AddSample(double sentAt, double serverTime, double receivedAt);
  void Reset();

  double ServerTime(double localTime) const { return localTime + offset_; }
  double Offset() const { return offset_; }
  // Smoothed round trip and its mean deviation, in seconds.
  double RoundTrip() const { return rtt_; }
  double RoundTripVariance() const { return rttVar_; }
  int Samples() const { return samples_; }

 private:
  struct Sample {
    double rtt;
    double offset;
  };
  std::deque<Sample> recent_;
  double offset_ = 0;
  double rtt_ = 0;
  double rttVar_ = 0;
  int samples_ = 0;
};

}  // namespace egress::room
