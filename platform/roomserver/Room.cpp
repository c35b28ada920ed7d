/*
 * Runs a single room on the server: it checks each actor's request against the room's state and
 * bounds, applies it, and relays the outcome as encoded messages through RoomOutput. Actors enter
 * by Join or Rejoin, act through Handle, and go by Detach or when Service expires them. A change
 * of who is active or on which link must refresh audience_ before the next Broadcast, which walks
 * that list and not actors_. Byte counters are charged when something is stored and reduced when
 * it is dropped, and Fits compares their sum with maxRoomBytes. State that outlives a request
 * reaches later joiners through Snapshot.
 */
#include "platform/roomserver/Room.h"

#include <algorithm>

namespace egress::roomserver {

using room::Channel;
using room::ErrorCode;
using room::MessageId;

namespace {
const char* const NonFinitePose = "a position or rotation is not a finite number";

// Views 1..999 are the level's own; actor n's objects count from n * 1000 on.
bool IsSceneView(int32_t viewId) {
  return viewId < room::ViewIdsPerActor;
}

// The object of the view among the room's objects (a const or a mutable list), or nullptr.
template <class Objects>
auto* FindView(Objects& objects, int32_t viewId) {
  // A linear search. The pointer aims into the container, so it holds until the next push or erase
  // there: look a view up again after adding or removing objects.
  auto it = std::find_if(objects.begin(), objects.end(),
                         [&](const room::ObjectInfo& o) { return o.viewId == viewId; });
  return it == objects.end() ? nullptr : &*it;
}
}  // namespace

size_t EncodedSize(const room::Properties& props) {
  msgpack::sbuffer buffer;
  room::WriteStream writer(buffer);
  // The writer gets a mutable copy, so measuring leaves the caller's table as it is. The table is
  // really encoded and the buffer measured, which costs a full encoding per call.
  auto copy = props;
  writer.Properties(copy, 0, "");
  return buffer.size();
}

namespace {

// Counts the Value itself plus what it holds outside itself. A string of 10 characters costs
// sizeof(Value) + 10, and an int array of 3 costs sizeof(Value) + 12. A nested array adds the full
// cost of each item, so depth is paid for as well.
size_t HeldBytes(const room::Value& v) {
  size_t n = sizeof(room::Value);
  switch (v.Type()) {
    case room::ValueType::String:
      return n + v.AsString().size();
    case room::ValueType::IntArray:
      return n + v.AsIntArray().size() * sizeof(int32_t);
    case room::ValueType::Array:
      for (const auto& item : v.AsArray())
        n += HeldBytes(item);
      return n;
    default:
      return n;
  }
}

constexpr size_t MapEntryBytes = 64;  // a tree node around each property

// A stored object without its packed data.
size_t HeldBytes(const room::ObjectInfo& object) {
  // The sum must rest on fields that stay the same while the object is stored: OnInstantiate adds
  // it and RemoveObject subtracts it later, and a difference would leave objectBytes_ drifting.
  return sizeof(room::ObjectInfo) + object.templateName.size();
}

}  // namespace

size_t HeldBytes(const room::Properties& props) {
  size_t n = 0;
  // A key "hp" with a value of fixed size costs 64 + 2 + sizeof(Value).
  for (const auto& [key, value] : props)
    n += MapEntryBytes + key.size() + HeldBytes(value);
  return n;
}

// The config and the output are kept by reference and must outlive the room. The byte count reads
// the member options_, since the parameter has been moved from by then; this works because
// options_ is declared before propertyBytes_ in the class.
Room::Room(std::string region, std::string name, room::RoomOptions options,
           const ServerConfig& config, RoomOutput& output)
    : region_(std::move(region)),
      name_(std::move(name)),
      options_(std::move(options)),
      config_(config),
      output_(output),
      propertyBytes_(HeldBytes(options_.customProperties)) {}

// Sums the running counters and walks the actors for their property tables. Inactive actors count
// too, because their properties are kept for a return.
size_t Room::StateBytes() const {
  size_t n = propertyBytes_ + objectBytes_ + bufferBytes_;
  for (const auto& [number, actor] : actors_)
    n += actor.propertyBytes;
  return n;
}

int Room::ActiveCount() const {
  return static_cast<int>(std::count_if(actors_.begin(), actors_.end(),
                                        [](const auto& a) { return !a.second.inactive; }));
}

bool Room::IsActive(int32_t actor) const {
  auto it = actors_.find(actor);
  return it != actors_.end() && !it->second.inactive;
}

// The order decides which reason the user hears: someone who already has an actor learns that
// first, even if the room is closed or full, because Rejoin is the way back and checks neither.
// Inactive actors hold their places, so a room with maxPlayers 4, two active and two inactive
// actors is full. On Ok, why is left untouched.
room::ErrorCode Room::CanJoin(const Token& token, std::string& why) const {
  for (const auto& [number, actor] : actors_) {
    if (actor.token == token) {
      why = "this user already has actor " + std::to_string(number) + " in room " + name_;
      return ErrorCode::AlreadyJoined;
    }
  }
  if (!options_.isOpen) {
    why = "room " + name_ + " is closed";
    return ErrorCode::RoomClosed;
  }
  if (IsFull()) {
    why = "room " + name_ + " is full";
    return ErrorCode::RoomFull;
  }
  return ErrorCode::Ok;
}

room::ActorInfo Room::InfoOf(const Actor& a) const {
  return {a.number, a.nickName, a.userId, a.properties, a.inactive};
}

// Stored objects and calls have their arrays emptied, with the packed bytes kept beside them. The
// packed table tells the encoder, by the address of each empty array, which bytes to write in its
// place.
Bytes Room::Snapshot(int32_t local) const {
  room::RoomJoined s;
  s.name = name_;
  s.options = options_;
  for (const auto& [number, actor] : actors_)
    s.actors.push_back(InfoOf(actor));
  s.localActor = local;
  s.masterActor = master_;
  s.level = level_;
  s.objects = objects_;
  for (const auto& b : buffer_)
    s.bufferedCalls.push_back(b.call);
  // Filled after both lists are complete: the keys are addresses inside s.objects and
  // s.bufferedCalls, and a later push_back could move the elements and leave the keys dangling.
  room::PackedArrays packed;
  for (auto& object : s.objects) {
    auto data = objectData_.find(object.viewId);
    if (data != objectData_.end()) packed[&object.data] = data->second;
  }
  // bufferedCalls was filled from buffer_ in the same order, so index i means the same call in
  // both.
  for (size_t i = 0; i < buffer_.size(); ++i)
    packed[&s.bufferedCalls[i].args] = buffer_[i].args;
  s.destroyedSceneViews.assign(destroyedSceneViews_.begin(), destroyedSceneViews_.end());
  // Pairs are flattened into one array, view then owner: {5: 2, 9: 4} becomes 5, 2, 9, 4.
  for (const auto& [view, owner] : sceneOwners_) {
    s.sceneViewOwners.push_back(view);
    s.sceneViewOwners.push_back(owner);
  }
  return room::Encode(s, &packed);
}

int32_t Room::Join(const Member& member, double) {
  Actor actor;
  // Numbers rise and are not reused, so the view range of an actor that left is not handed to a
  // newcomer.
  actor.number = nextActor_++;
  actor.token = member.token;
  actor.userId = member.userId;
  actor.nickName = member.nickName;
  actor.link = member.link;
  actor.generation = member.generation;
  // The creator is settled before the comparison below, so the first member does not mark its own
  // room as shared. Once shared_ is true it stays so, even after the others have left.
  if (actors_.empty() && creator_.Empty()) creator_ = member.token;
  if (member.token != creator_) shared_ = true;
  actors_[actor.number] = actor;
  ListAudience();
  emptySince_ = -1;
  // Set directly, without a MasterChanged message: a master of 0 means no actor was active, and
  // the newcomer reads its role in the snapshot.
  if (master_ == 0) master_ = actor.number;
  output_.Relisted(*this);
  // The others hear of the newcomer, and the newcomer gets the snapshot instead, which already
  // lists it among the actors.
  Broadcast(room::Encode(room::PlayerJoined{InfoOf(actor)}), actor.number);
  SendToActor(actor.number, Snapshot(actor.number));
  return actor.number;
}

// Finds the user's actor by token and puts the new connection in its place. Number, properties and
// objects stay as they were, so the views it owns are its own again at once.
int32_t Room::Rejoin(const Member& member, double) {
  for (auto& [number, actor] : actors_) {
    if (actor.token != member.token) continue;
    bool wasActive = !actor.inactive;
    LinkId old = actor.link;
    actor.inactive = false;
    actor.link = member.link;
    actor.generation = member.generation;
    actor.nickName = member.nickName;
    ListAudience();
    emptySince_ = -1;
    // Called after the actor has its new link and generation, so a Detach for the old connection
    // no longer matches and changes nothing. An inactive actor has no old connection to close.
    if (wasActive && old != member.link) output_.Replaced(old);
    if (master_ == 0) SetMaster(number);
    Broadcast(room::Encode(room::PlayerJoined{InfoOf(actor)}), number);
    SendToActor(number, Snapshot(number));
    return number;
  }
  return 0;
}

void Room::Detach(int32_t number, uint32_t generation, bool becomeInactive, double now) {
  auto it = actors_.find(number);
  if (it == actors_.end() || it->second.inactive || it->second.generation != generation) return;
  // A playerTtlMs of 0 keeps no absent players. A negative one keeps them without limit, since
  // Service expires inactive actors for values from 0 up.
  if (!becomeInactive || options_.playerTtlMs == 0) {
    LeaveForGood(number);
    return;
  }
  Actor& actor = it->second;
  actor.inactive = true;
  actor.inactiveSince = now;
  actor.link = 0;
  // Refreshed before the broadcasts, so neither PlayerLeft nor a following MasterChanged is sent
  // to the link that just closed.
  ListAudience();
  Broadcast(room::Encode(room::PlayerLeft{number, true}));
  if (master_ == number) ChooseMasterAfter(number);
}

// Removes the actor first and cleans up after it, so the messages below go to those who remain.
// The master is replaced after PlayerLeft, and the room's state is released last, when nobody is
// left to come back for it.
void Room::LeaveForGood(int32_t number) {
  auto it = actors_.find(number);
  if (it == actors_.end()) return;
  bool wasMaster = master_ == number;
  // Copied because the erase destroys the actor that holds it, and ActorGone needs it afterwards.
  Token token = it->second.token;
  actors_.erase(it);
  ListAudience();
  output_.ActorGone(token);
  output_.Relisted(*this);
  // Its own objects go with it; objects it held for the room or for their creator return.
  std::vector<int32_t> gone;
  // Views to remove are collected first, because RemoveObject erases from the list this loop
  // walks. Say actor 2 leaves: object 2001 it created goes, even if actor 3 owns it now; object
  // 3001 of actor 3 that it held returns to 3; a room object it held returns to 0.
  for (auto& object : objects_) {
    if (!object.isRoomObject && object.creator == number) {
      gone.push_back(object.viewId);
    } else if (object.owner == number) {
      object.owner = object.isRoomObject || !actors_.count(object.creator) ? 0 : object.creator;
      Broadcast(room::Encode(room::OwnershipChanged{object.viewId, object.owner, number}));
    }
  }
  for (int32_t view : gone) {
    RemoveObject(view);
    Broadcast(room::Encode(room::ObjectDestroyed{view}));
  }
  for (auto& [view, owner] : sceneOwners_) {
    // An entry of 0 reads the same in OwnerOf as no entry: the view is the room's and the master
    // acts for it.
    if (owner == number) owner = 0;
  }
  Broadcast(room::Encode(room::PlayerLeft{number, false}));
  if (wasMaster) ChooseMasterAfter(number);
  if (actors_.empty()) ReleaseState();
}

// The byte counters must be zeroed together with their containers, or StateBytes would go on
// charging for what is gone. Properties, actors, master and level are not touched.
void Room::ReleaseState() {
  objects_ = {};
  objectData_.clear();
  objectBytes_ = 0;
  buffer_ = {};
  bufferBytes_ = 0;
  sceneOwners_.clear();
  destroyedSceneViews_.clear();
}

// Picks the next active actor by number, wrapping round. With 1, 2 and 4 active, 4 follows when 2
// leaves, and 1 follows when 4 leaves. It compares numbers only, so it works whether the one
// leaving was erased or just made inactive. With nobody active the master becomes 0.
void Room::ChooseMasterAfter(int32_t leaving) {
  int32_t next = 0;
  for (const auto& [number, actor] : actors_) {
    if (actor.inactive) continue;
    if (number > leaving) {
      next = number;
      break;
    }
    if (next == 0) next = number;  // wraps to the lowest
  }
  SetMaster(next);
}

void Room::SetMaster(int32_t actor) {
  if (actor == master_) return;
  master_ = actor;
  Broadcast(room::Encode(room::MasterChanged{actor}));
}

// Expires inactive actors, then decides whether the room has been without active ones long enough
// to be removed. Times are in seconds and the settings in milliseconds, hence the factor of 1000.
bool Room::Service(double now) {
  // Collected first because LeaveForGood erases from actors_, which would invalidate the running
  // iterator.
  std::vector<int32_t> expired;
  for (const auto& [number, actor] : actors_) {
    if (actor.inactive && options_.playerTtlMs >= 0 &&
        (now - actor.inactiveSince) * 1000.0 >= options_.playerTtlMs) {
      expired.push_back(number);
    }
  }
  for (int32_t number : expired)
    LeaveForGood(number);
  if (ActiveCount() > 0) {
    emptySince_ = -1;
    return false;
  }
  // The clock starts at the first call that finds the room without active actors, not at the
  // moment the last one went. Join and Rejoin reset it to -1, so a short visit between two calls
  // starts the wait again. A time-to-live of 0 removes the room on this same call.
  if (emptySince_ < 0) emptySince_ = now;
  // Nobody else waits for a room only its creator was in.
  int32_t ttl = shared_ ? options_.emptyRoomTtlMs
                        : std::min(options_.emptyRoomTtlMs, config_.loneEmptyRoomTtlMs);
  return (now - emptySince_) * 1000.0 >= ttl;
}

bool Room::Expires() const {
  return std::any_of(actors_.begin(), actors_.end(),
                     [](const auto& kv) { return kv.second.inactive; }) ||
         ActiveCount() == 0;
}

// An unknown or inactive actor is skipped silently. Callers lean on this: they may pass master_
// while it is 0, or target numbers straight from a request.
void Room::SendToActor(int32_t actor, const Bytes& bytes, Channel channel) {
  auto it = actors_.find(actor);
  if (it != actors_.end() && !it->second.inactive) output_.SendTo(it->second.link, channel, bytes);
}

// Actor numbers start at 1, so the default except of 0 leaves nobody out.
void Room::Broadcast(const Bytes& bytes, int32_t except, Channel channel) {
  for (const auto& [number, link] : audience_) {
    if (number != except) output_.SendTo(link, channel, bytes);
  }
}

void Room::ListAudience() {
  audience_.clear();
  for (const auto& [number, actor] : actors_) {
    if (!actor.inactive) audience_.emplace_back(number, actor.link);
  }
}

void Room::SendFailure(int32_t actor, MessageId op, ErrorCode code, const std::string& why,
                       int32_t requestId) {
  SendToActor(actor,
              room::Encode(room::OperationFailed{static_cast<uint8_t>(op), code, why, requestId}));
}

// Reports the refusal twice: to the output with the bound's name and the user, and to the sender
// as LimitExceeded. A sender that is no longer an actor is named by its number.
void Room::Refuse(int32_t sender, MessageId op, const char* bound, const std::string& why,
                  int32_t requestId) {
  auto it = actors_.find(sender);
  std::string who = it == actors_.end() ? std::to_string(sender) : it->second.userId;
  output_.BoundHit(
      bound, "room " + name_ + ": " + room::MessageName(op) + " of " + who + " refused: " + why);
  SendFailure(sender, op, ErrorCode::LimitExceeded, why, requestId);
}

// Takes the growth, not the new total, and must be asked before the counters are charged. With a
// bound of 1000 and 900 held, 100 more fits exactly and 101 is refused.
bool Room::Fits(int32_t sender, MessageId op, size_t more, int32_t requestId) {
  if (StateBytes() + more <= config_.maxRoomBytes) return true;
  Refuse(sender, op, "maxRoomBytes",
         "the room's state would exceed " + std::to_string(config_.maxRoomBytes) + " bytes",
         requestId);
  return false;
}

void Room::Handle(int32_t sender, room::RoomRequest& request, double now) {
  // Each kind of request needs a handler in this list, and a new one without a match does not
  // compile. ViewSync is taken as mutable because its stream is moved out.
  std::visit(room::Overloaded{
                 [&](const room::SetProperties& m) { OnSetProperties(sender, m); },
                 [&](const room::RaiseEvent& m) { OnRaiseEvent(sender, m); },
                 [&](const room::SendRpc& m) { OnSendRpc(sender, m, now); },
                 [&](const room::Instantiate& m) { OnInstantiate(sender, m); },
                 [&](const room::Destroy& m) { OnDestroy(sender, m); },
                 [&](const room::DestroyAll&) { OnDestroyAll(sender); },
                 [&](const room::RemoveBufferedRpcs& m) { OnRemoveBuffered(sender, m); },
                 [&](const room::TransferOwnership& m) { OnTransferOwnership(sender, m); },
                 [&](const room::RequestOwnership& m) { OnRequestOwnership(sender, m); },
                 [&](room::ViewSync& m) { OnViewSync(sender, m); },
                 [&](const room::SetMasterClient& m) { OnSetMasterClient(sender, m); },
                 [&](const room::SetLevel& m) { OnSetLevel(sender, m); },
                 [&](const room::SetRoomFlags& m) { OnSetRoomFlags(sender, m); },
             },
             request);
}

// Applies all of the change or none. The expected values are compared first, then the merge is
// made on a copy and measured, and the stored table is replaced once every check has passed. Actor
// 0 stands for the room's own table. The sender must be in actors_, since the lookup by [] would
// otherwise add an actor.
void Room::OnSetProperties(int32_t sender, const room::SetProperties& m) {
  room::Properties* table = nullptr;
  if (m.actorNumber == 0) {
    table = &options_.customProperties;
  } else if (m.actorNumber == sender) {
    table = &actors_[sender].properties;
  } else {
    SendFailure(sender, MessageId::SetProperties, ErrorCode::NotAllowed,
                "only actor " + std::to_string(m.actorNumber) + " writes its own properties",
                m.requestId);
    return;
  }
  if (!room::PosesAreFinite(m.properties)) {
    SendFailure(sender, MessageId::SetProperties, ErrorCode::InvalidArgument, NonFinitePose);
    return;
  }
  // One mismatch refuses the whole request. If two actors both expect "turn" to be 1 and set it to
  // 2 and 3, the first to arrive wins and the second is told the current value.
  for (const auto& [key, expected] : m.expected) {
    const room::Value& current = room::GetValue(*table, key);
    if (!(current == expected)) {
      SendFailure(sender, MessageId::SetProperties, ErrorCode::ExpectedValueMismatch,
                  "property '" + key + "' is " + room::Describe(current) + ", not " +
                      room::Describe(expected),
                  m.requestId);
      return;
    }
  }
  room::Properties merged = *table;
  room::MergeProperties(merged, m.properties);
  // The bound is on the encoded size of the whole merged table, not of the change, while the
  // charge below uses the size held in memory.
  if (EncodedSize(merged) > config_.maxPropertyBytes) {
    Refuse(sender, MessageId::SetProperties, "maxPropertyBytes",
           "the property table would exceed " + std::to_string(config_.maxPropertyBytes) + " bytes",
           m.requestId);
    return;
  }
  size_t& held = m.actorNumber == 0 ? propertyBytes_ : actors_[sender].propertyBytes;
  size_t bytes = HeldBytes(merged);
  // Just the growth is asked for: a table going from 300 to 350 bytes needs room for 50. One that
  // shrinks skips the check, so a full room can still be relieved.
  if (bytes > held && !Fits(sender, MessageId::SetProperties, bytes - held, m.requestId)) return;
  held = bytes;
  *table = std::move(merged);
  if (m.actorNumber == 0) output_.Relisted(*this);
  // Carries the changes and not the merged table. The sender gets it too, with its requestId, as
  // the confirmation.
  Broadcast(
      room::Encode(room::PropertiesChanged{m.actorNumber, m.properties, sender, m.requestId}));
}

void Room::OnRaiseEvent(int32_t sender, const room::RaiseEvent& m) {
  if (!room::PosesAreFinite(m.payload)) {
    SendFailure(sender, MessageId::RaiseEvent, ErrorCode::InvalidArgument, NonFinitePose);
    return;
  }
  // Encoded once for all receivers. Events are not kept, so actors who join later do not see them.
  Bytes bytes = room::Encode(room::EventReceived{m.code, m.payload, sender});
  switch (m.receivers) {
    case room::EventReceivers::Others:
      Broadcast(bytes, sender);
      break;
    case room::EventReceivers::All:
      Broadcast(bytes);
      break;
    case room::EventReceivers::MasterClient:
      SendToActor(master_, bytes);
      break;
    case room::EventReceivers::Actors: {
      // The set removes duplicates: targets 3, 3, 5 send one copy each to actors 3 and 5.
      std::set<int32_t> targets(m.targetActors.begin(), m.targetActors.end());
      for (int32_t t : targets)
        SendToActor(t, bytes);
      break;
    }
  }
}

// Encodes the call, stores it if its target is buffered, then sends it. A call refused by the
// buffer is not sent either, so those present never run a buffered call that a later joiner would
// miss.
void Room::OnSendRpc(int32_t sender, const room::SendRpc& m, double now) {
  if (!RequireView(sender, MessageId::SendRpc, m.viewId)) return;
  if (!room::PosesAreFinite(m.args)) {
    SendFailure(sender, MessageId::SendRpc, ErrorCode::InvalidArgument, NonFinitePose);
    return;
  }
  room::RpcReceived received{{m.viewId, m.method, {}, sender, now}};
  const room::RpcCall& call = received.call;
  Bytes args = room::Pack(m.args);
  // Keyed by the address of the empty args inside received, which therefore has to stay in place
  // until it is encoded. Encoding also comes before args is moved into the buffer below.
  room::PackedArrays packed{{&received.call.args, args}};
  Bytes bytes = room::Encode(received, &packed);
  if (room::IsBuffered(m.target)) {
    // The call it replaces leaves first, so a replacing call never meets a full buffer
    // that its own earlier calls filled.
    if (m.target == room::RpcTarget::ToAllBufferedReplacing) DropBuffered(m.viewId, m.method);
    // The charge is stored with the call, so DropBuffered takes off exactly what was added here. A
    // method name of 6 characters with 20 packed bytes costs sizeof(Buffered) + 26.
    size_t held = sizeof(Buffered) + call.method.size() + args.size();
    if (buffer_.size() >= config_.maxBufferedCalls) {
      Refuse(sender, MessageId::SendRpc, "maxBufferedCalls",
             "the room's buffer holds its maximum of " + std::to_string(config_.maxBufferedCalls) +
                 " calls");
      return;
    }
    if (bufferBytes_ + held > config_.maxBufferedBytes) {
      Refuse(sender, MessageId::SendRpc, "maxBufferedBytes",
             "the room's buffer of calls would exceed " + std::to_string(config_.maxBufferedBytes) +
                 " bytes");
      return;
    }
    if (!Fits(sender, MessageId::SendRpc, held)) return;
    buffer_.push_back({call, std::move(args), held});
    bufferBytes_ += held;
  }
  // ToAll reaches the same actors as ToOthers: the sender gets its own call back from
  // ToAllViaServer alone. ToMaster and ToPlayer send nothing when the sender is itself the target.
  switch (m.target) {
    case room::RpcTarget::ToAll:
    case room::RpcTarget::ToOthers:
    case room::RpcTarget::ToAllBuffered:
    case room::RpcTarget::ToOthersBuffered:
    case room::RpcTarget::ToAllBufferedReplacing:
      Broadcast(bytes, sender);
      break;
    case room::RpcTarget::ToAllViaServer:
      Broadcast(bytes);
      break;
    case room::RpcTarget::ToMaster:
      if (master_ != sender) SendToActor(master_, bytes);
      break;
    case room::RpcTarget::ToPlayer:
      if (!IsActive(m.targetActor)) {
        SendFailure(sender, MessageId::SendRpc, ErrorCode::InvalidArgument,
                    "actor " + std::to_string(m.targetActor) + " is not in the room");
      } else if (m.targetActor != sender) {
        SendToActor(m.targetActor, bytes);
      }
      break;
  }
}

const room::ObjectInfo* Room::FindObject(int32_t viewId) const {
  return FindView(objects_, viewId);
}

room::ObjectInfo* Room::FindObject(int32_t viewId) {
  return FindView(objects_, viewId);
}

// The server has no list of the level's views, so any scene view number counts as existing until
// it is recorded as destroyed. An actor's view exists only while its object is held.
bool Room::ViewExists(int32_t viewId) const {
  return IsSceneView(viewId) ? !destroyedSceneViews_.count(viewId) : FindObject(viewId) != nullptr;
}

bool Room::RequireView(int32_t sender, MessageId op, int32_t viewId) {
  if (ViewExists(viewId)) return true;
  SendFailure(sender, op, ErrorCode::UnknownView,
              "view " + std::to_string(viewId) + " does not exist");
  return false;
}

// Returns 0 both for a view the room owns and for one that is unknown; ViewExists tells the two
// apart.
int32_t Room::OwnerOf(int32_t viewId) const {
  if (const room::ObjectInfo* object = FindObject(viewId)) return object->owner;
  auto it = sceneOwners_.find(viewId);
  return it == sceneOwners_.end() ? 0 : it->second;
}

// An inactive owner keeps its ownership, but the master acts for it meanwhile. If actor 2 owns
// view 2001 and drops out while 1 is master, the controller is 1, and it is 2 again after a
// Rejoin.
int32_t Room::ControllerOf(int32_t viewId) const {
  int32_t owner = OwnerOf(viewId);
  return owner != 0 && IsActive(owner) ? owner : master_;
}

// Runs every check before anything is stored or sent, so a refused object leaves no trace in the
// room.
void Room::OnInstantiate(int32_t sender, const room::Instantiate& m) {
  room::ObjectInfo object = m.object;
  // Widened to 64 bits because the product can pass the 32-bit range: actor 2147484 times 1000
  // already does. Actor 3 may use 3000 to 3999, for room objects as well.
  int64_t first = int64_t(sender) * room::ViewIdsPerActor;
  if (object.viewId < first || object.viewId >= first + room::ViewIdsPerActor) {
    SendFailure(sender, MessageId::Instantiate, ErrorCode::InvalidArgument,
                "view " + std::to_string(object.viewId) + " is outside actor " +
                    std::to_string(sender) + "'s range");
    return;
  }
  if (!object.position.IsFinite() || !object.rotation.IsFinite() ||
      !room::PosesAreFinite(object.data)) {
    SendFailure(sender, MessageId::Instantiate, ErrorCode::InvalidArgument, NonFinitePose);
    return;
  }
  if (FindObject(object.viewId)) {
    SendFailure(sender, MessageId::Instantiate, ErrorCode::InvalidArgument,
                "view " + std::to_string(object.viewId) + " already exists");
    return;
  }
  // Made before its creator heard of the level change: the object went with its level.
  if (m.level != level_) {
    SendFailure(sender, MessageId::Instantiate, ErrorCode::InvalidOperation,
                "view " + std::to_string(object.viewId) + " was made in level '" + m.level +
                    "'; the room plays '" + level_ + "'");
    return;
  }
  if (object.isRoomObject && sender != master_) {
    SendFailure(sender, MessageId::Instantiate, ErrorCode::NotAllowed,
                "only the master client creates room objects");
    return;
  }
  if (objects_.size() >= config_.maxObjectsPerRoom) {
    Refuse(
        sender, MessageId::Instantiate, "maxObjectsPerRoom",
        "the room holds its maximum of " + std::to_string(config_.maxObjectsPerRoom) + " objects");
    return;
  }
  Bytes data = room::Pack(object.data);
  size_t held = HeldBytes(object) + data.size();
  if (!Fits(sender, MessageId::Instantiate, held)) return;
  object.creator = sender;
  // A room object keeps its creator but starts with owner 0, so the master controls it and it
  // stays when its creator leaves.
  object.owner = object.isRoomObject ? 0 : sender;
  // Sent while the object still carries its data; the stored copy is emptied afterwards and its
  // packed form kept in objectData_.
  Broadcast(room::Encode(room::ObjectInstantiated{object}), sender);
  object.data.clear();
  objectData_[object.viewId] = std::move(data);
  objects_.push_back(std::move(object));
  objectBytes_ += held;
}

// An empty method name drops every call of the view. The counter is reduced inside the predicate,
// which runs once per element.
void Room::DropBuffered(int32_t viewId, const std::string& method) {
  std::erase_if(buffer_, [&](const Buffered& b) {
    bool drop = b.call.viewId == viewId && (method.empty() || b.call.method == method);
    if (drop) bufferBytes_ -= b.bytes;
    return drop;
  });
}

// Undoes both parts of the charge made in OnInstantiate: the object first, while it can still be
// measured, then its packed data. Its buffered calls go too, or a joiner would receive calls for
// an object that is not in the snapshot.
void Room::RemoveObject(int32_t viewId) {
  for (const auto& o : objects_) {
    if (o.viewId == viewId) objectBytes_ -= HeldBytes(o);
  }
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                [&](const auto& o) { return o.viewId == viewId; }),
                 objects_.end());
  if (auto data = objectData_.find(viewId); data != objectData_.end()) {
    objectBytes_ -= data->second.size();
    objectData_.erase(data);
  }
  DropBuffered(viewId, {});
}

