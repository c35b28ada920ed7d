#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/Component.h"

namespace egress::room {

// The answer to a counter increment: whether the room took it, and the counter's value
// after it (taken) or the last value this device saw (not taken).
struct IncrementResult {
  bool applied = false;
  int32_t value = 0;
};

// Adds `delta` to the room's int property `key` (absent reads as 0) by compare-and-set:
// each write expects the value this device holds. When another peer wrote first, the room
// refuses it, this device already holds the newer value, and the write is tried again on
// that, up to `attempts` writes [Limit: >= 1]. So peers counting at the same moment lose
// no step. `done` runs once, on the main thread, and only while `owner` exists; it is not
// tried again after the room is left. False (and no `done`) when nothing could be sent:
// not in a room, or the sum would leave the int range.
bool IncrementRoomProperty(Component& owner, const std::string& key, int32_t delta,
                           std::function<void(const IncrementResult&)> done = {}, int attempts = 8);

// The same, for a step that one thing may give only once (one item taken by two players at
// the same moment): the write that counts also sets the room's bool `claim` true, and is
// taken only while `claim` is absent. A device that finds it claimed (before sending, or on
// a refusal) gives up: `done` gets applied false. False (and no `done`) when nothing could
// be sent, the claim already held included.
bool ClaimAndIncrementRoomProperty(Component& owner, const std::string& claim,
                                   const std::string& key, int32_t delta,
                                   std::function<void(const IncrementResult&)> done = {},
                                   int attempts = 8);

// Takes one off the room's int property `key` by the same compare-and-set, while it is
// above `floor`: a counter at the floor stays there, however many peers take one off at
// the same moment (a refused write is tried again on the newer value, which may have
// reached the floor: then `done` gets applied false). False (and no `done`) when nothing
// could be sent: not in a room, or the counter is at the floor already.
bool DecrementRoomPropertyAbove(Component& owner, const std::string& key, int32_t floor,
                                std::function<void(const IncrementResult&)> done = {},
                                int attempts = 8);

}  // namespace egress::room
