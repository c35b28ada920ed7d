/*
 * Checks the two steps a fetched document goes through: ParseDocument turns the text into typed
 * values or refuses it whole, and LeaveOutMismatches then drops single keys whose value does not
 * fit the default. The first step fails with one error for the document, the second returns one
 * problem for each key it dropped. Tables hold the refusals and the accepted pairings.
 */
#include "platform/remoteconfig/ConfigDocument.h"

#include <gtest/gtest.h>

namespace egress::remoteconfig {
namespace {

TEST(ConfigDocument, ReadsEveryKindOfValue) {
  std::string error;
  auto values = ParseDocument(R"({"version": 3, "values": {
      "MaxPlayers": 6, "EnemySpeed": 6.5, "IsAccessible": true, "Region": "eu",
      "Negative": -3, "Huge": 18446744073709551615, "Whole": 2.0}})",
                              error);
  ASSERT_TRUE(values) << error;
  EXPECT_EQ(values->size(), 7u);
  // Equality also compares the kind, so this shows that integers are read as 64-bit ones.
  EXPECT_EQ(values->at("MaxPlayers"), ConfigValue(int64_t(6)));
  EXPECT_EQ(values->at("EnemySpeed"), ConfigValue(6.5));
  EXPECT_EQ(values->at("IsAccessible"), ConfigValue(true));
  EXPECT_EQ(values->at("Region"), ConfigValue("eu"));
  EXPECT_EQ(values->at("Negative"), ConfigValue(int64_t(-3)));
  // Beyond the signed range the integer is kept as a float, not wrapped to a negative.
  EXPECT_EQ(values->at("Huge").Kind(), ConfigKind::Double);
  // The text is 2^64 - 1, about 1.845e19, so the bound shows that the size survived and not just
  // the kind.
  EXPECT_GT(values->at("Huge").AsDouble(), 1.8e19);
  // The decimal point decides the kind, even where the number is whole.
  EXPECT_EQ(values->at("Whole").Kind(), ConfigKind::Double);
}

// An empty "values" object is accepted, unlike a document that has none: the size check tells a
// good empty result from a refusal.
TEST(ConfigDocument, EmptyValuesAreAValidDocument) {
  std::string error;
  auto values = ParseDocument(R"({"values": {}})", error);
  ASSERT_TRUE(values) << error;
  EXPECT_TRUE(values->empty());
}

// A document that must be refused, with a piece of the error that tells the reason.
struct Refusal {
  std::string name;
  std::string text;
  std::string errorFragment;
};

// Puts `depth` arrays inside one another under the key "A"; the brackets balance, so only the
// depth is at fault.
std::string Nested(int depth) {
  return R"({"values": {"A": )" + std::string(depth, '[') + std::string(depth, ']') + "}}";
}

TEST(ConfigDocument, RefusesDocumentsThatCannotBeUsed) {
  // Limits small enough for short rows to cross: a 17-byte key against 16, the 9 bytes of
  // "eu-west-1" against 8, four values against three. The 3000-byte string breaks both the string
  // and the document limit, and the expected error shows that the document's size is reported.
  DocumentLimits limits;
  limits.maxBytes = 2000;
  limits.maxKeys = 3;
  limits.maxKeyBytes = 16;
  limits.maxStringBytes = 8;
  const std::vector<Refusal> rows = {
      {"not JSON", R"({"values": {"MaxPlayers": 6)", "not valid JSON"},
      {"empty", "", "not valid JSON"},
      {"trailing text", R"({"values": {}} x)", "not valid JSON"},
      {"an array", R"([1, 2])", "not a JSON object"},
      {"no values", R"({"MaxPlayers": 6})", "no object \"values\""},
      {"values not an object", R"({"values": [6]})", "no object \"values\""},
      {"null value", R"({"values": {"MaxPlayers": null}})", "\"MaxPlayers\" holds null"},
      {"object value", R"({"values": {"MaxPlayers": {"n": 6}}})", "\"MaxPlayers\" holds object"},
      {"array value", R"({"values": {"MaxPlayers": [6]}})", "\"MaxPlayers\" holds array"},
      {"too deep", Nested(50), "nested deeper than 8"},
      {"too large", R"({"values": {"A": ")" + std::string(3000, 'x') + "\"}}", "larger than 2000"},
      {"too many keys", R"({"values": {"A": 1, "B": 2, "C": 3, "D": 4}})", "more than 3 values"},
      {"long key", R"({"values": {"ABCDEFGHIJKLMNOPQ": 1}})", "longer than 16 bytes"},
      {"empty key", R"({"values": {"": 1}})", "is empty"},
      {"long string", R"({"values": {"Region": "eu-west-1"}})", "longer than 8 bytes"},
      {"bad UTF-8", "{\"values\": {\"A\": \"\xff\"}}", "not valid JSON"},
  };
  for (const Refusal& row : rows) {
    SCOPED_TRACE(row.name);
    std::string error;
    EXPECT_FALSE(ParseDocument(row.text, error, limits));
    EXPECT_NE(error.find(row.errorFragment), std::string::npos) << error;
  }
}

