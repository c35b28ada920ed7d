// What a person sees in the window, on a real display (run under xvfb-run; without a
// display the tests skip). The checks read the picture against the layout the UI model
// computes, not against stored images.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "bots/BotHands.h"
#include "bots/Simulation.h"
#include "client/BotWatch.h"
#include "client/MonsterSight.h"
#include "client/PlaySession.h"
#include "client/WorldRenderer.h"
#include "client/WorldScene.h"
#include "client/tests/WindowTestSupport.h"
#include "platform/engine/App.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Outline.h"
#include "platform/render/Renderer.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"
#include "world/AvatarTeleport.h"
#include "world/DoorHandler.h"
#include "world/ReferenceHolder.h"

namespace egress::client {
namespace {

constexpr const char* NoDisplay = "no display: run the tests under xvfb-run";
bool HasDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

class ClientWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HasDisplay()) GTEST_SKIP() << NoDisplay;
  }
  // Runs a script to its end in a 1280 x 720 window; the session stays open for looking.
  PlaySession& Play(const std::string& script) {
    if (!Begin(script)) return *session;
    while (session->Frame()) {
    }
    EXPECT_EQ(session->failure(), "");
    return *session;
  }
  // Opens the window with a script that goes on running; the test drives the frames.
  bool Begin(const std::string& script) {
    PlayOptions o;
    o.script = dir.Write("play.txt", script);
    o.dataDirectory = dir.path() / "data";
    o.levelsDirectory = App::DefaultLevelsDirectory();
    session = std::make_unique<PlaySession>(o);
    std::string error;
    EXPECT_TRUE(session->Open(error)) << error;
    return error.empty();
  }
  // Into Level0 offline, the script left waiting: the player's own avatar once it is in
  // the level, or null.
  GameObject* PlayOfflineAvatar() {
    if (!Begin("click \"Play offline\"\nwaitlevel 60\nwait 60\n")) return nullptr;
    if (!FramesUntil([&] { return session->InLevel(); }, 60 * 60)) return nullptr;
    App::Scope scope(session->app());
    return session->app().FindObjectOfType<world::ReferenceHolder>()->character.Get();
  }
  // Frames until `done` holds, at most `frames` of them; false when it never held.
  bool FramesUntil(const std::function<bool()>& done, int frames) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      if (!session->Frame()) return false;
    }
    return done();
  }
  // The picture of the next frame.
  const Picture& Take(const std::string& mark) {
    session->Screenshot(mark);
    session->Frame();
    return PictureAt(mark);
  }
  ui::Rect RectOf(const std::string& path) {
    ui::UiDriver driver(session->app());
    GameObject* o = driver.FindObject(path);
    EXPECT_TRUE(o) << path;
    return o ? ui::ScreenRectOf(*o) : ui::Rect{};
  }
  const Picture& PictureAt(const std::string& mark) {
    auto it = session->pictures().find(mark);
    EXPECT_NE(it, session->pictures().end()) << "no picture " << mark;
    static const Picture none;
    return it == session->pictures().end() ? none : it->second;
  }
  egress::testing::TempDir dir;
  std::unique_ptr<PlaySession> session;
};

TEST_F(ClientWindow, TheStartMenuShowsItsTitleAndButtons) {
  Play("waitfor \"Play offline\" 20\nwait 0.3\nscreenshot menu\n");
  const Picture& menu = PictureAt("menu");
  ASSERT_EQ(menu.width, 1280);
  ASSERT_EQ(menu.height, 720);
  const ui::Rect title = RectOf("Menu/Canvas/StartPanel/Title");
  const ui::Rect above{{title.min.x, title.max().y + 5}, {title.size.x, 20}};
  EXPECT_GT(menu.BrightShare(title, 200), 0.03f) << "the title's letters are white";
  EXPECT_EQ(menu.BrightShare(above, 200), 0.0f) << "and nothing above them";
  for (const char* button :
       {"Menu/Canvas/StartPanel/StartButton", "Menu/Canvas/StartPanel/OnlineButton",
        "Menu/Canvas/StartPanel/Links/QuitButton"}) {
    SCOPED_TRACE(button);
    const ui::Rect r = RectOf(button);
    // The button's grey face stands out of the darker panel; its label is white.
    const ui::Rect face{{r.min.x + 4, r.min.y + 4}, {14, r.size.y - 8}};
    const ui::Rect panel{{r.min.x - 14, r.min.y + 4}, {8, r.size.y - 8}};
    EXPECT_GT(menu.MeanLuma(face), menu.MeanLuma(panel) + 12);
    EXPECT_GT(menu.BrightShare(r, 200), 0.01f);
  }
}

