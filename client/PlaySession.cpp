/*
 * Plays the game in a window: Open starts the player's device, Frame carries it through one pass
 * at a time, and Run calls both and reports the result. In a pass, window events and script steps
 * reach the input bridge, the game steps, and the frame is drawn, read for pictures and shown. A
 * script acts on the session through the same hands a player has, and named UI elements are looked
 * up among those on screen. With bots, a room of the player's own on a server draws in further
 * devices, stepped by the same loop. Any part can end the run by setting the done flag, with the
 * reason in the failure text if it went wrong.
 */
#include "client/PlaySession.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <thread>

#include "bots/BotBrain.h"
#include "bots/LocalServers.h"
#include "bots/Simulation.h"
#include "client/AudioOutput.h"
#include "client/FrameDrawer.h"
#include "client/InputBridge.h"
#include "client/MonsterSight.h"
#include "core/GameManager.h"
#include "net/ConnectionHandler.h"
#include "net/RoomKeys.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/App.h"
#include "platform/engine/Log.h"
#include "platform/remoteconfig/ConfigServer.h"
#include "platform/remoteconfig/RemoteConfig.h"
#include "platform/render/Camera.h"
#include "platform/room/RoomService.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"
#include "player/AxisLocomotion.h"
#include "ui/OnlineMenu.h"
#include "world/ReferenceHolder.h"

