// The wire decoder on arbitrary bytes: it never crashes, and whatever it accepts
// encodes again to something it accepts as the same message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/room/Wire.h"

using namespace egress::room;

namespace {

Bytes Reencode(const AnyMessage& message) {
  return std::visit(
      [](const auto& m) -> Bytes {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return {};
        } else {
          return Encode(m);
        }
      },
      message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Decoded first = Decode(std::span<const uint8_t>(data, size));
  if (!first.ok()) return 0;
  Bytes again = Reencode(first.message);
  Decoded second = Decode(again);
  if (!second.ok() || IdOf(second.message) != IdOf(first.message)) std::abort();
  // The second decode lost nothing of the first: both encode alike.
  if (Reencode(second.message) != again) std::abort();
  return 0;
}
