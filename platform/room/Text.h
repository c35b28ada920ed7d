#pragma once

#include <string>
#include <string_view>

// Text that arrives from peers: MessagePack strings must be well-formed UTF-8, and what the
// server writes into its logs must not carry a peer's line breaks or terminal controls.
namespace egress::room {

// Well-formed UTF-8: no stray continuation byte, no overlong form, no surrogate, nothing
// past U+10FFFF, no sequence cut short.
bool IsUtf8(std::string_view text);

// The text with everything that could break or forge a log line written as an escape:
// control characters (C0, DEL, C1), the line and paragraph separators and bytes that are
// not UTF-8 become \xNN or \uNNNN, and the backslash itself becomes "\\".
std::string Printable(std::string_view text);

}  // namespace egress::room
