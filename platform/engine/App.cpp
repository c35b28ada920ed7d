/*
 * Drives the frames of one device and keeps its objects, update lists and lookups consistent while
 * component code changes them. Step runs starts, fixed steps, updates, routines and hooks in a
 * fixed order, then removes destroyed objects and lets a pending scene load happen. Code called
 * along the way may add or remove almost anything, so removals leave a blank or a mark that is
 * swept later, and queues are swapped out before they are worked through. Lookups by tag reuse
 * their last answer until NoteObjectsChanged moves census_.
 */
#include "platform/engine/App.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/engine/ComponentLifecycle.h"
#include "platform/engine/TemplateLibrary.h"
#include "platform/prefs/PreferenceStore.h"

namespace egress {

namespace {
// One per thread, so devices stepped on different threads each see themselves as current.
thread_local App* currentApp = nullptr;
// Components that start, destroy or create more in their own Start or OnDestroy settle
// within a few rounds; a chain longer than this is a loop and waits for the next frame.
constexpr int MaxSettleRounds = 64;
}  // namespace

App* App::Current() {
  return currentApp;
}

// Keeps the device that was current before, so scopes nest: when code of one device steps another,
// the first is current again afterwards.
App::Scope::Scope(App& app) : previous_(currentApp) {
  currentApp = &app;
}
App::Scope::~Scope() {
  currentApp = previous_;
}
// A counter and not a flag, because one hook can set off another: the depth goes 1, 2, 1, and the
// inner hook's end does not yet let Destroy act at once.
App::HookScope::HookScope(App& app) : scope_(app), app_(app) {
  ++app_.hookDepth_;
}
App::HookScope::~HookScope() {
  --app_.hookDepth_;
}

App::App(AppOptions options)
    : options_(std::move(options)),
      log_(options_.name),
      device_(options_.device),
      random_(options_.randomSeed != 0 ? options_.randomSeed : std::random_device{}()) {
  Scope scope(*this);
  log_.SetEcho(options_.echoLog);
  scheduler_ = std::make_unique<Scheduler>(time_, log_);
  scenes_ = std::make_unique<SceneManager>(*this);
  templates_ = std::make_unique<TemplateLibrary>(*this);
  auto buildList = LevelsDirectory() / "build_list.json";
  // The error_code form does not throw; a path that cannot be checked counts as having no build
  // list.
  std::error_code ec;
  if (std::filesystem::exists(buildList, ec)) {
    std::string error;
    if (!scenes_->LoadBuildList(buildList, &error)) log_.Error(error);
  }
}

App::~App() {
  Scope scope(*this);
  // Makes Destroy calls from components' OnDestroy queue up instead of starting a flush in the
  // middle of this loop.
  inFrame_ = true;
  for (auto& object : objects_)
    if (!object->parent_ && !object->removed_) DestroyNow(object.get());
  // Objects go while services, scheduler and scenes still exist, since their OnDestroy code may
  // use them.
  objects_.clear();
  while (!services_.empty())
    services_.pop_back();  // newest first
  singletons_.clear();
  scenes_.reset();
  templates_.reset();
  scheduler_.reset();
  prefs_.reset();
}

prefs::PreferenceStore& App::prefs() {
  if (!prefs_) {
    prefs::PreferenceStoreOptions o;
    o.directory = DataDirectory();
    // The captured this stays valid: the destructor resets prefs_ in its body, before log_ is
    // destroyed.
    o.reportError = [this](const std::string& line) { log_.Error(line); };
    prefs_ = std::make_unique<prefs::PreferenceStore>(std::move(o));
  }
  return *prefs_;
}

std::filesystem::path App::DataDirectory() const {
  return options_.dataDirectory.empty() ? prefs::PreferenceStore::DefaultDirectory()
                                        : options_.dataDirectory;
}

std::filesystem::path App::LevelsDirectory() const {
  return options_.levelsDirectory.empty() ? DefaultLevelsDirectory() : options_.levelsDirectory;
}

std::filesystem::path App::DefaultLevelsDirectory() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("EGRESS_LEVELS"); env && *env) return env;
  return EGRESS_DEFAULT_LEVELS_DIR;
}