TEST_F(ClientWindow, PlayOfflineLoadsALevelLitByTheFlashlightWithTheHud) {
  Play("click \"Play offline\"\nwaitlevel 60\nwait 1.5\nscreenshot level\n");
  const Picture& level = PictureAt("level");
  ASSERT_GT(level.width, 0);
  const float w = static_cast<float>(level.width), h = static_cast<float>(level.height);
  EXPECT_GT(level.MeanLuma({{0, 0}, {w, h}}), 4) << "the first frame is not black";
  const ui::Rect centre{{w * 0.35f, h * 0.35f}, {w * 0.3f, h * 0.3f}};
  const float corner = 0.02f * w;
  float corners = 0;
  for (Vector2 at : {Vector2{0, 0}, Vector2{w - corner, 0}, Vector2{0, h - corner},
                     Vector2{w - corner, h - corner}})
    corners += level.MeanLuma({at, {corner, corner}}) / 4;
  EXPECT_GT(level.MeanLuma(centre), corners + 3) << "the walls ahead are lit";
  // The HUD: the pause button's face where the layout puts it.
  const ui::Rect pause = RectOf("Hud/Canvas/PauseButton");
  ASSERT_GT(pause.size.x, 0);
  const ui::Rect beside{{pause.max().x + 8, pause.min.y}, {12, pause.size.y}};
  EXPECT_GT(level.MeanLuma(pause), level.MeanLuma(beside) + 10);
}

TEST_F(ClientWindow, EscapeOpensAndClosesThePauseMenu) {
  Play(
      "click \"Play offline\"\nwaitlevel 60\nwait 0.5\nscreenshot level\npress Escape\n"
      "wait 0.3\nscreenshot paused\npress Escape\nwait 0.3\nscreenshot resumed\n");
  const Picture &level = PictureAt("level"), &paused = PictureAt("paused"),
                &resumed = PictureAt("resumed");
  ASSERT_GT(paused.width, 0);
  // The menu's title and its buttons' labels, where the layout put them while it was open.
  const ui::Rect title = RectOf("Hud/Canvas/PausePanel/Title");
  const ui::Rect resume = RectOf("Hud/Canvas/PausePanel/ResumeButton");
  ASSERT_GT(title.size.x, 0);
  for (const Picture* p : {&level, &resumed}) {
    EXPECT_LT(p->BrightShare(title, 200), 0.005f) << "no title before Esc and after the second";
    EXPECT_LT(p->BrightShare(resume, 200), 0.005f);
  }
  EXPECT_GT(paused.BrightShare(title, 200), 0.03f) << "\"Paused\" in white letters";
  EXPECT_GT(paused.BrightShare(resume, 200), 0.01f) << "the Resume button's label";
  // The world behind the menu is darkened.
  const float w = static_cast<float>(paused.width), h = static_cast<float>(paused.height);
  const ui::Rect below{{0, 0}, {w, h * 0.1f}};
  EXPECT_LT(paused.MeanLuma(below), level.MeanLuma(below));
}

