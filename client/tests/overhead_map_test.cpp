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
#include "client/tests/WindowTestSupport.h"
#include "enemies/AICharacterControl.h"
#include "platform/engine/App.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/render/Renderer.h"
#include "player/SyncPlayer.h"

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
  std::vector<Vector3> own, others, monsters, exits;
  std::vector<std::pair<Vector3, Vector3>> walls;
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