void App::Step(double dt) {
  Scope scope(*this);
  inFrame_ = true;
  dt = std::max(0.0, dt);
  time_.frameCount++;
  time_.unclampedDelta = dt;
  // After a stall of 1 s game time moves by the cap only, while realtime moves by the full second.
  // The cap also bounds how many fixed steps one frame has to catch up.
  time_.deltaTime = std::min(dt, FrameTime::MaximumDeltaTime);
  time_.time += time_.deltaTime;
  time_.realtime += dt;

  // Comes before the lists run, because RunList skips components that have not started.
  RunStarts();
  RunFixedSteps();
  device_.DeliverPermissionAnswers();
  RunHooks(FramePhase::PreUpdate);
  RunList(UpdateList);
  scheduler_->ResumeAfterUpdate();
  RunHooks(FramePhase::PostUpdate);
  RunList(LateList);
  RunHooks(FramePhase::Render);
  scheduler_->ResumeEndOfFrame();
  RunHooks(FramePhase::EndOfFrame);
  FlushDestroyed();
  // inFrame_ is still true here, so a Destroy called during the load waits in the queue for the
  // next flush.
  scenes_->ProcessPendingLoad();
  inFrame_ = false;
}

void App::RunFor(double seconds, double dt) {
  // Counts real time, so a dt above the delta cap still uses up its full length. The margin keeps
  // rounding from adding a frame.
  double until = time_.realtime + seconds - 1e-9;
  while (time_.realtime < until)
    Step(dt);
}

void App::RunRealtime(const std::function<bool()>& stop) {
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  while (!quitRequested_ && !(stop && stop())) {
    int fps = device_.targetFrameRate > 0 ? device_.targetFrameRate : 60;
    auto frameStart = Clock::now();
    // Measured from frame start to frame start, so the sleep is included; the first frame gets a
    // dt near zero.
    Step(std::chrono::duration<double>(frameStart - last).count());
    last = frameStart;
    // The deadline counts from the frame's start, so the work done is taken off the wait, and a
    // frame that overran does not sleep.
    std::this_thread::sleep_until(frameStart + std::chrono::duration<double>(1.0 / fps));
  }
}

void App::RunStarts() {
  for (int round = 0; round < MaxSettleRounds && !startQueue_.empty(); ++round) {
    // Components queued by a Start land in the emptied startQueue_ and are started in the next
    // round, still before this frame's updates.
    std::vector<Ref<Component>> queue;
    queue.swap(startQueue_);
    for (auto& ref : queue)
      if (Component* c = ref.Get()) ComponentLifecycle::Start(*c);
  }
}

// Carries the unused remainder from frame to frame. With frames of 1/60 s and steps of 0.02 s the
// first frame runs no step, the second runs one and keeps about 0.0133 s, and six frames make five
// steps.
void App::RunFixedSteps() {
  fixedAccumulator_ += time_.deltaTime;
  time_.inFixedStep = true;
  // The tolerance runs a step that rounding left a hair short; the accumulator may then dip just
  // below zero, which the next frame makes up.
  while (fixedAccumulator_ + 1e-9 >= FrameTime::FixedDeltaTime) {
    fixedAccumulator_ -= FrameTime::FixedDeltaTime;
    time_.fixedTime += FrameTime::FixedDeltaTime;
    RunList(FixedList);
    RunHooks(FramePhase::FixedStep);
  }
  time_.inFixedStep = false;
}

void App::RunHooks(FramePhase phase) {
  // Goes by index and rereads the size, since a hook may grow the vector. A hook added for the
  // phase now running is reached in the same pass.
  for (size_t i = 0; i < hooks_.size(); ++i) {
    if (hooks_[i].phase != phase || hooks_[i].id == 0) continue;
    auto fn = hooks_[i].fn;  // a hook may add or remove hooks
    fn();
  }
  std::erase_if(hooks_, [](const Hook& h) { return h.id == 0; });
}

