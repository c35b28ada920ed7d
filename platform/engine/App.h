#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/engine/Device.h"
#include "platform/engine/Event.h"
#include "platform/engine/FrameTime.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Scheduler.h"
#include "platform/math/Quaternion.h"

namespace egress {

namespace prefs {
class PreferenceStore;
}
class TemplateLibrary;

struct AppOptions {
  std::string name = "device";  // shown in log lines; tests name their devices
  DeviceFacts device;
  // Where the preference store and other user data live; empty: the user's data folder.
  std::filesystem::path dataDirectory;
  // Where scene files, templates and the build list live; empty: $EGRESS_LEVELS, else the
  // source tree's levels/ folder.
  std::filesystem::path levelsDirectory;
  bool echoLog = false;  // log lines that pass the switches go to standard error
  // Seed of the device's random numbers; 0 draws one from the system.
  uint64_t randomSeed = 0;
};

// Points in the frame where platform services do their work (the room client dispatches
// messages at PreUpdate, the physics world steps at FixedStep, tweens and the animator run
// at PostUpdate, the window draws at Render).
enum class FramePhase { FixedStep, PreUpdate, PostUpdate, Render, EndOfFrame, Count };

// One device: a phone, a bot, a test's player. It owns the device's scenes, clocks,
// routines, log, preference store, device facts, singletons and services, and shares
// none of them with any other App in the process.
//
// One frame, Step(dt), does this in order:
//   1. clocks: deltaTime = min(dt, 1/3 s), game time += deltaTime, real time += dt
//   2. Start of every component enabled since the last frame
//   3. fixed steps, as many as the accumulated game time holds (0.02 s each): FixedUpdate of
//      every component, then the FixedStep services (physics)
//   4. permission answers; PreUpdate services (input, network messages)
//   5. Update of every component
//   6. routines: those waiting a frame, game or real seconds, or a condition; then the
//      delayed and repeating calls that are due
//   7. PostUpdate services (animator, tweens)
//   8. LateUpdate of every component
//   9. Render services
//  10. end of frame: routines waiting for it, then EndOfFrame services, then objects
//      destroyed this frame go (OnDisable, OnDestroy), then a scene load asked for
//      during the frame happens
class App {
 public:
  explicit App(AppOptions options = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The device whose code is running on this thread: set while a frame runs, while an
  // App is built or torn down, and inside an App::Scope.
  static App* Current();
  class Scope {
   public:
    explicit Scope(App& app);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    App* previous_;
  };

  // Marks the time a component's hook runs: the device is current, and destroying waits.
  class HookScope {
   public:
    explicit HookScope(App& app);
    ~HookScope();
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;

   private:
    Scope scope_;
    App& app_;
  };

  const std::string& name() const { return options_.name; }
  const AppOptions& options() const { return options_; }

  // One frame of dt real seconds.
  void Step(double dt);
  // Frames of dt until seconds have passed.
  void RunFor(double seconds, double dt = 1.0 / 60.0);
  // Frames in real time at the device's target frame rate (60 when unset) until stop()
  // is true or the game asked to quit.
  void RunRealtime(const std::function<bool()>& stop);
  bool InFrame() const { return inFrame_; }

  const FrameTime& Time() const { return time_; }
  Log& log() { return log_; }
  Device& device() { return device_; }
  Scheduler& scheduler() { return *scheduler_; }
  Random& random() { return random_; }
  SceneManager& scenes() { return *scenes_; }
  TemplateLibrary& templates() { return *templates_; }
  // Opened on first use, in dataDirectory.
  prefs::PreferenceStore& prefs();
  std::filesystem::path DataDirectory() const;
  std::filesystem::path LevelsDirectory() const;
  // The levels folder of a device given none: $EGRESS_LEVELS, else the source tree's.
  static std::filesystem::path DefaultLevelsDirectory();

  // Objects. A new object goes into the active scene, at the top of its hierarchy.
  GameObject* CreateObject(std::string name);
  // Destroys the object and its children at the end of the frame (or after delay seconds).
  // Asked for between frames it happens at once, except from inside a component's hook
  // (a duplicate destroying itself in Awake while a scene is built): then at the end of the
  // next frame, so that no caller up the stack is left holding a dangling pointer. Until
  // it goes the object reads as destroyed.
  void Destroy(GameObject* object, double delay = 0);
  void Destroy(Component* component);
  // At once, whatever the frame is doing; for tools and tests.
  void DestroyImmediate(GameObject* object);
  // The object (a top-level one; a child moves its root) survives scene loads.
  void DontDestroyOnLoad(GameObject* object);
  // A copy of a template (levels/templates/NAME.json) at a position and rotation; null and
  // a log line when the template is missing or broken.
  GameObject* Instantiate(std::string_view templateName, Vector3 position, Quaternion rotation,
                          Transform* parent = nullptr);

  // Lookup over the loaded scenes, in creation order.
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
  // An active object by name, or by path "Top/Child" from the top of a scene.
  GameObject* Find(std::string_view nameOrPath) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  // The top-level objects of one scene, in creation order.
  std::vector<GameObject*> RootObjects(int sceneHandle) const;
  size_t ObjectCount() const { return objects_.size(); }

  // Services: one instance per device of a platform module, built with T(App&) on first use
  // and torn down after the scene objects, in reverse order of creation.
  template <class T>
  T& Service();
  template <class T>
  T* FindService() const;

  // Work of a platform service at a point of the frame; returns an id for RemoveHook.
  int AddHook(FramePhase phase, std::function<void()> hook);
  void RemoveHook(int id);

  // The device's singleton registry: one slot per type.
  Ref<Component>& SingletonSlot(std::type_index type) { return singletons_[type]; }

  // The device going to the background and back, losing and regaining focus.
  void SetPaused(bool paused);
  void SetFocused(bool focused);
  bool IsPaused() const { return paused_; }
  // Raised after the components heard it, for services that must act at once (a paused
  // device runs no frames).
  Event<bool> applicationPaused;
  Event<bool> applicationFocused;
  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  // Used by GameObject and the scene loader.
  void Adopt(std::shared_ptr<GameObject> object);
  void OnComponentLive(Component& c);
  void OnComponentDead(Component& c);
  void QueueStart(Component& c);
  void DestroySceneObjects(int sceneHandle);
  // Something the lookups by type or tag answer from changed: an object came, went, was
  // (de)activated or retagged, a component came or went.
  void NoteObjectsChanged() { ++census_; }

 private:
  struct Hook {
    int id;
    FramePhase phase;
    std::function<void()> fn;
  };
  struct ServiceEntry {
    std::type_index type;
    std::shared_ptr<void> instance;
  };
  enum ListKind { UpdateList, LateList, FixedList };
  // A lookup's last answer (T* as void*), good while the census has not moved: devices ask
  // for the same types and tags every frame, and most frames change no object.
  struct Found {
    uint64_t census = ~uint64_t{0};
    std::vector<void*> items;
  };
  template <class T>
  const std::vector<void*>& FoundOfType(bool includeInactive) const;
  const std::vector<void*>& FoundWithTag(std::string_view tag) const;

  void RunStarts();
  void RunFixedSteps();
  void RunHooks(FramePhase phase);
  void RunList(ListKind kind);
  void FlushDestroyed();
  void DestroyNow(GameObject* object);
  void AddToList(ListKind kind, Component& c);
  void RemoveFromList(ListKind kind, Component& c);
  void CompactList(ListKind kind);

  AppOptions options_;
  Log log_;
  Device device_;
  FrameTime time_;
  Random random_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<TemplateLibrary> templates_;
  std::unique_ptr<prefs::PreferenceStore> prefs_;
  std::vector<std::shared_ptr<GameObject>> objects_;
  std::vector<Component*> lists_[3];
  bool listDirty_[3] = {false, false, false};
  std::vector<Ref<Component>> startQueue_;
  std::vector<Ref<GameObject>> destroyQueue_;
  struct DelayedDestroy {
    double at;
    Ref<GameObject> object;
  };
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<Ref<Component>> componentDestroyQueue_;
  std::vector<Hook> hooks_;
  int lastHookId_ = 0;
  std::vector<ServiceEntry> services_;
  std::map<std::type_index, Ref<Component>> singletons_;
  uint64_t census_ = 0;
  mutable std::map<std::pair<std::type_index, bool>, Found> foundOfType_;
  mutable std::map<std::string, Found, std::less<>> foundWithTag_;
  double fixedAccumulator_ = 0;
  bool inFrame_ = false;
  int hookDepth_ = 0;
  bool paused_ = false;
  bool focused_ = true;
  bool quitRequested_ = false;
};

template <class T>
const std::vector<void*>& App::FoundOfType(bool includeInactive) const {
  Found& found = foundOfType_[{std::type_index(typeid(T)), includeInactive}];
  if (found.census == census_) return found.items;
  found.items.clear();
  for (const auto& o : objects_) {
    if (o->IsDestroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
    for (T* t : o->GetComponents<T>())
      found.items.push_back(const_cast<void*>(static_cast<const void*>(t)));
  }
  found.census = census_;
  return found.items;
}

template <class T>
T* App::FindObjectOfType(bool includeInactive) const {
  const std::vector<void*>& found = FoundOfType<T>(includeInactive);
  return found.empty() ? nullptr : static_cast<T*>(found.front());
}

template <class T>
std::vector<T*> App::FindObjectsOfType(bool includeInactive) const {
  const std::vector<void*>& found = FoundOfType<T>(includeInactive);
  std::vector<T*> out;
  out.reserve(found.size());
  for (void* t : found)
    out.push_back(static_cast<T*>(t));
  return out;
}

template <class T>
T& App::Service() {
  if (T* existing = FindService<T>()) return *existing;
  Scope scope(*this);
  auto instance = std::make_shared<T>(*this);
  T& ref = *instance;
  services_.push_back({std::type_index(typeid(T)), std::move(instance)});
  return ref;
}

template <class T>
T* App::FindService() const {
  for (const auto& s : services_)
    if (s.type == std::type_index(typeid(T))) return static_cast<T*>(s.instance.get());
  return nullptr;
}

}  // namespace egress