// A fetched value, the default it meets, and whether the key stays.
struct TypeCase {
  ConfigValue fetched;
  ConfigValue defaultValue;
  bool accepted;
};

// A value of another family than its key's default is left out; the other keys stay.
TEST(ConfigDocument, FetchedValuesMustMatchTheirDefaultsFamily) {
  // The families are numbers, bools and strings. Integers and floats of either width stand in for
  // one another, but the string "6" does not pass for a number, although AsLong() would read it as
  // 6.
  const std::vector<TypeCase> rows = {
      {ConfigValue(int64_t(6)), ConfigValue(int32_t(4)), true},
      {ConfigValue(6.5), ConfigValue(int32_t(4)), true},  // a number for a number
      {ConfigValue(int64_t(7)), ConfigValue(6.0f), true},
      {ConfigValue(true), ConfigValue(false), true},
      {ConfigValue("eu"), ConfigValue("us"), true},
      {ConfigValue("six"), ConfigValue(int32_t(4)), false},
      {ConfigValue("6"), ConfigValue(int32_t(4)), false},
      {ConfigValue("true"), ConfigValue(false), false},
      {ConfigValue(int64_t(1)), ConfigValue(false), false},
      {ConfigValue(true), ConfigValue(2.0f), false},
      {ConfigValue(int64_t(1)), ConfigValue("us"), false},
  };
  for (const TypeCase& row : rows) {
    SCOPED_TRACE(Describe(row.fetched) + " for " + Describe(row.defaultValue));
    // "Other" has no default and must come through in every row, whatever happens to "Key".
    ConfigValues fetched = {{"Other", ConfigValue("x")}, {"Key", row.fetched}};
    // Changes `fetched` in place and returns a line for each key taken out.
    std::vector<std::string> problems = LeaveOutMismatches(fetched, {{"Key", row.defaultValue}});
    EXPECT_EQ(fetched.count("Key"), row.accepted ? 1u : 0u);
    EXPECT_EQ(fetched.at("Other"), ConfigValue("x"));
    if (row.accepted) {
      EXPECT_TRUE(problems.empty());
    } else {
      // Stops the test here on a wrong count, since the next check reads problems[0].
      ASSERT_EQ(problems.size(), 1u);
      EXPECT_NE(problems[0].find("key \"Key\" holds " + Describe(row.fetched)), std::string::npos)
          << problems[0];
    }
  }
}

TEST(ConfigDocument, EveryMismatchIsNamedAndKeysWithoutDefaultsMayHoldAnything) {
  ConfigValues fetched = {{"Motd", ConfigValue("hello")},
                          {"Flag", ConfigValue(true)},
                          {"MaxPlayers", ConfigValue("six")},
                          {"IsAccessible", ConfigValue(int64_t(1))},
                          {"EnemySpeed", ConfigValue(7.5)}};
  std::vector<std::string> problems =
      LeaveOutMismatches(fetched, {{"MaxPlayers", ConfigValue(int32_t(4))},
                                   {"IsAccessible", ConfigValue(false)},
                                   {"EnemySpeed", ConfigValue(6.0f)}});
  // Of five keys two clash, a string for a number and an integer for a bool. The number 7.5 fits
  // its float default, and "Motd" and "Flag" have no default to clash with.
  EXPECT_EQ(problems.size(), 2u);
  EXPECT_EQ(fetched, (ConfigValues{{"Motd", ConfigValue("hello")},
                                   {"Flag", ConfigValue(true)},
                                   {"EnemySpeed", ConfigValue(7.5)}}));
}

}  // namespace
}  // namespace egress::remoteconfig
