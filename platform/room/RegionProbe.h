#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/room/Transport.h"

namespace egress::room {

struct RegionServer {
  std::string name;     // "eu"
  std::string address;  // where the transport finds it ("127.0.0.1:5055", "sim://eu")
};

// Finds the region with the best round trip: one link to each region's server, a Ping as
// soon as it is up, and the first answer on a link gives that region's round trip.
class RegionProbe {
 public:
  // Opens a link to each region's server. The transport outlives the probe's links.
  void Start(ClientTransport& transport, const std::vector<RegionServer>& regions, double now);
  // False when the event is not one of the probe's links.
  bool OnEvent(const TransportEvent& event, double now);
  // Every region answered or failed, or the time for answers (2 s) is up.
  bool Done(double now) const;
  // Closes the links; the region with the best round trip, none when no region answered.
  std::optional<RegionServer> Finish();
  // Closes the links.
  void Stop();

 private:
  struct Probe {
    RegionServer region;
    LinkId link = 0;
    double sentAt = -1;
    double rtt = -1;  // seconds; < 0 until the first answer
    bool failed = false;
  };
  ClientTransport* transport_ = nullptr;
  std::vector<Probe> probes_;
  double started_ = 0;
};

}  // namespace egress::room
