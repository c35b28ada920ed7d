#pragma once

#include <iosfwd>

#include "bots/Simulation.h"

namespace egress::bots {

// The summary of a run as text: one line for the run, one for the remote configuration,
// one per bot (online or offline, room, level reached, goals reached, metres walked, what
// went wrong), and the faults that make the run fail.
void PrintSummary(std::ostream& out, const SimResult& result);

}  // namespace egress::bots
