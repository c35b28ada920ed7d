#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/math/Vector3.h"

namespace egress {
class App;
class GameObject;
}  // namespace egress

namespace egress::bots {

class BotChores;
class BotHands;

// Where the level wants the bot now, and how near counts as there.
struct LevelGoal {
  Vector3 at;
  float reach = 1;
};

// What a level asks of its players before they may leave it, done as a player does it,
// from what the device shows: the items the way out needs are fetched (fuses, fuel, the
// crowbar, the gate key, toys; the planks once the crowbar is announced), the switches,
// buttons and wall triggers are tapped until they look different, the generator is started
// once the fuel is announced and the fuse box filled once every fuse is, the kitty gets its
// toys once four are announced; the code digits shown about the level are read where they
// stand and typed on the keypad through its buttons (in another order when a guess is
// refused); and at the end the bot walks to the open exit and waits there for the others.
// The errands that need a tap go through BotChores. Think() once a frame in the level.
class BotLevelTasks {
 public:
  // Metres: how far a code digit can be read from, and how near the bot walks to a thing
  // it fetches before its errands take over.
  static constexpr float ReadRange = 6;
  static constexpr float FetchReach = 1.5f;
  // Seconds: between two guesses on the keypad, and how long a goal that could not be
  // walked to is put aside.
  static constexpr double GuessWait = 2.0;
  static constexpr double PutAside = 20;
  // Seconds at the keypad without its buttons on screen before the bot looks elsewhere.
  static constexpr double KeypadWait = 5;
  // Toys the kitty takes before the level ends.
  static constexpr int ToysForKitty = 4;

  // `share` of `shares`: bots of one game take different ones of several equal jobs.
  BotLevelTasks(App& app, BotHands& hands, BotChores& chores, int share, int shares);

  void Think(Vector3 feet);
  // Where to walk; nothing while there is nothing the level asks now.
  std::optional<LevelGoal> Goal() const;
  // The walk to the goal got nowhere.
  void GiveUp();
  // What the bot is at, for a report: "waiting at the exit", "reading the code (1 of 3)".
  std::string Status() const;
  // The code it typed last on the keypad; "" before.
  const std::string& codeTyped() const { return codeTyped_; }
  bool AtExit() const { return atExit_; }

  // The way out of the level as its row of the level table says: the open entry of
  // "Exits" (by the row's room property), or the object players reach to leave (the
  // keypad, the kitty, the scanner).
  static bool WayOut(App& app, Vector3& out);
  // The digit a code display shows, when the text is one: "7" -> '7'.
  static std::optional<char> DigitOf(const std::string& shown);
  // What an announcement line says was picked up and the count it gives ("Fuse" and 2 for
  // "... picked up Fuse X2"; 1 without a count); nothing for another line.
  static std::optional<std::pair<std::string, int>> PickUpOf(const std::string& line);

 private:
  enum class Job { None, Fetch, Machine, Read, Keypad, Exit };
  struct Thing {
    Ref<GameObject> object;
    std::string kind;
    std::string look;  // how it looked when first seen (machines)
    bool done = false;
    double asideUntil = 0;
  };
  struct Digit {
    Ref<GameObject> object;
    std::string path;
    std::optional<char> read;
    double asideUntil = 0;
  };

  void Survey();
  void ReadNotices();
  void Choose(Vector3 feet);
  bool Announced(const std::string& kind) const;
  bool MachineReady(const Thing& machine) const;
  bool MachineDone(const Thing& machine) const;
  // The share of this bot among the things `ok` lets through, nearest first; -1 for none.
  int Pick(const std::vector<Thing>& things, Vector3 feet,
           bool (BotLevelTasks::*ok)(const Thing&) const) const;
  bool FetchOk(const Thing& item) const;
  bool MachineOk(const Thing& machine) const;
  void WorkMachine(size_t index);
  void ReadDigits();
  int DigitsRead() const;
  std::string Code() const;
  std::string NextGuess() const;
  // The keypad's buttons as the screen shows them: one per digit, and the Enter key.
  struct KeypadButtons;
  static KeypadButtons KeypadOnScreen(App& app);
  void TypeOnKeypad(const KeypadButtons& keys);
  double Now() const;

  App& app_;
  BotHands& hands_;
  BotChores& chores_;
  int share_, shares_;
  std::vector<Thing> items_, machines_;
  std::vector<Digit> digits_;
  std::optional<Vector3> keypad_, exit_;
  std::vector<std::string> announced_;  // kinds picked up, by anybody
  int fuses_ = 0, toys_ = 0;
  bool generatorStarted_ = false;
  double nextSurvey_ = 0;
  std::string lastNotice_;

  Job job_ = Job::None;
  int index_ = -1;  // the item, machine or digit of the job
  std::optional<LevelGoal> goal_;
  double nextChoice_ = 0;
  double exitAsideUntil_ = 0, keypadAsideUntil_ = 0;
  double arrivedAt_ = -1;  // at the goal of the job since; -1: not there
  bool atExit_ = false;
  bool nearGoal_ = false;  // within a few metres of the goal
  // Typing: the guess being typed, how much of it is in, and the guesses tried.
  std::string guess_;
  size_t typed_ = 0;
  std::vector<std::string> tried_;
  double nextKey_ = 0;
  std::string codeTyped_;
};

}  // namespace egress::bots
