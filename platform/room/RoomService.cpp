/*
 * Joins the room client to the engine: Frame pumps the client once per frame, the client calls
 * back into the On... methods, and these change the registered views or pass the news to the
 * callback targets through Notify. Networked objects are made by Spawn, whether the order comes
 * from this device, a peer or a snapshot. A join goes in steps: the snapshot is stored, its
 * objects are spawned, OnJoinedRoom is announced, and then properties and buffered calls follow.
 * While a level loads, levelHold_ stops the message queue and the rest of the snapshot waits for
 * OnSceneLoaded.
 */
#include "platform/room/RoomService.h"

#include "platform/room/OfflineRoom.h"

#include <algorithm>
#include <set>

#include "platform/engine/SceneManager.h"
#include "platform/room/EnetTransport.h"
#include "platform/room/NetworkView.h"

namespace egress::room {

namespace {}  // namespace

RoomService::RoomService(App& app) : app_(app) {
  client_.SetListener(this);
  client_.SetLog([this](const std::string& line) { app_.log().Error(line); });
  hook_ = app_.AddHook(FramePhase::PreUpdate, [this] { Frame(); });
  sceneLoadedToken_ =
      app_.scenes().sceneLoaded.Subscribe([this](Scene, LoadSceneMode) { OnSceneLoaded(); });
}

// The listener goes first, so that the Disconnect below cannot call back into a service that is
// being torn down.
RoomService::~RoomService() {
  client_.SetListener(nullptr);
  client_.ForgetPendingWrites();  // their callers go with the App
  client_.Disconnect();
  app_.RemoveHook(hook_);
  app_.scenes().sceneLoaded.Unsubscribe(sceneLoadedToken_);
  if (watchingPause_) app_.applicationPaused.Unsubscribe(pauseToken_);
}

// In offline mode the transport is only remembered; OnlineTransport hands it out at the next
// online connect.
void RoomService::UseTransport(ClientTransport* transport) {
  injected_ = transport;
  if (!offline_) client_.SetTransport(transport);
}

// An injected transport wins over UDP. The UDP one is made on first use and then kept; if that
// fails, null is returned and the next connect tries again.
ClientTransport* RoomService::OnlineTransport() {
  if (injected_) return injected_;
  if (!udp_) {
    std::string error;
    udp_ = EnetTransport::Client(8, error);
    if (!udp_) app_.log().Error("room service: " + error);
  }
  return udp_.get();
}

template <class F>
void RoomService::Notify(F&& f) {
  // A target may remove itself (or others) while it is told; removed ones are skipped.
  std::vector<RoomCallbacks*> targets = targets_;
  // The walk is over a copy, since a callback may change targets_. A target added during the round
  // is not in the copy and hears only the next notice.
  for (RoomCallbacks* t : targets) {
    if (std::find(targets_.begin(), targets_.end(), t) != targets_.end()) f(*t);
  }
}

// Adding a target twice has no effect, so it is told once per notice and one removal is enough.
void RoomService::AddCallbackTarget(RoomCallbacks& target) {
  if (std::find(targets_.begin(), targets_.end(), &target) == targets_.end()) {
    targets_.push_back(&target);
  }
}

void RoomService::RemoveCallbackTarget(RoomCallbacks& target) {
  targets_.erase(std::remove(targets_.begin(), targets_.end(), &target), targets_.end());
}

void RoomService::SetFixedRegion(const std::string& region) {
  AppSettings s = client_.Settings();
  s.fixedRegion = region;
  client_.SetAppSettings(s);
}

// Called by each connect method, so the flag keeps it to one subscription; the destructor reads
// the same flag to know whether there is one to end.
void RoomService::WatchPause() {
  if (watchingPause_) return;
  watchingPause_ = true;
  pauseToken_ =
      app_.applicationPaused.Subscribe([this](bool paused) { OnApplicationPause(paused); });
}

void RoomService::OnApplicationPause(bool paused) {
  // The pause event and Frame both report here, so the same state often comes twice; only a change
  // goes on to the client.
  if (paused == background_) return;
  background_ = paused;
  client_.SetInBackground(paused);
  // Sent at once, because the next Frame, which would send it otherwise, may not come until the
  // device is back.
  client_.SendOutgoingCommands();
}

bool RoomService::ConnectUsingSettings() {
  WatchPause();
  if (offline_) return false;
  client_.SetTransport(OnlineTransport());
  return client_.ConnectUsingSettings(Now());
}

bool RoomService::ConnectToRegion(const std::string& region) {
  WatchPause();
  if (offline_) return false;
  client_.SetTransport(OnlineTransport());
  return client_.ConnectToRegion(region, Now());
}

bool RoomService::ReconnectAndRejoin() {
  WatchPause();
  if (offline_) return false;
  client_.SetTransport(OnlineTransport());
  return client_.ReconnectAndRejoin(Now());
}

void RoomService::Disconnect() {
  if (!offline_) return client_.Disconnect();
  // Out of offline mode before the callbacks run: a target that connects again from
  // OnDisconnected goes online (or into a fresh offline room). The ending room's link
  // lives until the client has closed it.
  std::unique_ptr<OfflineRoom> ending = std::move(offline_);
  client_.Disconnect();
  // The client must not keep a pointer into `ending`, which dies on return. If a target connected
  // again during the callbacks, the transport is already another one and must stay.
  if (client_.Transport() == &ending->ClientSide()) client_.SetTransport(nullptr);
}

void RoomService::SetOfflineMode(bool offline) {
  if (offline == OfflineMode()) return;
  // Disconnect does the whole way out of offline mode, so both calls leave the same state.
  if (!offline) return Disconnect();
  // Ends an online connection before the client's transport is exchanged.
  client_.Disconnect();
  offline_ = std::make_unique<OfflineRoom>();
  client_.SetTransport(&offline_->ClientSide());
  client_.ConnectTo(OfflineRoom::Address, OfflineRoom::Region, Now());
  // Pumps both ends by hand so the connection stands before this returns, without waiting for a
  // frame. The limit of 8 rounds keeps it from hanging; if it is reached, Frame goes on pumping.
  for (int i = 0; i < 8 && !client_.IsConnected(); ++i) {
    offline_->Service(Now());
    client_.Service(Now());
  }
}

// The two flags travel together; a second request made before the room has echoed the
// first must not send the first flag back as it was.
bool RoomService::SetRoomOpen(bool open) {
  const RoomInfo* r = CurrentRoom();
  if (!r) return false;
  bool visible = pendingVisible_.value_or(r->options.isVisible);
  pendingOpen_ = open;
  return client_.SetRoomFlags(open, visible);
}

bool RoomService::SetRoomVisible(bool visible) {
  const RoomInfo* r = CurrentRoom();
  if (!r) return false;
  // Example: the room is open and visible, and SetRoomOpen(false) is followed at once by
  // SetRoomVisible(false). The room info may still say open, but pendingOpen_ holds false, so the
  // second request sends (false, false) and the room is not opened again.
  bool open = pendingOpen_.value_or(r->options.isOpen);
  pendingVisible_ = visible;
  return client_.SetRoomFlags(open, visible);
}

double RoomService::ServerTime() const {
  return client_.ServerTime(Now());
}

void RoomService::Frame() {
  double now = Now();
  // Also reads the pause state each frame, which covers a pause that began before WatchPause
  // subscribed.
  OnApplicationPause(app_.IsPaused());
  // The offline room runs before the client, so its messages are ready for this frame, and again
  // after it, to take up what the client and its callbacks have sent.
  if (offline_) offline_->Service(now);
  client_.Service(now);
  // Tested again because a callback inside the client's Service may have switched offline mode on
  // or off.
  if (offline_) offline_->Service(now);
  WriteStreams(now);
  // Comes after WriteStreams so that this frame's streams leave in this frame.
  client_.SendOutgoingCommands();
}

void RoomService::WriteStreams(double now) {
  if (!InRoom() || now < nextStreams_) return;
  // Counted from now, not from the time that was due, so a long frame causes no burst to catch up.
  // With the interval at 0.1, a write at 5.03 makes the next one due at 5.13.
  nextStreams_ = now + serializationInterval_;
  for (auto& [id, view] : views_) {
    // Only the device a view belongs to writes its stream; the others take it in through
    // OnViewSync.
    if (!view->HasObservers() || !view->IsMine()) continue;
    ViewStream stream(true);
    view->WriteStream(stream);
    if (stream.Count() > 0) client_.SendViewSync(id, stream.Data());
  }
}

void RoomService::SetMessageQueueRunning(bool running) {
  queueRunning_ = running;
  UpdateQueue();
}

// Two separate reasons can stop the queue: the game's own wish and a level load. Keeping them
// apart means the end of a load does not restart a queue the game has stopped.
void RoomService::UpdateQueue() {
  client_.SetMessageQueueRunning(queueRunning_ && !levelHold_);
}

// ---- Networked objects ----

std::optional<ObjectInfo> RoomService::TakeInstantiation() {
  auto info = std::move(instantiating_);
  // A moved-from optional still has a value. Without the reset, Spawn would believe that no view
  // took the record and would destroy the object.
  instantiating_.reset();
  return info;
}

// The first view to register an id keeps it. A second one is logged and not entered, so FindView
// goes on returning the first.
void RoomService::Register(NetworkView& view) {
  auto [it, added] = views_.emplace(view.ViewId(), &view);
  if (!added && it->second != &view) {
    app_.log().Error("view id " + std::to_string(view.ViewId()) + " of " +
                     view.gameObject().name() + " is already used by " +
                     it->second->gameObject().name());
  }
}

void RoomService::Unregister(NetworkView& view) {
  auto it = views_.find(view.ViewId());
  // The pointer is compared too, so that a duplicate which never got the id does not remove the
  // entry of the view that holds it.
  if (it != views_.end() && it->second == &view) views_.erase(it);
}

NetworkView* RoomService::FindView(int32_t viewId) const {
  auto it = views_.find(viewId);
  return it == views_.end() ? nullptr : it->second;
}

GameObject* RoomService::Spawn(const ObjectInfo& info) {
  if (FindView(info.viewId)) return &FindView(info.viewId)->gameObject();  // kept over a rejoin
  // Left here for the new object's view to collect through TakeInstantiation while the template is
  // being instantiated; this is how the view learns its record.
  instantiating_ = info;
  Vector3 position = info.position;
  Quaternion rotation = info.rotation;
  if (!position.IsFinite() || !rotation.IsFinite()) {
    // No peer's pose is a NaN or an infinity: the object comes, its pose does not.
    app_.log().Warning("object " + std::to_string(info.viewId) + " (" + info.templateName +
                       ") arrived with a pose that is not finite; placed at the origin");
    position = Vector3::Zero();
    rotation = Quaternion::Identity();
  }
  GameObject* object = app_.Instantiate(info.templateName, position, rotation);
  // A record still here means that no view collected it. It is cleared in either case, or the next
  // view to awake could take a record that is not its own.
  bool taken = !instantiating_.has_value();
  instantiating_.reset();
  if (object && !taken) {
    app_.log().Error("template " + info.templateName + " has no NetworkView");
    app_.Destroy(object);
    return nullptr;
  }
  return object;
}

GameObject* RoomService::Create(const std::string& templateName, Vector3 position,
                                Quaternion rotation, Value::Array data, bool roomObject) {
  // An id of 0 means none could be given, so nothing is created here or announced.
  int32_t viewId = client_.AllocateViewId();
  if (viewId == 0) {
    app_.log().Warning("cannot instantiate " + templateName + ": not in a room");
    return nullptr;
  }
  int32_t local = client_.LocalActor();
  // A room object carries 0 where a player object carries the local actor number; the actor number
  // after it is the local one in both cases.
  ObjectInfo info{viewId,   templateName,    position,
                  rotation, std::move(data), roomObject ? 0 : local,
                  local,    roomObject,      OwnershipMode::Fixed};
  // Spawned here before the room hears of it: a template that fails is never announced, and the
  // ownership mode can be read from the finished view.
  GameObject* object = Spawn(info);
  if (!object) return nullptr;
  info.ownership = object->GetComponent<NetworkView>()->ownership;  // the template's choice
  client_.Announce(info);
  return object;
}

GameObject* RoomService::Instantiate(const std::string& templateName, Vector3 position,
                                     Quaternion rotation, Value::Array data) {
  return Create(templateName, position, rotation, std::move(data), false);
}

GameObject* RoomService::InstantiateRoomObject(const std::string& templateName, Vector3 position,
                                               Quaternion rotation, Value::Array data) {
  if (!IsMasterClient()) {
    app_.log().Warning("only the master client creates room objects (" + templateName + ")");
    return nullptr;
  }
  return Create(templateName, position, rotation, std::move(data), true);
}

bool RoomService::Destroy(GameObject& object) {
  NetworkView* view = object.GetComponent<NetworkView>();
  if (!view) return false;
  // As the room rules: a scene view is the level's, whoever holds it now.
  if (InRoom() && !IsMasterClient() && (view->IsSceneView() || !view->IsMine())) {
    app_.log().Warning("cannot destroy " + object.name() +
                       (view->IsSceneView() ? ": a scene view, and this is not the master client"
                                            : ": neither owner nor master client"));
    return false;
  }
  // Outside a room there is nobody to tell, and the object is simply destroyed on this device.
  if (InRoom()) client_.Destroy(view->ViewId());
  app_.Destroy(&object);
  return true;
}

bool RoomService::DestroyAll() {
  if (!IsMasterClient()) return false;
  client_.DestroyAll();
  DestroyLocalObjects();
  return true;
}

// Removes the instantiated objects of all owners, not just this device's; scene views stay. They
// are collected first because Unregister erases from views_, which must not happen during the walk
// over it.
void RoomService::DestroyLocalObjects() {
  std::vector<NetworkView*> instantiated;
  for (auto& [id, view] : views_) {
    if (!view->IsSceneView()) instantiated.push_back(view);
  }
  for (NetworkView* v : instantiated)
    app_.Destroy(&v->gameObject());
}

bool RoomService::RemoveBufferedRpcs(NetworkView& view, const std::string& method) {
  return client_.RemoveBufferedRpcs(view.ViewId(), method);
}

// ---- Levels ----

bool RoomService::LoadLevel(const std::string& sceneName) {
  // A level the build list lacks is refused here, before the room tells the other peers
  // to load it too.
  if (app_.scenes().BuildIndexOf(sceneName) < 0) {
    app_.log().Error("room service: level " + sceneName + " is not in the build list");
    return false;
  }
  // Without automatic sync, or on a device that is not the master, the load stays local and the
  // room is not told.
  if (autoSync_ && IsMasterClient()) {
    client_.SetLevel(sceneName);
    DestroyLocalObjects();  // they went with the room's level, even one kept across loads
  }
  BeginLevelLoad(sceneName);
  return true;
}

bool RoomService::LoadLevel(int buildIndex) {
  const auto& list = app_.scenes().BuildList();
  if (buildIndex < 0 || buildIndex >= int(list.size())) {
    app_.log().Error("no scene with build index " + std::to_string(buildIndex));
    return false;
  }
  return LoadLevel(list[buildIndex]);
}

void RoomService::BeginLevelLoad(const std::string& level) {
  // Nothing is dispatched until the new level's objects exist.
  loadingLevel_ = level;
  levelHold_ = true;
  UpdateQueue();
  // When the load cannot start, no OnSceneLoaded will lift the hold, so it is lifted here;
  // otherwise the queue would stand still. A waiting snapshot is then applied to the scene as it
  // is.
  if (!app_.scenes().LoadScene(level)) {
    app_.log().Error("room service: level " + level + " could not be loaded");
    loadingLevel_.clear();
    levelHold_ = false;
    UpdateQueue();
    ApplySnapshot();
  }
}

void RoomService::OnSceneLoaded() {
  // Other scenes may finish loading in the meantime; only the awaited level, once it is the active
  // scene, ends the hold.
  if (!levelHold_ || app_.scenes().GetActiveScene().name != loadingLevel_) return;
  loadingLevel_.clear();
  levelHold_ = false;
  // The joined state goes in before the queue is released, so newer messages find the objects they
  // refer to. UpdateQueue reads the flags afresh, so a load that a target starts in between keeps
  // the queue held.
  ApplySnapshot();
  UpdateQueue();
}

void RoomService::SpawnSnapshotObjects() {
  // Reached both on arrival of the snapshot and from ApplySnapshot; the flag makes the second call
  // do nothing.
  if (!pendingSnapshot_ || snapshotSpawned_) return;
  snapshotSpawned_ = true;
  const RoomJoined& s = *pendingSnapshot_;
  // Scene views come with the level itself, so those the room has destroyed earlier must be
  // removed here as well.
  for (int32_t id : s.destroyedSceneViews) {
    if (NetworkView* v = FindView(id)) app_.Destroy(&v->gameObject());
  }
  // After a rejoin: objects kept from before that the room no longer has are gone.
  std::set<int32_t> live;
  for (const auto& o : s.objects)
    live.insert(o.viewId);
  // Example: the snapshot lists views 5 and 7 and this device still has 5 and 6. View 6 is
  // destroyed, 5 is kept by the early return in Spawn, and 7 is created.
  std::vector<NetworkView*> stale;
  for (auto& [id, view] : views_) {
    if (!view->IsSceneView() && !live.count(id)) stale.push_back(view);
  }
  for (NetworkView* v : stale)
    app_.Destroy(&v->gameObject());
  for (const auto& o : s.objects)
    Spawn(o);
}

void RoomService::ApplySnapshot() {
  if (!pendingSnapshot_) return;
  SpawnSnapshotObjects();
  if (!snapshotAnnounced_) return;  // the rest follows OnJoinedRoom
  // Taken out before any target is told: a target may leave, disconnect or load a level, and each
  // of these touches or applies pendingSnapshot_. Emptying it first also keeps the state from
  // being applied twice.
  RoomJoined s = std::move(*pendingSnapshot_);
  pendingSnapshot_.reset();
  NotifyJoinState();
  if (!InRoom()) return;  // a target left or disconnected while it was told
  // Buffered calls come last, when their views exist and the targets know the properties.
  for (const auto& call : s.bufferedCalls)
    OnRpc(call);
}

void RoomService::NotifyJoinState() {
  const RoomInfo* r = CurrentRoom();
  if (!r) return;
  // Properties and players are copied because a callback may change or leave the room, and the
  // data behind CurrentRoom would then shift under the walk. Empty sets are not reported.
  Properties roomProperties = r->CustomProperties();
  std::vector<Player> players;
  for (const auto& [number, p] : r->players) {
    if (!p.properties.empty()) players.push_back(p);
  }
  if (!roomProperties.empty()) {
    Notify([&](RoomCallbacks& t) { t.OnRoomPropertiesChanged(roomProperties); });
  }
  for (const Player& p : players) {
    // Checked for each player, so the round stops as soon as a target has left the room.
    if (!InRoom()) return;
    Notify([&](RoomCallbacks& t) { t.OnPlayerPropertiesChanged(p, p.properties); });
  }
}

// ---- What the client hears ----

void RoomService::OnConnectedToMaster() {
  Notify([](RoomCallbacks& t) { t.OnConnectedToMaster(); });
}

// Unlike OnLeftRoom, this leaves the instantiated objects standing: after a drop the device may
// rejoin, and SpawnSnapshotObjects then sorts out which of them still count.
void RoomService::OnDisconnected(DisconnectCause cause) {
  pendingSnapshot_.reset();
  Notify([&](RoomCallbacks& t) { t.OnDisconnected(cause); });
}

void RoomService::OnJoinedLobby() {
  Notify([](RoomCallbacks& t) { t.OnJoinedLobby(); });
}

void RoomService::OnRoomSnapshot(const RoomJoined& snapshot) {
  pendingSnapshot_ = snapshot;
  // A new snapshot starts both steps over, even when an earlier one was never fully applied.
  snapshotSpawned_ = snapshotAnnounced_ = false;
  // Objects come before OnJoinedRoom, whose targets may make objects of their own.
  if (autoSync_ && !snapshot.level.empty() &&
      app_.scenes().GetActiveScene().name != snapshot.level) {
    // The snapshot's objects wait for the level: spawned now, they would land in the scene that is
    // about to be replaced.
    BeginLevelLoad(snapshot.level);
  } else {
    // No level has to be loaded, so the objects can exist before OnJoinedRoom; properties and
    // buffered calls still wait for it.
    SpawnSnapshotObjects();
  }
}

void RoomService::OnJoinedRoom() {
  // Flags asked for in an earlier room must not be mixed into the first request made in this one.
  pendingOpen_.reset();
  pendingVisible_.reset();
  // Set before the targets are told, because one of them may call LoadLevel. If that load fails at
  // once, BeginLevelLoad calls ApplySnapshot, which needs the flag to go past the objects.
  snapshotAnnounced_ = true;
  Notify([](RoomCallbacks& t) { t.OnJoinedRoom(); });
  // The room's state once its level is in place: at once, or when the level a target
  // just asked for (or the room's level) has loaded.
  if (!levelHold_) ApplySnapshot();
}

void RoomService::OnCreateRoomFailed(ErrorCode code, const std::string& message) {
  Notify([&](RoomCallbacks& t) { t.OnCreateRoomFailed(code, message); });
}

void RoomService::OnJoinRoomFailed(ErrorCode code, const std::string& message) {
  Notify([&](RoomCallbacks& t) { t.OnJoinRoomFailed(code, message); });
}

void RoomService::OnJoinRandomFailed(ErrorCode code, const std::string& message) {
  Notify([&](RoomCallbacks& t) { t.OnJoinRandomFailed(code, message); });
}

void RoomService::OnLeftRoom() {
  pendingSnapshot_.reset();
  pendingOpen_.reset();
  pendingVisible_.reset();
  // Done before the notice, so targets are told after the room's objects have been given up for
  // destruction.
  DestroyLocalObjects();
  Notify([](RoomCallbacks& t) { t.OnLeftRoom(); });
}

void RoomService::OnPlayerEntered(const Player& p) {
  Notify([&](RoomCallbacks& t) { t.OnPlayerEntered(p); });
}

void RoomService::OnPlayerLeft(const Player& p) {
  Notify([&](RoomCallbacks& t) { t.OnPlayerLeft(p); });
}

void RoomService::OnMasterClientSwitched(const Player& p) {
  Notify([&](RoomCallbacks& t) { t.OnMasterClientSwitched(p); });
}

void RoomService::OnRoomPropertiesChanged(const Properties& changed) {
  Notify([&](RoomCallbacks& t) { t.OnRoomPropertiesChanged(changed); });
}

void RoomService::OnPlayerPropertiesChanged(const Player& p, const Properties& changed) {
  Notify([&](RoomCallbacks& t) { t.OnPlayerPropertiesChanged(p, changed); });
}

void RoomService::OnEvent(uint8_t code, const Value& payload, int32_t sender) {
  Notify([&](RoomCallbacks& t) { t.OnEventReceived(code, payload, sender); });
}

// A call for a view this device lacks is logged and dropped; it is not kept for a view that may
// appear later.
void RoomService::OnRpc(const RpcCall& call) {
  NetworkView* view = FindView(call.viewId);
  if (!view) {
    app_.log().Warning("remote call " + call.method + " for view " + std::to_string(call.viewId) +
                       ", which this device does not have");
    return;
  }
  view->Dispatch(call);
}

void RoomService::OnInstantiate(const ObjectInfo& info) {
  Spawn(info);
}

void RoomService::OnDestroy(int32_t viewId) {
  if (NetworkView* v = FindView(viewId)) app_.Destroy(&v->gameObject());
}

// The server decides requests for objects it knows the mode of; a scene view's request
// comes to the device acting for it, which answers as the view's mode says.
void RoomService::OnOwnershipRequested(int32_t viewId, int32_t requester) {
  NetworkView* v = FindView(viewId);
  // Only the device the view belongs to answers; on the others the request ends here.
  if (!v || !v->IsMine()) return;
  switch (v->ownership) {
    case OwnershipMode::Fixed:
      return;
    case OwnershipMode::Takeover:
      v->TransferOwnership(requester);
      return;
    case OwnershipMode::Request:
      // Nothing is granted here: the targets decide, and if none of them transfers the view, the
      // owner stays as it was.
      Notify([&](RoomCallbacks& t) { t.OnOwnershipRequested(*v, requester); });
      return;
  }
}

void RoomService::OnOwnershipTransferred(int32_t viewId, int32_t, int32_t oldOwner) {
  if (NetworkView* v = FindView(viewId)) {
    Notify([&](RoomCallbacks& t) { t.OnOwnershipTransferred(*v, oldOwner); });
  }
}

void RoomService::OnOwnershipFailed(int32_t viewId, int32_t owner) {
  if (NetworkView* v = FindView(viewId)) {
    Notify([&](RoomCallbacks& t) { t.OnOwnershipFailed(*v, owner); });
  }
}

void RoomService::OnViewSync(int32_t viewId, int32_t sender, const Value::Array& data) {
  NetworkView* v = FindView(viewId);
  // Dropped without a log line, unlike a remote call, since streams are written again at every
  // interval.
  if (!v) return;
  ViewStream stream(false, data, sender);
  v->ReadStream(stream);
}

// The master started a level (perhaps the one this device plays, afresh): the room's
// objects went with the level before, and the scene's views start anew.
void RoomService::OnLevelChanged(const std::string& level) {
  // Happens with automatic sync off as well: the room's objects are gone for everybody, though
  // this device then stays in its scene.
  DestroyLocalObjects();
  if (autoSync_) BeginLevelLoad(level);
}

// Only logged; no callback target is told of a refusal that arrives this way.
void RoomService::OnOperationFailed(MessageId op, ErrorCode code, const std::string& message) {
  app_.log().Warning(std::string("room service refused ") + MessageName(op) + ": " +
                     ErrorCodeName(code) + ": " + message);
}

}  // namespace egress::room
