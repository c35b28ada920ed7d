#pragma once

#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/PlayScript.h"
#include "client/Screenshot.h"

namespace egress {
class App;
class GameObject;
}  // namespace egress

namespace egress::client {

struct PlayOptions {
  bool offline = false;  // alone, in the device's offline room
  std::string server;    // HOST:PORT of a running egress server
  int bots = 0;          // bots that join the player's room on a server inside the process
  int level = -1;        // the level number to start at once; -1: the start menu
  std::string name;      // the player's name; with a level, for the online way in
  int width = 1280, height = 720;
  bool fullscreen = false;
  // Written once the level has loaded and played its first seconds (without a script),
  // or at each mark of the script ("OUT-MARK.png"; a mark without a name: OUT itself).
  std::filesystem::path screenshot;
  std::filesystem::path script;
  std::filesystem::path levelsDirectory;  // empty: the device's default
  std::filesystem::path dataDirectory;    // empty: the user's data folder
  bool stats = false;                     // a line of frame figures per second
  double seconds = 0;                     // ends the run after this long; 0: never
  uint64_t seed = 1;                      // of the bots and the server inside the process
};

// Frame figures of a run: frames per second and the CPU side of a frame (gathering the
// world and the UI, not the device's own frame) over the frames of the level.
struct FrameFigures {
  int frames = 0;
  double seconds = 0;
  double cpuMilliseconds = 0;     // mean per frame: world and UI gathered, drawn
  double deviceMilliseconds = 0;  // mean per frame: the device's Step
  int drawnBoxes = 0, lights = 0;
};

// The game in a window: the player's device, its window, what draws it and what feeds
// it, and for co-op with bots the room server and the bots beside it. Open, then Frame
// until it says the run is over (or Run does both).
class PlaySession : public ScriptHands {
 public:
  explicit PlaySession(PlayOptions options);
  ~PlaySession() override;
  PlaySession(const PlaySession&) = delete;
  PlaySession& operator=(const PlaySession&) = delete;

  // Opens the window and starts the device at the start menu; false with the reason.
  bool Open(std::string& error);
  // One frame: events, script, the device's step, the drawing. False once the run is over.
  bool Frame();
  // Opens, runs to the end; the exit status (0, or 1 with the reason on `err`).
  int Run(std::ostream& out, std::ostream& err);

  App& app();
  // Pictures taken at the script's marks and for --screenshot, by mark ("" unnamed).
  const std::map<std::string, Picture>& pictures() const { return pictures_; }
  // Why the run failed ("" when it did not).
  const std::string& failure() const { return failure_; }
  const FrameFigures& figures() const { return figures_; }
  std::string rendererName() const;

  // ScriptHands
  bool Click(const std::string& name, std::string& error) override;
  bool Shown(const std::string& name) override;
  void KeyDown(input::KeyCode key) override;
  void KeyUp(input::KeyCode key) override;
  void Tap(Vector2 fraction) override;
  void Look(Vector2 pixels) override;
  std::string ActiveScene() override;
  bool InLevel() override;
  bool SpawnMonster(float metres, const std::string& templateName, std::string& error) override;
  bool MonsterInView() override;
  void Screenshot(const std::string& mark) override;

 private:
  struct Parts;
  void StartLevel();
  GameObject* OwnAvatar();
  void WalkOwnAvatar();
  void PauseKey();
  void OpenSound();
  void PumpSound();
  void Draw();
  void TakePictures();
  void AutoScreenshot();
  void Stats();
  void JoinBots();
  void ServiceCoop(double dt);
  std::filesystem::path DataFolder() const;
  std::filesystem::path PictureFile(const std::string& mark) const;

  PlayOptions options_;
  std::unique_ptr<Parts> parts_;
  std::map<std::string, Picture> pictures_;
  std::vector<std::string> wanted_;  // marks to take at the end of this frame
  std::string failure_;
  FrameFigures figures_;
  bool done_ = false;
};

}  // namespace egress::client
