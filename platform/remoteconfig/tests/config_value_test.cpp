/*
 * Checks the value type that holds one configuration entry: how each kind reads as a double, a
 * long, a bool and a string, where numbers are cut or held at a limit, what makes two values
 * equal, and how a value is shown in a log line. The conversions sit in one table whose rows are
 * read in all four ways.
 */
#include "platform/remoteconfig/ConfigValue.h"

#include <gtest/gtest.h>

#include <limits>

namespace egress::remoteconfig {
namespace {

// A value and what each of the four reads must give for it.
struct Conversion {
  ConfigValue value;
  double asDouble;
  int64_t asLong;
  bool asBool;
  std::string asString;
};

// Every kind read as every type, as the game's typed reads see it.
TEST(ConfigValue, ReadsConvertBetweenKinds) {
  // 2^40 does not fit in 32 bits, so a read that narrowed it would show.
  const int64_t big = int64_t(1) << 40;
  // A string reads as a number only if the whole text is a finite one: "2.5" gives 2 as a long,
  // while "6 players", "inf" and "nan" give 0. As a bool it is true for "true" or a number other
  // than 0, and "TRUE" is neither. A float prints in its short form, 0.1, though as a double it is
  // slightly more.
  const std::vector<Conversion> rows = {
      {ConfigValue(), 0.0, 0, false, ""},
      {ConfigValue(true), 1.0, 1, true, "true"},
      {ConfigValue(false), 0.0, 0, false, "false"},
      {ConfigValue(int32_t(4)), 4.0, 4, true, "4"},
      {ConfigValue(int32_t(0)), 0.0, 0, false, "0"},
      {ConfigValue(big), double(big), big, true, "1099511627776"},
      {ConfigValue(3.5f), 3.5, 3, true, "3.5"},
      {ConfigValue(-2.75), -2.75, -2, true, "-2.75"},  // cut toward zero
      {ConfigValue(0.1f), double(0.1f), 0, true, "0.1"},
      {ConfigValue("true"), 0.0, 0, true, "true"},
      {ConfigValue("false"), 0.0, 0, false, "false"},
      {ConfigValue("6"), 6.0, 6, true, "6"},
      {ConfigValue("2.5"), 2.5, 2, true, "2.5"},
      {ConfigValue("0"), 0.0, 0, false, "0"},
      {ConfigValue("six"), 0.0, 0, false, "six"},
      {ConfigValue("6 players"), 0.0, 0, false, "6 players"},
      {ConfigValue("inf"), 0.0, 0, false, "inf"},
      {ConfigValue("nan"), 0.0, 0, false, "nan"},
      {ConfigValue("TRUE"), 0.0, 0, false, "TRUE"},
      {ConfigValue(""), 0.0, 0, false, ""},
  };
  for (const Conversion& row : rows) {
    SCOPED_TRACE(Describe(row.value));
    EXPECT_EQ(row.value.AsDouble(), row.asDouble);
    EXPECT_EQ(row.value.AsLong(), row.asLong);
    EXPECT_EQ(row.value.AsBool(), row.asBool);
    EXPECT_EQ(row.value.AsString(), row.asString);
  }
}

// A float outside the 64-bit range would be undefined to cast; it is held at the ends.
TEST(ConfigValue, FloatsBeyondTheIntegerRangeSaturate) {
  EXPECT_EQ(ConfigValue(1e300).AsLong(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(ConfigValue(-1e300).AsLong(), std::numeric_limits<int64_t>::min());
  // The largest 64-bit integer is about 9.22e18, so this lies just beyond it.
  EXPECT_EQ(ConfigValue(9.3e18f).AsLong(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(ConfigValue("1e30").AsLong(), std::numeric_limits<int64_t>::max());
  // NaN is near neither end of the range, so it reads as 0.
  EXPECT_EQ(ConfigValue(std::numeric_limits<double>::quiet_NaN()).AsLong(), 0);
}

TEST(ConfigValue, KindsStayDistinct) {
  EXPECT_EQ(ConfigValue(int32_t(4)).Kind(), ConfigKind::Int);
  EXPECT_EQ(ConfigValue(int64_t(4)).Kind(), ConfigKind::Long);
  EXPECT_EQ(ConfigValue(4.0f).Kind(), ConfigKind::Float);
  EXPECT_EQ(ConfigValue("4").Kind(), ConfigKind::String);
  // The kind is part of equality: a 32-bit 4 and a 64-bit 4 differ although they read alike.
  EXPECT_NE(ConfigValue(int32_t(4)), ConfigValue(int64_t(4)));
  EXPECT_TRUE(ConfigValue(4.0).IsNumber());
  EXPECT_FALSE(ConfigValue("4").IsNumber());
  EXPECT_FALSE(ConfigValue(true).IsNumber());
}

// Server text in a log line cannot break the line or flood it.
TEST(ConfigValue, DescribeKeepsServerTextPrintable) {
  EXPECT_EQ(Describe(ConfigValue(int32_t(6))), "int 6");
  // The line break and the escape character each become one "?".
  EXPECT_EQ(Describe(ConfigValue("a\nb\x1b")), "string \"a?b?\"");
  std::string shown = Describe(ConfigValue(std::string(5000, 'x')));
  // 5000 characters are cut to fewer than 60, and the dots inside the closing quote show that
  // something is gone.
  EXPECT_LT(shown.size(), 60u);
  EXPECT_TRUE(shown.ends_with("...\""));
}

}  // namespace
}  // namespace egress::remoteconfig
