// egress sim --watch with M: the level from above, live. Two bots play Level0 with its
// monsters; once a monster is about, the watcher presses M and the picture shows each bot,
// each monster and the open way out where its position falls on the plan, over the walls
// the level has, and M again goes back to the bot's view.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bots/Simulation.h"
#include "client/BotWatch.h"
#include "client/OverheadMap.h"
#include "client/Screenshot.h"
#include "client/UiMesh.h"
#include "client/tests/WindowTestSupport.h"
#include "core/GameManager.h"
#include "enemies/AICharacterControl.h"
#include "platform/engine/App.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/render/Renderer.h"
#include "platform/room/RoomService.h"
#include "player/SyncPlayer.h"
#include "world/DoorHandler.h"
#include "world/PickUpItem.h"

namespace egress::client {
namespace {

struct Rgb {
  float r = 0, g = 0, b = 0;
};

// The mean colour of the pixels within `reach` of a point of the window (y up).
Rgb ColourAt(const Picture& p, Vector2 at, int reach = 2) {
  Rgb sum;
  int n = 0;
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      const int x = static_cast<int>(std::lround(at.x)) + dx;
      const int y = p.height - 1 - static_cast<int>(std::lround(at.y)) - dy;
      if (x < 0 || y < 0 || x >= p.width || y >= p.height) continue;
      const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(p.width) + x) * 3;
      sum.r += p.rgb[i];
      sum.g += p.rgb[i + 1];
      sum.b += p.rgb[i + 2];
      ++n;
    }
  if (n) sum = {sum.r / n, sum.g / n, sum.b / n};
  return sum;
}

// Near the colour a marker is drawn in (0..1 per channel), as 0..255 pixels.
bool LooksLike(Rgb seen, Color c) {
  return std::abs(seen.r - c.r * 255) < 40 && std::abs(seen.g - c.g * 255) < 40 &&
         std::abs(seen.b - c.b * 255) < 40;
}

// What the first bot's device holds at the moment of the picture, read from its scene
// (not from the map): the avatars with whose they are, the monsters, the open exits.
struct Seen {
  std::vector<Vector3> own, others, monsters, exits, items;
  std::vector<std::pair<Vector3, Vector3>> walls;
  std::vector<std::pair<Vector3, bool>> doors;  // the middle of each leaf, and open
};

Seen Read(App& device) {
  App::Scope scope(device);
  Seen s;
  for (player::SyncPlayer* p : device.FindObjectsOfType<player::SyncPlayer>())
    (p->IsMine() ? s.own : s.others).push_back(p->transform().position());
  for (auto* m : device.FindObjectsOfType<enemies::AICharacterControl>())
    s.monsters.push_back(m->transform().position());
  if (GameObject* exits = device.Find("Exits"))
    for (GameObject* e : exits->children())
      if (e->activeInHierarchy()) s.exits.push_back(e->transform().position());
  if (GameObject* walls = device.Find("Geometry"))
    for (Renderer* r :
         walls->transform().Find("Walls")->gameObject().GetComponentsInChildren<Renderer>())
      s.walls.emplace_back(r->bounds().Min(), r->bounds().Max());
  for (world::DoorHandler* d : device.FindObjectsOfType<world::DoorHandler>())
    if (const Renderer* leaf = d->GetComponent<Renderer>())
      s.doors.emplace_back(leaf->bounds().center, d->isOpen);
  for (world::PickUpItem* item : device.FindObjectsOfType<world::PickUpItem>())
    if (item->gameObject().activeInHierarchy() &&
        (item->gameObject().CompareTag("Coin") || item->gameObject().CompareTag("Stone")))
      s.items.push_back(item->transform().position());
  return s;
}

