#include "platform/room/RoomCounter.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "platform/engine/App.h"
#include "platform/room/RoomService.h"

namespace egress::room {

namespace {

struct Increment {
  RoomService* service = nullptr;
  std::weak_ptr<Component> owner;
  std::string key;
  int32_t delta = 0;
  int attemptsLeft = 0;
  std::function<void(const IncrementResult&)> done;
};

int32_t Seen(const Increment& inc) {
  const RoomInfo* room = inc.service->CurrentRoom();
  return room ? GetValue(room->CustomProperties(), inc.key).AsInt() : 0;
}

void Finish(const Increment& inc, bool applied, int32_t value) {
  if (inc.done && !inc.owner.expired()) inc.done({applied, value});
}

// One compare-and-set write on the value this device holds now.
bool Attempt(const std::shared_ptr<Increment>& inc) {
  const RoomInfo* room = inc->service->CurrentRoom();
  if (!room || inc->attemptsLeft <= 0) return false;
  Value current = GetValue(room->CustomProperties(), inc->key);
  int64_t sum = int64_t{current.AsInt()} + inc->delta;
  if (sum < std::numeric_limits<int32_t>::min() || sum > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  --inc->attemptsLeft;
  auto next = static_cast<int32_t>(sum);
  return inc->service->SetRoomProperties(
      {{inc->key, Value(next)}}, {{inc->key, current}}, [inc, next](const PropertyWriteResult& r) {
        if (inc->owner.expired()) return;
        if (r.Applied()) return Finish(*inc, true, next);
        bool again = r.outcome == PropertyWriteResult::Outcome::Refused &&
                     r.code == ErrorCode::ExpectedValueMismatch;
        if (!again || !Attempt(inc)) Finish(*inc, false, Seen(*inc));
      });
}

}  // namespace

bool IncrementRoomProperty(Component& owner, const std::string& key, int32_t delta,
                           std::function<void(const IncrementResult&)> done, int attempts) {
  auto inc = std::make_shared<Increment>();
  inc->service = &RoomService::Of(owner.app());
  inc->owner = owner.weak_from_this();
  inc->key = key;
  inc->delta = delta;
  inc->attemptsLeft = std::max(1, attempts);
  inc->done = std::move(done);
  if (Attempt(inc)) return true;
  owner.log().Warning("room property " + key + " not counted: " +
                      (inc->service->InRoom() ? "the sum leaves the int range" : "not in a room"));
  return false;
}

}  // namespace egress::room