void Room::OnDestroy(int32_t sender, const room::Destroy& m) {
  if (!RequireView(sender, MessageId::Destroy, m.viewId)) return;
  bool sceneView = IsSceneView(m.viewId);
  // A scene view belongs to the level, whoever holds it now: only the master removes it.
  if (sender != master_ && (sceneView || sender != OwnerOf(m.viewId))) {
    SendFailure(sender, MessageId::Destroy, ErrorCode::NotAllowed,
                std::string(sceneView ? "only the master client destroys scene view "
                                      : "only the owner or the master client destroys view ") +
                    std::to_string(m.viewId));
    return;
  }
  if (sceneView) {
    if (destroyedSceneViews_.size() >= room::MaxWireArray) return;
    // Recorded, since the level itself still contains the view: the snapshot passes these numbers
    // on to joiners. Its owner entry and buffered calls have no further use.
    destroyedSceneViews_.insert(m.viewId);
    sceneOwners_.erase(m.viewId);
    DropBuffered(m.viewId, {});
  } else {
    RemoveObject(m.viewId);
  }
  Broadcast(room::Encode(room::ObjectDestroyed{m.viewId}), sender);
}

void Room::OnDestroyAll(int32_t sender) {
  if (sender != master_) {
    SendFailure(sender, MessageId::DestroyAll, ErrorCode::NotAllowed,
                "only the master client destroys all objects");
    return;
  }
  // The numbers are copied because RemoveObject changes objects_ during the loop. Scene views are
  // not in that list and stay.
  std::vector<int32_t> views;
  for (const auto& object : objects_)
    views.push_back(object.viewId);
  for (int32_t view : views) {
    RemoveObject(view);
    Broadcast(room::Encode(room::ObjectDestroyed{view}), sender);
  }
}

