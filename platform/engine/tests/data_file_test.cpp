/*
 * Checks DataFile through a small reader written the way a real one would be: parse, refuse
 * unknown keys, read the required members, then the optional ones. Reads do not stop at a fault;
 * they add to the problem list of the file, which ReadThing returns at the end. The tests compare
 * that list and the values left in Thing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/DataFile.h"
#include "platform/engine/tests/TestSupport.h"

namespace egress::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A reader of a small table: {"name": text, "size": number, "parts": [{"id": number}],
// "tags"?: [text], "open"?: bool}.
struct Thing {
  std::string name;
  int size = 0;
  std::vector<int> parts;
  std::vector<std::string> tags;
  bool open = false;
};

std::vector<std::string> ReadThing(const std::string& text, Thing& out) {
  DataFile file = DataFile::Parse(text, "thing.json", 2);
  // Without a usable top-level object there are no members to read, so the parse problems are the
  // whole answer.
  if (!file.ok()) return file.problems();
  DataNode root = file.Root();
  // "format" is listed although ReadThing never reads it; otherwise a file that states its format
  // would be reported for an unknown key.
  root.OnlyKeys({"format", "name", "size", "parts", "tags", "open"});
  root.Read("name", out.name);
  root.Read("size", out.size);
  for (const DataNode& part : root.Member("parts").Elements()) {
    int id = 0;
    // The id is kept only if it was read, so a bad element adds a problem and not a stray 0 to the
    // parts.
    if (part.Read("id", id)) out.parts.push_back(id);
  }
  root.ReadOptional("tags", out.tags);
  root.ReadOptional("open", out.open);
  return file.problems();
}

TEST(DataFile, ASoundFileReadsWithOptionalMembersLeftAsTheyAre) {
  Thing t;
  // Set to the opposite of the default, so that a read which reset absent members would show.
  t.open = true;
  // 2147483647 is the largest 32-bit int and must pass; the fault table below holds 4294967296,
  // which would become 0 if cut to 32 bits.
  EXPECT_THAT(ReadThing(R"({"format": 2, "name": "crate", "size": -3,
                            "parts": [{"id": 1}, {"id": 2147483647}]})",
                        t),
              ElementsAre());
  EXPECT_EQ(t.name, "crate");
  EXPECT_EQ(t.size, -3);
  EXPECT_THAT(t.parts, ElementsAre(1, 2147483647));
  EXPECT_TRUE(t.open) << "an absent optional member leaves the value alone";
}

TEST(DataFile, EachFaultIsNamedWithTheFileAndThePathOfTheValue) {
  // Members without the outer braces, so that a case can put "format" in front or an extra key
  // behind and still form one object.
  const std::string good = R"("name": "crate", "size": 3, "parts": [{"id": 1}])";
  struct Case {
    const char* what;
    std::string text;
    const char* problem;
  } cases[] = {
      {"not JSON", "{\"name\": ", "thing.json: malformed JSON at byte"},
      {"a list at the top", "[1, 2]", "thing.json: expected an object at the top"},
      {"a newer format", "{\"format\": 3, " + good + "}",
       "thing.json: format 3 is newer than this build reads (up to 2)"},
      {"a missing member", R"({"name": "crate", "parts": []})",
       "thing.json: size: missing; expected a whole number"},
      {"a fraction", R"({"name": "crate", "size": 2.5, "parts": []})",
       "thing.json: size: expected a whole number, not 2.5"},
      {"past int", R"({"name": "crate", "size": 4294967296, "parts": []})",
       "thing.json: size: expected a whole number, not 4294967296"},
      {"an empty text", R"({"name": "", "size": 1, "parts": []})",
       "thing.json: name: expected a non-empty text, not \"\""},
      {"a text for a number in a list",
       R"({"name": "crate", "size": 1, "parts": [{"id": 1}, {"id": "two"}]})",
       "thing.json: parts[1].id: expected a whole number, not \"two\""},
      {"an object for a list", R"({"name": "crate", "size": 1, "parts": {}})",
       "thing.json: parts: expected a list, not {}"},
      {"an unknown key", "{" + good + R"(, "colour": "red"})",
       "thing.json: unknown key \"colour\""},
      {"a number among texts", "{" + good + R"(, "tags": ["a", 7]})",
       "thing.json: tags[1]: expected a non-empty text, not 7"},
      {"a text for a flag", "{" + good + R"(, "open": "yes"})",
       "thing.json: open: expected true or false, not \"yes\""},
  };
  for (const Case& c : cases) {
    Thing t;
    std::vector<std::string> problems = ReadThing(c.text, t);
    // ASSERT, because front() on an empty list is undefined.
    ASSERT_FALSE(problems.empty()) << c.what;
    // Only the first problem is compared, and as a substring, since the malformed JSON message
    // goes on with a position.
    EXPECT_THAT(problems.front(), HasSubstr(c.problem)) << c.what;
  }
}

TEST(DataFile, AMissingFileIsNamedAndHasNothingToRead) {
  TempDir dir;
  DataFile file = DataFile::Read(dir.path() / "absent.json", 1);
  ASSERT_EQ(file.problems().size(), 1u);
  EXPECT_THAT(file.problems()[0], HasSubstr("absent.json: cannot be read"));
  // Root() may be called on a file that failed to load; it gives a node that does not exist.
  EXPECT_FALSE(file.Root().Exists());
  DataFile moved = std::move(file);
  EXPECT_FALSE(moved.ok()) << "the problems move with the file";
}

}  // namespace
}  // namespace egress::testing
