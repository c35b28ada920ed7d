/*
 * Checks that a Value is read strictly by its own type, with no conversion between number kinds,
 * and that the property helpers follow the same rule for keys that hold another type or are
 * absent. The merge test adds the rule that a null value deletes a key instead of being stored.
 */
#include "platform/room/Value.h"

#include <gtest/gtest.h>

namespace egress::room {
namespace {

// Every typed getter reads the type's zero unless the value holds exactly that type.
TEST(Value, TypedGettersReadZeroForOtherKinds) {
  // Each sample with a getter below differs from that getter's zero, so a getter that returned
  // zero for its own type would fail too. The null and the quaternion have no getter here and must
  // read as zero through all of them.
  const std::vector<Value> values = {Value(),
                                     Value(true),
                                     Value(uint8_t(7)),
                                     Value(int32_t(3)),
                                     Value(int64_t(1) << 40),
                                     Value(2.5f),
                                     Value(4.25),
                                     Value("eu"),
                                     Value(Vector3(1, 2, 3)),
                                     Value(Quaternion(0, 1, 0, 0)),
                                     Value(Value::Array{Value(1)}),
                                     Value(Value::IntArray{4, 5})};
  for (const Value& v : values) {
    SCOPED_TRACE(Describe(v));
    EXPECT_EQ(v.AsBool(), v.Type() == ValueType::Bool);
    EXPECT_EQ(v.AsByte(), v.Type() == ValueType::Byte ? 7 : 0);
    EXPECT_EQ(v.AsInt(), v.Type() == ValueType::Int ? 3 : 0);
    // 1 << 40 needs more than 32 bits, so a getter that narrowed it would fail.
    EXPECT_EQ(v.AsLong(), v.Type() == ValueType::Long ? int64_t(1) << 40 : 0);
    EXPECT_EQ(v.AsFloat(), v.Type() == ValueType::Float ? 2.5f : 0.0f);
    EXPECT_EQ(v.AsDouble(), v.Type() == ValueType::Double ? 4.25 : 0.0);
    EXPECT_EQ(v.AsString(), v.Type() == ValueType::String ? "eu" : "");
    EXPECT_EQ(v.AsVector3(), v.Type() == ValueType::Vector3 ? Vector3(1, 2, 3) : Vector3());
    EXPECT_EQ(v.AsArray().size(), v.Type() == ValueType::Array ? 1u : 0u);
    EXPECT_EQ(v.AsIntArray().size(), v.Type() == ValueType::IntArray ? 2u : 0u);
  }
}

TEST(Value, PropertyReadsAndMerge) {
  Properties props{{"Scene", Value(5)}, {"PlayerSpeed", Value(1.5f)}, {"st", Value(12.5)}};
  EXPECT_EQ(GetInt(props, "Scene"), 5);
  EXPECT_EQ(GetFloat(props, "Scene"), 0.0f);        // an int asked for as float
  EXPECT_EQ(GetDouble(props, "PlayerSpeed"), 0.0);  // a float asked for as double
  EXPECT_EQ(GetInt(props, "missing"), 0);
  EXPECT_FALSE(GetBool(props, "missing"));

  // The null removes Scene and RedKey is new, so the size goes 3 - 1 + 1 = 3.
  MergeProperties(props, {{"Scene", Value()}, {"RedKey", Value(true)}});
  EXPECT_EQ(props.count("Scene"), 0u);
  EXPECT_TRUE(GetBool(props, "RedKey"));
  EXPECT_EQ(props.size(), 3u);
}

}  // namespace
}  // namespace egress::room
