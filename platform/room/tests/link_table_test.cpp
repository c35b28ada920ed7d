#include <gtest/gtest.h>

#include <map>
#include <random>

#include "platform/room/LinkTable.h"

namespace egress::room {
namespace {

// The table against a map through churn that runs its probes into each other, wraps them
// round the array's end and shifts them back on erase: every link put is found with its
// latest value, every one erased (or never put) is not.
TEST(LinkTable, HoldsWhatAMapHoldsThroughChurn) {
  struct Case {
    const char* name;
    uint32_t idRange;  // links drawn from 1..idRange
    int steps;
  };
  const Case cases[] = {
      {"few links, heavy reuse", 40, 20000},
      {"a server's links, in order with gaps", 5000, 60000},
      {"ids far apart", 4000000000u, 30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(7);
    std::uniform_int_distribution<uint32_t> id(1, c.idRange);
    LinkTable<uint32_t> table;
    std::map<LinkId, uint32_t> expected;
    for (int step = 0; step < c.steps; ++step) {
      LinkId link = id(rng);
      if (rng() % 3 == 0) {
        EXPECT_EQ(table.Erase(link), expected.erase(link) == 1);
      } else {
        uint32_t value = rng();
        table.Put(link, value);
        expected[link] = value;
      }
      if (step % 997 == 0) {
        for (uint32_t probe = 1; probe <= std::min<uint32_t>(c.idRange, 6000); ++probe) {
          auto it = expected.find(probe);
          const uint32_t* found = table.Find(probe);
          ASSERT_EQ(found != nullptr, it != expected.end()) << "link " << probe;
          if (found) {
            ASSERT_EQ(*found, it->second) << "link " << probe;
          }
        }
      }
      ASSERT_EQ(table.Size(), expected.size());
    }
    for (const auto& [link, value] : expected) {
      const uint32_t* found = table.Find(link);
      ASSERT_NE(found, nullptr) << "link " << link;
      EXPECT_EQ(*found, value);
    }
    size_t visited = 0;
    table.ForEach([&](LinkId link, uint32_t value) {
      ++visited;
      EXPECT_EQ(expected.at(link), value);
    });
    EXPECT_EQ(visited, expected.size());
    for (const auto& [link, value] : expected)
      EXPECT_TRUE(table.Erase(link));
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_EQ(table.Find(expected.empty() ? 1 : expected.begin()->first), nullptr);
  }
}

}  // namespace
}  // namespace egress::room
