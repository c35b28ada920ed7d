#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/App.h"

namespace egress::testing {

// A folder of its own for one test, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  // Writes a file below the folder (creating folders) and returns its path.
  std::filesystem::path Write(const std::string& relative, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

// The text of a file of the source tree ("levels/levels.json", the game's level table).
std::string SourceFile(const std::string& relative);

// Options for a test device: its own data and levels folders, log captured.
AppOptions TestOptions(const TempDir& dir, std::string name = "test");

// The log lines of instantiating, on a fresh device, a one-object template whose only
// component is `component` (its JSON: {"type": "Animator", "parameters": ...}); empty when
// the template builds. Tests of a component's bad fields look for the field and the problem.
std::vector<std::string> ComponentProblems(const std::string& component);

// Every hook call of every Recorder lands in one journal, "name.Hook".
struct Journal {
  std::vector<std::string> lines;
  void Add(std::string line) { lines.push_back(std::move(line)); }
  // The lines that start with prefix, in order.
  std::vector<std::string> With(const std::string& prefix) const;
  void Clear() { lines.clear(); }
};

class Recorder : public Component {
 public:
  Journal* journal = nullptr;
  std::string label;
  bool noteFixedSteps = false;  // most tests care about frames, not fixed steps
  void Attach(Journal& j, std::string l) {
    journal = &j;
    label = std::move(l);
  }

 protected:
  void Note(const char* hook) {
    if (journal) journal->Add(label + "." + hook);
  }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void FixedUpdate() override {
    if (noteFixedSteps) Note("FixedUpdate");
  }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
  void OnApplicationFocus(bool focused) override { Note(focused ? "Focus" : "Blur"); }
};

}  // namespace egress::testing