TEST(OverheadMapWindow, MShowsTheBotsTheMonstersAndTheWayOutWhereTheyAre) {
  if (!testing::HasDisplay()) GTEST_SKIP() << testing::NoDisplay;
  std::string error;
  std::unique_ptr<BotWatch> watch = BotWatch::Open(WindowOptions{}, error, 0);
  ASSERT_TRUE(watch) << error;
  egress::testing::TempDir dir;
  bots::SimOptions o = testing::WatchedRun(2, "mapped", 150, dir.path());
  std::optional<Picture> map, back;
  Seen seen;
  std::vector<MapMarker> drawn;
  o.watch = [&](const std::vector<App*>& devices) {
    if (devices.size() < 2) return watch->Show(devices);
    if (!map) {
      const Seen now = Read(*devices[0]);
      // Both avatars in the level, a monster about and the way out open: M.
      if (now.own.size() == 1 && now.others.size() == 1 && !now.monsters.empty() &&
          !now.exits.empty() && !watch->mapShown()) {
        watch->ToggleMap();
        watch->TakePicture();
      }
    }
    const bool open = watch->Show(devices);
    if (std::optional<Picture> p = watch->PictureTaken()) {
      if (!map) {
        map = std::move(*p);
        seen = Read(*devices[0]);
        drawn = watch->map().markers();
        watch->ToggleMap();
        watch->TakePicture();
      } else {
        back = std::move(*p);
      }
    }
    return open && !back;
  };
  std::ostringstream out;
  bots::RunSimulation(o, out);
  ASSERT_TRUE(map) << "no moment with both bots, a monster and the exit\n" << out.str();
  ASSERT_TRUE(back);
  std::string e;
  WritePng(*map, "/tmp/egress_overhead_map.png", e);

  const MapFrame& f = watch->map().frame();
  const float w = static_cast<float>(map->width), h = static_cast<float>(map->height);
  // The plan fills the window below its title, north up: every wall inside it.
  ASSERT_FALSE(seen.walls.empty());
  for (const auto& [lo, hi] : seen.walls) {
    for (Vector3 corner : {lo, hi}) {
      const Vector2 at = f.ToWindow(corner);
      EXPECT_GE(at.x, OverheadMap::Margin - 1);
      EXPECT_LE(at.x, w - OverheadMap::Margin + 1);
      EXPECT_GE(at.y, OverheadMap::Margin - 1);
      EXPECT_LE(at.y, h - OverheadMap::TitleHeight - OverheadMap::Margin + 1);
    }
  }
  EXPECT_GT(f.ToWindow({0, 0, 10}).y, f.ToWindow({0, 0, 0}).y) << "north is up";
  // The middle of a wall that stands on the floor is drawn light; the middle of a lintel
  // over an opening mostly is not: the way through shows. Away from the markers.
  int wallsLight = 0, wallsLooked = 0, openingsLight = 0, openingsLooked = 0;
  for (const auto& [lo, hi] : seen.walls) {
    const Vector2 at = f.ToWindow((lo + hi) * 0.5f);
    bool nearMarker = false;
    for (const MapMarker& m : drawn) {
      const Vector2 d = m.at - at;
      const float clear = OverheadMap::MarkerRadius + 30;
      nearMarker = nearMarker || d.x * d.x + d.y * d.y < clear * clear;
    }
    if (nearMarker) continue;
    const Rgb c = ColourAt(*map, at, 0);
    const bool light = c.r > 120 && c.g > 120 && c.b > 120;
    const bool lintel = lo.y > 1.5f;
    (lintel ? openingsLooked : wallsLooked) += 1;
    (lintel ? openingsLight : wallsLight) += light;
  }
  EXPECT_GT(wallsLight, wallsLooked * 9 / 10) << wallsLight << " of " << wallsLooked;
  ASSERT_GT(openingsLooked, 10);
  EXPECT_LT(openingsLight, openingsLooked / 2) << openingsLight << " of " << openingsLooked;
  // Each live thing where its position falls, in its colour.
  auto expectMarker = [&](const std::vector<Vector3>& at, Color c, const char* what) {
    for (const Vector3& p : at) {
      SCOPED_TRACE(::testing::Message() << what << " at " << p.x << ", " << p.z);
      const Rgb seenThere = ColourAt(*map, f.ToWindow(p));
      EXPECT_TRUE(LooksLike(seenThere, c))
          << "seen " << seenThere.r << " " << seenThere.g << " " << seenThere.b;
    }
  };
  expectMarker(seen.own, OverheadMap::WatchedColor, "the watched bot");
  expectMarker(seen.others, OverheadMap::BotColor, "the other bot");
  expectMarker(seen.exits, OverheadMap::ExitColor, "the way out");
  // A monster may stand over a bot's marker; the monsters are drawn last.
  expectMarker(seen.monsters, OverheadMap::MonsterColor, "a monster");
  // Each door's leaf in the colour of its state (Level0's doors open to anyone), and each
  // coin and stone still lying, where they are.
  auto clearOfMarkers = [&](Vector2 at) {
    for (const MapMarker& m : drawn) {
      const Vector2 d = m.at - at;
      const float clear = OverheadMap::MarkerRadius + 30;
      if (m.kind != MapMarker::Kind::Item && d.x * d.x + d.y * d.y < clear * clear) return false;
    }
    return true;
  };
  int doorsRight = 0, doorsLooked = 0;
  for (const auto& [middle, open] : seen.doors) {
    const Vector2 at = f.ToWindow(middle);
    bool underItem = false;
    for (const Vector3& item : seen.items) {
      const Vector2 d = f.ToWindow(item) - at;
      underItem = underItem || d.x * d.x + d.y * d.y < 100;
    }
    if (!clearOfMarkers(at) || underItem) continue;
    ++doorsLooked;
    doorsRight += LooksLike(ColourAt(*map, at, 0),
                            open ? OverheadMap::DoorOpenColor : OverheadMap::DoorShutColor);
  }
  ASSERT_GT(doorsLooked, 20);
  EXPECT_GT(doorsRight, doorsLooked * 9 / 10) << doorsRight << " of " << doorsLooked;
  int itemsRight = 0, itemsLooked = 0;
  for (const Vector3& item : seen.items) {
    const Vector2 at = f.ToWindow(item);
    if (!clearOfMarkers(at)) continue;
    ++itemsLooked;
    itemsRight += LooksLike(ColourAt(*map, at, 1), OverheadMap::ItemColor);
  }
  ASSERT_GT(itemsLooked, 20);
  EXPECT_GT(itemsRight, itemsLooked * 9 / 10) << itemsRight << " of " << itemsLooked;
  // The title line names the level.
  EXPECT_GT(map->BrightShare(
                {{0, h - OverheadMap::TitleHeight}, {w * 0.5f, OverheadMap::TitleHeight}}, 200),
            0.01f);
  // M again: the bot's own view, which is no map.
  EXPECT_FALSE(watch->mapShown());
  EXPECT_GT(back->MeanDifference(*map, {{0, 0}, {w, h}}), 10);
}

}  // namespace
}  // namespace egress::client