int App::AddHook(FramePhase phase, std::function<void()> hook) {
  // Ids start at 1, which leaves 0 free to mark a removed hook.
  hooks_.push_back({++lastHookId_, phase, std::move(hook)});
  return lastHookId_;
}

// Only marks the entry, so removing a hook from inside a hook shifts nothing; the end of a
// RunHooks pass erases it.
void App::RemoveHook(int id) {
  for (auto& h : hooks_)
    if (h.id == id) h.id = 0;
}

void App::RunList(ListKind kind) {
  auto& list = lists_[kind];
  // The list can grow during the loop, and removed components leave null slots. One that goes live
  // for the first time in mid-pass is skipped until RunStarts has started it.
  for (size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i];
    if (c == nullptr || !c->started_) continue;
    switch (kind) {
      case UpdateList:
        ComponentLifecycle::Update(*c);
        // A component with noUpdate_ set after its call leaves the list, and OnComponentLive does
        // not put it back while the flag stands.
        if (c->noUpdate_) RemoveFromList(kind, *c);
        break;
      case LateList:
        ComponentLifecycle::LateUpdate(*c);
        if (c->noLateUpdate_) RemoveFromList(kind, *c);
        break;
      case FixedList:
        ComponentLifecycle::FixedUpdate(*c);
        if (c->noFixedUpdate_) RemoveFromList(kind, *c);
        break;
    }
  }
  CompactList(kind);
}

void App::AddToList(ListKind kind, Component& c) {
  // A slot of -1 means not in the list. Without this check a component made live twice would be
  // called twice a frame.
  if (c.slot_[kind] >= 0) return;
  c.slot_[kind] = static_cast<int>(lists_[kind].size());
  lists_[kind].push_back(&c);
}

void App::RemoveFromList(ListKind kind, Component& c) {
  int slot = c.slot_[kind];
  if (slot < 0) return;
  // Blanked and not erased: erasing would shift the later entries under a running RunList and make
  // their stored slots wrong.
  lists_[kind][static_cast<size_t>(slot)] = nullptr;
  c.slot_[kind] = -1;
  listDirty_[kind] = true;
}

// Closes the gaps and keeps the order: [A, null, C] becomes [A, C], and C's slot goes from 2 to 1.
// RunList calls it after its loop, when no index into the list is in use there.
void App::CompactList(ListKind kind) {
  if (!listDirty_[kind]) return;
  auto& list = lists_[kind];
  size_t out = 0;
  for (Component* c : list) {
    if (c == nullptr) continue;
    c->slot_[kind] = static_cast<int>(out);
    list[out++] = c;
  }
  list.resize(out);
  listDirty_[kind] = false;
}

void App::OnComponentLive(Component& c) {
  if (!c.noUpdate_) AddToList(UpdateList, c);
  if (!c.noLateUpdate_) AddToList(LateList, c);
  if (!c.noFixedUpdate_) AddToList(FixedList, c);
  // A component enabled again after it has started rejoins the lists but is not queued for another
  // Start.
  if (!c.started_) QueueStart(c);
}

void App::OnComponentDead(Component& c) {
  for (ListKind kind : {UpdateList, LateList, FixedList})
    RemoveFromList(kind, c);
}

void App::QueueStart(Component& c) {
  if (c.startQueued_) return;
  c.startQueued_ = true;
  startQueue_.emplace_back(&c);
}

GameObject* App::CreateObject(std::string name) {
  auto object = std::make_shared<GameObject>(*this, std::move(name));
  object->scene_ = scenes_->GetActiveScene().handle;
  GameObject* raw = object.get();
  objects_.push_back(std::move(object));
  NoteObjectsChanged();
  return raw;
}

void App::Adopt(std::shared_ptr<GameObject> object) {
  // Scene 0 is treated as not yet assigned; an object that already carries a scene keeps it.
  if (!object->parent_ && object->scene_ == 0) object->scene_ = scenes_->GetActiveScene().handle;
  objects_.push_back(std::move(object));
  NoteObjectsChanged();
}

