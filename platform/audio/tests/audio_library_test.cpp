/*
 * Loads small JSON tables into an AudioLibrary and checks both what can be found afterwards and
 * what was logged. Each test writes its text to a temporary audio.json through the fixture's Load,
 * and the captured log shows whether an entry was accepted silently or left out with a line. Bad
 * sound groups run as a parameterized suite, one entry at a time beside a good clip, while bad
 * clips share one file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/audio/AudioLibrary.h"
#include "platform/engine/Log.h"
#include "platform/engine/tests/TestSupport.h"

namespace egress::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The library is given the log when it is made, so log must stay declared before it. Capture
// starts in the constructor, so a test sees every line its own loads cause.
class AudioLibraryTest : public ::testing::Test {
 protected:
  AudioLibraryTest() : library(log) { log.StartCapture(); }
  bool Load(const std::string& text) { return library.Load(dir.Write("audio.json", text)); }
  TempDir dir;
  Log log;
  AudioLibrary library;
};

// The group names trap2, which has no clip entry, and still loads without a log line: loading does
// not hold group members against the clip table.
TEST_F(AudioLibraryTest, ReadsClipsAndSoundGroups) {
  ASSERT_TRUE(Load(R"({
    "clips": {"doorOpen": {"file": "sounds/door_open.ogg", "length": 1.25},
              "trap1": {"length": 0.5}},
    "soundGroups": {"TrapSnap": {"clips": ["trap1", "trap2"], "volume": 0.8,
                                 "minDistance": 2, "maxDistance": 30}}})"));
  const AudioClip* door = library.FindClip("doorOpen");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->file, "sounds/door_open.ogg");
  EXPECT_EQ(door->length, 1.25);
  const SoundGroup* trap = library.FindSoundGroup("TrapSnap");
  ASSERT_NE(trap, nullptr);
  EXPECT_THAT(trap->clips, ElementsAre("trap1", "trap2"));
  EXPECT_EQ(trap->volume, 0.8f);
  EXPECT_EQ(trap->minDistance, 2.0f);
  EXPECT_EQ(trap->maxDistance, 30.0f);
  EXPECT_TRUE(log.Captured().empty());
}

// The second lookup of the same name must return the same default length without adding a line, so
// a misspelt clip played often does not flood the log.
TEST_F(AudioLibraryTest, AnUnknownClipLastsTheDefaultAndIsReportedOnce) {
  library.AddClip({"known", "", 2.5});
  EXPECT_EQ(library.LengthOf("known"), 2.5);
  EXPECT_EQ(library.LengthOf("typo"), AudioLibrary::UnknownClipLength);
  EXPECT_EQ(library.LengthOf("typo"), AudioLibrary::UnknownClipLength);
  ASSERT_EQ(log.Captured().size(), 1u);
  EXPECT_THAT(log.Captured()[0], HasSubstr("Unknown audio clip 'typo'"));
}

// A missing file gives false but logs nothing, so a game without sounds starts quietly.
TEST_F(AudioLibraryTest, AMissingFileIsAnEmptyLibrary) {
  EXPECT_FALSE(library.Load(dir.path() / "absent.json"));
  EXPECT_EQ(library.FindClip("doorOpen"), nullptr);
  EXPECT_TRUE(log.Captured().empty());
}

struct BadEntry {
  const char* json;
  const char* message;
};

// GoogleTest finds this by name and prints the JSON of a failing case instead of the struct's raw
// bytes.
void PrintTo(const BadEntry& b, std::ostream* out) {
  *out << b.json;
}

class AudioLibraryBadEntry : public AudioLibraryTest,
                             public ::testing::WithParamInterface<BadEntry> {};

TEST_P(AudioLibraryBadEntry, IsLeftOutWithALineNamingFileAndEntryAndTheRestIsKept) {
  // The case's text becomes further members of the top-level object, after a clip that must
  // survive whatever is wrong with them.
  std::string text = std::string(R"({"clips": {"good": {"length": 1}}, )") + GetParam().json + "}";
  ASSERT_TRUE(Load(text));
  EXPECT_NE(library.FindClip("good"), nullptr);
  // Exactly one line is expected, so the case with "extra" also shows that an unknown top-level
  // key is passed over in silence.
  ASSERT_EQ(log.Captured().size(), 1u);
  EXPECT_THAT(log.Captured()[0], HasSubstr("audio.json: "));
  EXPECT_THAT(log.Captured()[0], HasSubstr(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, AudioLibraryBadEntry,
    ::testing::Values(
        BadEntry{R"("soundGroups": {"G": {"clips": []}})", "soundGroups 'G': needs a non-empty"},
        BadEntry{R"("soundGroups": {"G": {"clips": ["a"], "volume": 2}})",
                 "\"volume\" must be a number from 0 to 1"},
        BadEntry{R"("soundGroups": {"G": {"clips": ["a"], "minDistance": 9, "maxDistance": 3}})",
                 "\"maxDistance\" is below"},
        BadEntry{R"("soundGroups": {"G": {"clips": [3]}})", "must hold clip names"},
        BadEntry{R"("soundGroups": [1, 2])", "\"soundGroups\" must be an object"},
        BadEntry{R"("extra": 1, "soundGroups": {"G": "trap1"})", "soundGroups 'G': must be an"}));

TEST_F(AudioLibraryTest, BrokenClipsAndAFileThatIsNoObjectAreReported) {
  ASSERT_TRUE(Load(R"({"clips": {"a": {"file": "x.ogg"}, "b": {"length": -1},
                                 "c": {"length": 1, "file": 7}}})"));
  EXPECT_EQ(library.FindClip("a"), nullptr);
  EXPECT_EQ(library.FindClip("b"), nullptr);
  EXPECT_EQ(library.FindClip("c"), nullptr);
  // Three bad clips give three lines, in the order a, b, c: one fault does not hide the next.
  ASSERT_EQ(log.Captured().size(), 3u);
  EXPECT_THAT(log.Captured()[0], HasSubstr("clips 'a': needs a \"length\""));
  EXPECT_THAT(log.Captured()[1], HasSubstr("clips 'b': \"length\" must be a number"));
  EXPECT_THAT(log.Captured()[2], HasSubstr("clips 'c': \"file\" must be a string"));
  log.ClearCaptured();
  // Load still returns true for text that does not parse. The result tells that there was a file
  // to read, not that its content was good; only the log tells that.
  ASSERT_TRUE(Load("[1, 2"));
  EXPECT_THAT(log.Captured(), ElementsAre(HasSubstr("not a JSON object")));
}

}  // namespace
}  // namespace egress::testing
