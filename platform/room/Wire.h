#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/room/Messages.h"
#include "platform/room/WireStream.h"

namespace egress::room {

using Bytes = std::vector<uint8_t>;

// A message on the wire: a MessagePack array whose first element is the message id,
// followed by the message's fields. Array fields found in `packed` are written from there.
template <class M>
Bytes Encode(const M& message, const PackedArrays* packed = nullptr) {
  msgpack::sbuffer buffer(EncodeBufferBytes);
  WriteStream writer(buffer, packed);
  auto& m = const_cast<M&>(message);  // the write stream only reads the fields
  CountStream counter;
  m.Serialize(counter);
  writer.Packer().pack_array(static_cast<uint32_t>(counter.count + 1));
  writer.Packer().pack_uint8(static_cast<uint8_t>(MessageIdOf<M>::value));
  m.Serialize(writer);
  const auto* data = reinterpret_cast<const uint8_t*>(buffer.data());
  return Bytes(data, data + buffer.size());
}

// An array as a WriteStream writes it, for PackedArrays.
Bytes Pack(const Value::Array& array);

struct Decoded {
  AnyMessage message;  // std::monostate when decoding failed
  std::string error;   // names what is wrong
  bool ok() const { return error.empty(); }
};

// Decodes one message, checking each field; never throws.
Decoded Decode(std::span<const uint8_t> bytes);

// The id of a decoded message (0 for std::monostate).
uint8_t IdOf(const AnyMessage& message);

// A message as the side that reads it takes it: ToServer on a server, ToClient on a
// client. Anything else is refused with an error that names it: bytes that do not decode,
// an id that is not in the table, a message of the other direction.
template <class Messages>
struct Received {
  std::optional<Messages> message;  // empty when refused
  std::string error;
};
template <class Messages>
Received<Messages> DecodeAs(std::span<const uint8_t> bytes);
extern template Received<ToServer> DecodeAs<ToServer>(std::span<const uint8_t>);
extern template Received<ToClient> DecodeAs<ToClient>(std::span<const uint8_t>);

}  // namespace egress::room
