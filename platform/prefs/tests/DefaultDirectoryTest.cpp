/*
 * Sets the three environment variables to chosen values and checks which folder DefaultDirectory
 * derives from them. The variables belong to the whole process, so the fixture records them before
 * a test and restores them after it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/prefs/PreferenceStore.h"

namespace egress::prefs {
namespace {

namespace fs = std::filesystem;

// `saved` is filled in this order, and TearDown pairs the two by index.
constexpr const char* Variables[] = {"EGRESS_DATA_DIR", "XDG_DATA_HOME", "HOME"};

// Puts the three variables back as they were, whatever a case did to them.
class DefaultDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : Variables) {
      const char* value = std::getenv(name);
      // Unset and empty are kept apart, so that TearDown removes a variable that did not exist
      // instead of leaving it empty.
      saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < saved.size(); ++i)
      Set(Variables[i], saved[i]);
  }
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  std::vector<std::optional<std::string>> saved;
};

TEST_F(DefaultDirectoryTest, FollowsTheEnvironmentInOrder) {
  struct Case {
    const char* name;
    std::optional<std::string> egress, xdg, home;
    fs::path expected;
  };
  const std::vector<Case> cases = {
      {"own variable first", "/data/egress-own", "/xdg", "/home/a", "/data/egress-own"},
      {"own variable alone", "/data/own", std::nullopt, std::nullopt, "/data/own"},
      {"empty own variable is unset", "", "/xdg", "/home/a", "/xdg/egress"},
      {"xdg data home", std::nullopt, "/xdg/share", "/home/a", "/xdg/share/egress"},
      {"empty xdg", std::nullopt, "", "/home/a", "/home/a/.local/share/egress"},
      {"relative xdg is ignored", std::nullopt, "rel/share", "/home/a",
       "/home/a/.local/share/egress"},
      {"home", std::nullopt, std::nullopt, "/home/b", "/home/b/.local/share/egress"},
  };
  // Each case sets or clears all three variables, so nothing carries over from the case before.
  for (const auto& c : cases) {
    Set("EGRESS_DATA_DIR", c.egress);
    Set("XDG_DATA_HOME", c.xdg);
    Set("HOME", c.home);
    EXPECT_EQ(PreferenceStore::DefaultDirectory(), c.expected) << c.name;
  }
}

TEST_F(DefaultDirectoryTest, WithoutHomeFallsBackToTheAccountsHomeFolder) {
  Set("EGRESS_DATA_DIR", std::nullopt);
  Set("XDG_DATA_HOME", std::nullopt);
  Set("HOME", std::nullopt);
  // The account's home differs between machines, so the test checks just that the path is absolute
  // and ends in share/egress.
  const fs::path found = PreferenceStore::DefaultDirectory();
  EXPECT_TRUE(found.is_absolute()) << found;
  EXPECT_EQ(found.filename(), "egress");
  EXPECT_EQ(found.parent_path().filename(), "share");
}

}  // namespace
}  // namespace egress::prefs
