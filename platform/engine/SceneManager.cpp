/*
 * Replaces the single active scene with one from the build list. A load passes through Prepare,
 * which refuses anything outside the list, then SceneAsset::Read, then Activate, which builds the
 * new scene in full before the old one is destroyed, so a failed load leaves the old scene in
 * place. Asynchronous loads, and synchronous ones asked for during a frame, wait in the single
 * slot pending_ until ProcessPendingLoad takes them up. Each activation attempt draws a new
 * handle, so loading the same scene twice gives two distinct handles.
 */
#include "platform/engine/SceneManager.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/App.h"
#include "platform/engine/FormatVersion.h"
#include "platform/engine/SceneBuilder.h"

namespace egress {

SceneManager::SceneManager(App& app) : app_(app) {
  ResetToEmptyScene();
}
SceneManager::~SceneManager() = default;

bool SceneManager::LoadBuildList(const std::filesystem::path& file, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = file.string() + ": " + why;
    return false;
  };
  std::ifstream in(file);
  if (!in) return fail("cannot be read");
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception& e) {
    return fail(std::string("malformed JSON: ") + e.what());
  }
  if (auto problem = CheckFormatVersion(doc, BuildListFormatVersion); !problem.empty())
    return fail(problem);
  auto scenes = doc.is_object() ? doc.find("scenes") : doc.end();
  if (!doc.is_object() || scenes == doc.end() || !scenes->is_array())
    return fail("expected {\"scenes\": [name, ...]}");
  // Collected aside and moved into the member once every entry has passed, so a bad file leaves
  // the previous list untouched.
  std::vector<std::string> names;
  for (const auto& s : *scenes) {
    if (!s.is_string() || s.get<std::string>().empty())
      return fail("every scene must be a non-empty name");
    names.push_back(s.get<std::string>());
  }
  buildList_ = std::move(names);
  return true;
}

// Gives -1 for an unknown name, which Prepare then refuses; if a name is listed twice, the first
// position wins.
int SceneManager::BuildIndexOf(std::string_view name) const {
  for (size_t i = 0; i < buildList_.size(); ++i)
    if (buildList_[i] == name) return static_cast<int>(i);
  return -1;
}

void SceneManager::SetSceneFile(const std::string& name, std::filesystem::path file) {
  // An unlisted name is appended, since Prepare would refuse it otherwise; in a list of 3 it gets
  // index 3. A listed name keeps its index and just changes its file.
  if (BuildIndexOf(name) < 0) buildList_.push_back(name);
  sceneFiles_[name] = std::move(file);
}

std::filesystem::path SceneManager::FileOf(const std::string& name) const {
  if (auto it = sceneFiles_.find(name); it != sceneFiles_.end()) return it->second;
  return app_.LevelsDirectory() / (name + ".json");
}

// Replaces the record of the active scene and nothing else: no objects are destroyed and no event
// is raised here.
void SceneManager::ResetToEmptyScene(std::string name) {
  active_ = Scene{++lastHandle_, std::move(name), -1};
  activeAsset_.reset();
}

const nlohmann::json* SceneManager::ActiveSceneSettings() const {
  return activeAsset_ && !activeAsset_->settings.is_null() ? &activeAsset_->settings : nullptr;
}

// Validates by index alone; the name serves the message and is then replaced by the list's entry.
// On refusal the operation is already completed with its error, so callers can return it as it is.
std::optional<SceneManager::PendingLoad> SceneManager::Prepare(
    std::string_view name, int buildIndex, std::shared_ptr<SceneLoadOperation> op, bool async) {
  PendingLoad load{std::string(name), buildIndex, std::move(op), nullptr, async};
  if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
    std::string what = name.empty() ? "Scene with build index " + std::to_string(buildIndex)
                                    : "Scene '" + std::string(name) + "'";
    Fail(load, what + " couldn't be loaded because it is not in the build list");
    return std::nullopt;
  }
  load.name = buildList_[static_cast<size_t>(buildIndex)];
  return load;
}

void SceneManager::Fail(PendingLoad& load, const std::string& message) {
  app_.log().Error(message);
  if (load.operation) {
    // The error and the done flag are set before the event, so a handler sees the final state.
    load.operation->error = message;
    load.operation->isDone = true;
    load.operation->completed.Raise();
  }
}

