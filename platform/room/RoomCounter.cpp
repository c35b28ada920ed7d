/*
 * Counts on a room property that several peers may change at once. The three public functions all
 * go through Start, which packs the request into a shared Increment and makes the first Attempt.
 * Attempt sends one conditional write, and the reply to it either ends in Finish or calls Attempt
 * again with the same record. The retries thus run from reply to reply, never blocking, and the
 * record lives as long as a reply that holds it is awaited.
 */
#include "platform/room/RoomCounter.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

#include "platform/engine/App.h"
#include "platform/room/RoomService.h"

namespace egress::room {

namespace {

struct Increment {
  RoomService* service = nullptr;
  std::weak_ptr<Component> owner;
  std::string key;
  std::string claim;  // empty: no claim
  int32_t delta = 0;
  std::optional<int32_t> floor;  // a step that would go below it is not taken
  int attemptsLeft = 0;
  std::function<void(const IncrementResult&)> done;
};

// Read at the moment of the answer, so a failed step reports the newest value held here, or 0 once
// the room is gone.
int32_t Seen(const Increment& inc) {
  const RoomInfo* room = inc.service->CurrentRoom();
  return room ? GetValue(room->CustomProperties(), inc.key).AsInt() : 0;
}

// The owner is checked right before the call, since `done` may well use it and replies can come
// after it was destroyed.
void Finish(const Increment& inc, bool applied, int32_t value) {
  if (inc.done && !inc.owner.expired()) inc.done({applied, value});
}

// The claim of a step given once is held already.
bool Claimed(const Increment& inc, const RoomInfo& room) {
  return !inc.claim.empty() &&
         GetValue(room.CustomProperties(), inc.claim).Type() != ValueType::Null;
}

// One compare-and-set write on the value this device holds now.
bool Attempt(const std::shared_ptr<Increment>& inc) {
  // Looked up anew on each try: between two replies the room may have been left or its values
  // changed.
  const RoomInfo* room = inc->service->CurrentRoom();
  if (!room || inc->attemptsLeft <= 0 || Claimed(*inc, *room)) return false;
  Value current = GetValue(room->CustomProperties(), inc->key);
  // Summed in 64 bits so the range check sees the true result: 2147483647 + 1 gives 2147483648 and
  // is turned down instead of overflowing.
  int64_t sum = int64_t{current.AsInt()} + inc->delta;
  if (sum < std::numeric_limits<int32_t>::min() || sum > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  // With floor 0 and delta -1, a counter at 1 gives 0 and is sent; at 0 it gives -1 and is not.
  if (inc->floor && sum < *inc->floor) return false;
  --inc->attemptsLeft;
  auto next = static_cast<int32_t>(sum);
  Properties write{{inc->key, Value(next)}};
  // Expects the value as it was read, not its int form, so an absent key is not mistaken for a
  // stored 0.
  Properties expected{{inc->key, current}};
  if (!inc->claim.empty()) {
    write[inc->claim] = Value(true);
    expected[inc->claim] = Value();
  }
  return inc->service->SetRoomProperties(
      write, expected, [inc, next](const PropertyWriteResult& r) {
        if (inc->owner.expired()) return;
        if (r.Applied()) return Finish(*inc, true, next);
        bool again = r.outcome == PropertyWriteResult::Outcome::Refused &&
                     r.code == ErrorCode::ExpectedValueMismatch;
        // False from this Attempt (claimed, at the floor, out of tries, room left) still owes the
        // caller an answer, so Finish gives it. In Start the same false means `done` never runs.
        if (!again || !Attempt(inc)) Finish(*inc, false, Seen(*inc));
      });
}

bool Start(Component& owner, const std::string& claim, const std::string& key, int32_t delta,
           std::function<void(const IncrementResult&)> done, int attempts,
           std::optional<int32_t> floor = std::nullopt) {
  auto inc = std::make_shared<Increment>();
  inc->floor = floor;
  inc->service = &RoomService::Of(owner.app());
  inc->owner = owner.weak_from_this();
  inc->key = key;
  inc->claim = claim;
  inc->delta = delta;
  inc->attemptsLeft = std::max(1, attempts);
  inc->done = std::move(done);
  if (Attempt(inc)) return true;
  const RoomInfo* room = inc->service->CurrentRoom();
  std::string why = room == nullptr        ? "not in a room"
                    : Claimed(*inc, *room) ? "already claimed"
                    : inc->floor           ? "it would go below " + std::to_string(*inc->floor)
                                           : "the sum leaves the int range";
  owner.log().Warning("room property " + key + " not counted: " + why);
  return false;
}

}  // namespace

bool IncrementRoomProperty(Component& owner, const std::string& key, int32_t delta,
                           std::function<void(const IncrementResult&)> done, int attempts) {
  return Start(owner, {}, key, delta, std::move(done), attempts);
}

bool ClaimAndIncrementRoomProperty(Component& owner, const std::string& claim,
                                   const std::string& key, int32_t delta,
                                   std::function<void(const IncrementResult&)> done, int attempts) {
  return Start(owner, claim, key, delta, std::move(done), attempts);
}

bool DecrementRoomPropertyAbove(Component& owner, const std::string& key, int32_t floor,
                                std::function<void(const IncrementResult&)> done, int attempts) {
  return Start(owner, {}, key, -1, std::move(done), attempts, floor);
}

}  // namespace egress::room