void Room::OnRemoveBuffered(int32_t sender, const room::RemoveBufferedRpcs& m) {
  bool sceneView = IsSceneView(m.viewId);
  // Asks for the controller, so an active owner may clear the calls of its own view. Those of
  // scene views are left to the master, even when an actor owns the view.
  if (sender != master_ && (sceneView || sender != ControllerOf(m.viewId))) {
    SendFailure(sender, MessageId::RemoveBufferedRpcs, ErrorCode::NotAllowed,
                std::string(sceneView ? "only the master client removes the calls of scene view "
                                      : "only the owner or the master client removes the calls "
                                        "of view ") +
                    std::to_string(m.viewId));
    return;
  }
  DropBuffered(m.viewId, m.method);
}

void Room::ChangeOwner(int32_t viewId, int32_t newOwner) {
  // Read before the change, because the message names both the new and the old owner.
  int32_t old = OwnerOf(viewId);
  if (room::ObjectInfo* object = FindObject(viewId)) {
    object->owner = newOwner;
  } else if (newOwner == 0) {
    // For scene views the map lists exceptions: a view given back to the room needs no entry.
    sceneOwners_.erase(viewId);
  } else {
    sceneOwners_[viewId] = newOwner;
  }
  Broadcast(room::Encode(room::OwnershipChanged{viewId, newOwner, old}));
}