namespace egress::client {

namespace {

using Clock = std::chrono::steady_clock;

// Divides menu from level: in this scene OwnAvatar finds nothing and Stats adds nothing to the
// level's figures, and only in it does StartLevel act.
constexpr const char* MenuScene = "StartMenu";
// The level's pause button on the HUD and the pause menu's button that closes it.
constexpr const char* HudPauseButton = "PauseButton";
constexpr const char* PauseMenuResume = "ResumeButton";
constexpr int ServerConfigPort = 5056;
// The countdown of the room the bots join (the configuration served inside the process):
// long enough for every bot to arrive, each BotStagger seconds after the one before.
constexpr int CoopCountdownSeconds = 12;
// The cap on frames: Frame sleeps until 1/60 s (about 16.7 ms) after its own start.
constexpr double FrameRate = 60;
// A screenshot without a script: this long after the avatar is in the level.
constexpr double SettleSeconds = 3;
// The longest a level may take to load for it.
constexpr double LoadLimit = 90;
// The longest the online way in waits for the remote configuration (as a bot does).
constexpr double ConfigurationLimit = 15;

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

std::string ConfigAddressFor(const std::string& server) {
  if (const char* env = std::getenv("EGRESS_CONFIG_URL"); env && *env) return env;
  const std::string host = server.substr(0, server.rfind(':'));
  return "http://" + host + ":" + std::to_string(ServerConfigPort) + "/config";
}

// The control or element a player means by a name: a path from the top of the scene, an
// object's name, or the text it shows (then the control it belongs to).
GameObject* FindShownIn(GameObject& o, const std::string& name) {
  // An inactive object ends the search of its whole branch, so nothing hidden can be clicked or
  // waited for.
  if (!o.activeInHierarchy()) return nullptr;
  if (o.name() == name) return &o;
  if (auto* text = o.GetComponent<ui::Text>();
      text && text->IsVisible() && text->PlainText() == name) {
    // The climb starts at the text's own object and stops at the nearest Selectable, so "Play
    // offline" yields the button around the label.
    for (GameObject* up = &o; up; up = up->parent())
      if (up->GetComponent<ui::Selectable>()) return up;
    // A label outside any control stands for itself: waitfor can still see it, and a click lands
    // on the text.
    return &o;
  }
  for (GameObject* child : o.children())
    if (GameObject* found = FindShownIn(*child, name)) return found;
  return nullptr;
}

// The driver's lookup comes first. If it finds nothing, or something inactive, the screen canvases
// are searched depth first, which can still find an active object of the same name or one showing
// that text. Null when neither finds it.
GameObject* FindShown(App& app, const std::string& name) {
  ui::UiDriver driver(app);
  if (GameObject* o = driver.FindObject(name); o && o->activeInHierarchy()) return o;
  for (ui::Canvas* canvas : app.Service<ui::UiSystem>().ScreenCanvases())
    if (GameObject* found = FindShownIn(canvas->gameObject(), name)) return found;
  return nullptr;
}

// The clips of the device's audio.json, read from their WAV files the first time each
// plays; one that cannot be read stays silent, with a warning once.
AudioMixer::ClipSource ClipsOf(App& app) {
  // Held by shared pointer so that copies of the returned function use one cache. The function
  // also keeps a reference to the app and must not be called after the app is gone.
  auto cache = std::make_shared<std::map<std::string, std::shared_ptr<const ClipSamples>>>();
  return [&app, cache](const std::string& name) {
    if (auto it = cache->find(name); it != cache->end()) return it->second;
    std::shared_ptr<const ClipSamples> clip;
    std::string why = "audio.json names no file for it";
    const AudioClip* entry = app.Service<AudioSystem>().library().FindClip(name);
    if (entry && !entry->file.empty()) clip = LoadClip(app.LevelsDirectory() / entry->file, why);
    if (!clip) app.log().Warning("The clip '" + name + "' stays silent: " + why);
    (*cache)[name] = clip;
    return clip;
  };
}

}  // namespace

// The bots of a co-op game and the servers inside the process they play on.
struct Coop {
  std::unique_ptr<bots::EmbeddedServer> server;  // none against an outside server
  std::unique_ptr<remoteconfig::ConfigServer> config;
  std::string configAddress;
  // Devices and brains run in parallel: the brain at index i drives the app of the device at index
  // i, so both must grow and shrink together. Each brain is built on its device's app and has to
  // be destroyed before it.
  std::vector<bots::Device> devices;
  std::vector<std::unique_ptr<bots::BotBrain>> brains;
  bool joined = false;  // the bots set out for the player's room
};

// Members are destroyed from last to first, so the drawer with its window outlives the rest, and
// the app goes before the transport it was started with. The session's destructor takes bots,
// bridge and app down earlier still, in its own order.
struct PlaySession::Parts {
  FrameDrawer drawer;
  // Points at the drawer's window and owns nothing; null until Open has opened it.
  Window* window = nullptr;
  std::unique_ptr<room::ClientTransport> transport;
  std::unique_ptr<App> app;
  std::unique_ptr<InputBridge> bridge;
  std::unique_ptr<Coop> coop;
  std::unique_ptr<ScriptRunner> script;
  std::unique_ptr<AudioOutput> audio;
  Clock::time_point started, lastFrame;
  // Set once StartLevel has made its request, so that coming back to the menu later does not start
  // the level again.
  bool levelAsked = false;
  // Seconds into the run at which the avatar was first seen; negative until then.
  double inLevelSince = -1;
  // Click and Tap press now and leave the lift here for the start of the next Frame. There is room
  // for one lift, at one point.
  bool releasePending = false;
  Vector2 release;
  Vector2 screen;
  // Figures of the second being counted.
  int secondFrames = 0;
  double secondStart = 0, secondCpu = 0, secondDevice = 0, secondWork = 0;
};

PlaySession::PlaySession(PlayOptions options)
    : options_(std::move(options)), parts_(std::make_unique<Parts>()) {}

// The order matters: brains go before the devices whose apps they use, and the bridge before the
// player's app, which it was built on. After a failed Open there may be no app, hence the check.
PlaySession::~PlaySession() {
  if (Coop* coop = parts_->coop.get()) {
    coop->brains.clear();
    coop->devices.clear();
  }
  if (parts_->app) {
    App::Scope scope(*parts_->app);
    parts_->bridge.reset();
    parts_->app.reset();
  }
}

// Valid only after Open has succeeded; before that there is no app to refer to.
App& PlaySession::app() {
  return *parts_->app;
}

std::string PlaySession::rendererName() const {
  return parts_->window ? parts_->window->RendererName() : "none";
}

// Goes from cheap to costly: a script that cannot be read or parsed fails before a window appears.
// The servers come before the player's device, which needs their address to start. On failure,
// whatever was already opened stays until the session is destroyed.
bool PlaySession::Open(std::string& error) {
  Parts& p = *parts_;
  if (!options_.script.empty()) {
    std::ifstream in(options_.script, std::ios::binary);
    if (!in) {
      error = "cannot read the script " + options_.script.string();
      return false;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ParsedScript parsed = ParseScript(text, options_.script.filename().string());
    if (!parsed.error.empty()) {
      error = parsed.error;
      return false;
    }
    p.script = std::make_unique<ScriptRunner>(std::move(parsed.steps));
  }
  WindowOptions w;
  w.width = options_.width;
  w.height = options_.height;
  w.fullscreen = options_.fullscreen;
  if (!p.drawer.Open(w, error)) return false;
  p.window = &p.drawer.window();

  std::string configAddress;
  if (options_.bots > 0) {
    p.coop = std::make_unique<Coop>();
    // Bots without a server address get a room server and a configuration server inside the
    // process. With an address they play on that server, and the embedded pointer stays null.
    if (options_.server.empty()) {
      p.coop->server = std::make_unique<bots::EmbeddedServer>(options_.seed);
      p.coop->config =
          bots::ServeConfiguration({}, CoopCountdownSeconds, DataFolder() / "coop", error);
      if (!p.coop->config) {
        error = "cannot serve the remote configuration: " + error;
        return false;
      }
      configAddress = p.coop->config->Address();
    }
  }
  if (configAddress.empty() && !options_.server.empty())
    configAddress = ConfigAddressFor(options_.server);
  if (p.coop) p.coop->configAddress = configAddress;
  bots::Device player =
      bots::StartDevice({"player", options_.levelsDirectory, options_.dataDirectory, options_.seed,
                         p.coop ? p.coop->server.get() : nullptr, options_.server, configAddress},
                        error);
  if (!player.app) return false;
  p.transport = std::move(player.transport);
  p.app = std::move(player.app);
  App& app = *p.app;
  App::Scope scope(app);
  app.log().SetEnabled(Log::ForcedOnByEnvironment());
  p.bridge = std::make_unique<InputBridge>(app, p.window);
  p.bridge->SetPauseKey([this] { PauseKey(); });
  OpenSound();
  // The clock starts only here, so time spent opening the window and starting the device counts
  // towards neither the run's limits nor the first frame's step.
  p.started = p.lastFrame = Clock::now();
  return true;
}

// The device's voices through SDL's audio device; without one the game goes on silent
// (its voices recorded as in a headless run) and says so once.
void PlaySession::OpenSound() {
  Parts& p = *parts_;
  std::string why;
  p.audio = AudioOutput::Open(why);
  if (!p.audio) {
    std::fprintf(stderr, "egress play: no sound (%s)\n", why.c_str());
    return;
  }
  p.app->Service<AudioSystem>().SetBackend(
      std::make_unique<AudioMixer>(p.audio->sampleRate(), ClipsOf(*p.app)));
  if (options_.stats)
    std::printf("sound: %s at %d Hz\n", p.audio->driver().c_str(), p.audio->sampleRate());
}

void PlaySession::PumpSound() {
  Parts& p = *parts_;
  if (!p.audio) return;
  // The backend is our mixer only after OpenSound replaced it; with another kind the cast gives
  // null and nothing is pumped.
  if (auto* mixer = dynamic_cast<AudioMixer*>(&p.app->Service<AudioSystem>().backend()))
    p.audio->Pump(*mixer);
}

std::string PlaySession::ActiveScene() {
  return parts_->app->scenes().GetActiveScene().name;
}

// Null in the menu, in a scene without a reference holder, and while the holder has no character,
// for instance as a level loads. Callers must ask anew each frame rather than keep the pointer.
GameObject* PlaySession::OwnAvatar() {
  if (ActiveScene() == MenuScene) return nullptr;
  auto* holder = parts_->app->FindObjectOfType<world::ReferenceHolder>();
  return holder ? holder->character.Get() : nullptr;
}

bool PlaySession::InLevel() {
  return OwnAvatar() != nullptr;
}

void PlaySession::WalkOwnAvatar() {
  // The keys and the on-screen stick write the movement axes; this device's own avatar, and
  // no other player's copy, walks by them (each new avatar after a respawn or a level too).
  GameObject* avatar = OwnAvatar();
  // Runs every frame, so the check keeps a second component from being added to the same avatar.
  if (avatar && !avatar->GetComponent<player::AxisLocomotion>())
    avatar->AddComponent<player::AxisLocomotion>();
}

bool PlaySession::SpawnMonster(float metres, const std::string& templateName, std::string& error) {
  if (!InLevel()) {
    error = "the player is not in a level";
    return false;
  }
  return MonsterSight::SpawnAhead(*parts_->app, metres, templateName, error) != nullptr;
}

bool PlaySession::MonsterInView() {
  return MonsterSight::InView(*parts_->app) != nullptr;
}

bool PlaySession::Shown(const std::string& name) {
  return FindShown(*parts_->app, name) != nullptr;
}

bool PlaySession::Click(const std::string& name, std::string& error) {
  GameObject* target = FindShown(*parts_->app, name);
  if (!target) {
    error = "no UI element \"" + name + "\" is shown (the scene is \"" + ActiveScene() + "\")";
    return false;
  }
  // The press goes to the middle of the element's screen rectangle through the bridge, as a
  // pointer press would, so the UI itself decides what is hit there. The game steps once with the
  // pointer down before Frame lifts it at the same point.
  const Vector2 at = ui::ScreenRectOf(*target).center();
  parts_->bridge->PressAt(at);
  parts_->releasePending = true;
  parts_->release = at;
  return true;
}

void PlaySession::KeyDown(input::KeyCode key) {
  parts_->bridge->KeyDown(key);
}
void PlaySession::KeyUp(input::KeyCode key) {
  parts_->bridge->KeyUp(key);
}
void PlaySession::Look(Vector2 pixels) {
  parts_->bridge->Look(pixels);
}

void PlaySession::Tap(Vector2 fraction) {
  // Fractions scale by the drawable size Frame stored for this frame: (0.5, 0.25) on 1280x720
  // presses at (640, 180).
  const Vector2 at{fraction.x * parts_->screen.x, fraction.y * parts_->screen.y};
  parts_->bridge->PressAt(at);
  parts_->releasePending = true;
  parts_->release = at;
}

// Esc in a level: the pause menu's way back when it is open, else the HUD's pause button,
// pressed as a finger would.
void PlaySession::PauseKey() {
  // The resume button is tried first, so an open pause menu closes even if the HUD's button still
  // counts as shown behind it. With neither shown the key does nothing.
  for (const char* button : {PauseMenuResume, HudPauseButton}) {
    std::string error;
    if (Shown(button) && Click(button, error)) return;
  }
}

void PlaySession::Screenshot(const std::string& mark) {
  // Only queues the mark; the frame in question is not drawn yet. TakePictures reads it after
  // Draw.
  wanted_.push_back(mark);
}

// With OUT as "shots/run.png", mark "door" gives "shots/run-door.png". A path without an extension
// gets ".png" when marked, but an unnamed mark returns it untouched.
std::filesystem::path PlaySession::PictureFile(const std::string& mark) const {
  if (mark.empty()) return options_.screenshot;
  std::filesystem::path file = options_.screenshot;
  const std::string ext = file.has_extension() ? file.extension().string() : ".png";
  file.replace_filename(file.stem().string() + "-" + mark + ext);
  return file;
}

// The way into the level asked for on the command line, as the menu's buttons go: offline
// at once; online once the menu's remote configuration has answered, as a player waits
// for the menu to settle.
void PlaySession::StartLevel() {
  // Called every frame: until the menu scene and its connection handler exist it returns and tries
  // again on the next one.
  Parts& p = *parts_;
  if (p.levelAsked || options_.level < 0 || ActiveScene() != MenuScene) return;
  App& app = *p.app;
  auto* handler = app.FindObjectOfType<net::ConnectionHandler>();
  if (!handler) return;
  const std::string name = options_.name.empty() ? "Player" : options_.name;
  if (options_.server.empty() && options_.bots == 0) {
    p.levelAsked = true;
    handler->SetMap(options_.level);
    handler->InitConnection(true, name);
    return;
  }
  auto* gm = app.FindObjectOfType<core::GameManager>();
  // Settled means any one of three: the game manager has its configuration, the last fetch failed,
  // or 15 seconds have passed. An unreachable configuration server therefore delays the join but
  // cannot block it.
  const bool settled = (gm && gm->IsRemoteConfigInitialized) ||
                       app.Service<remoteconfig::RemoteConfig>().Info().lastFetchStatus ==
                           remoteconfig::FetchStatus::Failure ||
                       Since(p.started) > ConfigurationLimit;
  if (!settled) return;
  p.levelAsked = true;
  auto* menu = app.FindObjectOfType<menu::OnlineMenu>();
  if (!menu) return;
  // The name and the level are set before the join request, which is the last step.
  if (ui::InputField* field = menu->nameInput.Get()) field->set_text(name);
  menu->GoOnline();
  menu->SetMap(options_.level);
  menu->JoinRandomRoom();
}

void PlaySession::AutoScreenshot() {
  Parts& p = *parts_;
  if (p.script || options_.screenshot.empty()) return;
  const double now = Since(p.started);
  if (InLevel() && p.inLevelSince < 0) p.inLevelSince = now;
  // Both containers must be empty, so the picture is asked for once. An avatar first seen at 10 s
  // gives a picture in the first frame from 13 s on.
  if (p.inLevelSince >= 0 && now - p.inLevelSince >= SettleSeconds && wanted_.empty() &&
      pictures_.empty()) {
    wanted_.push_back("");
  } else if (p.inLevelSince < 0 && now > LoadLimit) {
    failure_ = "no level with the player's avatar within " + std::to_string(int(LoadLimit)) +
               " s (the scene is \"" + ActiveScene() + "\")";
    done_ = true;
  }
}

void PlaySession::TakePictures() {
  if (wanted_.empty()) return;
  Parts& p = *parts_;
  // Read once for all the marks of this frame, and before Swap, while the frame just drawn is
  // still there to read.
  Picture picture = ReadFrame(static_cast<int>(p.screen.x), static_cast<int>(p.screen.y));
  for (const std::string& mark : wanted_) {
    // Without an output path the pictures are kept in memory only, for pictures(). A mark used
    // again replaces its earlier picture.
    if (!options_.screenshot.empty()) {
      std::string error;
      if (!WritePng(picture, PictureFile(mark), error)) {
        failure_ = error;
        done_ = true;
      }
    }
    pictures_[mark] = picture;
  }
  wanted_.clear();
  // Without a script the one picture ends the run.
  if (!p.script && !options_.screenshot.empty()) done_ = true;
}

void PlaySession::Draw() {
  Parts& p = *parts_;
  App& app = *p.app;
  App::Scope scope(app);
  // Set before drawing, so the camera follows a window whose size has changed.
  if (Camera* camera = Camera::Main(app)) camera->screenSize = p.screen;
  p.secondCpu += p.drawer.Draw(app, p.screen, p.screen, Since(p.started));
  // The rows as just drawn serve the input of the next frame.
  p.bridge->SetDropdownRows(p.drawer.dropdownRows());
}

bool PlaySession::Frame() {
  Parts& p = *parts_;
  if (done_) return false;
  App& app = *p.app;
  const auto frameStart = Clock::now();
  // A long stall is cut to 0.1 s of game time: after a 2 s hitch the game and the bots advance 0.1
  // s, not one huge step.
  const double dt = std::min(0.1, std::chrono::duration<double>(frameStart - p.lastFrame).count());
  p.lastFrame = frameStart;
  p.screen = p.window->DrawableSize();
  p.bridge->SetScreen(p.screen, p.window->PixelsPerPoint());
  app.Service<ui::UiSystem>().SetScreenSize(p.screen);
  {
    App::Scope scope(app);
    // The lift comes before new events and script steps, so a press made in the last frame has
    // been through one full step and a new press cannot overwrite its release point.
    if (p.releasePending) {
      p.bridge->ReleaseAt(p.release);
      p.releasePending = false;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e))
      p.bridge->Handle(e);
    if (p.script) {
      p.script->Advance(Since(p.started), *this);
      if (p.script->done()) {
        if (!p.script->failure().empty())
          failure_ = options_.script.filename().string() + ", " + p.script->failure();
        // A screenshot asked for by the final steps is still queued here, so the run goes on
        // through TakePictures and ends in the next frame, when the queue is empty.
        done_ = wanted_.empty();
      }
    }
    StartLevel();
    WalkOwnAvatar();
    p.bridge->SetInWorld(InLevel());
    p.bridge->BeginFrame();
  }
  // Outside the block above, because each bot opens a scope for its own app.
  ServiceCoop(dt);
  const auto stepStart = Clock::now();
  app.Step(dt);
  p.secondDevice += std::chrono::duration<double>(Clock::now() - stepStart).count();
  PumpSound();
  Draw();
  AutoScreenshot();
  TakePictures();
  p.window->Swap();
  // Measured before the sleep below, so it counts work rather than waiting; that is what the "at
  // most" frame rate in Stats rests on.
  p.secondWork += std::chrono::duration<double>(Clock::now() - frameStart).count();
  ++p.secondFrames;
  Stats();
  if (p.bridge->quitRequested() || app.QuitRequested()) done_ = true;
  if (options_.seconds > 0 && Since(p.started) >= options_.seconds) done_ = true;
  if (!done_)
    std::this_thread::sleep_until(frameStart + std::chrono::duration<double>(1 / FrameRate));
  return !done_;
}

std::filesystem::path PlaySession::DataFolder() const {
  // The parent folder for the bots' installs and the embedded configuration. The player's device
  // is given the option itself, even when empty.
  return options_.dataDirectory.empty() ? std::filesystem::temp_directory_path() / "egress-play"
                                        : options_.dataDirectory;
}

// Once the player is in a room of the server, the bots set out for it: fresh installs that
// go online through the menu and ask for a random room of the player's level, which is the
// player's room while it is open.
void PlaySession::JoinBots() {
  Coop& coop = *parts_->coop;
  App& app = *parts_->app;
  room::RoomService& service = room::RoomService::Of(app);
  const room::RoomInfo* joined = service.CurrentRoom();
  // Called every frame but acts once. The flag is set before any bot starts, so a failed start is
  // not repeated.
  if (coop.joined || !joined || service.OfflineMode()) return;
  coop.joined = true;
  // Read from the room rather than the options, so the bots follow a level the player picked in
  // the menu.
  const int level = room::GetInt(joined->CustomProperties(), net::roomkeys::Scene);
  for (int i = 0; i < options_.bots; ++i) {
    const std::string name = "bot" + std::to_string(i + 1);
    std::string error;
    // Each bot has its own folder and seed: with seed 1 the bots get 1001, 1002, 1003 and so on,
    // and the next run seed starts at 2001.
    bots::Device device =
        bots::StartDevice({name, options_.levelsDirectory, DataFolder() / "bots" / name,
                           options_.seed * 1000 + static_cast<uint64_t>(i) + 1, coop.server.get(),
                           options_.server, coop.configAddress},
                          error);
    if (!device.app) {
      failure_ = error;
      done_ = true;
      return;
    }
    App::Scope scope(*device.app);
    bots::BotSettings settings;
    settings.name = name;
    settings.level = level;
    settings.startAfter = bots::BotStagger * static_cast<double>(i);
    // The brain takes a reference to the app before the device is moved into the list; only the
    // pointer moves, so the app stays where it is.
    coop.brains.push_back(std::make_unique<bots::BotBrain>(*device.app, settings));
    coop.devices.push_back(std::move(device));
  }
}

// The embedded server is serviced first, then every bot thinks and steps by the same dt as the
// player. Without bots there is nothing to do.
void PlaySession::ServiceCoop(double dt) {
  Coop* coop = parts_->coop.get();
  if (!coop) return;
  if (coop->server) coop->server->Service(Since(parts_->started));
  JoinBots();
  for (size_t i = 0; i < coop->brains.size(); ++i) {
    App& bot = *coop->devices[i].app;
    {
      App::Scope scope(bot);
      coop->brains[i]->Think();
    }
    bot.Step(dt);
  }
}

void PlaySession::Stats() {
  Parts& p = *parts_;
  const double now = Since(p.started);
  // Figures are summed until at least a second has passed, so a shorter remainder at the end of a
  // run is left out of the totals.
  if (now - p.secondStart < 1) return;
  const double n = std::max(1, p.secondFrames);
  // The scene is judged at the end of the second: one that began in the menu and ends in the level
  // counts in full.
  if (ActiveScene() != MenuScene) {
    figures_.frames += p.secondFrames;
    figures_.seconds += now - p.secondStart;
    // These are sums over the counted seconds; Run divides them by the frames. Boxes and lights
    // keep only the latest values.
    figures_.cpuMilliseconds += p.secondCpu * 1000;
    figures_.deviceMilliseconds += p.secondDevice * 1000;
    figures_.drawnBoxes = p.drawer.stats().drawn;
    figures_.lights = p.drawer.stats().lightsUsed;
  }
  if (options_.stats) {
    const FrameStats& s = p.drawer.stats();
    // The "at most" rate is frames over working time: 60 frames that took 0.3 s of work give 200
    // fps. The tiny floor keeps that division from reaching zero.
    std::printf(
        "t=%5.1fs scene=%s fps=%.1f frame=%.2fms (at most %.0f fps) cpu=%.2fms device=%.2fms "
        "boxes=%d/%d lights=%d/%d\n",
        now, ActiveScene().c_str(), p.secondFrames / (now - p.secondStart), p.secondWork * 1000 / n,
        n / std::max(1e-9, p.secondWork), p.secondCpu * 1000 / n, p.secondDevice * 1000 / n,
        s.drawn, s.renderers, s.lightsUsed, s.lights);
    std::fflush(stdout);
  }
  p.secondStart = now;
  p.secondFrames = 0;
  p.secondCpu = p.secondDevice = p.secondWork = 0;
}

// Returns 1 when Open fails or a failure was recorded on the way; in the latter case the figures
// and pictures gathered so far are still reported first.
int PlaySession::Run(std::ostream& out, std::ostream& err) {
  std::string error;
  if (!Open(error)) {
    err << "egress play: " << error << "\n";
    return 1;
  }
  while (Frame()) {
  }
  if (figures_.frames > 0 && options_.stats) {
    const double n = figures_.frames;
    out << "frames in the level: " << figures_.frames << " in " << figures_.seconds << " s ("
        << n / figures_.seconds << " fps), CPU side " << figures_.cpuMilliseconds / n
        << " ms per frame, device " << figures_.deviceMilliseconds / n << " ms per frame, on "
        << rendererName() << "\n";
  }
  for (const auto& [mark, picture] : pictures_)
    if (!options_.screenshot.empty())
      out << "wrote " << PictureFile(mark).string() << " (" << picture.width << "x"
          << picture.height << ")\n";
  if (!failure_.empty()) {
    err << "egress play: " << failure_ << "\n";
    return 1;
  }
  return 0;
}

}  // namespace egress::client