bool SceneManager::LoadScene(std::string_view name) {
  int index = BuildIndexOf(name);
  auto load = Prepare(name, index, nullptr, false);
  if (!load) return false;
  LoadContext context;
  // Read at once even during a frame, so the caller learns of an unreadable or malformed file from
  // the result. When the load is then queued, true does not promise success, because building can
  // still fail later.
  load->asset = SceneAsset::Read(FileOf(load->name), context);
  if (!load->asset) {
    for (const auto& p : context.Problems())
      app_.log().Error(p.Text());
    Fail(*load, "Scene '" + load->name + "' couldn't be loaded");
    return false;
  }
  if (app_.InFrame()) {
    pending_ = std::make_unique<PendingLoad>(std::move(*load));
    return true;
  }
  return Activate(*load);
}

bool SceneManager::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
    Prepare("", buildIndex, nullptr, false);  // refuses it with the log line
    return false;
  }
  return LoadScene(buildList_[static_cast<size_t>(buildIndex)]);
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  auto op = std::make_shared<SceneLoadOperation>();
  auto load = Prepare(name, BuildIndexOf(name), op, true);
  if (!load) return op;
  if (pending_ && pending_->operation && !pending_->operation->isDone) {
    // Completes the displaced operation with an error, so code waiting on it is not left waiting
    // for good.
    Fail(*pending_, "Scene '" + pending_->name + "' load was replaced by '" + load->name + "'");
  }
  pending_ = std::make_unique<PendingLoad>(std::move(*load));
  return op;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
    auto op = std::make_shared<SceneLoadOperation>();
    Prepare("", buildIndex, op, true);
    return op;
  }
  return LoadSceneAsync(buildList_[static_cast<size_t>(buildIndex)]);
}

// An asynchronous load takes two calls: the first reads the file and sets progress to 0.9, the
// second activates. A queued synchronous load already has its asset and activates on the first.
void SceneManager::ProcessPendingLoad() {
  if (!pending_) return;
  if (pending_->async && !pending_->asset) {
    // First frame of an asynchronous load: read the file; the scene changes a frame later.
    LoadContext context;
    pending_->asset = SceneAsset::Read(FileOf(pending_->name), context);
    if (!pending_->asset) {
      for (const auto& p : context.Problems())
        app_.log().Error(p.Text());
      auto load = std::move(pending_);
      Fail(*load, "Scene '" + load->name + "' couldn't be loaded");
      return;
    }
    pending_->operation->progress = 0.9f;
    return;
  }
  // The slot is emptied first because activation raises events and wakes objects; a load they
  // start goes into the slot without destroying the one in progress.
  auto load = std::move(pending_);
  Activate(*load);
}

bool SceneManager::Activate(PendingLoad& load) {
  App::Scope scope(app_);
  LoadContext context;
  Scene next{++lastHandle_, load.name, load.buildIndex};
  SceneBuilder builder(app_, context);
  if (!builder.Build(*load.asset, next.handle)) {
    builder.Discard();
    for (const auto& p : context.Problems())
      app_.log().Error(p.Text());
    Fail(load, "Scene '" + load.name + "' couldn't be loaded");
    return false;
  }
  Scene old = active_;
  // Handlers run while the old objects still exist and active_ still names the old scene; the new
  // objects are built but not yet awake.
  activeSceneChanged.Raise(old, next);
  active_ = next;
  activeAsset_ = load.asset;
  // Goes by the old handle, which spares the new objects already built under next.handle.
  app_.DestroySceneObjects(old.handle);
  sceneUnloaded.Raise(old);
  // Waits until the active scene and its settings have been switched, so waking objects that ask
  // for them get the new ones.
  builder.Activate();
  if (load.operation) {
    load.operation->progress = 1;
    load.operation->isDone = true;
  }
  // The operation already reads as done when these handlers run, and its own completed event
  // follows last.
  sceneLoaded.Raise(next, LoadSceneMode::Single);
  if (load.operation) load.operation->completed.Raise();
  return true;
}

}  // namespace egress