// The player stands before the nearest door of Level0 that opens to anyone, looks at it
// and taps it: the door swings and the doorway looks different.
TEST_F(ClientWindow, ATapOnADoorOpensIt) {
  GameObject* avatar = PlayOfflineAvatar();
  ASSERT_TRUE(avatar);
  App& app = session->app();
  App::Scope scope(app);
  const Vector3 from = avatar->transform().position();
  world::DoorHandler* door = nullptr;
  for (world::DoorHandler* d : app.FindObjectsOfType<world::DoorHandler>())
    if (d->IsDoor && d->doorType == world::DoorHandler::DoorType::Open && !d->isOpen &&
        d->collider &&
        (!door || Vector3::Distance(d->transform().position(), from) <
                      Vector3::Distance(door->transform().position(), from)))
      door = d;
  ASSERT_TRUE(door) << "Level0 has a door that opens to anyone";
  // Before the door on the avatar's side, 1.5 m from its face, on the floor.
  const Bounds b = door->collider->bounds();
  Vector3 normal = b.extents.x < b.extents.z ? Vector3{1, 0, 0} : Vector3{0, 0, 1};
  if (Vector3::Dot(from - b.center, normal) < 0) normal = normal * -1.0f;
  const Vector3 aim = b.center;
  world::TeleportAvatar(*avatar, {aim.x + normal.x * 1.5f, b.Min().y, aim.z + normal.z * 1.5f});
  bots::BotHands hands(app);
  ASSERT_TRUE(FramesUntil(
      [&] {
        hands.Think();
        return hands.LookAt(aim, 1) && hands.Covers(door->gameObject());
      },
      120))
      << "the view turns onto the door";
  FramesUntil([] { return false; }, 10);
  const Picture closed = Take("closed");
  session->Tap({0.5f, 0.5f});
  FramesUntil([&] { return door->isOpen && !door->isDoorOperating; }, 120);
  FramesUntil([] { return false; }, 10);
  const Picture open = Take("open");
  EXPECT_TRUE(door->isOpen);
  const float w = static_cast<float>(open.width), h = static_cast<float>(open.height);
  const ui::Rect doorway{{w * 0.35f, h * 0.2f}, {w * 0.3f, h * 0.6f}};
  EXPECT_GT(open.MeanDifference(closed, doorway), 8) << "the doorway looks different";
  const ui::Rect hud = RectOf("Hud/Canvas/PauseButton");
  EXPECT_LT(open.MeanDifference(closed, hud), 2) << "while the HUD stays as it was";
}

// A monster brought in before the player's eyes is drawn where it stands: the picture there
// is not what it was before it came.
TEST_F(ClientWindow, AMonsterBroughtInIsDrawnWhereItStands) {
  Play(
      "click \"Play offline\"\nwaitlevel 60\nwait 1\nscreenshot before\nspawnmonster 5.5\n"
      "waitmonster 5\nscreenshot monster\n");
  const Picture &before = PictureAt("before"), &monster = PictureAt("monster");
  ASSERT_GT(monster.width, 0);
  App& app = session->app();
  App::Scope scope(app);
  GameObject* seen = MonsterSight::InView(app);
  ASSERT_TRUE(seen) << "the monster stays in view";
  Transform* part = seen->transform().Find("Body");
  ASSERT_TRUE(part);
  const Bounds body = part->gameObject().GetComponent<Renderer>()->bounds();
  const Vector3 middle = Camera::Main(app)->WorldToViewportPoint(body.center);
  const ui::Rect there{{middle.x * monster.width - 12, middle.y * monster.height - 12}, {24, 24}};
  EXPECT_GT(monster.MeanDifference(before, there), 15) << "the monster's body is drawn there";
  const ui::Rect corner{{0, 0}, {40, 40}};
  EXPECT_LT(monster.MeanDifference(before, corner), 2) << "and the rest of the room as it was";
}

// The player walks up to the nearest pile of stones in Level0 and looks down at it: the
// pile in reach is drawn with its gold outline, which it did not have from afar.
TEST_F(ClientWindow, AnItemInReachIsOutlined) {
  GameObject* avatar = PlayOfflineAvatar();
  ASSERT_TRUE(avatar);
  App& app = session->app();
  App::Scope scope(app);
  const Vector3 from = avatar->transform().position();
  Outline* pile = nullptr;
  for (GameObject* o : app.FindGameObjectsWithTag("Stone"))
    if (auto* outline = o->GetComponent<Outline>();
        outline && (!pile || Vector3::Distance(o->transform().position(), from) <
                                 Vector3::Distance(pile->transform().position(), from)))
      pile = outline;
  ASSERT_TRUE(pile) << "Level0 has a pile of stones";
  const Vector3 at = pile->transform().position();
  // Gold: strong red and green, little blue.
  auto gold = [](const Picture& p, const ui::Rect& r) {
    int n = 0;
    for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max().y); ++y)
      for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max().x); ++x) {
        if (x < 0 || y < 0 || x >= p.width || y >= p.height) continue;
        const size_t i = (static_cast<size_t>(p.height - 1 - y) * p.width + x) * 3;
        n += p.rgb[i] > 200 && p.rgb[i + 1] > 150 && p.rgb[i + 2] < 60;
      }
    return n;
  };
  bots::BotHands hands(app);
  auto lookFrom = [&](float metres) {
    world::TeleportAvatar(*avatar, {at.x - metres, at.y, at.z});
    EXPECT_TRUE(FramesUntil(
        [&] {
          hands.Think();
          return hands.LookAt(at, 1);
        },
        120));
    FramesUntil([] { return false; }, 10);
  };
  // Around the pile as the camera sees it (other things in reach, drawers, may glow too).
  auto around = [&] {
    const Vector3 v = Camera::Main(app)->WorldToViewportPoint(at);
    return ui::Rect{{v.x * 1280 - 90, v.y * 720 - 90}, {180, 180}};
  };
  lookFrom(6);
  const Picture far = Take("far");
  const int farGold = gold(far, around());
  EXPECT_FALSE(pile->highlighted()) << "not outlined from 6 m";
  lookFrom(2);
  const Picture near = Take("near");
  EXPECT_TRUE(pile->highlighted()) << "outlined in reach";
  EXPECT_GT(gold(near, around()), 200) << "the outline's gold around the pile";
  EXPECT_LT(farGold, 20);
}

