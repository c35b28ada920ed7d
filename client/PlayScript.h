#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/input/KeyCode.h"
#include "platform/math/Vector3.h"

namespace egress::client {

// One line of a play script:
//   wait SECONDS                 let the game run
//   click NAME                   press and lift the pointer on a UI element: its path
//                                ("Menu/Canvas/StartPanel/StartButton"), its name
//                                ("StartButton") or the text it shows ("Play offline")
//   hold KEY SECONDS             hold a key (W, LeftShift, Escape, ...) that long
//   press KEY                    press and release a key
//   tap [X Y]                    tap the screen at fractions of its width and height
//                                (the centre without them)
//   look DX DY                   turn the view by mouse motion, in pixels
//   waitscene SCENE [SECONDS]    until that scene is active (60 s at most)
//   waitlevel [SECONDS]          until the player's avatar is in a level (60 s at most)
//   waitfor NAME [SECONDS]       until a UI element of that name is shown (60 s at most)
//   spawnmonster [METRES [NAME]] brings the level's monster (or the template NAME) in on
//                                the floor that far ahead of the view (4 m), facing it;
//                                the master only
//   waitmonster [SECONDS]        until a monster is in view (60 s at most)
//   screenshot [MARK]            a picture of the frame (MARK names it)
//   quit                         end the run
// Words with spaces go in double quotes; '#' starts a comment.
struct ScriptStep {
  enum class Kind {
    Wait,
    Click,
    Hold,
    Press,
    Tap,
    Look,
    WaitScene,
    WaitLevel,
    WaitFor,
    SpawnMonster,
    WaitMonster,
    Screenshot,
    Quit
  };
  Kind kind = Kind::Wait;
  std::string text;  // NAME, SCENE, MARK or a monster's template
  input::KeyCode key = input::KeyCode::None;
  double seconds = 0;         // also the metres of spawnmonster
  Vector2 point{0.5f, 0.5f};  // fractions (tap) or pixels (look)
  int line = 0;
};

struct ParsedScript {
  std::vector<ScriptStep> steps;
  std::string error;  // "play.txt:3: hold needs a key and seconds"; empty when it reads
};
ParsedScript ParseScript(std::string_view text, std::string_view fileName);

// What a script acts through: the player's hands and eyes on the running client.
class ScriptHands {
 public:
  virtual ~ScriptHands() = default;
  // Presses the pointer on the element; false with the reason when nothing of that name
  // is shown. The lift follows on the next frame.
  virtual bool Click(const std::string& name, std::string& error) = 0;
  virtual bool Shown(const std::string& name) = 0;
  virtual void KeyDown(input::KeyCode key) = 0;
  virtual void KeyUp(input::KeyCode key) = 0;
  virtual void Tap(Vector2 fraction) = 0;
  virtual void Look(Vector2 pixels) = 0;
  virtual std::string ActiveScene() = 0;
  // The player's avatar is in a level.
  virtual bool InLevel() = 0;
  // Brings a monster in `metres` before the view (the level's own, or the template
  // named); false with the reason when it cannot.
  virtual bool SpawnMonster(float metres, const std::string& templateName, std::string& error) = 0;
  virtual bool MonsterInView() = 0;
  virtual void Screenshot(const std::string& mark) = 0;
};

// Runs the steps of a script one frame at a time, before each of the device's frames.
class ScriptRunner {
 public:
  explicit ScriptRunner(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {}

  // now: seconds since the run began.
  void Advance(double now, ScriptHands& hands);
  bool done() const { return done_; }
  // Why the script stopped short ("play.txt:4: no UI element 'Play' is shown"); empty
  // when it ran to its end.
  const std::string& failure() const { return failure_; }

 private:
  bool Run(const ScriptStep& step, double now, ScriptHands& hands);
  void Fail(const ScriptStep& step, const std::string& why);

  std::vector<ScriptStep> steps_;
  size_t next_ = 0;
  double stepStarted_ = -1;
  bool done_ = false;
  std::string failure_;
  std::string fileName_;
};

}  // namespace egress::client
