/*
 * Ties a component's view id to the room client. Awake takes any pending instantiation data and
 * registers the view with the room service, which then finds it for incoming calls and streams.
 * Outgoing calls and ownership requests go through the service's client under viewId, and a
 * received call fans out by method name to the handlers stored by Accept. Handlers and observers
 * are kept with weak references to their components, so a destroyed component is skipped rather
 * than called.
 */
#include "platform/room/NetworkView.h"

#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/room/RoomService.h"

template <>
struct egress::EnumNames<egress::room::OwnershipMode> {
  static constexpr std::pair<std::string_view, egress::room::OwnershipMode> items[] = {
      {"Fixed", egress::room::OwnershipMode::Fixed},
      {"Takeover", egress::room::OwnershipMode::Takeover},
      {"Request", egress::room::OwnershipMode::Request}};
};

namespace egress::room {

EGRESS_REGISTER_COMPONENT(NetworkView) {
  fields.Field("viewId", &NetworkView::viewId, 0, ViewIdsPerActor - 1)
      .Field("ownership", &NetworkView::ownership);
}

RoomService& NetworkView::Service() const {
  return RoomService::Of(app());
}

void NetworkView::Awake() {
  // Bind has to run before the test below because it supplies the viewId of an instantiated
  // object. A view placed in a level gets no data here and keeps its field value; one whose id is
  // still 0 stays unregistered.
  if (auto info = Service().TakeInstantiation()) Bind(*info);
  if (viewId > 0) {
    Service().Register(*this);
    registered_ = true;
  }
}

void NetworkView::OnDestroy() {
  // The flag keeps a view that never registered, such as one with id 0, from being unregistered.
  if (registered_) Service().Unregister(*this);
  registered_ = false;
}

void NetworkView::Bind(const ObjectInfo& info) {
  viewId = info.viewId;
  creator_ = info.creator;
  roomObject_ = info.isRoomObject;
  data_ = info.data;
}

bool NetworkView::IsMine() const {
  const RoomClient& client = Service().Client();
  return !client.LastRoom() || client.IsMine(viewId);
}

int32_t NetworkView::OwnerActorNumber() const {
  return Service().Client().OwnerOf(viewId);
}

int32_t NetworkView::ControllerActorNumber() const {
  const RoomInfo* room = Service().Client().LastRoom();
  if (room == nullptr) return 0;
  const int32_t owner = OwnerActorNumber();
  const Player* p = room->Find(owner);
  // With owner 3 inactive and master 1 the answer is 1; once 3 is active again it is 3. An owner
  // of 0 means the room owns the view.
  return owner == 0 || p == nullptr || p->isInactive ? room->masterClient : owner;
}

void NetworkView::Rpc(const std::string& method, RpcTarget target, Value::Array args) {
  if (!Service().Client().SendRpc(viewId, method, target, args)) {
    log().Warning("remote call " + method + " on view " + std::to_string(viewId) +
                  " not sent: not in a room");
  }
}

void NetworkView::RpcTo(const std::string& method, int32_t actor, Value::Array args) {
  if (!Service().Client().SendRpc(viewId, method, RpcTarget::ToPlayer, args, actor)) {
    log().Warning("remote call " + method + " to actor " + std::to_string(actor) + " not sent");
  }
}

void NetworkView::Accept(Component& receiver, const std::string& method, Handler handler) {
  methods_.emplace(method, Accepted{receiver.weak_from_this(), std::move(handler)});
}

void NetworkView::AcceptFromController(Component& receiver, const std::string& method,
                                       Handler handler) {
  // The controller is looked up when the call arrives, not when the handler is added, so the check
  // follows later changes of owner or master.
  Accept(receiver, method, [this, method, handler = std::move(handler)](const RpcContext& c) {
    if (c.Sender() != ControllerActorNumber()) {
      log().Warning("remote call " + method + " on view " + std::to_string(viewId) + " (" +
                    gameObject().name() + ") from actor " + std::to_string(c.Sender()) +
                    ", who does not act for it, refused");
      return;
    }
    handler(c);
  });
}

bool NetworkView::Dispatch(const RpcCall& call) {
  auto [first, last] = methods_.equal_range(call.method);
  // The handlers are copied out before the first one runs, so an Accept made inside a handler
  // takes effect from the next call.
  std::vector<Handler> handlers;
  for (auto it = first; it != last; ++it) {
    if (!it->second.receiver.expired()) handlers.push_back(it->second.handler);
  }
  if (handlers.empty()) {
    log().Warning("remote call " + call.method + " has no receiver on view " +
                  std::to_string(viewId) + " (" + gameObject().name() + ")");
    return false;
  }
  RpcContext context{call};
  for (auto& h : handlers)
    h(context);
  return true;
}

void NetworkView::Observe(Component& observer, std::function<void(ViewStream&)> serialize) {
  observers_.push_back({observer.weak_from_this(), std::move(serialize)});
}

// Observers run in the order of their Observe calls, and that order is the layout of the stream.
// Peers must therefore register the same observers in the same order.
void NetworkView::WriteStream(ViewStream& stream) {
  for (auto& o : observers_) {
    if (!o.component.expired()) o.serialize(stream);
  }
}

void NetworkView::ReadStream(ViewStream& stream) {
  // Both directions share one walk; each callback asks the stream's IsWriting whether to send or
  // receive.
  WriteStream(stream);
}

void NetworkView::TransferOwnership(int32_t actor) {
  Service().Client().TransferOwnership(viewId, actor);
}

void NetworkView::RequestOwnership() {
  Service().Client().RequestOwnership(viewId);
}

}  // namespace egress::room
