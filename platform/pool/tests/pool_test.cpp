/*
 * Runs the object pool inside an App built on a temporary folder of templates and scenes, stepping
 * frames by hand. Pebble writes the hooks it receives to the Journal its static pointer names, so
 * a test can compare the order of waking, starting and destruction with what it expects. Returner
 * runs a callback from within a frame, because a despawn during a frame ends differently from one
 * between frames. The fixture sets the journal pointer before each test body and clears it before
 * the app is torn down.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/pool/ObjectPool.h"

namespace egress::testing {

// A pick-up's state: set by its file, changed while it is in play, and noting every hook.
class Pebble : public Component {
 public:
  // Static because copies are built from a template, which leaves no place to hand each one a
  // pointer. Null turns recording off.
  static inline Journal* journal = nullptr;
  int hits = 0;
  std::string label;
  Vector3 positionInAwake;
  // Each child with a Pebble overwrites this, so it holds the answer for the last one. Stone has a
  // single child, Glow.
  bool childAwakeInOnEnable = false;
  bool awake = false;

 protected:
  void Note(const char* hook) {
    // The label has to be set before the first hook: "stone" gives "stone.Awake", while an empty
    // label would give just ".Awake".
    if (journal) journal->Add(label + "." + hook);
  }
  void Awake() override {
    awake = true;
    positionInAwake = transform().position();
    Note("Awake");
  }
  void OnEnable() override {
    for (GameObject* child : gameObject().children())
      if (Pebble* p = child->GetComponent<Pebble>()) childAwakeInOnEnable = p->awake;
    Note("OnEnable");
  }
  void Start() override { Note("Start"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
};

EGRESS_REGISTER_COMPONENT(Pebble) {
  fields.Field("hits", &Pebble::hits).Field("label", &Pebble::label);
}

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// Takes an object back to the pool from inside a frame, as game code does.
class Returner : public Component {
 public:
  std::function<void()> once;

 protected:
  void Update() override {
    // The exchange empties once before the callback runs, so it runs in one frame and not again in
    // the next.
    if (once) std::exchange(once, nullptr)();
  }
};

// The values differ from the defaults on purpose: a turn of 45 degrees, a scale of 2 and hits of 1
// rather than 0 show whether a copy took them from the template.
constexpr const char* StoneTemplate = R"({"template": "Stone", "object": {
  "name": "Stone", "rotation": [0, 45, 0], "scale": [2, 2, 2],
  "components": [{"type": "Pebble", "label": "stone", "hits": 1}],
  "children": [{"name": "Glow", "components": [{"type": "Pebble", "label": "glow"}]}]}})";

class PoolTest : public ::testing::Test {
 protected:
  // Options() writes its files while app is being initialised, which works because dir is
  // declared, and so built, before app.
  PoolTest() : app(Options()), pool(app.Service<ObjectPool>()) {
    Pebble::journal = &journal;
    app.log().StartCapture();
  }
  // This body runs before the members are destroyed, so hooks fired while app goes down are not
  // recorded.
  ~PoolTest() override { Pebble::journal = nullptr; }
  AppOptions Options() {
    dir.Write("levels/templates/Stone.json", StoneTemplate);
    dir.Write("levels/build_list.json", R"({"scenes": ["A", "B"]})");
    dir.Write("levels/A.json", R"({"scene": "A", "objects": []})");
    dir.Write("levels/B.json", R"({"scene": "B", "objects": []})");
    return TestOptions(dir);
  }
  TempDir dir;
  Journal journal;
  App app;
  ObjectPool& pool;
};

TEST_F(PoolTest, ASpawnedCopyIsPlacedBeforeItWakesAndStartsOnTheNextFrame) {
  GameObject* parent = app.CreateObject("Spawner");
  // An offset, half-sized parent shows that Spawn takes a world position: read as local, x = 12
  // would end up at 10 + 12 * 0.5 = 16.
  parent->transform().set_position({10, 0, 0});
  parent->transform().set_localScale({0.5f, 0.5f, 0.5f});
  GameObject* stone =
      pool.Spawn("Stone", {12, 1, 0}, Quaternion::Euler(0, 90, 0), &parent->transform());
  ASSERT_NE(stone, nullptr);
  EXPECT_TRUE(stone->activeInHierarchy());
  EXPECT_EQ(stone->transform().parent(), &parent->transform());
  // Keeping a world scale of 2 under this parent would need a local scale of 4. The copy keeps its
  // local 2 and so measures 1 in the world.
  EXPECT_EQ(stone->transform().localScale(), Vector3(2, 2, 2)) << "as app.Instantiate leaves it";
  EXPECT_LT(Vector3::Distance(stone->transform().position(), {12, 1, 0}), 1e-4f);
  EXPECT_LT(Quaternion::Angle(stone->transform().rotation(), Quaternion::Euler(0, 90, 0)), 0.01f);
  auto* pebble = stone->GetComponent<Pebble>();
  EXPECT_LT(Vector3::Distance(pebble->positionInAwake, {12, 1, 0}), 1e-4f);
  // Both Awakes come before either OnEnable, and no Start appears until a frame is stepped.
  EXPECT_THAT(journal.lines,
              ElementsAre("stone.Awake", "glow.Awake", "stone.OnEnable", "glow.OnEnable"));
  app.Step(0.02);
  EXPECT_THAT(journal.With("stone.Start"), ElementsAre("stone.Start"));
  EXPECT_TRUE(pool.IsSpawned(stone));
  EXPECT_EQ(pool.SpawnedCount("Stone"), 1);
}

TEST_F(PoolTest, AReusedCopyComesBackWithFreshState) {
  pool.Prewarm("Stone", 1);
  GameObject* first = pool.Spawn("Stone", {1, 0, 0}, {});
  EXPECT_EQ(pool.ReadyCount("Stone"), 0) << "the prewarmed copy was used";
  app.Step(0.02);
  auto* pebble = first->GetComponent<Pebble>();
  pebble->hits = 7;
  // Hiding Glow here, before the journal is cleared, dirties the hierarchy as well as a field, and
  // keeps its OnDisable out of the list checked below.
  first->transform().GetChild(0)->gameObject().SetActive(false);
  journal.Clear();

  // A Ref can be tested after the object is gone, which the raw pointer cannot.
  Ref<GameObject> old(first);
  pool.Despawn(first);  // between frames the engine destroys at once
  EXPECT_FALSE(old);
  // Glow was already inactive, so it gets no second OnDisable. The order of the two OnDestroy
  // calls is left open.
  EXPECT_THAT(journal.lines,
              UnorderedElementsAre("stone.OnDisable", "stone.OnDestroy", "glow.OnDestroy"));
  EXPECT_EQ(journal.lines.front(), "stone.OnDisable");
  // The despawned copy is not put back among the ready ones; a new one replaces it later.
  EXPECT_EQ(pool.ReadyCount("Stone"), 0);
  app.Step(0.02);  // a copy is built for the next spawn at the end of the frame
  EXPECT_EQ(pool.ReadyCount("Stone"), 1);
  journal.Clear();

  GameObject* second = pool.Spawn("Stone", {2, 0, 0}, {});
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(pool.ReadyCount("Stone"), 0);
  auto* fresh = second->GetComponent<Pebble>();
  EXPECT_EQ(fresh->hits, 1) << "the template's value, not 7";
  EXPECT_TRUE(second->transform().GetChild(0)->gameObject().activeSelf());
  EXPECT_TRUE(fresh->childAwakeInOnEnable) << "every Awake of the copy before any OnEnable";
  app.Step(0.02);
  EXPECT_THAT(journal.lines, ElementsAre("stone.Awake", "glow.Awake", "stone.OnEnable",
                                         "glow.OnEnable", "stone.Start", "glow.Start"));
}

TEST_F(PoolTest, DespawnedDuringAFrameItLeavesPlayAtOnceAndGoesAtTheEndOfTheFrame) {
  GameObject* stone = pool.Spawn("Stone", {}, {});
  Ref<GameObject> ref(stone);
  auto* returner = app.CreateObject("Player")->AddComponent<Returner>();
  bool seenInactive = false;
  returner->once = [&] {
    pool.Despawn(stone);
    // Reading stone after Despawn works because destruction waits for the end of the frame.
    // Between frames the pointer would already dangle.
    seenInactive = !stone->activeInHierarchy() && !pool.IsSpawned(stone);
    EXPECT_TRUE(journal.With("stone.OnDestroy").empty());
  };
  app.Step(0.02);
  EXPECT_TRUE(seenInactive);
  EXPECT_FALSE(ref);
  EXPECT_EQ(journal.With("stone.OnDestroy").size(), 1u);
}

TEST_F(PoolTest, ReadyCopiesStayUnwokenAndOutOfSight) {
  pool.Prewarm("Stone", 3);
  EXPECT_EQ(pool.ReadyCount("Stone"), 3);
  app.RunFor(0.1, 0.02);
  EXPECT_TRUE(journal.lines.empty());
  EXPECT_EQ(app.FindObjectOfType<Pebble>(), nullptr);
  EXPECT_EQ(app.Find("Stone"), nullptr);
  // Asking for 100 when 3 are ready stops at the limit instead of adding 100.
  pool.Prewarm("Stone", 100);
  EXPECT_EQ(pool.ReadyCount("Stone"), ObjectPool::MaximumReady);
}

TEST_F(PoolTest, WithoutARotationTheTemplatesOwnIsUsed) {
  GameObject* stone = pool.Spawn("Stone", {0, 0, 5});
  ASSERT_NE(stone, nullptr);
  EXPECT_LT(Quaternion::Angle(stone->transform().rotation(), Quaternion::Euler(0, 45, 0)), 0.01f);
  EXPECT_EQ(stone->transform().parent(), nullptr);
}

TEST_F(PoolTest, AMissingTemplateSpawnsNothingAndSaysWhich) {
  EXPECT_EQ(pool.Spawn("Boulder", {}, {}), nullptr);
  EXPECT_TRUE(app.log().Contains("Cannot spawn template 'Boulder'"));
  EXPECT_EQ(pool.SpawnedCount("Boulder"), 0);
}

TEST_F(PoolTest, DespawningAnObjectPlacedInTheSceneRemovesIt) {
  GameObject* coin = app.CreateObject("Coin");
  // Kept inactive while the component is added, so that Awake waits until the label is set.
  coin->SetActive(false);
  coin->AddComponent<Pebble>()->label = "coin";
  coin->SetActive(true);
  Ref<GameObject> ref(coin);
  pool.Despawn(coin);
  EXPECT_FALSE(ref);
  EXPECT_THAT(journal.lines,
              ElementsAre("coin.Awake", "coin.OnEnable", "coin.OnDisable", "coin.OnDestroy"));
  // An object that did not come from Spawn is destroyed with its usual hooks, and no ready copy is
  // made under its name.
  EXPECT_EQ(pool.ReadyCount("Coin"), 0);
}

TEST_F(PoolTest, ReadyCopiesGoWithTheirSceneAndTheNextSpawnStillWorks) {
  ASSERT_TRUE(app.scenes().LoadScene("A"));
  pool.Prewarm("Stone", 2);
  // One of the two prewarmed copies goes into play, so loading B has to clear both a ready copy
  // and a spawned one.
  GameObject* spawned = pool.Spawn("Stone", {}, {});
  Ref<GameObject> ref(spawned);
  ASSERT_TRUE(app.scenes().LoadScene("B"));
  EXPECT_FALSE(ref);
  EXPECT_EQ(pool.ReadyCount("Stone"), 0);
  EXPECT_EQ(pool.SpawnedCount("Stone"), 0);
  GameObject* again = pool.Spawn("Stone", {}, {});
  ASSERT_NE(again, nullptr);
  // The new copy must belong to B, the active scene, and not to A, where the earlier copies were
  // made.
  EXPECT_EQ(again->sceneHandle(), app.scenes().GetActiveScene().handle);
}

}  // namespace
}  // namespace egress::testing