// W walks the player's own avatar the way it faces and S back; in a room one of the two
// has room to go.
TEST_F(ClientWindow, TheMovementKeysWalkTheOwnAvatar) {
  ASSERT_TRUE(Begin("click \"Play offline\"\nwaitlevel 60\nwait 60\n"));
  ASSERT_TRUE(FramesUntil([&] { return session->InLevel(); }, 60 * 60));
  FramesUntil([] { return false; }, 30);
  App& app = session->app();
  GameObject* avatar = nullptr;
  {
    App::Scope scope(app);
    avatar = app.FindObjectOfType<world::ReferenceHolder>()->character.Get();
  }
  ASSERT_TRUE(avatar);
  float best = 0;
  for (auto [key, sign] :
       {std::pair{input::KeyCode::W, 1.0f}, std::pair{input::KeyCode::S, -1.0f}}) {
    Vector3 from = avatar->transform().position(), facing = avatar->transform().forward();
    session->KeyDown(key);
    FramesUntil([] { return false; }, 60);
    session->KeyUp(key);
    FramesUntil([] { return false; }, 5);
    Vector3 moved = avatar->transform().position() - from;
    moved.y = 0;
    facing.y = 0;
    if (moved.Magnitude() < 0.5f) continue;
    EXPECT_GT(sign * Vector3::Dot(moved.Normalized(), facing.Normalized()), 0.5f)
        << "the walk goes the way the key says";
    best = std::max(best, moved.Magnitude());
  }
  EXPECT_GT(best, 0.5f) << "holding W or S walks the avatar";
}

// egress sim --watch: a bot in Level0 and one that starts late, at the start menu; the window on
// the first, then (Tab) on the second, whose screen keeps its own size and is scaled into the
// window.
TEST(BotWatchWindow, ShowsOneBotAndTabGoesToTheNext) {
  if (!HasDisplay()) GTEST_SKIP() << NoDisplay;
  std::string error;
  // Only the pictures the test takes are drawn: the run stays as fast as without a window.
  std::unique_ptr<BotWatch> watch = BotWatch::Open(WindowOptions{}, error, 0);
  ASSERT_TRUE(watch) << error;
  egress::testing::TempDir dir;
  bots::SimOptions o = testing::WatchedRun(2, "watched", 40, dir.path());
  o.late = 1;
  std::vector<Picture> seen;
  ui::Rect title;  // the late bot's menu title, in the window
  bool screensKept = true;
  o.watch = [&](const std::vector<App*>& devices) {
    for (App* d : devices)
      screensKept = screensKept && d->Service<ui::UiSystem>().screenSize() == Vector2(1920, 1080);
    // While the late bot shows its start menu's title: a picture of each bot.
    GameObject* t = devices.size() == 2
                        ? ui::UiDriver(*devices[1]).FindObject("Menu/Canvas/StartPanel/Title")
                        : nullptr;
    if (t && t->activeInHierarchy() && seen.size() < 2) {
      const ui::Rect r = ui::ScreenRectOf(*t);
      title = {r.min * (1280.0f / 1920), r.size * (1280.0f / 1920)};
      watch->TakePicture();
    }
    const bool open = watch->Show(devices);
    if (std::optional<Picture> p = watch->PictureTaken()) {
      seen.push_back(std::move(*p));
      watch->Next(devices.size());
    }
    // Both seen: the watcher closes the window, which ends the run.
    return open && seen.size() < 2;
  };
  std::ostringstream out;
  bots::SimResult result = bots::RunSimulation(o, out);
  EXPECT_TRUE(result.interrupted);
  ASSERT_EQ(seen.size(), 2u) << "a picture of each bot's view\n" << out.str();
  const Picture &level = seen[0], &menu = seen[1];
  const float w = static_cast<float>(level.width), h = static_cast<float>(level.height);
  EXPECT_GT(level.MeanLuma({{0, 0}, {w, h}}), 4) << "the first bot's level is drawn";
  ASSERT_GT(title.size.x, 0);
  EXPECT_GT(menu.MeanDifference(level, {{0, 0}, {w, h}}), 10) << "two bots, two screens";
  EXPECT_GT(menu.BrightShare(title, 200), 0.015f) << "the late bot's menu title, scaled";
  std::string e;
  WritePng(level, "/tmp/window_w1.png", e);
  WritePng(menu, "/tmp/window_w2.png", e);
  EXPECT_TRUE(screensKept) << "the bots' screens keep their size";
  EXPECT_EQ(watch->watched(), 0u) << "Tab after the last bot goes to the first";
}

