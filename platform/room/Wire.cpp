/*
 * Turns packed bytes into typed messages and names the reason when it cannot. Decode unpacks the
 * bytes into a MessagePack tree, picks the message type by the id in the first element and lets
 * ReadAs fill it through a ReadStream. DecodeAs then narrows the result to the messages one side
 * accepts. The tree lives in a zone held by DecodeScratch, which must outlast the reading of the
 * fields.
 */
#include "platform/room/Wire.h"

#include <optional>

namespace egress::room {

namespace {

template <class M>
Decoded ReadAs(const msgpack::object& root) {
  Decoded out;
  M message;
  ReadStream reader(root, MessageName(MessageIdOf<M>::value));
  // The id element was read by the caller; skip it.
  uint8_t id = 0;
  reader.Byte(id, 0, 255, "id");
  // Finish runs only after Serialize has succeeded, and refuses elements left over. On either
  // failure the message in out stays std::monostate.
  if (!message.Serialize(reader) || !reader.Finish()) {
    out.error = reader.error();
    return out;
  }
  out.message = std::move(message);
  return out;
}

// What a message decodes into before its fields are read: one zone per thread, emptied
// after each message (down to its first chunk), where a zone of its own cost every message
// two allocations, one of 8 KiB. A decode within a decode gets a zone of its own.
class DecodeScratch {
 public:
  // nested_ must take the old busy_ before the body sets it: false for the outermost decode, true
  // for one inside it.
  DecodeScratch() : nested_(busy_) {
    busy_ = true;
    if (nested_) own_.emplace();
  }
  ~DecodeScratch() {
    if (!nested_) shared_.clear();
    // Puts back what the constructor found, so the end of a nested decode leaves the shared zone
    // marked busy for the outer one.
    busy_ = nested_;
  }
  DecodeScratch(const DecodeScratch&) = delete;
  DecodeScratch& operator=(const DecodeScratch&) = delete;
  msgpack::zone& Zone() { return own_ ? *own_ : shared_; }

 private:
  static thread_local msgpack::zone shared_;
  static thread_local bool busy_;
  bool nested_;
  std::optional<msgpack::zone> own_;
};

thread_local msgpack::zone DecodeScratch::shared_;
thread_local bool DecodeScratch::busy_ = false;

}  // namespace

Bytes Pack(const Value::Array& array) {
  msgpack::sbuffer buffer(EncodeBufferBytes);
  WriteStream(buffer).WriteArray(array);
  const auto* data = reinterpret_cast<const uint8_t*>(buffer.data());
  return Bytes(data, data + buffer.size());
}

const char* MessageName(MessageId id) {
  switch (id) {
#define EGRESS_ROOM_NAME(id, name) \
  case MessageId::name:            \
    return #name;
    EGRESS_ROOM_MESSAGES(EGRESS_ROOM_NAME)
#undef EGRESS_ROOM_NAME
  }
  return "unknown";
}

uint8_t IdOf(const AnyMessage& message) {
  return std::visit(
      [](const auto& m) -> uint8_t {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return 0;
        } else {
          return static_cast<uint8_t>(MessageIdOf<T>::value);
        }
      },
      message);
}

Decoded Decode(std::span<const uint8_t> bytes) {
  Decoded failed;
  if (bytes.empty()) {
    failed.error = "empty message";
    return failed;
  }
  // Destroyed only after ReadAs has built its result, so the objects root points to stay valid
  // while the fields are copied out.
  DecodeScratch scratch;
  msgpack::object root;
  try {
    std::size_t offset = 0;
    msgpack::unpack_limit limit(MaxWireArray, MaxWireMap, MaxWireString, MaxWireString,
                                MaxWireString, MaxWireDepth);
    root = msgpack::unpack(scratch.Zone(), reinterpret_cast<const char*>(bytes.data()),
                           bytes.size(), offset, nullptr, nullptr, limit);
    // Unpacking stops at the end of the first object: 10 bytes used of 12 give "2 bytes after the
    // message".
    if (offset != bytes.size()) {
      failed.error = std::to_string(bytes.size() - offset) + " bytes after the message";
      return failed;
    }
  } catch (const std::exception& e) {
    failed.error = std::string("not MessagePack: ") + e.what();
    return failed;
  }
  // The size test keeps the read of element 0 below within the array.
  if (root.type != msgpack::type::ARRAY || root.via.array.size == 0) {
    failed.error = "message is not an array starting with an id";
    return failed;
  }
  const msgpack::object& idObject = root.via.array.ptr[0];
  if (idObject.type != msgpack::type::POSITIVE_INTEGER || idObject.via.u64 > 255) {
    failed.error = "message id is not a byte";
    return failed;
  }
  switch (static_cast<MessageId>(idObject.via.u64)) {
#define EGRESS_ROOM_READ(id, name) \
  case MessageId::name:            \
    return ReadAs<name>(root);
    EGRESS_ROOM_MESSAGES(EGRESS_ROOM_READ)
#undef EGRESS_ROOM_READ
  }
  failed.error = "unknown message id " + std::to_string(idObject.via.u64);
  return failed;
}

template <class Messages>
Received<Messages> DecodeAs(std::span<const uint8_t> bytes) {
  Decoded decoded = Decode(bytes);
  Received<Messages> out;
  if (!decoded.ok()) {
    out.error = "malformed message: " + decoded.error;
    return out;
  }
  std::visit(
      [&](auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (IsOneOf<M, Messages>) {
          out.message.emplace(std::in_place_type<M>, std::move(m));
        } else if constexpr (!std::is_same_v<M, std::monostate>) {
          MessageId id = MessageIdOf<M>::value;
          out.error = std::string("unexpected message ") + MessageName(id) +
                      (IsClientMessage(id) ? ", which only a client sends"
                                           : ", which only the server sends");
        }
      },
      decoded.message);
  return out;
}

// The template's body is only in this file, so a further message set needs its own line here and
// in the header.
template Received<ToServer> DecodeAs<ToServer>(std::span<const uint8_t>);
template Received<ToClient> DecodeAs<ToClient>(std::span<const uint8_t>);

}  // namespace egress::room