void Room::OnTransferOwnership(int32_t sender, const room::TransferOwnership& m) {
  if (!RequireView(sender, MessageId::TransferOwnership, m.viewId)) return;
  const room::ObjectInfo* object = FindObject(m.viewId);
  if (sender != master_ && sender != OwnerOf(m.viewId)) {
    SendFailure(
        sender, MessageId::TransferOwnership, ErrorCode::NotAllowed,
        "only the owner or the master client gives view " + std::to_string(m.viewId) + " away");
    return;
  }
  // After RequireView a missing object means a scene view. Scene views and room objects can go
  // back to the room with owner 0; a player's object needs an active actor, and 0 fails that test
  // because no actor has that number.
  bool toRoom = m.newOwner == 0 && (!object || object->isRoomObject);
  if (!toRoom && !IsActive(m.newOwner)) {
    SendFailure(
        sender, MessageId::TransferOwnership, ErrorCode::InvalidArgument,
        "actor " + std::to_string(m.newOwner) + " cannot own view " + std::to_string(m.viewId));
    return;
  }
  ChangeOwner(m.viewId, m.newOwner);
}

void Room::OnRequestOwnership(int32_t sender, const room::RequestOwnership& m) {
  if (!RequireView(sender, MessageId::RequestOwnership, m.viewId)) return;
  const room::ObjectInfo* object = FindObject(m.viewId);
  // A scene view's mode is a setting of the level, which the server does not read: the
  // device that acts for the view (its owner, or the master for the room) is asked and
  // answers as the view's mode says.
  room::OwnershipMode mode = object ? object->ownership : room::OwnershipMode::Request;
  int32_t owner = OwnerOf(m.viewId);
  // The sender already owns the view, so there is nothing to change and no answer is sent.
  if (owner == sender) return;
  // Takeover changes the owner at once and tells everyone. Request changes nothing here and just
  // passes the question to the controller, which is the master when the owner is 0 or inactive.
  // Fixed answers the sender with the current owner.
  switch (mode) {
    case room::OwnershipMode::Takeover:
      ChangeOwner(m.viewId, sender);
      break;
    case room::OwnershipMode::Request:
      SendToActor(ControllerOf(m.viewId), room::Encode(room::OwnershipRequested{m.viewId, sender}));
      break;
    case room::OwnershipMode::Fixed:
      SendToActor(sender, room::Encode(room::OwnershipFailed{m.viewId, owner}));
      break;
  }
}

