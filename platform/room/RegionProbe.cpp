/*
 * Times one ping per region and picks the fastest. Start opens the links, OnEvent must be fed the
 * transport's events, and once Done is true Finish returns the winner and closes the links.
 */
#include "platform/room/RegionProbe.h"

#include <algorithm>

#include "platform/room/Wire.h"

namespace egress::room {

namespace {
constexpr double ProbeTimeout = 2.0;
}  // namespace

void RegionProbe::Start(ClientTransport& transport, const std::vector<RegionServer>& regions,
                        double now) {
  transport_ = &transport;
  started_ = now;
  probes_.clear();
  for (const auto& r : regions) {
    Probe p;
    p.region = r;
    p.link = transport.Connect(r.address);
    probes_.push_back(p);
  }
}

bool RegionProbe::OnEvent(const TransportEvent& event, double now) {
  auto p = std::find_if(probes_.begin(), probes_.end(),
                        [&](const Probe& probe) { return probe.link == event.link; });
  if (p == probes_.end()) return false;
  switch (event.kind) {
    case TransportEvent::Kind::Connected:
      p->sentAt = now;
      transport_->Send(p->link, Channel::Reliable, Encode(Ping{now}));
      break;
    case TransportEvent::Kind::Disconnected:
      p->failed = true;
      break;
    case TransportEvent::Kind::Received:
      // Only the first message counts; later ones on the link leave the measured time alone.
      if (p->rtt < 0) p->rtt = now - p->sentAt;
      break;
  }
  return true;
}

bool RegionProbe::Done(double now) const {
  // An empty region list is done at once, since all_of holds for no elements.
  return now - started_ > ProbeTimeout ||
         std::all_of(probes_.begin(), probes_.end(),
                     [](const Probe& p) { return p.failed || p.rtt >= 0; });
}

std::optional<RegionServer> RegionProbe::Finish() {
  const Probe* best = nullptr;
  for (const auto& p : probes_) {
    // On equal times the region listed first wins.
    if (p.rtt >= 0 && (!best || p.rtt < best->rtt)) best = &p;
  }
  std::optional<RegionServer> chosen;
  // The region is copied here because Stop clears the probes that best points into.
  if (best) chosen = best->region;
  Stop();
  return chosen;
}

void RegionProbe::Stop() {
  for (const auto& p : probes_) {
    if (!p.failed) transport_->Close(p.link);
  }
  probes_.clear();
}

}  // namespace egress::room