// A wall 6 m ahead of the camera, a post halfway and a flashlight held 1.5 m to the right
// of the eye: the post's shadow falls on the wall where the geometry puts it, and only
// while the lamp casts shadows.
TEST(WorldShadows, TheFlashlightsShadowFallsBehindWhatItLights) {
  if (!HasDisplay()) GTEST_SKIP() << NoDisplay;
  std::string error;
  std::unique_ptr<Window> window = Window::Open(WindowOptions{}, error);
  WorldRenderer renderer;
  ASSERT_TRUE(window && renderer.Init(error)) << error;
  egress::testing::TempDir dir;
  App app(egress::testing::TestOptions(dir));
  App::Scope scope(app);
  GameObject* eye = app.CreateObject("MainCamera");
  eye->set_tag(Camera::MainCameraTag);
  eye->transform().set_position({0, 1, 0});
  auto* camera = eye->AddComponent<Camera>();
  camera->fieldOfView = 60;
  auto box = [&](Vector3 at, Vector3 size) {
    GameObject* o = app.CreateObject("Box");
    o->transform().set_position(at);
    o->AddComponent<Renderer>()->size = size;
  };
  box({0, 1, 6}, {12, 6, 0.2f});
  box({0, 1, 3}, {0.4f, 0.4f, 0.4f});
  GameObject* hand = app.CreateObject("Flashlight");
  hand->transform().set_position({1.5f, 1, 0});
  auto* lamp = hand->AddComponent<Light>();
  lamp->type = LightType::Spot;
  lamp->spotAngle = 90;
  lamp->range = 20;
  lamp->intensity = 3;
  const Vector2 size = window->DrawableSize();
  auto draw = [&](bool shadows) {
    lamp->shadows = shadows;
    WorldScene scene;
    scene.Gather(app, camera, size.x / size.y, 0);
    renderer.Draw(scene);
    Picture p = ReadFrame(static_cast<int>(size.x), static_cast<int>(size.y));
    window->Swap();
    return std::make_pair(p, scene.viewProjection());
  };
  const auto [lit, view] = draw(false);
  const auto [shaded, unused] = draw(true);
  // On the wall's face (z 5.9): behind the post as the lamp sees it, and as far to the
  // other side of the lamp's axis.
  auto at = [&, &view = view](Vector3 p) {
    const Vector3 ndc = Project(view, p);
    const Vector2 px{(ndc.x + 1) * 0.5f * size.x, (ndc.y + 1) * 0.5f * size.y};
    return ui::Rect{{px.x - 4, px.y - 4}, {8, 8}};
  };
  const ui::Rect shadow = at({1.5f + (0 - 1.5f) * 5.9f / 3, 1, 5.9f});
  const ui::Rect clear = at({1.5f + 1.5f * 5.9f / 3, 1, 5.9f});
  EXPECT_GT(lit.MeanLuma(shadow), 20) << "the lamp lights the wall there";
  EXPECT_LT(shaded.MeanLuma(shadow), lit.MeanLuma(shadow) * 0.5f) << "the post's shadow";
  EXPECT_NEAR(shaded.MeanLuma(clear), lit.MeanLuma(clear), 2) << "the rest stays lit";
}

}  // namespace
}  // namespace egress::client
