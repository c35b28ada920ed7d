#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/App.h"
#include "platform/room/RoomCallbacks.h"
#include "platform/room/RoomClient.h"

namespace egress::room {

class NetworkView;
class OfflineRoom;

// The room service of one App: the game's connection to rooms. It owns the client,
// pumps it once per frame before components update (so every callback, remote call and
// event runs on the App's main thread, in arrival order), creates networked objects from
// templates, routes remote calls to network views, writes and reads view streams, follows
// the level the master client loads, and runs offline rooms inside the device.
class RoomService : public RoomClientListener {
 public:
  explicit RoomService(App& app);
  ~RoomService() override;
  static RoomService& Of(App& app) { return app.Service<RoomService>(); }

  RoomClient& Client() { return client_; }
  const RoomClient& Client() const { return client_; }
  // A transport to use instead of UDP (tests use the simulated network); not owned.
  void UseTransport(ClientTransport* transport);

  // ---- Callbacks ----
  void AddCallbackTarget(RoomCallbacks& target);
  void RemoveCallbackTarget(RoomCallbacks& target);

  // ---- Connection ----
  void SetNickName(const std::string& name) { client_.SetNickName(name); }
  const std::string& NickName() const { return client_.NickName(); }
  void SetAppSettings(const AppSettings& settings) { client_.SetAppSettings(settings); }
  void SetFixedRegion(const std::string& region);
  bool ConnectUsingSettings();
  bool ConnectToRegion(const std::string& region);
  // Ends the connection; from offline mode it also leaves offline mode, so the next
  // connect goes online.
  void Disconnect();
  bool ReconnectAndRejoin();
  bool RejoinRoom(const std::string& name) { return client_.RejoinRoom(name); }
  void SetKeepAliveInBackground(int32_t ms) { client_.SetKeepAliveInBackground(ms); }
  // Offline: no socket; a room server inside the device, the local client its master.
  // Switching on connects at once (OnConnectedToMaster runs before this returns);
  // switching off, or Disconnect, ends the offline connection.
  void SetOfflineMode(bool offline);
  bool OfflineMode() const { return offline_ != nullptr; }

  // ---- Rooms ----
  bool JoinLobby() { return client_.JoinLobby(); }
  bool CreateRoom(const std::string& name, const RoomOptions& o) {
    return client_.CreateRoom(name, o);
  }
  bool JoinRoom(const std::string& name) { return client_.JoinRoom(name); }
  bool JoinOrCreateRoom(const std::string& name, const RoomOptions& o) {
    return client_.JoinOrCreateRoom(name, o);
  }
  bool JoinRandomRoom(const Properties& expected, int32_t expectedMaxPlayers = 0) {
    return client_.JoinRandomRoom(expected, expectedMaxPlayers);
  }
  bool LeaveRoom(bool becomeInactive = false) { return client_.LeaveRoom(becomeInactive); }
  // With an expected value, a compare-and-set; with `done`, the answer (see RoomClient).
  // `done` may run after the caller is gone: capture a weak handle, not `this` (or use
  // IncrementRoomProperty, which does).
  bool SetRoomProperties(const Properties& p, const Properties& expected = {},
                         PropertyWriteDone done = {}) {
    return client_.SetRoomProperties(p, expected, std::move(done));
  }
  bool SetPlayerProperties(const Properties& p, const Properties& expected = {},
                           PropertyWriteDone done = {}) {
    return client_.SetPlayerProperties(p, expected, std::move(done));
  }
  bool RaiseEvent(uint8_t code, const Value& payload, EventReceivers receivers,
                  const Value::IntArray& targets = {}) {
    return client_.RaiseEvent(code, payload, receivers, targets);
  }
  bool SetMasterClient(int32_t actor) { return client_.SetMasterClient(actor); }
  bool SetRoomOpen(bool open);
  bool SetRoomVisible(bool visible);

  // ---- Networked objects ----
  // A player object from a template (removed when its owner leaves for good).
  GameObject* Instantiate(const std::string& templateName, Vector3 position, Quaternion rotation,
                          Value::Array data = {});
  // A room object (stays when its creator leaves); the master client only.
  GameObject* InstantiateRoomObject(const std::string& templateName, Vector3 position,
                                    Quaternion rotation, Value::Array data = {});
  // Destroys a networked object on every peer (its owner or the master only).
  bool Destroy(GameObject& object);
  // Every networked object of the room (the master only).
  bool DestroyAll();
  bool RemoveBufferedRpcs(NetworkView& view, const std::string& method = {});
  NetworkView* FindView(int32_t viewId) const;

  // ---- Levels ----
  // Peers follow the level the master loads, and joiners load it before the room's
  // objects and buffered calls are applied.
  void SetAutomaticallySyncScene(bool on) { autoSync_ = on; }
  bool AutomaticallySyncScene() const { return autoSync_; }
  // Loads a level; on the master with automatic sync, every peer follows.
  bool LoadLevel(const std::string& sceneName);
  bool LoadLevel(int buildIndex);

