#include "core/RemoteConfigInitializer.h"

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
}  // namespace

void RemoteConfigInitializer::Start() {
  auto* gm = GameManager::Instance(app());
  if (app().device().Reachability() == InternetReachability::NotReachable ||
      gm->IsRemoteConfigInitialized)
    return;  // the next visit of the start menu tries again
  Service(app()).CheckDependencies([this](remoteconfig::DependencyStatus status) {
    dependencyStatus = status;
    if (status == remoteconfig::DependencyStatus::Available) {
      SetDefaults();
    } else {
      log().Error(std::string("Could not resolve all RemoteConfig dependencies: ") +
                  remoteconfig::DependencyStatusName(status));
    }
  });
}

void RemoteConfigInitializer::SetDefaults() {
  auto* gm = GameManager::Instance(app());
  remoteconfig::ConfigValues defaults;
  for (std::string_view key : TunableDefaultOrder)
    defaults.emplace(std::string(key), Boxed(*gm, *FindTunable(key)));
  Service(app()).SetDefaults(std::move(defaults), [this] {
    log().Info("RemoteConfig configured and ready!");
    FetchDataAsync();
  });
}

void RemoteConfigInitializer::FetchDataAsync() {
  log().Info("Fetching data...");
  Service(app()).Fetch(0, [this](const remoteconfig::FetchResult& task) { FetchComplete(task); });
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
      config.Activate([this](bool) {
        log().Info("Remote data loaded and ready (last fetch time " +
                   remoteconfig::FormatTime(Service(app()).Info().lastFetchTime) + ").");
        SetRemoteValues();
      });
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
            gm->*field = static_cast<float>(config.GetDouble(key));
          else if constexpr (std::is_same_v<Field, int>)
            gm->*field = static_cast<int>(config.GetLong(key));  // keeps the low 32 bits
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
