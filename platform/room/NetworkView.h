#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/room/Messages.h"

namespace egress::room {

class RoomService;

// A remote call as the receiving method sees it.
struct RpcContext {
  const RpcCall& call;
  const Value::Array& Args() const { return call.args; }
  int32_t Sender() const { return call.sender; }
  double ServerTime() const { return call.serverTime; }
};

// The periodic stream of a view: the owner writes values, the others read them in the
// same order.
class ViewStream {
 public:
  explicit ViewStream(bool writing, Value::Array data = {}, int32_t sender = 0)
      : writing_(writing), data_(std::move(data)), sender_(sender) {}
  bool IsWriting() const { return writing_; }
  void Send(Value value) { data_.push_back(std::move(value)); }
  // The next value, or null when none is left.
  Value Receive() { return next_ < data_.size() ? data_[next_++] : Value(); }
  size_t Count() const { return data_.size(); }
  int32_t Sender() const { return sender_; }
  const Value::Array& Data() const { return data_; }

 private:
  bool writing_;
  Value::Array data_;
  int32_t sender_;
  size_t next_ = 0;
};

// Reads a remote-call argument as a C++ parameter type; a missing argument or one of
// another kind reads as that type's zero.
template <class T>
T ArgAs(const Value& v) {
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, bool>)
    return v.AsBool();
  else if constexpr (std::is_same_v<D, uint8_t>)
    return v.AsByte();
  else if constexpr (std::is_same_v<D, int32_t>)
    return v.AsInt();
  else if constexpr (std::is_same_v<D, int64_t>)
    return v.AsLong();
  else if constexpr (std::is_same_v<D, float>)
    return v.AsFloat();
  else if constexpr (std::is_same_v<D, double>)
    return v.AsDouble();
  else if constexpr (std::is_same_v<D, std::string>)
    return v.AsString();
  else if constexpr (std::is_same_v<D, Vector3>)
    return v.AsVector3();
  else if constexpr (std::is_same_v<D, Quaternion>)
    return v.AsQuaternion();
  else if constexpr (std::is_same_v<D, Value::Array>)
    return v.AsArray();
  else if constexpr (std::is_same_v<D, Value::IntArray>)
    return v.AsIntArray();
  else if constexpr (std::is_same_v<D, Value>)
    return v;
  else
    static_assert(sizeof(D) == 0, "no conversion from a boxed value to this type");
}

// The networked identity of a scene object: a view id (1..999 for views placed in a
// level, allocated by the room service for instantiated objects), an owner, remote calls
// dispatched by method name to the components of its object that accept them, and the
// periodic stream of the components it observes.
class NetworkView : public Component {
 public:
  int32_t viewId = 0;  // scene setting for a view placed in a level
  OwnershipMode ownership = OwnershipMode::Fixed;

  int32_t ViewId() const { return viewId; }
  bool IsSceneView() const { return viewId > 0 && viewId < ViewIdsPerActor; }
  // This device acts for the view: it owns it, or it is the master and the room owns it.
  // After a drop, the last room's owner and master answer (until the game rejoins or
  // gives the room up); outside any room every view is this device's.
  bool IsMine() const;
  int32_t OwnerActorNumber() const;
  // The player who acts for the view: its owner while in the room, else (a room object, or
  // an owner who left or dropped) the master client; 0 outside a room.
  int32_t ControllerActorNumber() const;
  int32_t CreatorActorNumber() const { return creator_; }
  bool IsRoomObject() const { return roomObject_; }
  const Value::Array& InstantiationData() const { return data_; }

  // Sends a remote call to this view on the peers chosen by the target.
  void Rpc(const std::string& method, RpcTarget target, Value::Array args = {});
  // To one player (by actor number).
  void RpcTo(const std::string& method, int32_t actor, Value::Array args = {});

  using Handler = std::function<void(const RpcContext&)>;
  // A component of this object accepts calls of a method; several may accept one name.
  void Accept(Component& receiver, const std::string& method, Handler handler);
  template <class T, class... A>
  void Accept(T* receiver, const std::string& method, void (T::*fn)(A...)) {
    Accept(*receiver, method, [receiver, fn](const RpcContext& c) {
      CallWith(receiver, fn, c, std::index_sequence_for<A...>{});
    });
  }
  // Accepts a method only from the player who acts for the view (ControllerActorNumber):
  // a call from anyone else is refused with a log line that names the sender.
  void AcceptFromController(Component& receiver, const std::string& method, Handler handler);
  // Runs a received call; false (and a log line) when no component accepts it.
  bool Dispatch(const RpcCall& call);

  // A component writes (as owner) or reads its part of the view's stream.
  void Observe(Component& observer, std::function<void(ViewStream&)> serialize);
  bool HasObservers() const { return !observers_.empty(); }
  void WriteStream(ViewStream& stream);
  void ReadStream(ViewStream& stream);

  void TransferOwnership(int32_t actor);
  void RequestOwnership();

  // Set by the room service when it creates the object (ownership stays the template's).
  void Bind(const ObjectInfo& info);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  template <class T, class... A, size_t... I>
  static void CallWith(T* receiver, void (T::*fn)(A...), const RpcContext& c,
                       std::index_sequence<I...>) {
    const auto& args = c.Args();
    static const Value None;
    (receiver->*fn)(ArgAs<A>(I < args.size() ? args[I] : None)...);
  }
  RoomService& Service() const;

  struct Accepted {
    std::weak_ptr<Component> receiver;
    Handler handler;
  };
  struct Observer {
    std::weak_ptr<Component> component;
    std::function<void(ViewStream&)> serialize;
  };
  std::multimap<std::string, Accepted> methods_;
  std::vector<Observer> observers_;
  int32_t creator_ = 0;
  bool roomObject_ = false;
  bool registered_ = false;
  Value::Array data_;
};

}  // namespace egress::room