void App::Destroy(GameObject* object, double delay) {
  if (object == nullptr || object->destroyRequested_) return;
  if (delay > 0) {
    // The delay is in game time. The object is not marked yet, so until then it can still be
    // found, and a plain Destroy can take it sooner.
    delayedDestroys_.push_back({time_.time + delay, Ref<GameObject>(object)});
    return;
  }
  // Children go with their parent and read as destroyed from now on.
  auto mark = [](auto& self, GameObject& o) -> void {
    o.destroyRequested_ = true;
    for (GameObject* child : o.children_)
      self(self, *child);
  };
  mark(mark, *object);
  NoteObjectsChanged();
  destroyQueue_.emplace_back(object);
  if (!inFrame_ && hookDepth_ == 0) FlushDestroyed();
}

void App::Destroy(Component* component) {
  if (component == nullptr || component->destroyed_) return;
  componentDestroyQueue_.emplace_back(component);
  if (!inFrame_ && hookDepth_ == 0) FlushDestroyed();
}

void App::DestroyImmediate(GameObject* object) {
  // Tests removed_ and not destroyRequested_, so an object already waiting in the queue can still
  // be destroyed at once.
  if (object == nullptr || object->removed_) return;
  object->destroyRequested_ = true;
  DestroyNow(object);
  std::erase_if(objects_, [](const auto& o) { return o->removed_; });
}

// Takes an object apart from the bottom up: children, then components, then the link to its
// parent. It stays in objects_ marked as removed, and the callers that go on running sweep the
// vector afterwards, so their loops are not disturbed.
void App::DestroyNow(GameObject* object) {
  if (object->removed_) return;
  object->destroyRequested_ = true;
  NoteObjectsChanged();
  // A copy, because each child erases itself from children_ as it goes.
  std::vector<GameObject*> children = object->children_;
  for (GameObject* child : children)
    DestroyNow(child);
  // The copied shared pointers keep the components alive and the loop valid if OnDestroy code
  // changes the object's list.
  std::vector<std::shared_ptr<Component>> components = object->components_;
  for (auto& c : components)
    ComponentLifecycle::Destroy(*c);
  if (object->parent_) std::erase(object->parent_->children_, object);
  object->parent_ = nullptr;
  object->children_.clear();
  object->removed_ = true;
}

void App::FlushDestroyed() {
  for (auto& d : delayedDestroys_) {
    if (d.at > time_.time + 1e-9) continue;
    if (GameObject* o = d.object.Get(); o && !o->destroyRequested_) {
      o->destroyRequested_ = true;
      NoteObjectsChanged();
      destroyQueue_.emplace_back(o);
    }
    d.object = nullptr;
  }
  std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return !d.object; });

  bool removedAny = false;
  // OnDestroy code may queue more, so this repeats until both queues are empty. What is left after
  // the last round stays queued for the next flush.
  for (int round = 0; round < MaxSettleRounds; ++round) {
    if (destroyQueue_.empty() && componentDestroyQueue_.empty()) break;
    std::vector<Ref<Component>> components;
    components.swap(componentDestroyQueue_);
    for (auto& ref : components) {
      Component* c = ref.Get();
      // A component can be queued twice in one frame; the first entry removes it and the second
      // has nothing left to do.
      if (!c) continue;
      ComponentLifecycle::Destroy(*c);
      // Taken before the erase, which may free the component that c points to.
      GameObject& owner = *c->gameObject_;
      std::erase_if(owner.components_, [c](const auto& p) { return p.get() == c; });
      ++owner.componentChanges_;
      NoteObjectsChanged();
    }
    std::vector<Ref<GameObject>> objects;
    objects.swap(destroyQueue_);
    for (auto& ref : objects)
      if (GameObject* o = ref.Get()) {
        DestroyNow(o);
        removedAny = true;
      }
  }
  if (removedAny) std::erase_if(objects_, [](const auto& o) { return o->removed_; });
}

void App::DestroySceneObjects(int sceneHandle) {
  // Collected first, since destroying roots can change the hierarchy. Children go with their root,
  // whatever scene number they carry themselves.
  std::vector<GameObject*> roots = RootObjects(sceneHandle);
  for (GameObject* root : roots)
    DestroyNow(root);
  std::erase_if(objects_, [](const auto& o) { return o->removed_; });
}

