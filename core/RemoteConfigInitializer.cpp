#include "core/RemoteConfigInitializer.h"

#include <algorithm>
#include <cstdio>

#include "core/GameManager.h"
#include "core/PreferenceKeys.h"
#include "core/Tunables.h"
#include "core/VersionCodeListener.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/remoteconfig/RemoteConfig.h"
#include "platform/services/PlatformServices.h"

namespace egress::core {

namespace {
remoteconfig::RemoteConfig& Service(App& app) {
  return app.Service<remoteconfig::RemoteConfig>();
}

// A tunable's current value, boxed as its field's type.
remoteconfig::ConfigValue Boxed(const GameManager& gm, const Tunable& t) {
  return std::visit([&gm](auto field) { return remoteconfig::ConfigValue(gm.*field); }, t.field);
}

std::string Number(int64_t value) {
  return std::to_string(value);
}
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The fetched value held to the tunable's range, with a line that says so when it was
// outside: a server value must not break rooms or the countdown.
template <class V>
V WithinRange(const Tunable& t, V value, Log& log) {
  if (!t.range) return value;
  const V min = static_cast<V>(t.range->min), max = static_cast<V>(t.range->max);
  const V clamped = std::clamp(value, min, max);
  if (clamped != value)
    log.Warning("RemoteConfig: \"" + std::string(t.key) + "\" " + Number(value) + " is outside " +
                Number(min) + " to " + Number(max) + ": " + Number(clamped) + " is used");
  return clamped;
}

// A continuation of the service that runs fn on the component only if it still exists
// when the answer comes: the start menu may be gone by then (a fetch waits up to its
// time-out), and nothing of a gone menu's sequence is done or applied.
template <class F>
auto WhileHere(RemoteConfigInitializer* component, F fn) {
  return [here = Ref<RemoteConfigInitializer>(component), fn = std::move(fn)](auto&&... result) {
    if (RemoteConfigInitializer* self = here.Get())
      fn(*self, std::forward<decltype(result)>(result)...);
  };
}
}  // namespace

void RemoteConfigInitializer::Start() {
  auto* gm = GameManager::Instance(app());
  if (app().device().Reachability() == InternetReachability::NotReachable ||
      gm->IsRemoteConfigInitialized)
    return;  // the next visit of the start menu tries again
  Service(app()).CheckDependencies(
      WhileHere(this, [](RemoteConfigInitializer& self, remoteconfig::DependencyStatus status) {
        self.dependencyStatus = status;
        if (status == remoteconfig::DependencyStatus::Available) {
          self.SetDefaults();
        } else {
          self.log().Error(std::string("Could not resolve all RemoteConfig dependencies: ") +
                           remoteconfig::DependencyStatusName(status));
        }
      }));
}

void RemoteConfigInitializer::SetDefaults() {
  auto* gm = GameManager::Instance(app());
  remoteconfig::ConfigValues defaults;
  for (std::string_view key : TunableDefaultOrder)
    defaults.emplace(std::string(key), Boxed(*gm, *FindTunable(key)));
  Service(app()).SetDefaults(std::move(defaults),
                             WhileHere(this, [](RemoteConfigInitializer& self) {
                               self.log().Info("RemoteConfig configured and ready!");
                               self.FetchDataAsync();
                             }));
}

void RemoteConfigInitializer::FetchDataAsync() {
  log().Info("Fetching data...");
  Service(app()).Fetch(
      0, WhileHere(this, [](RemoteConfigInitializer& self, const remoteconfig::FetchResult& task) {
        self.FetchComplete(task);
      }));
}

void RemoteConfigInitializer::FetchComplete(const remoteconfig::FetchResult& task) {
  remoteconfig::RemoteConfig& config = Service(app());
  log().Info(std::to_string(config.DefaultCacheExpirationSeconds()) + "   " +
             std::to_string(config.DefaultTimeoutMs()));
  if (task.Canceled())
    log().Info("Fetch canceled.");
  else if (task.Faulted())
    log().Info("Fetch encountered an error.");
  else
    log().Info("Fetch completed successfully!");

  remoteconfig::ConfigInfo info = config.Info();
  using remoteconfig::FailureReason;
  using remoteconfig::FetchStatus;
  switch (info.lastFetchStatus) {
    case FetchStatus::Pending:
      log().Info("Latest Fetch call still pending.");
      break;
    case FetchStatus::Failure:
      if (info.failureReason == FailureReason::Throttled)
        log().Info("Fetch throttled until " + remoteconfig::FormatTime(info.throttledUntil));
      else if (info.failureReason == FailureReason::Error)
        log().Info("Fetch failed for unknown reason");
      break;
    case FetchStatus::Success:
      config.Activate(WhileHere(this, [](RemoteConfigInitializer& self, bool) {
        self.log().Info("Remote data loaded and ready (last fetch time " +
                        remoteconfig::FormatTime(Service(self.app()).Info().lastFetchTime) + ").");
        self.SetRemoteValues();
      }));
      break;
    case FetchStatus::NoFetchYet:
      break;
  }
  app().Service<PlatformServices>().ratingPrompt().RequestPrompt();
}

void RemoteConfigInitializer::SetRemoteValues() {
  auto* gm = GameManager::Instance(app());
  gm->IsRemoteConfigInitialized = true;
  remoteconfig::RemoteConfig& config = Service(app());
  for (const Tunable& t : Tunables) {
    std::string key(t.key);
    std::visit(
        [&](auto field) {
          using Field = std::remove_reference_t<decltype(gm->*field)>;
          if constexpr (std::is_same_v<Field, float>)
            gm->*field = static_cast<float>(WithinRange(t, config.GetDouble(key), log()));
          else if constexpr (std::is_same_v<Field, int>)  // ranged before it is cut to 32 bits
            gm->*field = static_cast<int>(WithinRange(t, config.GetLong(key), log()));
          else
            gm->*field = config.GetBool(key);
        },
        t.field);
  }
  // The grant is never taken back, so it outlives later refusals.
  if (gm->_isAccessible) preferences::AccessGranted.Save(app().prefs(), true);
  // The same code serves every platform.
  for (VersionCodeListener* listener : app().FindObjectsOfType<VersionCodeListener>())
    listener->OnRemoteVersionCode(gm->_androidVersionCode);
}

EGRESS_REGISTER_COMPONENT(RemoteConfigInitializer) {}

}  // namespace egress::core
