#pragma once

#include <string_view>

// Text that arrives from peers: MessagePack strings must be well-formed UTF-8.
namespace egress::room {

// Well-formed UTF-8: no stray continuation byte, no overlong form, no surrogate, nothing
// past U+10FFFF, no sequence cut short.
bool IsUtf8(std::string_view text);

}  // namespace egress::room