  // ---- Delivery ----
  // While off, received messages wait undispatched; on again, they run in arrival order.
  void SetMessageQueueRunning(bool running);
  bool IsMessageQueueRunning() const { return queueRunning_; }
  void SendAllOutgoingCommands() { client_.SendOutgoingCommands(); }
  // View streams per second.
  void SetSerializationRate(double perSecond) { serializationInterval_ = 1.0 / perSecond; }

  // ---- Queries ----
  bool IsConnected() const { return client_.IsConnected(); }
  bool InLobby() const { return client_.InLobby(); }
  bool InRoom() const { return client_.InRoom(); }
  bool IsMasterClient() const { return client_.IsMasterClient(); }
  const RoomInfo* CurrentRoom() const { return client_.CurrentRoom(); }
  // The current room, or after a drop the one this device was in, as it last knew it (its
  // players, master and owners), kept for the game to decide on (a rejoin) until a room is
  // joined, Disconnect is called or ForgetLastRoom. NetworkView::IsMine answers from it.
  const RoomInfo* LastRoom() const { return client_.LastRoom(); }
  void ForgetLastRoom() { client_.ForgetLastRoom(); }
  const Player* LocalPlayer() const { return client_.LocalPlayer(); }
  const std::string& CloudRegion() const { return client_.CloudRegion(); }
  // The shared clock: seconds on the server's monotonic clock, as this device estimates it.
  double ServerTime() const;
  int RoundTripMs() const { return client_.RoundTripMs(); }
  ClientState State() const { return client_.State(); }
  PeerState GetPeerState() const { return client_.GetPeerState(); }

  // The device went to the background or came back (told at once, not at the next
  // frame: a paused device runs no frames).
  void OnApplicationPause(bool paused);

  // Used by NetworkView.
  void Register(NetworkView& view);
  void Unregister(NetworkView& view);
  // The object being created for a room object record, taken by its view's Awake.
  std::optional<ObjectInfo> TakeInstantiation();

 private:
  // RoomClientListener
  void OnConnectedToMaster() override;
  void OnDisconnected(DisconnectCause cause) override;
  void OnJoinedLobby() override;
  void OnRoomSnapshot(const RoomJoined& snapshot) override;
  void OnJoinedRoom() override;
  void OnCreateRoomFailed(ErrorCode code, const std::string& message) override;
  void OnJoinRoomFailed(ErrorCode code, const std::string& message) override;
  void OnJoinRandomFailed(ErrorCode code, const std::string& message) override;
  void OnLeftRoom() override;
  void OnPlayerEntered(const Player& p) override;
  void OnPlayerLeft(const Player& p) override;
  void OnMasterClientSwitched(const Player& p) override;
  void OnRoomPropertiesChanged(const Properties& changed) override;
  void OnPlayerPropertiesChanged(const Player& p, const Properties& changed) override;
  void OnEvent(uint8_t code, const Value& payload, int32_t sender) override;
  void OnRpc(const RpcCall& call) override;
  void OnInstantiate(const ObjectInfo& info) override;
  void OnDestroy(int32_t viewId) override;
  void OnOwnershipRequested(int32_t viewId, int32_t requester) override;
  void OnOwnershipTransferred(int32_t viewId, int32_t newOwner, int32_t oldOwner) override;
  void OnOwnershipFailed(int32_t viewId, int32_t owner) override;
  void OnViewSync(int32_t viewId, int32_t sender, const Value::Array& stream) override;
  void OnLevelChanged(const std::string& level) override;
  void OnOperationFailed(MessageId op, ErrorCode code, const std::string& message) override;

  template <class F>
  void Notify(F&& f);
  void Frame();
  void WriteStreams(double now);
  GameObject* Spawn(const ObjectInfo& info);
  GameObject* Create(const std::string& templateName, Vector3 position, Quaternion rotation,
                     Value::Array data, bool roomObject);
  void SpawnSnapshotObjects();
  void ApplySnapshot();
  void NotifyJoinState();
  void BeginLevelLoad(const std::string& level);
  void OnSceneLoaded();
  void UpdateQueue();
  void DestroyLocalObjects();
  double Now() const { return app_.Time().realtime; }
  void WatchPause();
  ClientTransport* OnlineTransport();

  App& app_;
  RoomClient client_;
  std::unique_ptr<ClientTransport> udp_;
  ClientTransport* injected_ = nullptr;
  std::unique_ptr<OfflineRoom> offline_;
  int hook_ = 0;
  bool watchingPause_ = false;
  uint64_t pauseToken_ = 0;
  // Room flags asked for in this room and perhaps not yet echoed.
  std::optional<bool> pendingOpen_, pendingVisible_;
  uint64_t sceneLoadedToken_ = 0;
  std::vector<RoomCallbacks*> targets_;
  std::map<int32_t, NetworkView*> views_;
  std::optional<ObjectInfo> instantiating_;
  // The joined room's state, applied once its level is in place.
  std::optional<RoomJoined> pendingSnapshot_;
  bool snapshotSpawned_ = false;    // its objects exist
  bool snapshotAnnounced_ = false;  // OnJoinedRoom has run
  std::string loadingLevel_;
  bool autoSync_ = false;
  bool queueRunning_ = true;
  bool levelHold_ = false;
  bool background_ = false;
  double serializationInterval_ = 0.1;
  double nextStreams_ = 0;
};

}  // namespace egress::room