namespace egress::client {
namespace {

// The colour of the last triangle of the mesh over a point (the one drawn on top), or none.
std::optional<Color> ColourOnTop(const UiMesh& mesh, Vector2 p) {
  std::optional<Color> top;
  const auto& v = mesh.vertices();
  auto side = [](const UiVertex& a, const UiVertex& b, Vector2 q) {
    return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
  };
  for (size_t i = 0; i + 2 < v.size(); i += 3) {
    const float d0 = side(v[i], v[i + 1], p), d1 = side(v[i + 1], v[i + 2], p),
                d2 = side(v[i + 2], v[i], p);
    const bool inside = (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
    if (inside) top = Color{v[i].r, v[i].g, v[i].b, v[i].a};
  }
  return top;
}

// A room of 20 x 20 m with four doors and a handful of items, drawn into a mesh without a
// window: each door's leaf in its state's colour where it stands, each item still lying
// where it lies (those the team needs with their names), taken items and machines not.
class OverheadPlan : public ::testing::Test {
 protected:
  OverheadPlan() {
    app.log().StartCapture();
    App::Scope scope(app);
    GameObject* geometry = app.CreateObject("Geometry");
    GameObject* floors = Child(geometry, "Floors", {0, 0, 0});
    Child(floors, "Floor", {0, -0.1f, 0})->AddComponent<Renderer>()->size = {20, 0.2f, 20};
    GameObject* walls = Child(geometry, "Walls", {0, 0, 0});
    Child(walls, "Wall", {0, 1.5f, 10})->AddComponent<Renderer>()->size = {20, 3, 0.2f};
  }
  GameObject* Child(GameObject* parent, const std::string& name, Vector3 at) {
    GameObject* o = app.CreateObject(name);
    if (parent) o->transform().SetParent(&parent->transform(), false);
    o->transform().set_position(at);
    return o;
  }
  world::DoorHandler* Door(const std::string& name, Vector3 hinge, float yaw,
                           world::DoorHandler::DoorType type, bool open) {
    GameObject* o = Child(nullptr, name, hinge);
    o->transform().set_rotation(Quaternion::Euler(0, yaw, 0));
    auto* leaf = o->AddComponent<Renderer>();
    leaf->size = {1.5f, 2.4f, 0.06f};
    leaf->center = {0.75f, 1.2f, 0};
    auto* door = o->AddComponent<world::DoorHandler>();
    door->doorType = type;
    door->isOpen = open;
    return door;
  }
  GameObject* Item(const std::string& tag, world::PickUpItem::State kind, Vector3 at) {
    GameObject* o = Child(nullptr, tag + "Item", at);
    o->set_tag(tag);
    o->AddComponent<world::PickUpItem>()->item = kind;
    return o;
  }
  const MapMarker* MarkerAt(Vector3 p) {
    for (const MapMarker& m : map.markers())
      if (Vector3::Distance(m.position, p) < 0.01f) return &m;
    return nullptr;
  }
  egress::testing::TempDir dir;
  App app{egress::testing::TestOptions(dir)};
  OverheadMap map;
  UiMesh mesh{0, 0};
};

TEST_F(OverheadPlan, DoorsInTheirStateAndTheItemsStillLying) {
  using T = world::DoorHandler::DoorType;
  using S = world::PickUpItem::State;
  App::Scope scope(app);
  // Hinges on x = -6 .. 6 at z = 0, leaves along +x; the open one swung onto -z.
  Door("Shut", {-6, 0, 0}, 0, T::Open, false);
  Door("Open", {-2, 0, 0}, 90, T::Open, true);
  Door("Red", {2, 0, 0}, 0, T::RedDoor, false);
  Door("MonstersOnly", {6, 0, 0}, 0, T::Closed, false);
  Item("Coin", S::RedKey, {-5, 0.8f, 5});
  Item("Interactable", S::Battery, {-3, 0.8f, 5});
  Item("Key", S::BlueKey, {0, 0.8f, 5});
  Item("Collectable", S::Fuse, {3, 0.8f, 5});
  Item("Interactable", S::Button, {5, 1, 5});
  Item("Stone", S::RedKey, {7, 0, 5})->SetActive(false);  // taken: back in its pool
  const Vector2 window{1280, 720};
  map.Build(app, window, mesh);

  ASSERT_EQ(map.doors().size(), 4u);
  struct Want {
    MapDoor::State state;
    Vector3 middle;
    Color colour;
  };
  const Want doors[] = {{MapDoor::State::Shut, {-5.25f, 0, 0}, OverheadMap::DoorShutColor},
                        {MapDoor::State::Open, {-2, 0, -0.75f}, OverheadMap::DoorOpenColor},
                        {MapDoor::State::Locked, {2.75f, 0, 0}, OverheadMap::DoorLockedColor},
                        {MapDoor::State::Locked, {6.75f, 0, 0}, OverheadMap::DoorLockedColor}};
  for (size_t i = 0; i < std::size(doors); ++i) {
    SCOPED_TRACE(i);
    const MapDoor& d = map.doors()[i];
    EXPECT_EQ(d.state, doors[i].state);
    const Vector3 middle = (d.hinge + d.edge) * 0.5f;
    EXPECT_NEAR(middle.x, doors[i].middle.x, 0.01f);
    EXPECT_NEAR(middle.z, doors[i].middle.z, 0.01f);
    EXPECT_NEAR(Vector3::Distance(d.hinge, d.edge), 1.5f, 0.01f);
    const std::optional<Color> seen = ColourOnTop(mesh, map.frame().ToWindow(doors[i].middle));
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, doors[i].colour);
  }
  // Its key taken, the red door is only shut.
  room::RoomService& room = room::RoomService::Of(app);
  room.SetOfflineMode(true);
  room.JoinOrCreateRoom("Offline", {});
  for (int i = 0; i < 10 && !room.InRoom(); ++i)
    app.Step(0.02);
  ASSERT_TRUE(room.InRoom());
  core::GameManager::Instance(app)->SetPropertyBool(true, "RedKey");
  app.Step(0.02);
  mesh.Clear();
  map.Build(app, window, mesh);
  EXPECT_EQ(map.doors()[2].state, MapDoor::State::Shut);

  const std::tuple<Vector3, MapMarker::Kind, const char*, Color> items[] = {
      {{-5, 0.8f, 5}, MapMarker::Kind::Item, "", OverheadMap::ItemColor},
      {{-3, 0.8f, 5}, MapMarker::Kind::Item, "", OverheadMap::ItemColor},
      {{0, 0.8f, 5}, MapMarker::Kind::NeededItem, "BlueKey", OverheadMap::NeededItemColor},
      {{3, 0.8f, 5}, MapMarker::Kind::NeededItem, "Fuse", OverheadMap::NeededItemColor}};
  for (const auto& [at, kind, label, colour] : items) {
    SCOPED_TRACE(label);
    const MapMarker* m = MarkerAt(at);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, kind);
    EXPECT_EQ(m->label, label);
    const std::optional<Color> seen = ColourOnTop(mesh, map.frame().ToWindow(at));
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, colour);
  }
  EXPECT_EQ(MarkerAt({5, 1, 5}), nullptr) << "a button is worked where it stands";
  EXPECT_EQ(MarkerAt({7, 0, 5}), nullptr) << "a taken item is not lying";
  EXPECT_EQ(map.markers().size(), std::size(items));
}

}  // namespace
}  // namespace egress::client
