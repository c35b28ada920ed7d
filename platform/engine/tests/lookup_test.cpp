/*
 * Tests finding components by concrete type, base class or interface, on one object and across the
 * device, and finding objects by tag. Since lookups remember what they learned, the same questions
 * are asked again, both unchanged and after each kind of change. The sample classes place the
 * interfaces at different offsets, so a cast that reused the wrong adjustment would give a wrong
 * pointer.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/tests/TestSupport.h"

namespace egress::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Interfaces a component may also be, laid out after Component so that each sits at an
// offset of its own inside the object.
class Noisy {
 public:
  virtual ~Noisy() = default;
  virtual std::string Noise() const = 0;
  // Data in the interface makes a wrong offset visible: reading volume through a misplaced pointer
  // would not give the value stored.
  int volume = 0;
};
class Heavy {
 public:
  virtual ~Heavy() = default;
  virtual float Weight() const = 0;
};

class Bell : public Component, public Noisy {
 public:
  std::string Noise() const override { return "ding"; }
};
// Heavy stands before Noisy here, so Noisy lies deeper in an Anvil than in a Bell. An offset
// learned from one type cannot serve the other.
class Anvil : public Component, public Heavy, public Noisy {
 public:
  float Weight() const override { return 80; }
  std::string Noise() const override { return "clang"; }
};
class Feather : public Component {};
// Reaches Noisy only through Bell, so lookups have to follow indirect bases too.
class GoldenBell : public Bell {
 public:
  std::string Noise() const override { return "DING"; }
};

TEST(ComponentLookup, CastsToEveryBaseOfEachTypeAndToNothingElse) {
  TempDir dir;
  App app(TestOptions(dir));
  GameObject* o = app.CreateObject("Shelf");
  auto* bell = o->AddComponent<Bell>();
  auto* anvil = o->AddComponent<Anvil>();
  auto* feather = o->AddComponent<Feather>();
  auto* golden = o->AddComponent<GoldenBell>();
  // Distinct values tie each Noisy found to its own component, in the order the components were
  // added.
  bell->volume = 1;
  anvil->volume = 2;
  golden->volume = 3;
  // Asked twice: the second answer comes from what the first one learned.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::string> noises;
    std::vector<int> volumes;
    for (Noisy* n : o->GetComponents<Noisy>()) {
      noises.push_back(n->Noise());
      volumes.push_back(n->volume);
    }
    EXPECT_THAT(noises, ElementsAre("ding", "clang", "DING"));
    EXPECT_THAT(volumes, ElementsAre(1, 2, 3));
    ASSERT_NE(o->GetComponent<Heavy>(), nullptr);
    // The static_cast shifts the pointer to the Heavy part, which is the address the lookup has to
    // return.
    EXPECT_EQ(o->GetComponent<Heavy>(), static_cast<Heavy*>(anvil));
    EXPECT_EQ(o->GetComponent<Heavy>()->Weight(), 80);
    EXPECT_EQ(o->GetComponent<Feather>(), feather);
    // A lookup by a concrete class includes derived ones, so the GoldenBell counts as a Bell.
    EXPECT_THAT(o->GetComponents<Bell>(), ElementsAre(bell, static_cast<Bell*>(golden)));
    EXPECT_EQ(o->GetComponent<GoldenBell>(), golden);
    EXPECT_EQ(o->GetComponent<const Anvil>(), anvil);
  }
  GameObject* empty = app.CreateObject("Floor");
  empty->AddComponent<Feather>();
  // The types were looked up before on the other object, where they were found; what is remembered
  // about them must not leak into an object that lacks them.
  EXPECT_EQ(empty->GetComponent<Noisy>(), nullptr);
  EXPECT_EQ(empty->GetComponent<Heavy>(), nullptr);
}

// Lookups by type and tag remember their answer; every kind of change must show in the next.
TEST(ComponentLookup, FindsByTypeAndTagSeeEveryChangeOfTheObjects) {
  TempDir dir;
  App app(TestOptions(dir));
  GameObject* a = app.CreateObject("A");
  a->set_tag("Loot");
  Bell* bellA = a->AddComponent<Bell>();
  GameObject* b = app.CreateObject("B");
  b->AddComponent<Bell>();
  GameObject* child = app.CreateObject("Child");
  child->transform().SetParent(&b->transform());
  child->set_tag("Loot");
  child->AddComponent<Anvil>();

  // Noisy has no relation to Component, so reaching the object's name takes a dynamic_cast across
  // the two bases, possible because Noisy is polymorphic.
  auto noisy = [&] {
    std::vector<std::string> names;
    for (Noisy* n : app.FindObjectsOfType<Noisy>())
      names.push_back(dynamic_cast<Component*>(n)->gameObject().name());
    return names;
  };
  auto loot = [&] {
    std::vector<std::string> names;
    for (GameObject* o : app.FindGameObjectsWithTag("Loot"))
      names.push_back(o->name());
    return names;
  };
  // These first calls also fill the remembered answers, so that every change below has an old
  // answer to replace. ASSERT stops the test if the starting point is already wrong.
  ASSERT_THAT(noisy(), ElementsAre("A", "B", "Child"));
  ASSERT_THAT(loot(), ElementsAre("A", "Child"));
  EXPECT_EQ(app.FindObjectOfType<Bell>(), bellA);

  struct Change {
    const char* what;
    std::function<void()> make;
    std::vector<std::string> noisy, loot;
  };
  // Created by one change and destroyed by a later one, so it lives outside the table and the
  // lambdas capture it by reference.
  GameObject* late = nullptr;
  // The changes build on each other and must keep their order. The expected lists describe the
  // state after all changes so far: destroying B also removes its child, so "Child" leaves both
  // lists.
  const std::vector<Change> changes = {
      {"a parent deactivated", [&] { b->SetActive(false); }, {"A"}, {"A"}},
      {"and activated again", [&] { b->SetActive(true); }, {"A", "B", "Child"}, {"A", "Child"}},
      {"a tag changed", [&] { a->set_tag("Junk"); }, {"A", "B", "Child"}, {"Child"}},
      {"a tag given", [&] { b->set_tag("Loot"); }, {"A", "B", "Child"}, {"B", "Child"}},
      {"a component destroyed", [&] { app.Destroy(bellA); }, {"B", "Child"}, {"B", "Child"}},
      {"a component added",
       [&] { a->AddComponent<GoldenBell>(); },
       {"A", "B", "Child"},
       {"B", "Child"}},
      {"an object created",
       [&] {
         late = app.CreateObject("Late");
         late->set_tag("Loot");
         late->AddComponent<Anvil>();
       },
       {"A", "B", "Child", "Late"},
       {"B", "Child", "Late"}},
      {"an object destroyed", [&] { app.Destroy(b); }, {"A", "Late"}, {"Late"}},
      {"one destroyed at once", [&] { app.DestroyImmediate(late); }, {"A"}, {}},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    // The lookups follow directly, without a Step, so a destroyed object must be missing from the
    // answers even before another frame runs.
    c.make();
    EXPECT_EQ(noisy(), c.noisy);
    EXPECT_EQ(loot(), c.loot);
  }
  EXPECT_EQ(app.FindWithTag("Loot"), nullptr);
  // The original Bell is gone, but the GoldenBell added to A answers for its base class. No Heavy
  // is left, since both Anvils went with their objects.
  EXPECT_EQ(app.FindObjectOfType<Bell>(), a->GetComponent<GoldenBell>());
  EXPECT_THAT(app.FindObjectsOfType<Heavy>(), IsEmpty());
}

// An object destroyed later reads as gone once its time has come, inside a frame.
TEST(ComponentLookup, ADelayedDestroyShowsWhenItHappens) {
  TempDir dir;
  App app(TestOptions(dir));
  GameObject* o = app.CreateObject("Candle");
  o->set_tag("Light");
  o->AddComponent<Bell>();
  // The lookups at 0.2 s remember the candle as present. Its time comes at 0.5 s, within the
  // second run, which ends at 0.7 s, so the removal inside a frame has to refresh them.
  app.Destroy(o, 0.5);
  app.RunFor(0.2);
  EXPECT_EQ(app.FindGameObjectsWithTag("Light").size(), 1u);
  EXPECT_EQ(app.FindObjectsOfType<Noisy>().size(), 1u);
  app.RunFor(0.5);
  EXPECT_THAT(app.FindGameObjectsWithTag("Light"), IsEmpty());
  EXPECT_THAT(app.FindObjectsOfType<Noisy>(), IsEmpty());
}

}  // namespace
}  // namespace egress::testing
