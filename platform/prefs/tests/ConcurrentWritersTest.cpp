#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/tests/PrefsTestSupport.h"

namespace egress::prefs {
namespace {

using testing::ErrorLog;
using testing::OptionsFor;
using testing::SpawnChild;
using testing::TestFolder;
using testing::WaitForChild;

constexpr int KeysPerWriter = 300;

// A child's verdict: 0 when its store reported nothing, the lines on stderr otherwise.
int Verdict(const ErrorLog& log) {
  for (const auto& line : log.lines)
    std::fprintf(stderr, "child: %s\n", line.c_str());
  return log.lines.empty() ? 0 : 1;
}

std::string WriterKey(char writer, int i) {
  return std::string(1, writer) + std::to_string(i);
}

TEST(ConcurrentWritersTest, TwoProcessesSavingAtOnceLoseNothing) {
  TestFolder folder;
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  auto startWriter = [&](char writer) {
    return SpawnChild([&, writer] {
      close(gate[1]);
      char ignored;
      (void)read(gate[0], &ignored, 1);  // returns when the parent closes the gate
      ErrorLog log;
      // Both open the not yet existing database at the same moment, too.
      PreferenceStore store(OptionsFor(folder.Path(), log));
      for (int i = 0; i < KeysPerWriter; ++i) {
        store.SaveInt(WriterKey(writer, i), i * 3 + 1);
        store.SaveString("shared", WriterKey(writer, i));
        store.SaveFloat(WriterKey(writer, i), static_cast<float>(i) / 8.0f, "h");
      }
      return Verdict(log);
    });
  };
  const int first = startWriter('A');
  const int second = startWriter('B');
  close(gate[0]);
  close(gate[1]);
  ASSERT_EQ(WaitForChild(first), 0);
  ASSERT_EQ(WaitForChild(second), 0);

  ErrorLog log;
  PreferenceStore store(OptionsFor(folder.Path(), log));
  for (char writer : {'A', 'B'}) {
    for (int i = 0; i < KeysPerWriter; ++i) {
      ASSERT_EQ(store.LoadInt(WriterKey(writer, i), -1), i * 3 + 1) << WriterKey(writer, i);
      ASSERT_EQ(store.LoadFloat(WriterKey(writer, i), -1.0f, "h"), static_cast<float>(i) / 8.0f);
    }
  }
  const std::string shared = store.LoadString("shared", "");
  EXPECT_TRUE(shared == WriterKey('A', KeysPerWriter - 1) ||
              shared == WriterKey('B', KeysPerWriter - 1))
      << "the shared key holds " << shared << ", not either writer's last save";
  EXPECT_TRUE(log.lines.empty());
}

std::string BaselineKey(int round, int i) {
  return "base" + std::to_string(round) + "-" + std::to_string(i);
}

void SaveBaseline(PreferenceStore& store, int round) {
  for (int i = 0; i < 50; ++i) {
    store.SaveInt(BaselineKey(round, i), i);
    store.SaveString(BaselineKey(round, i), "text " + std::to_string(i), "h");
  }
  store.SaveInt("Coins", 100 + round);
}

void ExpectBaseline(PreferenceStore& store, int round) {
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(store.LoadInt(BaselineKey(round, i), -1), i) << BaselineKey(round, i);
    ASSERT_EQ(store.LoadString(BaselineKey(round, i), "", "h"), "text " + std::to_string(i));
  }
}

std::string LoopKey(int round, int i) {
  return "loop" + std::to_string(round) + "-" + std::to_string(i);
}

// Large enough that one save writes several pages, so a kill can land inside it.
std::string LoopPayload(int i) {
  return std::to_string(i) + std::string(6000, 'p');
}

// Saves the baseline, then saves in a loop, telling the parent after every finished pass.
int SaveUntilKilled(const testing::TestFolder& folder, int round, int progress) {
  ErrorLog log;
  PreferenceStore store(OptionsFor(folder.Path(), log));
  SaveBaseline(store, round);
  for (int i = 0;; ++i) {
    store.SaveString(LoopKey(round, i), LoopPayload(i));
    store.SaveInt("counter", i, "loop");
    if (write(progress, "x", 1) != 1 || !log.lines.empty()) return Verdict(log);
  }
}

// Waits for `passes` finished passes of the child; false when it ended before.
bool AwaitPasses(int progress, int passes) {
  char buffer[256];
  for (int seen = 0; seen < passes;) {
    const ssize_t got = read(progress, buffer, std::min<size_t>(sizeof buffer, passes - seen));
    if (got <= 0) return false;
    seen += static_cast<int>(got);
  }
  return true;
}

TEST(ConcurrentWritersTest, AWriterKilledMidSaveLeavesEverythingSavedBeforeIntact) {
  TestFolder folder;
  const std::vector<int> passesBeforeKill = {1, 23, 140};
  for (int round = 0; round < static_cast<int>(passesBeforeKill.size()); ++round) {
    const int passes = passesBeforeKill[round];
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    const int child = SpawnChild([&] {
      close(progress[0]);
      return SaveUntilKilled(folder, round, progress[1]);
    });
    close(progress[1]);
    const bool reached = AwaitPasses(progress[0], passes);
    kill(child, SIGKILL);
    EXPECT_EQ(WaitForChild(child), 128 + SIGKILL);
    close(progress[0]);
    ASSERT_TRUE(reached) << "the writer stopped before pass " << passes;

    ErrorLog log;
    PreferenceStore store(OptionsFor(folder.Path(), log));
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    for (int earlier = 0; earlier <= round; ++earlier)
      ExpectBaseline(store, earlier);
    EXPECT_EQ(store.LoadInt("Coins", -1), 100 + round);
    // Saves land in order: the loop keys found form an unbroken run from 0, at least as long
    // as the passes the child finished, and the counter names its last or next to last key.
    int found = 0;
    while (store.Exists(LoopKey(round, found))) {
      ASSERT_EQ(store.LoadString(LoopKey(round, found), ""), LoopPayload(found));
      ++found;
    }
    EXPECT_GE(found, passes);
    for (int later = found + 1; later < found + 20; ++later) {
      EXPECT_FALSE(store.Exists(LoopKey(round, later))) << LoopKey(round, later);
    }
    const int counter = store.LoadInt("counter", -1, "loop");
    EXPECT_TRUE(counter == found - 1 || counter == found - 2) << counter << " for " << found;
  }
}

}  // namespace
}  // namespace egress::prefs
