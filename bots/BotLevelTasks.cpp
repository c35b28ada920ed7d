#include "bots/BotLevelTasks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

#include "bots/BotChores.h"
#include "bots/BotHands.h"
#include "bots/LevelHolder.h"
#include "core/GameManager.h"
#include "core/LevelTable.h"
#include "platform/engine/App.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDriver.h"
#include "world/PickUpItem.h"
#include "world/ReferenceHolder.h"

namespace egress::bots {

namespace {

// Items a level's way out needs, fetched on purpose; the machines worked.
constexpr const char* FetchKinds[] = {"Fuse", "Fuel",   "CrowBar", "IronKey",  "IdCard",
                                      "Toy",  "RedKey", "BlueKey", "GreenKey", "WoodenPlanks"};
constexpr const char* MachineKinds[] = {"ESTrigger", "Button",  "Trigger",
                                        "Generator", "FuseBox", "kitty"};
constexpr const char* ItemTags[] = {"Key", "Collectable", "Interactable"};
constexpr const char* PickedUp = "</color> picked up ";
constexpr const char* GeneratorStarted = "</color> has started the generator";
constexpr double SurveySeconds = 1;
constexpr double ChoiceSeconds = 0.5;
constexpr double KeySeconds = 0.3;  // between two keypad buttons, as a finger presses them
constexpr float DigitReach = 2.5f;
constexpr float KeypadReach = 0.6f;
// Into the exit's trigger (2 m across); a bot kept out by the others stays near, where it
// counts as with them.
constexpr float ExitReach = 0.5f;
constexpr float NearExit = 3;

template <size_t N>
bool OneOf(const std::string& kind, const char* const (&kinds)[N]) {
  return std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
}

float FlatDistance(Vector3 a, Vector3 b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

// How a thing looks: which of its parts show, where they sit and what they are drawn
// with. A button pushed in, a lever turned, a lamp gone green or a fuse fitted all change it.
std::string Look(const GameObject& thing) {
  std::string look;
  char part[160];
  auto add = [&](const Transform& t, auto& self) -> void {
    Vector3 p = t.localPosition();
    Quaternion q = t.localRotation();
    std::snprintf(part, sizeof part, "%d(%.2f %.2f %.2f|%.2f %.2f %.2f %.2f)",
                  t.gameObject().activeSelf() ? 1 : 0, p.x, p.y, p.z, q.x, q.y, q.z, q.w);
    look += part;
    if (const auto* r = t.gameObject().GetComponent<Renderer>(); r && r->sharedMaterial()) {
      const Material& m = *r->sharedMaterial();
      Color c = m.color(), e = m.emissionColor();
      std::snprintf(part, sizeof part, "[%d %s %.2f %.2f %.2f %.2f %.2f %.2f]",
                    r->enabled() ? 1 : 0, m.name.c_str(), c.r, c.g, c.b, e.r, e.g, e.b);
      look += part;
    }
    for (int i = 0; i < t.childCount(); ++i)
      self(*t.GetChild(i), self);
  };
  add(thing.transform(), add);
  return look;
}

std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

BotLevelTasks::BotLevelTasks(App& app, BotHands& hands, BotChores& chores, int share, int shares)
    : app_(app), hands_(hands), chores_(chores), share_(share), shares_(std::max(1, shares)) {
  if (const core::LevelRow* row =
          core::LevelTable::Of(app).Find(app.scenes().GetActiveScene().name)) {
    Vector3 at;
    bool found = WayOut(app, at);
    if (found && !row->passCode.empty()) keypad_ = at;
    if (found && !row->exitProperty.empty()) exit_ = at;
  }
}

struct BotLevelTasks::KeypadButtons {
  std::map<char, std::string> digits;  // path of each digit's button
  std::string enter;
};

BotLevelTasks::KeypadButtons BotLevelTasks::KeypadOnScreen(App& app) {
  KeypadButtons keys;
  ui::UiDriver driver(app);
  for (const std::string& path : driver.ClickableButtons()) {
    std::string label = driver.TextAt(path);
    if (auto digit = DigitOf(label))
      keys.digits[*digit] = path;
    else if (std::string l = Lower(label); l == "ent" || l == "enter" || l == "ok")
      keys.enter = path;
  }
  return keys;
}

double BotLevelTasks::Now() const {
  return app_.Time().time;
}

bool BotLevelTasks::WayOut(App& app, Vector3& out) {
  const core::LevelRow* row = core::LevelTable::Of(app).Find(app.scenes().GetActiveScene().name);
  if (row == nullptr) return false;
  if (!row->endObject.empty()) {
    GameObject* end = app.Find(row->endObject);
    if (end) out = end->transform().position();
    return end != nullptr;
  }
  GameObject* exits = app.Find("Exits");
  if (!exits || row->exitProperty.empty()) return false;
  // The open exit shows its sign and light, the others nothing; where every entry shows,
  // the room's draw says which one is open.
  Transform* exit = nullptr;
  int shown = 0;
  for (int i = 0; i < exits->transform().childCount(); ++i)
    if (Transform* entry = exits->transform().GetChild(i); entry->gameObject().activeSelf()) {
      exit = entry;
      ++shown;
    }
  if (shown != 1) {
    auto* gm = app.FindObjectOfType<core::GameManager>();
    int index = gm ? gm->GetRoomPropertyInt(row->exitProperty) : -1;
    if (index < 0 || index >= exits->transform().childCount()) return false;
    exit = exits->transform().GetChild(index);
  }
  // The exit's trigger, where it has one, is where players stand to leave.
  const auto* trigger = exit->gameObject().GetComponentInChildren<physics::Collider>();
  out = trigger ? trigger->bounds().center : exit->position();
  if (trigger) out.y = exit->position().y;
  return true;
}

std::optional<char> BotLevelTasks::DigitOf(const std::string& shown) {
  std::string::size_type first = shown.find_first_not_of(" \t\n");
  std::string::size_type last = shown.find_last_not_of(" \t\n");
  if (first == std::string::npos || first != last) return std::nullopt;
  char c = shown[first];
  if (c < '0' || c > '9') return std::nullopt;
  return c;
}

std::optional<std::pair<std::string, int>> BotLevelTasks::PickUpOf(const std::string& line) {
  std::string::size_type at = line.find(PickedUp);
  if (at == std::string::npos) return std::nullopt;
  std::string what = line.substr(at + std::string(PickedUp).size());
  int count = 1;
  if (std::string::size_type x = what.rfind(" X"); x != std::string::npos) {
    std::string digits = what.substr(x + 2);
    if (!digits.empty() && digits.size() < 6 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      count = std::stoi(digits);
      what.resize(x);
    }
  }
  while (!what.empty() && what.back() == ' ')
    what.pop_back();
  if (what.empty()) return std::nullopt;
  return std::make_pair(what, count);
}

void BotLevelTasks::Think(Vector3 feet) {
  ReadNotices();
  if (Now() >= nextSurvey_) {
    nextSurvey_ = Now() + SurveySeconds;
    Survey();
  }
  ReadDigits();
  for (Thing& item : items_) {
    GameObject* o = item.object.Get();
    item.done = item.done || !o || !o->activeInHierarchy() ||
                (item.kind != "Fuse" && item.kind != "Toy" && Announced(item.kind));
  }
  const bool there = goal_ && FlatDistance(feet, goal_->at) <= goal_->reach + 0.3f;
  nearGoal_ = goal_ && FlatDistance(feet, goal_->at) <= NearExit;
  if (!there)
    arrivedAt_ = -1;
  else if (arrivedAt_ < 0)
    arrivedAt_ = Now();
  atExit_ = job_ == Job::Exit && nearGoal_;
  if (job_ == Job::Keypad && there && Now() >= nextKey_) {
    KeypadButtons keys = KeypadOnScreen(app_);
    if (!keys.digits.empty())
      TypeOnKeypad(keys);
    else if (Now() - arrivedAt_ > KeypadWait)
      GiveUp();
  }
  // Standing at a thing it came to fetch that its errands left there, or at a display it
  // cannot read from there: aside for a while.
  const bool left =
      (job_ == Job::Fetch && !items_[index_].done) || (job_ == Job::Read && !digits_[index_].read);
  if (left && there && !chores_.Busy() && Now() - arrivedAt_ > 1) GiveUp();
  if (chores_.Busy()) return;  // an errand on the way leads; the goal waits
  if (Now() >= nextChoice_ || !goal_) {
    nextChoice_ = Now() + ChoiceSeconds;
    Choose(feet);
  }
}

// What the level holds now that players see: the items it needs, its machines, the code
// digits on show.
void BotLevelTasks::Survey() {
  auto known = [](const std::vector<Thing>& list, const GameObject* o) {
    return std::any_of(list.begin(), list.end(),
                       [o](const Thing& t) { return t.object.Get() == o; });
  };
  for (const char* tag : ItemTags)
    for (GameObject* o : app_.FindGameObjectsWithTag(tag)) {
      const auto* pickUp = o->GetComponent<world::PickUpItem>();
      if (!pickUp || !o->activeInHierarchy()) continue;
      std::string kind(world::PickUpItem::Name(pickUp->item));
      if (OneOf(kind, FetchKinds) && !known(items_, o))
        items_.push_back({o, kind, {}, false, 0});
      else if (OneOf(kind, MachineKinds) && !known(machines_, o))
        machines_.push_back({o, kind, Look(*o), false, 0});
    }
  for (ui::Text* text : app_.FindObjectsOfType<ui::Text>()) {
    const auto* canvas = text->gameObject().GetComponentInParent<ui::Canvas>();
    if (!canvas || canvas->IsScreenSpace() || !text->enabled() || !DigitOf(text->text)) continue;
    GameObject* o = &text->gameObject();
    if (std::none_of(digits_.begin(), digits_.end(),
                     [o](const Digit& d) { return d.object.Get() == o; })) {
      std::string path;
      for (const Transform* t = &o->transform(); t; t = t->parent())
        path = t->gameObject().name() + (path.empty() ? "" : "/" + path);
      digits_.push_back({o, path, std::nullopt, 0});
      std::sort(digits_.begin(), digits_.end(),
                [](const Digit& a, const Digit& b) { return a.path < b.path; });
    }
  }
}

// The notification line as a player reads it: who picked up what, how many fuses and
// toys the team holds, whether the generator runs.
void BotLevelTasks::ReadNotices() {
  auto* holder = LevelHolder(app_);
  const ui::Text* line = holder ? holder->NotiText.Get() : nullptr;
  if (!line || !line->gameObject().activeInHierarchy() || line->text == lastNotice_) return;
  lastNotice_ = line->text;
  if (lastNotice_.find(GeneratorStarted) != std::string::npos) generatorStarted_ = true;
  auto pickUp = PickUpOf(lastNotice_);
  if (!pickUp) return;
  announced_.push_back(pickUp->first);
  if (pickUp->first == "Fuse") fuses_ = std::max(fuses_, pickUp->second);
  if (pickUp->first == "Toy") toys_ = std::max(toys_, pickUp->second);
}

bool BotLevelTasks::Announced(const std::string& kind) const {
  return std::find(announced_.begin(), announced_.end(), kind) != announced_.end();
}

bool BotLevelTasks::FetchOk(const Thing& item) const {
  return !item.done && item.asideUntil <= Now() &&
         (item.kind != "WoodenPlanks" || Announced("CrowBar"));
}

// A machine is worked once the level is ready for it: the generator once the fuel is
// announced, the fuse box once no fuse is left to fetch, the kitty with four toys.
bool BotLevelTasks::MachineReady(const Thing& machine) const {
  if (machine.kind == "Generator") return Announced("Fuel");
  if (machine.kind == "FuseBox")
    return fuses_ > 0 && std::none_of(items_.begin(), items_.end(),
                                      [](const Thing& t) { return t.kind == "Fuse" && !t.done; });
  if (machine.kind == "kitty") return toys_ >= ToysForKitty;
  return true;
}

// Done: the generator announced running; a switch, button or wall trigger that looks
// otherwise than when first seen (whoever pressed it); the fuse box after a tap that took.
bool BotLevelTasks::MachineDone(const Thing& machine) const {
  const GameObject* o = machine.object.Get();
  if (!o || machine.done) return true;
  if (machine.kind == "Generator") return generatorStarted_;
  if (machine.kind == "FuseBox" || machine.kind == "kitty") return false;
  return Look(*o) != machine.look;
}

bool BotLevelTasks::MachineOk(const Thing& machine) const {
  return machine.asideUntil <= Now() && MachineReady(machine) && !MachineDone(machine) &&
         machine.object && machine.object->activeInHierarchy();
}

int BotLevelTasks::Pick(const std::vector<Thing>& things, Vector3 feet,
                        bool (BotLevelTasks::*ok)(const Thing&) const) const {
  std::vector<std::pair<float, int>> open;
  for (size_t i = 0; i < things.size(); ++i)
    if ((this->*ok)(things[i]))
      open.emplace_back(FlatDistance(feet, things[i].object->transform().position()),
                        static_cast<int>(i));
  if (open.empty()) return -1;
  std::sort(open.begin(), open.end());
  return open[static_cast<size_t>(share_) % open.size()].second;
}

void BotLevelTasks::WorkMachine(size_t index) {
  Thing& machine = machines_[index];
  std::function<bool()> worked;
  if (machine.kind == "Generator") {
    worked = [this] { return generatorStarted_; };
  } else {
    // The kitty's tap ends the level; for the others the look says whether it took.
    worked = [this, index, before = Look(*machine.object)] {
      const GameObject* o = machines_[index].object.Get();
      bool took = o && Look(*o) != before;
      if (took && machines_[index].kind == "FuseBox") machines_[index].done = true;
      return took;
    };
  }
  if (!chores_.Operate(*machine.object, std::move(worked))) machine.asideUntil = Now() + 2;
}

// Each item it fetches, then each machine ready, then the code, then the exit.
void BotLevelTasks::Choose(Vector3 feet) {
  // An item or a display on the way to stays the goal until it is done or given up.
  if (job_ == Job::Fetch && FetchOk(items_[index_])) return;
  if (job_ == Job::Read && !digits_[index_].read && DigitsRead() < 3) return;
  goal_.reset();
  index_ = -1;
  job_ = Job::None;
  if (int i = Pick(items_, feet, &BotLevelTasks::FetchOk); i >= 0) {
    job_ = Job::Fetch;
    index_ = i;
    goal_ = LevelGoal{items_[i].object->transform().position(), FetchReach};
    return;
  }
  if (int i = Pick(machines_, feet, &BotLevelTasks::MachineOk); i >= 0) {
    job_ = Job::Machine;
    index_ = i;
    WorkMachine(static_cast<size_t>(i));
    return;
  }
  std::vector<std::pair<float, int>> unread;
  for (size_t i = 0; i < digits_.size(); ++i)
    if (!digits_[i].read && digits_[i].asideUntil <= Now() && digits_[i].object)
      unread.emplace_back(FlatDistance(feet, digits_[i].object->transform().position()),
                          static_cast<int>(i));
  if (!unread.empty() && DigitsRead() < 3) {
    std::sort(unread.begin(), unread.end());
    job_ = Job::Read;
    index_ = unread[static_cast<size_t>(share_) % unread.size()].second;
    goal_ = LevelGoal{digits_[index_].object->transform().position(), DigitReach};
    return;
  }
  if (keypad_ && DigitsRead() >= 3 && keypadAsideUntil_ <= Now()) {
    job_ = Job::Keypad;
    goal_ = LevelGoal{*keypad_, KeypadReach};
    return;
  }
  if (exit_ && exitAsideUntil_ <= Now()) {
    job_ = Job::Exit;
    goal_ = LevelGoal{*exit_, ExitReach};
  }
}

std::optional<LevelGoal> BotLevelTasks::Goal() const {
  if (chores_.Busy()) return std::nullopt;
  return goal_;
}

void BotLevelTasks::GiveUp() {
  if (job_ == Job::Exit && nearGoal_) return;
  const double until = Now() + PutAside;
  switch (job_) {
    case Job::Fetch:
      items_[index_].asideUntil = until;
      break;
    case Job::Machine:
      machines_[index_].asideUntil = until;
      break;
    case Job::Read:
      digits_[index_].asideUntil = until;
      break;
    case Job::Keypad:
      keypadAsideUntil_ = until;
      break;
    case Job::Exit:
      exitAsideUntil_ = until;
      break;
    case Job::None:
      break;
  }
  goal_.reset();
  job_ = Job::None;
  index_ = -1;
}

// A digit in sight and near enough is read off the display.
void BotLevelTasks::ReadDigits() {
  Vector3 eye, forward;
  if (!hands_.View(eye, forward)) return;
  for (Digit& d : digits_) {
    GameObject* o = d.object.Get();
    if (d.read || !o || !o->activeInHierarchy()) continue;
    Vector3 at = o->transform().position();
    Vector3 to = at - eye;
    float distance = to.Magnitude();
    if (distance > ReadRange) continue;
    auto hit = app_.Service<physics::PhysicsWorld>().Raycast(
        eye, to, distance, LayerMask::DefaultRaycast(), physics::QueryTriggers::Ignore);
    if (hit && hit->distance < distance - 0.3f) continue;
    if (const auto* text = o->GetComponent<ui::Text>()) d.read = DigitOf(text->text);
  }
}

int BotLevelTasks::DigitsRead() const {
  return static_cast<int>(
      std::count_if(digits_.begin(), digits_.end(), [](const Digit& d) { return d.read; }));
}

// The digits read, in the order their displays stand in the level's list.
std::string BotLevelTasks::Code() const {
  std::string code;
  for (const Digit& d : digits_)
    if (d.read) code += *d.read;
  return code;
}

// The code as read first; then the other orders of its digits, as a player who does not
// know which display shows which place tries them.
std::string BotLevelTasks::NextGuess() const {
  std::string code = Code();
  if (std::find(tried_.begin(), tried_.end(), code) == tried_.end()) return code;
  std::sort(code.begin(), code.end());
  do {
    if (std::find(tried_.begin(), tried_.end(), code) == tried_.end()) return code;
  } while (std::next_permutation(code.begin(), code.end()));
  return {};
}

void BotLevelTasks::TypeOnKeypad(const KeypadButtons& keys) {
  nextKey_ = Now() + KeySeconds;
  if (guess_.empty()) {
    guess_ = NextGuess();
    typed_ = 0;
    if (guess_.empty()) {  // every order refused: start over
      tried_.clear();
      guess_ = NextGuess();
    }
  }
  ui::UiDriver driver(app_);
  if (typed_ < guess_.size()) {
    auto key = keys.digits.find(guess_[typed_]);
    if (key == keys.digits.end() || !driver.Click(key->second)) return;
    if (++typed_ == guess_.size()) {  // a right code takes at its last digit already
      tried_.push_back(guess_);
      codeTyped_ = guess_;
    }
    return;
  }
  if (!keys.enter.empty()) driver.Click(keys.enter);
  guess_.clear();
  nextKey_ = Now() + GuessWait;
}

std::string BotLevelTasks::Status() const {
  auto name = [](const std::vector<Thing>& list, int i) {
    return i >= 0 && static_cast<size_t>(i) < list.size() ? list[i].kind : std::string("?");
  };
  switch (job_) {
    case Job::Fetch:
      return "fetching the " + name(items_, index_);
    case Job::Machine:
      return "working the " + name(machines_, index_);
    case Job::Read:
      return "reading the code (" + std::to_string(DigitsRead()) + " of 3 digits)";
    case Job::Keypad:
      return "typing the code on the keypad (" + std::to_string(tried_.size()) + " tried)";
    case Job::Exit:
      return atExit_ ? "waiting at the exit" : "walking to the exit";
    case Job::None:
      break;
  }
  if (keypad_ && DigitsRead() < 3)
    return "looking for the code (" + std::to_string(DigitsRead()) + " of 3 digits read)";
  for (const Thing& m : machines_)
    if (!MachineDone(m))
      return "waiting until the " + m.kind + " can be worked (fuses " + std::to_string(fuses_) +
             ", toys " + std::to_string(toys_) + ")";
  if (exit_ && exitAsideUntil_ > Now()) return "found no way to the exit";
  return "looking about: nothing the level asks now";
}

}  // namespace egress::bots