void Room::OnViewSync(int32_t sender, room::ViewSync& m) {
  if (ControllerOf(m.viewId) != sender) return;  // a stale writer's stream is dropped
  // Streams come many times a second and are unreliable: a bad one is dropped unanswered.
  if (!room::PosesAreFinite(m.stream)) return;
  // Relayed but not stored: objects_ keeps the pose from instantiation, and that is what a
  // joiner's snapshot holds. The stream is moved out, so the request is spent afterwards.
  Broadcast(room::Encode(room::ViewSynced{m.viewId, sender, std::move(m.stream)}), sender,
            Channel::Sequenced);
}

void Room::OnSetMasterClient(int32_t sender, const room::SetMasterClient& m) {
  // Any actor may claim the role from a master that stopped sending, but only by naming
  // the master it saw: of racing claims the first wins, and nobody takes it blindly.
  if (m.expectedMaster == 0) {
    SendFailure(sender, MessageId::SetMasterClient, ErrorCode::InvalidArgument,
                "a change of master client names the master it expects");
    return;
  }
  // Say 1 is master and actors 2 and 3 both claim the role expecting 1. The claim of 2 makes it
  // master; that of 3 then finds 2 instead of 1 and is refused with the current master's number.
  if (m.expectedMaster != master_) {
    SendFailure(sender, MessageId::SetMasterClient, ErrorCode::ExpectedValueMismatch,
                "the master client is " + std::to_string(master_) + ", not " +
                    std::to_string(m.expectedMaster));
    return;
  }
  if (!IsActive(m.newMaster)) {
    SendFailure(sender, MessageId::SetMasterClient, ErrorCode::InvalidArgument,
                "actor " + std::to_string(m.newMaster) + " is not active in the room");
    return;
  }
  SetMaster(m.newMaster);
}

