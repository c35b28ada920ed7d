// What a person sees in the window, on a real display (run under xvfb-run; without a
// display the tests skip). The checks read the picture against the layout the UI model
// computes, not against stored images.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "client/PlaySession.h"
#include "platform/engine/App.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/UiRect.h"

namespace egress::client {
namespace {

class ClientWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display: run the tests under xvfb-run";
  }
  // Runs a script to its end in a 1280 x 720 window; the session stays open for looking.
  PlaySession& Play(const std::string& script) {
    PlayOptions o;
    o.script = dir.Write("play.txt", script);
    o.dataDirectory = dir.path() / "data";
    o.levelsDirectory = App::DefaultLevelsDirectory();
    session = std::make_unique<PlaySession>(o);
    std::string error;
    EXPECT_TRUE(session->Open(error)) << error;
    if (!error.empty()) return *session;
    while (session->Frame()) {
    }
    EXPECT_EQ(session->failure(), "");
    return *session;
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

}  // namespace
}  // namespace egress::client
