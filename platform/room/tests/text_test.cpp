/*
 * Checks two table-driven text functions: IsUtf8, which accepts or rejects a whole string, and
 * Printable, which turns any string, well-formed or not, into one that fits on a log line.
 */
#include "platform/room/Text.h"

#include <gtest/gtest.h>

#include <vector>

namespace egress::room {
namespace {

// Strings on the wire are MessagePack strings, which must be well-formed UTF-8.
TEST(Text, Utf8IsWellFormedOrNot) {
  struct Case {
    const char* what;
    std::string text;
    bool valid;
  };
  // The overlong cases all spell U+002F in more bytes than it needs: c0 af carries the bits 00000
  // 101111, which is 0x2F. The surrogate is U+D800, and f4 90 80 80 would be 0x110000, one past
  // the limit. The last literal is split because "\xc3a" would read as a single hex escape.
  std::vector<Case> cases = {
      {"empty", "", true},
      {"ascii", "Granny", true},
      {"two bytes", "Zo\xc3\xab", true},
      {"three bytes", "\xe2\x82\xac", true},
      {"four bytes", "\xf0\x9f\x98\x80", true},
      {"largest code point", "\xf4\x8f\xbf\xbf", true},
      {"stray continuation", "a\x80", false},
      {"not a lead byte", "\xff", false},
      {"overlong slash", "\xc0\xaf", false},
      {"overlong three bytes", "\xe0\x80\xaf", false},
      {"overlong four bytes", "\xf0\x80\x80\xaf", false},
      {"surrogate", "\xed\xa0\x80", false},
      {"past U+10FFFF", "\xf4\x90\x80\x80", false},
      {"cut short", "ok\xe2\x82", false},
      {"lead without continuation",
       "\xc3"
       "a",
       false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsUtf8(c.text), c.valid) << c.what;
}

// A log line keeps a peer's text readable but never breaks on it.
TEST(Text, PrintableEscapesWhatCouldBreakALine) {
  struct Case {
    std::string text;
    std::string printed;
  };
  std::vector<Case> cases = {
      {"Zo\xc3\xab (\xe2\x82\xac 5)", "Zo\xc3\xab (\xe2\x82\xac 5)"},
      {"a\nb\rc\td", "a\\x0Ab\\x0Dc\\x09d"},
      {std::string("nul\0", 4), "nul\\x00"},
      {"\x1b[2Jclear", "\\x1B[2Jclear"},
      {"del\x7f", "del\\x7F"},
      {"next line\xc2\x85", "next line\\u0085"},
      {"line\xe2\x80\xa8paragraph\xe2\x80\xa9", "line\\u2028paragraph\\u2029"},
      {"broken\xff\xc0\xaf", "broken\\xFF\\xC0\\xAF"},
      {"cut\xe2\x82", "cut\\xE2\\x82"},
      {"back\\x0A", "back\\\\x0A"},  // a literal escape cannot pass for one
  };
  for (const Case& c : cases)
    EXPECT_EQ(Printable(c.text), c.printed) << c.printed;
}

}  // namespace
}  // namespace egress::room