void Room::OnSetLevel(int32_t sender, const room::SetLevel& m) {
  if (sender != master_) {
    SendFailure(sender, MessageId::SetLevel, ErrorCode::NotAllowed,
                "only the master client chooses the level");
    return;
  }
  // Everything networked belongs to the level it was made in, and every load by the
  // master (of the same level too) starts one afresh: the objects of the level before go,
  // player and room objects alike, with every buffered call and the records of the scene
  // views. The peers drop their copies when they hear of the change; a joiner gets only
  // what the new level made.
  level_ = m.level;
  // Actors, properties and the master carry over to the new level. The sender is left out of the
  // message below, as it asked for the change.
  ReleaseState();
  Broadcast(room::Encode(room::LevelChanged{level_}), sender);
}

void Room::OnSetRoomFlags(int32_t sender, const room::SetRoomFlags& m) {
  if (sender != master_) {
    SendFailure(sender, MessageId::SetRoomFlags, ErrorCode::NotAllowed,
                "only the master client opens, closes, shows or hides the room");
    return;
  }
  // Without a real change nothing is relisted or sent. Closing the room stops CanJoin but not
  // Rejoin, so absent players can still return.
  if (m.isOpen == options_.isOpen && m.isVisible == options_.isVisible) return;
  options_.isOpen = m.isOpen;
  options_.isVisible = m.isVisible;
  output_.Relisted(*this);
  Broadcast(room::Encode(room::RoomFlagsChanged{m.isOpen, m.isVisible}));
}

}  // namespace egress::roomserver
