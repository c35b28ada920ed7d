#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace egress::roomserver {

// A user's secret token as the server holds it: the 32 hex digits a client presents,
// packed into 16 bytes. A user is known by it in several places (its connections, its
// identity, its address's list, its actor, the rooms it made): packed, none of them takes
// an allocation. All zeros is no token.
struct Token {
  std::array<uint8_t, 16> bytes{};

  // The token of 32 lowercase hex digits; none for anything else.
  static std::optional<Token> FromHex(const std::string& hex);
  std::string Hex() const;
  bool Empty() const { return *this == Token{}; }
  auto operator<=>(const Token&) const = default;
};

}  // namespace egress::roomserver
