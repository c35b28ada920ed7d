/*
 * Converts a token between its 16 packed bytes and its text, high digit first, so that Hex gives
 * back what FromHex read.
 */
#include "platform/roomserver/Token.h"

namespace egress::roomserver {

namespace {

int Digit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<Token> Token::FromHex(const std::string& hex) {
  Token token;
  // Checked first, so that index 2 * i + 1 below stays inside the text.
  if (hex.size() != 2 * token.bytes.size()) return std::nullopt;
  for (size_t i = 0; i < token.bytes.size(); ++i) {
    int high = Digit(hex[2 * i]), low = Digit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // "a7" gives 10 << 4 | 7 = 167.
    token.bytes[i] = uint8_t(high << 4 | low);
  }
  return token;
}

std::string Token::Hex() const {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(2 * bytes.size());
  for (uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

}  // namespace egress::roomserver