void App::DontDestroyOnLoad(GameObject* object) {
  // Setting the root is enough, because RootObjects looks at the scene of top-level objects alone.
  if (object) object->root().scene_ = SceneManager::PersistentHandle;
}

GameObject* App::Instantiate(std::string_view templateName, Vector3 position, Quaternion rotation,
                             Transform* parent) {
  Scope scope(*this);
  return templates_->Instantiate(templateName, position, rotation, parent);
}

std::vector<GameObject*> App::RootObjects(int sceneHandle) const {
  std::vector<GameObject*> roots;
  for (const auto& o : objects_)
    if (!o->parent_ && !o->removed_ && o->scene_ == sceneHandle) roots.push_back(o.get());
  return roots;
}

GameObject* App::Find(std::string_view nameOrPath) const {
  size_t slash = nameOrPath.find('/');
  // A plain name matches at any depth, and the first active object in creation order wins.
  if (slash == std::string_view::npos) {
    for (const auto& o : objects_)
      if (!o->destroyRequested_ && o->activeInHierarchy_ && o->name_ == nameOrPath) return o.get();
    return nullptr;
  }
  std::string_view top = nameOrPath.substr(0, slash);
  for (const auto& o : objects_) {
    if (o->parent_ || o->destroyRequested_ || o->name_ != top) continue;
    // For "Top/Child/Leaf" the root is "Top" and "Child/Leaf" is looked up below it. If nothing
    // active is found there, the search goes on with the next root of that name.
    if (Transform* t = o->transform_.Find(nameOrPath.substr(slash + 1));
        t && t->gameObject().activeInHierarchy())
      return &t->gameObject();
  }
  return nullptr;
}

const std::vector<void*>& App::FoundWithTag(std::string_view tag) const {
  auto it = foundWithTag_.find(tag);
  if (it == foundWithTag_.end()) it = foundWithTag_.emplace(std::string(tag), Found{}).first;
  Found& found = it->second;
  // A new entry starts with the highest census value, so its first lookup scans the objects; later
  // ones reuse the list until the census moves.
  if (found.census == census_) return found.items;
  found.items.clear();
  for (const auto& o : objects_)
    if (!o->destroyRequested_ && o->activeInHierarchy_ && o->tag_ == tag)
      found.items.push_back(o.get());
  found.census = census_;
  return found.items;
}

GameObject* App::FindWithTag(std::string_view tag) const {
  const std::vector<void*>& found = FoundWithTag(tag);
  return found.empty() ? nullptr : static_cast<GameObject*>(found.front());
}

// Returns a copy, so a caller can destroy or retag objects while looping over it; the cached list
// may be refilled by the next lookup.
std::vector<GameObject*> App::FindGameObjectsWithTag(std::string_view tag) const {
  const std::vector<void*>& found = FoundWithTag(tag);
  std::vector<GameObject*> out;
  out.reserve(found.size());
  for (void* o : found)
    out.push_back(static_cast<GameObject*>(o));
  return out;
}

void App::SetPaused(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  Scope scope(*this);
  // Copied with shared ownership, so handlers may create or destroy objects during the loop.
  // paused_ is already set, so IsPaused gives them the new state.
  std::vector<std::shared_ptr<GameObject>> objects = objects_;
  for (auto& o : objects)
    for (auto& c : std::vector(o->components_))
      if (c->isActiveAndEnabled()) ComponentLifecycle::ApplicationPause(*c, paused);
  applicationPaused.Raise(paused);
}

void App::SetFocused(bool focused) {
  // A device starts out focused, so a first SetFocused(true) raises nothing.
  if (focused_ == focused) return;
  focused_ = focused;
  Scope scope(*this);
  std::vector<std::shared_ptr<GameObject>> objects = objects_;
  for (auto& o : objects)
    for (auto& c : std::vector(o->components_))
      if (c->isActiveAndEnabled()) ComponentLifecycle::ApplicationFocus(*c, focused);
  applicationFocused.Raise(focused);
}

}  // namespace egress
